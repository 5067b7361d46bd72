// OpenLink: a button behaviour for the outside links of the community and settings
// screens. A click reports the touch ("inbox_community_" plus the link's kind) and opens
// the link's address in the system's browser or store -- only an https address: a
// template's address of any other scheme (a file, a script, a plain-text http page, an
// app's own scheme) is refused with a log line, so a changed template cannot open
// anything but a secure web page.
//
//   auto* link = object->AddComponent<OpenLink>();
//   link->linkButtonType = LinkButtonType::Discord;
//   link->url = "https://discord.gg/hollowtide";
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/signal.h"

namespace ht {

namespace UITools {
class FlexibleUIButton;
}  // namespace UITools

enum class LinkButtonType : int32_t {
  Feedback = 0, Twitter = 1, Discord = 2, Tiktok = 3, Facebook = 4, Youtube = 5, Instagram = 6,
  GooglePlay = 7, AppleStore = 8, Web = 9,
};
std::string ToString(LinkButtonType type);

// Whether an address may be opened from a template: https with a host, no white space
// or control characters.
bool IsSecureWebAddress(std::string_view address);

class OpenLink final : public Component {
 public:
  LinkButtonType linkButtonType = LinkButtonType::Web;
  std::string url;
  UITools::FlexibleUIButton* button = nullptr;

  void Start() override;
  void OnDestroy() override;
  void ActionOpenLink();

 private:
  Ref<UITools::FlexibleUIButton> listenedTo;  // the button may go first
  ListenerId clickListener = 0;
};

}  // namespace ht
