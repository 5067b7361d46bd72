// The three small panels every screen uses (each on the panel base, from its file under
// data/ui/):
//   PanelShowMessage: a modal box with a title, a text and one or two buttons, made anew
//     for every message on the current front canvas. InShow is true while any box is
//     open: each box counts itself open from its show until it hides or goes.
//   PanelShowToast: a one-line toast that fades in, rises and vanishes; a new toast cuts
//     the previous one off.
//   PanelPreloadPanel: the curtain over the screen while a heavy panel is built.
//     ShowPreload(action) runs the action once the curtain is opaque; a request made
//     while the curtain is already up runs its action too (at once when the curtain is
//     opaque, else when it gets there), each action once. HidePreload fades the curtain
//     out 200 ms later and then runs its action; without a curtain up it only runs it.
//
//   PanelShowMessage::ShowMessage1ButtonWithKey("ErrorTitle", "ErrorText",
//       PanelShowMessage::PanelMessageType::Error, ButtonColorType::Ok, "ButtonAccept", retry, true);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/menus/panel_transitions.h"

namespace ht {

class Button;
class Image;
class Text;

// The standard button's colour kinds (its palette entries "Button0".."Button4").
enum class ButtonColorType : int32_t { Neutral = 0, Ok = 1, Cancel = 2, Buy = 3, Purple = 4 };

class PanelShowMessage final : public PanelTransitions {
 public:
  enum class PanelMessageType : int32_t { Neutral = 0, Alert = 1, Error = 2 };
  static constexpr const char* kPanel = "PanelShowMessage";

  using Action = std::function<void()>;
  static PanelShowMessage* ShowMessage1Button(const std::string& title, const std::string& info, PanelMessageType type,
                                              ButtonColorType colorType, const std::string& button, Action callButton,
                                              bool hideOnClick);
  static PanelShowMessage* ShowMessage2Buttons(const std::string& title, const std::string& info,
                                               PanelMessageType type, ButtonColorType colorType1,
                                               const std::string& button1, Action callButton1,
                                               ButtonColorType colorType2, const std::string& button2,
                                               Action callButton2, bool hideOnClick);
  static PanelShowMessage* ShowMessage1ButtonWithKey(const std::string& keyTitle, const std::string& keyInfo,
                                                     PanelMessageType type, ButtonColorType colorType,
                                                     const std::string& keyButton, Action callButton, bool hideOnClick);
  static PanelShowMessage* ShowMessage2ButtonsWithKey(const std::string& keyTitle, const std::string& keyInfo,
                                                      PanelMessageType type, ButtonColorType colorType1,
                                                      const std::string& keyButton1, Action callButton1,
                                                      ButtonColorType colorType2, const std::string& keyButton2,
                                                      Action callButton2, bool hideOnClick);
  // The shared builder: a new box, not yet shown (null without a canvas to put it on).
  static PanelShowMessage* CreatePanelMessageBasic(const std::string& title, const std::string& info,
                                                   PanelMessageType type, ButtonColorType colorType,
                                                   const std::string& button, Action callButton, bool hideOnClick);
  static bool InShow() { return openBoxes > 0; }

  Action actionOk, actionCancel;
  bool hideOnClick = true;
  // Runs once when the box goes, however it goes: hidden, or destroyed with its canvas.
  Action onClosed;

  void Bind() override;
  void OnDestroy() override;
  void Show(float delay) override;
  using PanelTransitions::Hide;
  void Hide() override;
  void ButtonActionOk();
  void ButtonActionCancel();

  const std::string& title() const;
  const std::string& info() const;
  std::vector<Button*> Buttons() const;  // the shown ones, OK side first

 private:
  void SetupButton(Button* button, ButtonColorType type, const std::string& label);
  void Counted(bool open);
  static inline int openBoxes = 0;
  bool counted = false;
  Text* textTitle = nullptr;
  Text* textInfo = nullptr;
  std::vector<GameObject*> listBacks;
  Button* buttonOk = nullptr;
  Button* buttonCancel = nullptr;
  GameObject* blackBackground = nullptr;
};

class PanelShowToast final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelShowToast";
  static constexpr const char* kTweenId = "TOAST_NOTIF";
  float finalYPos = 120;
  float timeMove = 2.0f, timeToAlpha1 = 0.25f, timeToAlpha0 = 0.4f, timeInAlpha1 = 1.2f;

  void Bind() override;
  // Shows the text (already translated); newYPos is where it starts, in canvas units
  // above the toast's anchor.
  void ShowToast(const std::string& text, float newYPos = 0);
  bool ToastShown() const;
  std::string ToastText() const;

 private:
  Text* toastText = nullptr;
  CanvasGroup* canvasGroup = nullptr;
  GameObject* toast = nullptr;
  Vector2 basePosition{};
};

class PanelPreloadPanel final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelPreloadPanel";
  using Action = std::function<void()>;
  float timeShow = 0.25f;
  bool isShowingPreload = false;

  void Bind() override;
  void ShowPreload(Action onOpaque);
  void HidePreload(Action onHidden);
  bool Opaque() const { return opaque; }

 private:
  Image* backgroundPanel = nullptr;
  Image* frontRender = nullptr;
  bool opaque = false;
  std::vector<Action> waiting;  // requests made while the curtain was still closing in
  TweenHandle curtain;
};

}  // namespace ht
