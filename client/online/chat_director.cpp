/*
 * Keeps one chat client alive and turns its traffic into game events. Connect makes a fresh client
 * and starts the per-tick service call; the client's callbacks then arrive from that call, update
 * listFriends and pass presence and messages on through EventsManager. Incoming text goes through
 * EvaluateMessage, which checks who sent it before casting anything, while the Send methods build
 * the matching text and hand it to Publish (everybody on the channel) or SendTo (one user). A drop
 * moves the client to the retired list and schedules the next Connect, unless Disconnect asked for
 * it.
 */
#include "client/online/chat_director.h"

#include "client/foundation/hub_scope.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "client/foundation/events_manager.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/online/game_version_manager.h"
#include "client/online/online_alerts.h"
#include "client/online/social_services.h"
#include "fmt/format.h"
#include "platform/crypto/session_ticket.h"
#include "platform/engine/engine.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace ht {

namespace {

// Cuts 128 random bits into groups of 8, 4, 4, 4 and 12 hex digits. With high 0x0123456789abcdef
// and low 0x0011223344556677 the result is 01234567-89ab-cdef-0011-223344556677. The generator is
// seeded once per run and then carries on, so each connection gets a new id.
std::string NewConnectionId() {
  static std::mt19937_64 generator{std::random_device{}()};
  const uint64_t high = generator(), low = generator();
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", high >> 32, (high >> 16) & 0xffff, high & 0xffff,
                     low >> 48, low & 0xffffffffffffULL);
}

// Replaces the first "{1}" and no later one: "{1} accepted" with "Ana" gives "Ana accepted". A
// term without the placeholder comes back unchanged.
std::string ReplaceFirstArgument(std::string text, const std::string& value) {
  const auto at = text.find("{1}");
  if (at != std::string::npos) text.replace(at, 3, value);
  return text;
}

}  // namespace

// The static setting wins over the environment, and the environment over the default. A variable
// that is set but empty counts as not set.
std::string ChatDirector::ServiceAddress() {
  if (!serviceAddress.empty()) return serviceAddress;
  const char* fromEnvironment = std::getenv("HT_CHAT_ADDRESS");
  return fromEnvironment && *fromEnvironment ? fromEnvironment : "127.0.0.1:5058";
}

void ChatDirector::Awake() {
  if (instance) {
    // A second director takes over nothing; the flag also keeps its OnDestroy from tearing down
    // the hooks and the instance that belong to the first one.
    duplicate = true;
    return;
  }
  instance = this;
  MaintenanceChat::instance = this;
  isConnected = false;
  listFriends.clear();
  // The field starts at 0, and doubling 0 would stay 0, so the first wait has to be set before any
  // attempt can fail.
  reconnectDelay = reconnectDelayFirst;
  // Forming a party reaches the profile, the menus and the presence status.
  FriendsManager::partyLink.current = []() -> FriendsManager* {
    // These hooks look the services up at each call, so they may be installed before the services
    // exist and do nothing, or give null, while they are missing.
    return ProfileServices::instance ? &ProfileServices::instance->Friends() : nullptr;
  };
  FriendsManager::partyLink.clearMainMenu = [] { EventsManager::CastClearMainMenu(); };
  FriendsManager::partyLink.fetch = [](const std::string& guid,
                                       std::function<void(const FriendsManager::FriendPlayer&)> onFetched) {
    if (ProfileServices::instance) ProfileServices::instance->FriendRequestInfo(guid, std::move(onFetched));
  };
  FriendsManager::partyLink.linked = [](const FriendsManager::FriendPlayer& partner) {
    if (ProfileServices::instance) ProfileServices::instance->SetGameModeSelected(GameExtraData::GameMode::Duos);
    if (MenuServices::instance) MenuServices::instance->ShowPartyPartner(partner);
    if (instance) instance->ChangeStatus(ChatUserStatus::LookingForGroup);
  };
}

void ChatDirector::OnDestroy() {
  if (duplicate) return;
  ListenToTick(false);
  client.reset();
  retired.clear();
  ReleaseInstance(instance, this);
  // Clears the hooks installed by Awake, so forming a party no longer reaches through them once
  // the director is gone.
  FriendsManager::partyLink = {};
  if (MaintenanceChat::instance == this) MaintenanceChat::instance = nullptr;
}

void ChatDirector::ListenToTick(bool listen) {
  // Connect may ask to listen while the tick is already on, for example when it replaces a client;
  // the flag keeps this to one subscription.
  if (listen == listening) return;
  listening = listen;
  if (listen) EventsManager::OnUpdate.Subscribe({this, &ChatDirector::OnUpdate});
  else EventsManager::OnUpdate.Unsubscribe({this, &ChatDirector::OnUpdate});
}

void ChatDirector::OnUpdate() {
  // This comes before Service on purpose: a client that retires itself during Service is still
  // running its own code and must live until a later tick.
  retired.clear();
  if (client) client->Service();
}

// Gives an empty string while there is no profile; AddFriends refuses an empty guid for that
// reason.
std::string ChatDirector::OwnGuid() const {
  return ProfileServices::instance ? ProfileServices::instance->Guid() : std::string();
}

// ---- connection -------------------------------------------------------------------------

void ChatDirector::Connect() {
  if (duplicate || isConnected) return;
  // isConnected stays false while an attempt is under way, so a wait left running would call
  // Connect again and replace the client made here.
  if (reconnect.IsRunning()) StopSequence(reconnect);
  ListenToTick(true);
  // AddFriends skips every guid already in this map. Emptying it makes OnConnected follow all
  // friends again on the new connection.
  listFriends.clear();
  // The id is new for each connection, so that OnStatusUpdate can tell the own status sent from
  // here from one sent by another device.
  guidMessage = NewConnectionId();
  // The old client may still be on the call stack, so it is retired instead of destroyed here.
  if (client) retired.push_back(std::move(client));
  client = std::make_unique<ChatClient>(*this, clientSettings);
  const std::string appId = GameVersionManager::instance ? GameVersionManager::instance->netChat : std::string();
  const std::string ticket = ProfileServices::instance ? ProfileServices::instance->SessionTicket() : std::string();
  client->Connect(ServiceAddress(), appId, GameVersionManager::applicationVersion, OwnGuid(), ticket);
}

void ChatDirector::Disconnect() {
  // After a drop there is no client, only a waiting reconnect, so the wait is cancelled before the
  // check for a client.
  if (reconnect.IsRunning()) StopSequence(reconnect);
  if (!client) return;
  // The offline status has to go out while the client can still send, so it comes before the
  // disconnect.
  ChangeStatus(ChatUserStatus::Offline);
  // Set before the call because OnDisconnected reads it to decide against a reconnect, and may run
  // inside that call.
  forceDisconect = true;
  client->Disconnect(ChatDisconnectCause::DisconnectByClientLogic);
}

void ChatDirector::OnConnected() {
  isConnected = true;
  reconnectDelay = reconnectDelayFirst;
  client->Subscribe({GlobalChannel}, 0);
  ChangeStatus(ChatUserStatus::Online);
  // The own id is followed like a friend's, since the check for the same account on another device
  // relies on receiving the own status. This is also why the counting methods leave the own id
  // out.
  AddFriends(OwnGuid());
  ChangeFriends();
  EventsManager::CastChatConnect();
}

void ChatDirector::OnDisconnected(ChatDisconnectCause cause) {
  TarvoskUtils::Log("CHAT DISCONNECTED");
  EngineLog::Info(std::string("chat disconnected: ") + ToString(cause));
  // With the tick off, a retired client stays in memory until the next Connect turns the tick on
  // again or the director is destroyed.
  ListenToTick(false);
  isConnected = false;
  EventsManager::CastChatDisconnect();
  // The client is inside its own callback: free it on a later tick.
  if (client) retired.push_back(std::move(client));
  if (!forceDisconect) {
    // Not in a tight loop: each failed attempt waits twice as long, up to the cap.
    const double delay = reconnectDelay;
    // The current delay is used first and doubled for the next failure. With the default settings
    // the waits are 1, 2, 4, 8, 16, 30 and then 30 s each time, as 32 is cut to the cap;
    // OnConnected starts again at 1.
    reconnectDelay = std::min(reconnectDelay * 2, reconnectDelayMax);
    EngineLog::Info(fmt::format("chat reconnect in {:.2f} s", delay));
    lastWait = delay;
    ++scheduledReconnects;
    reconnect = StartSequence(ReconnectAfter(delay));
  } else {
    // The request covers a single disconnect; a later drop reconnects as usual.
    forceDisconect = false;
  }
}

Sequence ChatDirector::ReconnectAfter(double seconds) {
  co_await WaitRealSeconds(static_cast<float>(seconds));
  Connect();
}

// Sends the connection id with each status. Without a client the status is neither sent nor
// remembered, and OnConnected then announces Online whatever was asked for earlier.
void ChatDirector::ChangeStatus(int32_t status) {
  if (client) client->SetOnlineStatus(status, guidMessage);
}

// ---- friends ----------------------------------------------------------------------------

void ChatDirector::AddFriends(const std::string& guid) {
  TarvoskUtils::Log("Chat AddFriends " + guid);
  // The guid is entered in the map only when the client can chat, so one refused now can be added
  // by a later call.
  if (!client || guid.empty() || listFriends.count(guid) || !client->CanChat()) return;
  // Counts as offline until the service reports a status through OnStatusUpdate.
  listFriends[guid] = ChatUserStatus::Offline;
  client->AddFriends({guid});
}

// Only adds: a friend who has left the profile's list stays followed until RemoveFriend is called.
void ChatDirector::ChangeFriends() {
  if (!ProfileServices::instance) return;
  for (const auto& friendRecord : ProfileServices::instance->Friends().listFriends) AddFriends(friendRecord.guid);
}

void ChatDirector::RemoveFriend(const std::string& guid) {
  if (!client) return;
  auto found = listFriends.find(guid);
  if (found == listFriends.end()) return;
  listFriends.erase(found);
  client->RemoveFriends({guid});
  // No further status is expected for this friend, so listeners are told offline as the last word.
  EventsManager::CastChangeFriendStatus(guid, ChatUserStatus::Offline);
}

void ChatDirector::RefreshFriendsStatus() {
  // Works on a copy because an event handler may call AddFriends or RemoveFriend, which would
  // change the map during the loop.
  const auto snapshot = listFriends;
  for (const auto& [id, status] : snapshot) EventsManager::CastChangeFriendStatus(id, status);
}

ChatDirector::FriendState ChatDirector::GetFriendState(const std::string& guid) const {
  auto found = listFriends.find(guid);
  if (found == listFriends.end()) return FriendState::Disconnected;
  const int32_t status = found->second;
  if (status == 2) return FriendState::Online;
  if (status >= 3 && status <= 6) return FriendState::NotAvailable;
  return FriendState::Disconnected;
}

// Counts every status other than 0, so friends who are busy or in a match are included. With the
// own id at 2 and friends at 0, 2 and 5 the result is 2.
int32_t ChatDirector::GetFriendsConnected() const {
  const std::string own = OwnGuid();
  int32_t count = 0;
  for (const auto& [id, status] : listFriends)
    if (id != own && status != 0) ++count;
  return count;
}

// Counts one state at a time, adding each comparison as 0 or 1. With the own id at 2 and friends
// at 0, 2 and 5, each of the three states gives 1.
int32_t ChatDirector::GetFriendsInState(FriendState state) const {
  const std::string own = OwnGuid();
  int32_t count = 0;
  for (const auto& [id, status] : listFriends) {
    if (id == own) continue;
    switch (state) {
      case FriendState::Disconnected: count += status == 0; break;
      case FriendState::NotAvailable: count += status >= 3 && status <= 6; break;
      case FriendState::Online: count += status == 2; break;
      default: return 0;
    }
  }
  return count;
}

// Gives 0 both without a client and for a channel the client does not know.
int32_t ChatDirector::GetOnlineUsers(const std::string& channel) const {
  const ChatChannel* found = client ? client->PublicChannel(channel) : nullptr;
  return found ? static_cast<int32_t>(found->subscribers.size()) : 0;
}

bool ChatDirector::GetStateOnlineUser(const std::string& channel, const std::string& id) const {
  const ChatChannel* found = client ? client->PublicChannel(channel) : nullptr;
  return found && found->subscribers.count(id) > 0;
}

// ---- chat client callbacks ------------------------------------------------------------

void ChatDirector::DebugReturn(const std::string& message) { EngineLog::Info(message); }

void ChatDirector::OnGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                                 const std::vector<std::string>& messages) {
  if (channel != GlobalChannel) return;
  // Senders and messages are paired by index, and the loop ends with the shorter list.
  for (size_t i = 0; i < senders.size() && i < messages.size(); ++i) EvaluateMessage(senders[i], messages[i]);
}

void ChatDirector::OnPrivateMessage(const std::string& sender, const std::string& message, const std::string&) {
  if (sender == OwnGuid()) return;  // the service's copy of what this client sent
  EvaluateMessage(sender, message);
}

void ChatDirector::OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>&) {
  const std::string own = OwnGuid();
  // Reports this player as the one who joined; other players are reported by OnUserSubscribed.
  for (const auto& channel : channels) EventsManager::CastSubscribeUserChannel(channel, own);
}

void ChatDirector::OnUserSubscribed(const std::string& channel, const std::string& user) {
  EventsManager::CastSubscribeUserChannel(channel, user);
}

void ChatDirector::OnUserUnsubscribed(const std::string& channel, const std::string&) {
  EventsManager::CastUnsubscribeUserChannel(channel);
}

void ChatDirector::OnStatusUpdate(const std::string& user, int32_t status, bool gotMessage, const std::string& message) {
  TarvoskUtils::Log(fmt::format("Chat status {} {} {}", user, status, message));
  // Every status this game sets carries its connection's id; one without an id cannot be
  // told apart, so it is recorded rather than taken for another device.
  if (user == OwnGuid() && status == ChatUserStatus::Online && gotMessage && message != guidMessage) {
    ShowSameAccountWarning();
    return;
  }
  listFriends[user] = status;
  EventsManager::CastChangeFriendStatus(user, status);
}

void ChatDirector::ShowSameAccountWarning() {
  OnlineAlert alert;
  alert.title = "GameMessageWarningTitle";
  alert.text = "SameAccountWarningText";
  alert.type = OnlineAlert::Type::Error;
  // The single button quits the game, so accepting the warning ends this session.
  alert.buttons.push_back({"ButtonAccept", OnlineAlert::ButtonColour::Ok, [] {
                             if (Engine::Exists()) Engine::Current().Quit();
                           }});
  OnlineAlerts::Show(std::move(alert));
}

// ---- messages -----------------------------------------------------------------------------

bool ChatDirector::IsOperator() const {
  if (!ProfileServices::instance) return false;
  // Only the rights are filled in, just to use the HasRight test. They are read from the ticket
  // unchecked, so the answer decides what this client offers, not what the service accepts.
  SessionCheck own;
  own.rights = SessionTicketRightsUnchecked(ProfileServices::instance->SessionTicket());
  return own.HasRight(kOperatorRight);
}

bool ChatDirector::FromPartner(const std::string& sender) const {
  // Without the check for an empty sender, a nameless message would match an empty partner guid.
  if (!ProfileServices::instance || sender.empty()) return false;
  return ProfileServices::instance->Friends().friendDuo.guid == sender;
}

// Covers both stages of a party: the friend who was invited and has not joined yet, and the
// partner once the party stands.
bool ChatDirector::FromInvitedOrPartner(const std::string& sender) const {
  if (!ProfileServices::instance || sender.empty()) return false;
  const FriendsManager& friends = ProfileServices::instance->Friends();
  return friends.pendingParty().guid == sender || friends.friendDuo.guid == sender;
}

// Returns void so that EvaluateMessage can log and leave in one statement, "return Drop(...)". The
// message text is not passed in, which keeps it out of the log.
void ChatDirector::Drop(int32_t type, const std::string& sender, const std::string& why) const {
  EngineLog::Warning(fmt::format("chat message dropped: type {} from {}: {}", type, sender, why));
}

void ChatDirector::ShowToastTerm(const std::string& key, const std::string& value) {
  // Without a menu the toast is left out; callers cast their event or block play regardless of it.
  if (!MenuServices::instance || !MenuServices::instance->MenuExists()) return;
  MenuServices::instance->ShowToast(ReplaceFirstArgument(Localisation::Current().GetTerm(key), value));
}

void ChatDirector::StopPlay() {
  if (!GameVersionManager::instance) return;
  GameVersionManager::instance->netState = false;
  GameVersionManager::instance->netMessage = Localisation::Current().GetTerm("MaintenanceCantPlay");
}

// Runs for public and private messages alike: parse, check the sender or the addressee, then cast
// the event. Each type has its own check, so a new type needs a case here as well as a Send method
// that writes its fields in the same order.
void ChatDirector::EvaluateMessage(const std::string& sender, const std::string& text) {
  const ParsedChatMessage parsed = ChatMessage::Parse(text);
  TarvoskUtils::Log(fmt::format("GET MESSAGE: type {} from {}", parsed.type, sender));
  if (!parsed.message) return Drop(parsed.type, sender, parsed.problem);
  const ChatMessage& message = *parsed.message;
  const auto& f = message.fields;
  const std::string own = OwnGuid();
  // The fields are indexed without a size check, which relies on Parse giving no message when the
  // field count does not fit the type.
  const auto number = [&](size_t i) { return ChatMessage::ReadInt(f[i]).value_or(0); };

  switch (message.type) {
    case MessageType::InviteFriend:
      // Friend messages go out on the public channel and reach players they are not meant for, so
      // the guid field decides who acts on them. Those for others are left without a log line,
      // being normal traffic.
      if (f[1] != own) return;
      ShowToastTerm("FriendsRequestReceived", f[0]);
      EventsManager::CastInviteFriend(sender, f[0], number(2), number(3));
      return;
    case MessageType::AcceptInviteFriend: {
      if (f[0] != own || !ProfileServices::instance) return;
      const auto* pendingFriend =
          ProfileServices::instance->Friends().GetFromList(Structs::PlayerSocialType::PendingFriend, sender);
      // An acceptance counts only if the sender is in the pending list; otherwise anyone could
      // declare themselves a friend.
      if (!pendingFriend) return;
      // The entry is read before the event is cast, as a handler may change the friends lists.
      ShowToastTerm("FriendsRequestAccepted", pendingFriend->nick);
      EventsManager::CastAcceptInviteFriend(sender);
      return;
    }
    case MessageType::CancelInviteFriend:
      if (f[0] == own) EventsManager::CastCancelInviteFriend(sender);
      return;
    case MessageType::DeleteFriend:
      if (f[0] == own) EventsManager::CastDeleteFriend(sender);
      return;
    case MessageType::DuoSendInvite:
      EventsManager::CastDuoSendInvite(sender, f[0], f[1]);
      return;
    case MessageType::DuoAcceptInvite:
      // Stricter than the cancel messages: only the friend with the open invitation can accept,
      // and an existing partner does not pass.
      if (!ProfileServices::instance || sender.empty() ||
          ProfileServices::instance->Friends().pendingParty().guid != sender)
        return Drop(parsed.type, sender, "no invitation to this user");
      EventsManager::CastDuoSendAcceptInvite(sender);
      return;
    case MessageType::DuoCancelInvite:
      if (!FromInvitedOrPartner(sender)) return Drop(parsed.type, sender, "not the invited friend or partner");
      EventsManager::CastDuoSendCancelInvite(sender);
      return;
    case MessageType::DuoCancelGroup:
      if (!FromInvitedOrPartner(sender)) return Drop(parsed.type, sender, "not the invited friend or partner");
      EventsManager::CastDuoSendCancelGroup(sender);
      return;
    case MessageType::DuoSendReady:
      if (!FromPartner(sender)) return Drop(parsed.type, sender, "not the party partner");
      EventsManager::CastDuoSendReady();
      return;
    case MessageType::DuoPlay:
      if (!FromPartner(sender)) return Drop(parsed.type, sender, "not the party partner");
      EventsManager::CastDuoSendPlay();
      return;
    case MessageType::DuoUpdateFriend:
      if (!FromInvitedOrPartner(sender)) return Drop(parsed.type, sender, "not the invited friend or partner");
      // The numbers are map, kidSkin and horrorSkin, in the order SendDuoUpdateFriend writes them.
      EventsManager::CastDuoUpdateFriend(number(0), number(1), number(2));
      return;
    // The service passes maintenance only from an operator's ticket.
    case MessageType::MaintenanceInfo:
      // Play is blocked before the toast, and so also applies when no menu is there to show it.
      StopPlay();
      ShowToastTerm("MaintenanceWarning", f[0]);
      return;
    case MessageType::MaintenanceExit:
      StopPlay();
      // Ends this component's running sequences before the first scene is loaded, so that none of
      // them carries on across the change.
      StopAllSequences();
      SceneManager::LoadScene(0);
      return;
    default: return;
  }
}

// Text is dropped without notice when the client cannot chat; nothing is queued for later.
void ChatDirector::Publish(const std::string& text) {
  if (client && client->CanChat()) client->PublishMessage(GlobalChannel, text);
}

// The message goes to one user and the service names its sender, so the party messages need no
// guid field. Like Publish it drops the text when the client cannot chat.
void ChatDirector::SendTo(const std::string& guid, const std::string& text) {
  if (client && client->CanChat()) client->SendPrivateMessage(guid, text);
}

void ChatDirector::SendInviteFriend(const std::string& guid) {
  const auto* profile = ProfileServices::instance;
  if (!profile) return;
  // The receiver reads these by position: nick as field 0, the addressed guid as 1, avatar as 2
  // and banner as 3. Changing the order here means changing EvaluateMessage too.
  Publish(ChatMessage::Build(MessageType::InviteFriend,
                             {profile->NickName(), guid,
                              std::to_string(profile->SelectedItemId(GameInfoData::ItemType::Avatar)),
                              std::to_string(profile->SelectedItemId(GameInfoData::ItemType::Banner))}));
}
// Carries only the guid of the player being answered; the receiver learns who accepted from the
// sender's name.
void ChatDirector::SendAcceptInviteFriend(const std::string& guid) {
  Publish(ChatMessage::Build(MessageType::AcceptInviteFriend, {guid}));
}
void ChatDirector::SendCancelInviteFriend(const std::string& guid) {
  Publish(ChatMessage::Build(MessageType::CancelInviteFriend, {guid}));
}
void ChatDirector::SendDeleteFriend(const std::string& guid) {
  Publish(ChatMessage::Build(MessageType::DeleteFriend, {guid}));
}
// The text is not shown alone: receivers put it in place of "{1}" in their own translation of the
// maintenance warning.
void ChatDirector::SendMaintenance(const std::string& text) {
  Publish(ChatMessage::Build(MessageType::MaintenanceInfo, {text}));
}
void ChatDirector::SendMaintenanceExit() { Publish(ChatMessage::Build(MessageType::MaintenanceExit)); }
void ChatDirector::SendDuoInvite(const std::string& guid, const std::string& teamId) {
  // Without a profile the invitation still goes out, with an empty nick.
  const std::string nick = ProfileServices::instance ? ProfileServices::instance->NickName() : std::string();
  SendTo(guid, ChatMessage::Build(MessageType::DuoSendInvite, {nick, teamId}));
}
void ChatDirector::SendDuoAcceptInvite(const std::string& guid) {
  SendTo(guid, ChatMessage::Build(MessageType::DuoAcceptInvite));
}
void ChatDirector::SendDuoCancelInvite(const std::string& guid) {
  TarvoskUtils::Log("Send Duo Cancel Invite");
  SendTo(guid, ChatMessage::Build(MessageType::DuoCancelInvite));
}
void ChatDirector::SendDuoCancelGroup(const std::string& guid) {
  TarvoskUtils::Log("SEND Duo Cancel " + guid);
  SendTo(guid, ChatMessage::Build(MessageType::DuoCancelGroup));
}
void ChatDirector::SendDuoReady(const std::string& guid) { SendTo(guid, ChatMessage::Build(MessageType::DuoSendReady)); }
void ChatDirector::SendDuoPlay(const std::string& guid) { SendTo(guid, ChatMessage::Build(MessageType::DuoPlay)); }
void ChatDirector::SendDuoUpdateFriend(const std::string& guid, int32_t map, int32_t kidSkin, int32_t horrorSkin) {
  // Sent as decimal text: map 3, kidSkin 1 and horrorSkin 4 become "3", "1" and "4", which the
  // receiver reads back as numbers.
  SendTo(guid, ChatMessage::Build(MessageType::DuoUpdateFriend,
                                  {std::to_string(map), std::to_string(kidSkin), std::to_string(horrorSkin)}));
}
// Sends the text as it is, without ChatMessage::Build. The receiving director parses it like any
// other message, so plain text that does not parse is dropped there.
void ChatDirector::SendPrivateMessage(const std::string& id, const std::string& text) { SendTo(id, text); }

}  // namespace ht
