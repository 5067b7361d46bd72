// Recording forms of the profile and menu services for tests and the headless chat peer:
// a profile held in memory whose friend-info requests answer from a table at once, menus
// that record what they were asked to show, and a log of the chat hub events as lines
// ("OnDuoSendInvite ALICE Kid ALICE"), for as long as the log exists.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "client/foundation/events_manager.h"
#include "client/online/social_services.h"

namespace ht {

// Stands in for the profile with plain public fields: the getters return what was put there, and
// the calls that would reach a backend are recorded or answered on the spot.
class HeadlessProfile final : public ProfileServices {
 public:
  std::string guid, nickName, sessionTicket;
  int32_t avatarId = 0, bannerId = 0;
  // Friends() returns a reference to this object, so changes made through it stay in the profile
  // and the reference is good only while the profile lives.
  FriendsManager friends;
  // Starts as Solo, a mode in which finished matches are recorded, so a test needs to set it only
  // for other modes.
  GameExtraData::GameMode gameMode = GameExtraData::GameMode::Solo;
  // Public data the backend would answer per guid; a guid missing here gets no answer.
  std::map<std::string, FriendsManager::FriendPlayer> publicData;
  // Holds each requested guid in order, repeats and unanswered ones included.
  std::vector<std::string> infoRequests;

  std::string Guid() const override { return guid; }
  std::string SessionTicket() const override { return sessionTicket; }
  std::string NickName() const override { return nickName; }
  // Only the avatar and the banner are held; any other item type gives 0.
  int32_t SelectedItemId(GameInfoData::ItemType type) const override {
    if (type == GameInfoData::ItemType::Avatar) return avatarId;
    if (type == GameInfoData::ItemType::Banner) return bannerId;
    return 0;
  }
  FriendsManager& Friends() override { return friends; }
  void FriendRequestInfo(const std::string& target,
                         std::function<void(const FriendsManager::FriendPlayer&)> onReply) override {
    // Recorded before the reply, because onReply runs inside this call and may itself ask for
    // another guid.
    infoRequests.push_back(target);
    auto found = publicData.find(target);
    // The callback gets a reference to the table's own entry, so it must not erase that entry
    // while still reading it. For a guid not in the table it is never called, and the caller gets
    // no sign of that.
    if (found != publicData.end()) onReply(found->second);
  }
  void SetGameModeSelected(GameExtraData::GameMode mode) override { gameMode = mode; }

  // The match director's calls.
  struct FinishedMatch {
    // SendFinishGameData fills these by position, so their order must stay that of its parameters:
    // 120, 5, 30, 2, 1 means 120 exp, 5 soul points, 30 coins, 2 kills and rank 1.
    int32_t exp = 0, soulPoints = 0, coins = 0, kills = 0, rank = 0;
    friend bool operator==(const FinishedMatch&, const FinishedMatch&) = default;
  };
  // Counts every AddKill in any mode, independently of the kills passed to SendFinishGameData.
  int32_t totalKills = 0;
  std::vector<FinishedMatch> finishedMatches;  // sent only in solo and duos, as the profile does
  std::vector<EndGameType> challengeEnds;
  GameExtraData::GameMode GameModeSelected() const override { return gameMode; }
  void AddKill() override { ++totalKills; }
  void SendFinishGameData(int32_t exp, int32_t soulPoints, int32_t coins, int32_t kills, int32_t rank) override {
    // In any other mode the call leaves no trace, so an unchanged list is the expected result
    // there.
    if (gameMode == GameExtraData::GameMode::Solo || gameMode == GameExtraData::GameMode::Duos)
      finishedMatches.push_back({exp, soulPoints, coins, kills, rank});
  }
  void ChallengesEndGame(const Frame&, EndGameType type, const Team&, EntityRef) override {
    // Keeps the end type alone, and in every mode, unlike the finished matches above.
    challengeEnds.push_back(type);
  }
};

// Toasts and partners are recorded even when menuExists is false; honouring that flag is left to
// the caller.
class HeadlessMenus final : public MenuServices {
 public:
  bool menuExists = true;
  std::vector<std::string> toasts;
  std::vector<std::string> partners;  // guids shown as party partner

  bool MenuExists() const override { return menuExists; }
  void ShowToast(const std::string& text) override { toasts.push_back(text); }
  void ShowPartyPartner(const FriendsManager::FriendPlayer& partner) override { partners.push_back(partner.guid); }
};

// Subscribes in the constructor and unsubscribes in the destructor, so its lifetime is the
// recording period. A line is the event's name followed by its arguments, separated by spaces.
class ChatHubLog {
 public:
  std::vector<std::string> lines;

  ChatHubLog() {
    // The numbers 1 to 16 are each used once and go into the handler together with `this`; a
    // further event needs a number of its own.
    Hook(EventsManager::OnChatConnect, 1, [this] { Add("OnChatConnect"); });
    Hook(EventsManager::OnChatDisconnect, 2, [this] { Add("OnChatDisconnect"); });
    Hook(EventsManager::OnChangeFriendStatus, 3,
         [this](const std::string& id, int32_t status) { Add("OnChangeFriendStatus " + id + " " + std::to_string(status)); });
    Hook(EventsManager::OnInviteFriend, 4, [this](const std::string& guid, const std::string& nick, int32_t a, int32_t b) {
      Add("OnInviteFriend " + guid + " " + nick + " " + std::to_string(a) + " " + std::to_string(b));
    });
    Hook(EventsManager::OnAcceptInviteFriend, 5, [this](const std::string& g) { Add("OnAcceptInviteFriend " + g); });
    Hook(EventsManager::OnCancelInviteFriend, 6, [this](const std::string& g) { Add("OnCancelInviteFriend " + g); });
    Hook(EventsManager::OnDeleteFriend, 7, [this](const std::string& g) { Add("OnDeleteFriend " + g); });
    Hook(EventsManager::OnDuoSendInvite, 8, [this](const std::string& g, const std::string& nick, const std::string& team) {
      Add("OnDuoSendInvite " + g + " " + nick + " " + team);
    });
    Hook(EventsManager::OnDuoSendAcceptInvite, 9, [this](const std::string& g) { Add("OnDuoSendAcceptInvite " + g); });
    Hook(EventsManager::OnDuoSendCancelInvite, 10, [this](const std::string& g) { Add("OnDuoSendCancelInvite " + g); });
    Hook(EventsManager::OnDuoSendCancelGroup, 11, [this](const std::string& g) { Add("OnDuoSendCancelGroup " + g); });
    Hook(EventsManager::OnDuoSendReady, 12, [this] { Add("OnDuoSendReady"); });
    Hook(EventsManager::OnDuoSendPlay, 13, [this] { Add("OnDuoSendPlay"); });
    Hook(EventsManager::OnDuoUpdateFriend, 14, [this](int32_t m, int32_t k, int32_t h) {
      Add("OnDuoUpdateFriend " + std::to_string(m) + " " + std::to_string(k) + " " + std::to_string(h));
    });
    Hook(EventsManager::OnSubscribeUserChannel, 15,
         [this](const std::string& c, const std::string& u) { Add("OnSubscribeUserChannel " + c + " " + u); });
    Hook(EventsManager::OnUnsubscribeUserChannel, 16, [this](const std::string& c) { Add("OnUnsubscribeUserChannel " + c); });
  }
  ~ChatHubLog() {
    for (auto& undo : unhook) undo();
  }
  // The handlers capture `this`, so a copy would receive no events itself, and its destructor
  // would run the first log's unsubscribes.
  ChatHubLog(const ChatHubLog&) = delete;
  ChatHubLog& operator=(const ChatHubLog&) = delete;

  // Called with each new line (the peer prints them).
  std::function<void(const std::string&)> onLine;

 private:
  void Add(std::string line) {
    // Must come before the push, which moves the text out of `line`. A listener that looks at
    // `lines` therefore does not find the new line there yet.
    if (onLine) onLine(line);
    lines.push_back(std::move(line));
  }
  template <class Event, class F>
  void Hook(Event& event, int number, F callable) {
    typename Event::Handler handler(this, number, std::move(callable));
    event.Subscribe(handler);
    // Keeps a copy of the same handler that was subscribed, for use in Unsubscribe. The event is
    // held by reference and so has to outlive the log.
    unhook.push_back([&event, handler] { event.Unsubscribe(handler); });
  }
  // One entry per Hook call, run in subscription order by the destructor.
  std::vector<std::function<void()>> unhook;
};

}  // namespace ht
