// OnlineAlerts: how the online layer asks for its dialogs and outside links until the
// menu kit's message panel takes them over. The menus install `show`; until then alerts
// are recorded in `shown` so a headless run (and the tests) can see and press them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ht {

struct OnlineAlert {
  enum class Type { Neutral, Alert, Error };
  enum class ButtonColour { Ok, Neutral };
  struct Button {
    std::string key;  // localisation term
    ButtonColour colour = ButtonColour::Ok;
    std::function<void()> action;
  };
  std::string title;  // a term key, or the text itself when titleIsKey is false
  std::string text;   // a term key, or the text itself when textIsKey is false
  bool titleIsKey = true;
  bool textIsKey = true;
  Type type = Type::Alert;
  std::vector<Button> buttons;
  bool closesOnPress = false;  // whether pressing a button closes the dialog
};

struct OnlineAlerts {
  static inline std::function<void(const OnlineAlert&)> show;
  static inline std::vector<OnlineAlert> shown;
  // Opens an address in the system's browser, store or mail client.
  static inline std::function<void(const std::string&)> openUrl;
  // The support e-mail link with its extra information (the settings screen builds it).
  static inline std::function<std::string(const std::string&)> mailSupportUrl;

  static void Show(OnlineAlert alert) {
    if (show) show(alert);
    shown.push_back(std::move(alert));
  }
  static void OpenUrl(const std::string& url) {
    if (openUrl) openUrl(url);
  }
};

}  // namespace ht
