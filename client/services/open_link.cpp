/*
 * Joins a button's click to the system's link opener. Start finds the button and subscribes
 * ActionOpenLink, which reports the touch, puts the address through IsSecureWebAddress and opens
 * it only if that agrees; OnDestroy takes the subscription back.
 */
#include "client/services/open_link.h"

#include <cctype>

#include "client/foundation/flexible_ui.h"
#include "client/services/analytics_manager.h"
#include "platform/device/system_links.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace ht {

std::string ToString(LinkButtonType type) {
  static constexpr const char* kNames[] = {"Feedback", "Twitter", "Discord", "Tiktok",     "Facebook",
                                           "Youtube",  "Instagram", "GooglePlay", "AppleStore", "Web"};
  const auto i = static_cast<int32_t>(type);
  return i >= 0 && i < 10 ? kNames[i] : std::to_string(i);
}

bool IsSecureWebAddress(std::string_view address) {
  constexpr std::string_view kScheme = "https://";
  if (address.size() <= kScheme.size() || address.size() > 2048) return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(address[i]))) != kScheme[i]) return false;
  // A backslash is refused because browsers may read it as a slash, and the host would then end
  // elsewhere than the search below finds.
  for (char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '\\') return false;
  const std::string_view rest = address.substr(kScheme.size());
  // For a rest of "host:443/b?c" the authority is "host:443"; with no delimiter, substr is given
  // npos and keeps the whole rest.
  const size_t hostEnd = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, hostEnd);
  // A host is there, with no user name before it ("https://good@evil").
  return !authority.empty() && authority.find('@') == std::string_view::npos && authority.front() != ':';
}

void OpenLink::Start() {
  if (button == nullptr) button = gameObject()->GetComponent<UITools::FlexibleUIButton>();
  if (button == nullptr) return;
  listenedTo = Ref<UITools::FlexibleUIButton>(button);
  clickListener = button->OnClickEvent().Add([this] { ActionOpenLink(); });
}

void OpenLink::OnDestroy() {
  if (listenedTo && clickListener != 0) listenedTo->OnClickEvent().Remove(clickListener);
  clickListener = 0;
}

void OpenLink::ActionOpenLink() {
  // Reported before the check, so a refused click is counted too.
  AnalyticsManager::instance().UIInteract("inbox_community_" + ToString(linkButtonType));
  if (!IsSecureWebAddress(url)) {
    EngineLog::Warning("link " + ToString(linkButtonType) + " not opened: its address is not an https address");
    return;
  }
  SystemLinks::Shared().OpenURL(url);
}

}  // namespace ht
