/*
 * Turns an activated link into a checked action and delivers it once. Listen subscribes to the
 * platform, OnLinkActivated runs Classify and stores the result in `pending`, and ExecuteAction
 * empties that slot and raises the event. Immediate and delayed delivery share this route; the
 * only difference is who calls ExecuteAction.
 */
#include "client/services/deep_linking_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "platform/engine/log.h"

namespace ht {

namespace {

using Type = DeepLinkingAction::ActionType;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

bool RoomId(const std::string& v) {
  if (v.empty() || v.size() > 32) return false;
  return std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

// A player tag: 11 letters and digits, taken in capital letters.
std::optional<std::string> Tag(const std::string& v) {
  // The length is checked before any character, and one wrong character rejects the whole tag:
  // "ab12cd34ef5" becomes "AB12CD34EF5", "ab12-d34ef5" gives nothing.
  if (v.size() != 11) return std::nullopt;
  std::string upper;
  for (unsigned char c : v) {
    if (!std::isalnum(c)) return std::nullopt;
    upper += static_cast<char>(std::toupper(c));
  }
  return upper;
}

}  // namespace

DeepLinkingManager& DeepLinkingManager::instance() {
  static DeepLinkingManager manager;
  return manager;
}

const char* DeepLinkingManager::TypeName(Type type) {
  switch (type) {
    case Type::InviteFriend: return "InviteFriend";
    case Type::InvitePrivateGame: return "InvitePrivateGame";
    case Type::None: break;
  }
  return "None";
}

DeepLinkingAction DeepLinkingManager::Classify(const DeepLinkActivation& link) {
  DeepLinkingAction action;
  action.linkActivation = link;
  const auto url = ParseUrl(link.Uri);
  std::string host = linkHost;
  // Read on every call; an empty variable counts as unset and leaves linkHost in force.
  if (const char* env = std::getenv("HT_LINK_HOST"); env != nullptr && *env != '\0') host = env;
  // The parse result is tested first because the other conditions read through it. Requiring
  // exactly one parameter also makes front() below valid. The early return still carries the
  // original link, with type None.
  if (!url || url->scheme != "https" || !url->user.empty() || !url->port.empty() || !url->fragment.empty() ||
      Lower(url->host) != Lower(host) || url->parameters.size() != 1)
    return action;
  const auto& [name, value] = url->parameters.front();
  if (url->path == "/invite/privategame/" && name == "room" && RoomId(value)) {
    action.actionType = Type::InvitePrivateGame;
    action.value = value;
  } else if (url->path == "/invite/friend/" && name == "tag") {
    if (const auto tag = Tag(value)) {
      action.actionType = Type::InviteFriend;
      action.value = *tag;
    }
  }
  return action;
}

void DeepLinkingManager::Listen() {
  // 0 stands for "not subscribed", so Stop must reset it before Listen can subscribe again.
  if (subscription != 0) return;
  subscription = DeepLinkService::Shared().Subscribe([this](const DeepLinkActivation& link) { OnLinkActivated(link); });
}

void DeepLinkingManager::Stop() {
  if (subscription == 0) return;
  DeepLinkService::Shared().Unsubscribe(subscription);
  subscription = 0;
}

void DeepLinkingManager::OnLinkActivated(const DeepLinkActivation& link) {
  // The address is the player's; its query is logged only as its length.
  DeepLinkingAction action = Classify(link);
  EngineLog::Info(fmt::format("deep link ({} query bytes): Action type: {}", link.RawQueryString.size(),
                              TypeName(action.actionType)));
  // Stored whatever its type, so a None action also replaces a kept one and reaches the listener.
  pending = std::move(action);
  if (EventsManager::DeepLinkHasInvokes()) ExecuteAction();
}

bool DeepLinkingManager::ExecuteAction() {
  if (!pending) return false;
  // Taken out and cleared before the event is raised: a listener that calls back in here finds
  // nothing to raise twice, and a link arriving meanwhile is not wiped afterwards.
  DeepLinkingAction action = std::move(*pending);
  pending.reset();
  EventsManager::CastDeepLinkAction(action);
  return true;
}

}  // namespace ht
