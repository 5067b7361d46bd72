// hollowtide-chat-peer: one headless client (engine, hub tick, chat director, version feed,
// maintenance screen, a profile and menus held in memory) driven by commands on stdin,
// one per line, reporting what it sees on stdout, one line each. Tests run several as
// separate processes against hollowtide-chat.
//
//   hollowtide-chat-peer --address 127.0.0.1:PORT --guid G --nick N
//                        [--ticket T] [--backoff-first S] [--backoff-max S] [--timeout-ms MS]
//
// The ticket is the session ticket the backend would have handed this player (the
// tests sign it with the services' key).
//
// Commands: connect | disconnect | status N | friend-add GUID NICK GAMES |
//   invite-friend GUID | accept-friend GUID | duo-invite GUID | duo-accept GUID TEAM |
//   duo-refuse GUID | duo-ready | duo-play | duo-leave | duo-update MAP KID HORROR |
//   maintenance-screen | maintenance-start | advance SECONDS | send-maintenance TEXT |
//   send-maintenance-exit | send-private GUID TEXT | state | friends | quit
// The screens' side of the party (who accepts, who follows the leader) is played here as
// the party screens would.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "client/online/tests/peer/peer_io.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/panel_test_maintenance.h"
#include "client/foundation/update_manager.h"
#include "client/online/chat_director.h"
#include "client/online/game_version_manager.h"
#include "client/online/headless_social.h"
#include "client/online/online_alerts.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace ht {
namespace {

using peer::Say;

// Turns menu calls into stdout lines, so a test can wait for a toast or a partner as it does for
// other output.
class ToastingMenus final : public MenuServices {
 public:
  bool MenuExists() const override { return true; }
  void ShowToast(const std::string& text) override { Say("toast " + text); }
  void ShowPartyPartner(const FriendsManager::FriendPlayer& partner) override {
    Say("partner " + partner.guid + " master=" + std::to_string(partner.master));
  }
};

// The party and friend screens' reactions to the hub, as the menus would wire them.
class Screens {
 public:
  // Subscribes the reactions to hub events. Each gets its own number, 1 to 8, which goes into its
  // Handler together with this object. The lambdas hold `this`, so they must be unsubscribed
  // before the object ends.
  Screens(HeadlessProfile& p, ChatDirector& d) : profile(p), director(d) {
    Hook(EventsManager::OnAcceptInviteFriend, 1, [this](const std::string& guid) {
      FriendsManager& fm = profile.friends;
      // An acceptance counts only when a request to that guid is pending; otherwise nothing
      // changes and no line is printed.
      if (const auto* pending = fm.GetFromList(Structs::PlayerSocialType::PendingFriend, guid)) {
        // The record is copied before the removal, because `pending` comes from the very list that
        // loses the entry.
        const auto record = pending->CopyData();
        fm.RemoveFromList(Structs::PlayerSocialType::PendingFriend, guid);
        fm.AddToList(Structs::PlayerSocialType::Friend, record);
        profile.publicData[guid] = record;
        director.AddFriends(guid);
        Say("friend-added " + guid);
      }
    });
    // This is the inviter's side of the accepted party and passes false; the duo-accept command
    // passes true for the player who joins.
    Hook(EventsManager::OnDuoSendAcceptInvite, 2, [this](const std::string& guid) {
      profile.friends.AcceptPartyRequest(guid, false);
    });
    Hook(EventsManager::OnDuoSendCancelInvite, 3, [this](const std::string&) { profile.friends.ClearPartyRequest(); });
    // Only the local side is dissolved here. Sending a cancel back would make two peers answer
    // each other.
    Hook(EventsManager::OnDuoSendCancelGroup, 4, [this](const std::string&) { Dissolve(); });
    Hook(EventsManager::OnDuoSendReady, 5, [this] { profile.friends.friendDuo.ready = true; });
    Hook(EventsManager::OnDuoSendPlay, 6, [this] {
      director.ChangeStatus(ChatUserStatus::LookingForGroup);
      Say("matchmaking following " + profile.friends.friendDuo.guid);
    });
    // A disconnect outside a party must not report a dissolved one, hence the test of the link.
    Hook(EventsManager::OnChatDisconnect, 7, [this] {
      if (profile.friends.friendDuo.linked) Dissolve();
    });
    // Status 0 ends the party only when it comes from the current partner; other friends reaching
    // 0 leave it alone.
    Hook(EventsManager::OnChangeFriendStatus, 8, [this](const std::string& guid, int32_t status) {
      if (status == 0 && profile.friends.friendDuo.linked && profile.friends.friendDuo.guid == guid) Dissolve();
    });
  }
  // The events outlive this object, so handlers left behind would call into freed memory. Run
  // declares the screens after the profile, which means they go first and the references still
  // hold here.
  ~Screens() {
    for (auto& undo : unhook) undo();
  }
  // Common end of a party for a partner's cancel, a lost connection, a partner at status 0 and
  // duo-leave. It doesn't notify the partner; duo-leave does that before calling it.
  void Dissolve() {
    profile.friends.ClearFriendDuo(profile.guid);
    director.ChangeStatus(ChatUserStatus::Online);
    Say("party dissolved");
  }

 private:
  // The handler type is taken from the event, so one function serves events with different
  // arguments. The undo keeps its own copy of the handler but only a reference to the event.
  template <class Event, class F>
  void Hook(Event& event, int number, F callable) {
    typename Event::Handler handler(this, number, std::move(callable));
    event.Subscribe(handler);
    unhook.push_back([&event, handler] { event.Unsubscribe(handler); });
  }
  HeadlessProfile& profile;
  ChatDirector& director;
  std::vector<std::function<void()>> unhook;
};


// Sets up the client, then alternates commands and frames until the end. Returns 2 for bad
// arguments, 1 when no temporary folder can be made and 0 after a normal run.
int Run(int argc, char** argv) {
  std::string address, guid, nick = "Player", ticket;
  // Options are read in pairs, so a last option without a value is passed over: `--address A
  // --guid` leaves guid empty and ends in the usage message.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--address") address = value;
    else if (key == "--guid") guid = value;
    else if (key == "--nick") nick = value;
    else if (key == "--ticket") ticket = value;
    else if (key == "--backoff-first") ChatDirector::reconnectDelayFirst = std::atof(value.c_str());
    else if (key == "--backoff-max") ChatDirector::reconnectDelayMax = std::atof(value.c_str());
    else if (key == "--timeout-ms") {
      // The maximum is twice the minimum: 1500 gives a range of 1500 to 3000 ms.
      const auto ms = static_cast<uint32_t>(std::atoi(value.c_str()));
      ChatDirector::clientSettings.timeoutMinimumMs = ms;
      ChatDirector::clientSettings.timeoutMaximumMs = 2 * ms;
    } else {
      std::fprintf(stderr, "unknown option %s\n", key.c_str());
      return 2;
    }
  }
  if (address.empty() || guid.empty()) {
    std::fprintf(stderr, "usage: hollowtide-chat-peer --address HOST:PORT --guid G [--nick N] ...\n");
    return 2;
  }
  ChatDirector::serviceAddress = address;

  // mkdtemp writes the final name into this array, so it can't be a string literal. Each process
  // gets its own folder, which keeps peers running side by side out of each other's user data.
  char folder[] = "/tmp/ht-chat-peer-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  EngineLog::SetEcho(true);
  EngineSettings settings;
  settings.userDataDir = folder;
  Engine engine(std::move(settings));
  Localisation::Current().LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "localisation");
  // Loading this scene does nothing but print a line, which makes a return to it visible to the
  // test.
  SceneManager::AddToBuild("0-SplashScreen", [](Scene&) { Say("restart"); });

  HeadlessProfile profile;
  profile.guid = guid;
  profile.sessionTicket = ticket;
  profile.nickName = nick;
  profile.avatarId = 11;
  profile.bannerId = 12;
  // A player starts in a team named after its own guid. duo-invite sends this value, and
  // duo-accept replaces it with the leader's.
  profile.friends.TeamId = guid;
  ToastingMenus menus;
  ProfileServices::instance = &profile;
  MenuServices::instance = &menus;
  OnlineAlerts::show = [](const OnlineAlert& alert) { Say("alert " + alert.title + " " + alert.text); };

  GameObject* root = GameObject::Create("GlobalDirectors");
  // The loop below holds raw pointers to these objects and their components, so they have to
  // survive a scene load.
  GameObject::DontDestroyOnLoad(root);
  root->AddComponent<UpdateManager>();
  auto* version = root->AddComponent<GameVersionManager>();
  version->netState = true;
  version->netChat = "hollowtide-chat";
  auto* director = root->AddComponent<ChatDirector>();
  GameObject* screen = GameObject::Create("PanelTestMaintenance");
  GameObject::DontDestroyOnLoad(screen);
  GameObject* button = GameObject::Create("ButtonStart");
  GameObject::DontDestroyOnLoad(button);
  PanelTestMaintenance* panel = nullptr;

  ChatHubLog hub;
  hub.onLine = [](const std::string& line) { Say("hub " + line); };
  Screens screens(profile, *director);

  // Keeps the unfinished end of a line between reads, since a command may arrive in pieces.
  std::string pending;
  bool quit = false;
  bool buttonShown = false;
  int32_t reconnectsSeen = 0;
  auto last = std::chrono::steady_clock::now();
  Say("ready " + guid);

  // Runs one command between frames. Whatever it prints itself comes before its `done` line, while
  // answers from the hub need later frames, so a test waits for those separately.
  auto handle = [&](const std::string& line) {
    std::stringstream in(line);
    std::string command;
    in >> command;
    FriendsManager& fm = profile.friends;
    // A copy, so the name stays usable after a command clears the party.
    const std::string partner = fm.friendDuo.guid;
    if (command == "connect") director->Connect();
    else if (command == "disconnect") director->Disconnect();
    else if (command == "status") {
      // A missing or unreadable number leaves 0, so a bare `status` sends 0.
      int32_t status = 0;
      in >> status;
      director->ChangeStatus(status);
    } else if (command == "friend-add") {
      FriendsManager::FriendPlayer record;
      in >> record.guid >> record.nick >> record.games;
      fm.AddToList(Structs::PlayerSocialType::Friend, record);
      profile.publicData[record.guid] = record;
      director->AddFriends(record.guid);
    } else if (command == "invite-friend") {
      FriendsManager::FriendPlayer record;
      in >> record.guid;
      // The command carries no nick, so the guid serves as one.
      record.nick = record.guid;
      fm.AddToList(Structs::PlayerSocialType::PendingFriend, record);  // the backend took the request
      director->SendInviteFriend(record.guid);
    } else if (command == "accept-friend") {
      FriendsManager::FriendPlayer record;
      in >> record.guid;
      record.nick = record.guid;
      // The accepting side stores the friend itself; the inviting side does the same in its
      // OnAcceptInviteFriend handler.
      fm.AddToList(Structs::PlayerSocialType::Friend, record);
      profile.publicData[record.guid] = record;
      director->SendAcceptInviteFriend(record.guid);
      director->AddFriends(record.guid);
    } else if (command == "duo-invite") {
      std::string target;
      in >> target;
      // The invitation goes out only if the local party state takes the request; a refusal shows
      // as a toast and sends nothing.
      if (fm.SendPartyRequest(target, guid)) director->SendDuoInvite(target, fm.TeamId);
      else Say("toast " + Localisation::Current().GetTerm("DuoInviteBlocked"));
    } else if (command == "duo-accept") {
      std::string leader, team;
      in >> leader >> team;
      fm.TeamId = team;
      director->SendDuoAcceptInvite(leader);
      fm.AcceptPartyRequest(leader, true);
    } else if (command == "duo-refuse") {
      std::string leader;
      in >> leader;
      director->SendDuoCancelInvite(leader);
    } else if (command == "duo-ready") {
      fm.friendDuo.ready = true;
      director->SendDuoReady(partner);
    } else if (command == "duo-play") {
      director->SendDuoPlay(partner);
      fm.friendDuo.ready = false;
      director->ChangeStatus(ChatUserStatus::LookingForGroup);
      Say("matchmaking leading " + partner);
    } else if (command == "duo-leave") {
      director->SendDuoCancelGroup(partner);
      screens.Dissolve();
    } else if (command == "duo-update") {
      int32_t map = 0, kid = 0, horror = 0;
      in >> map >> kid >> horror;
      director->SendDuoUpdateFriend(partner, map, kid, horror);
    } else if (command == "maintenance-start") {
      // buttonShown changes only in the main loop after a frame. A start read together with the
      // first maintenance-screen is therefore refused; the test has to wait for the
      // `maintenance-button shown` line.
      if (panel && buttonShown) panel->OnStartMaintenance();
      else Say("maintenance-refused");
    } else if (command == "maintenance-screen") {
      panel = screen->AddComponent<PanelTestMaintenance>();
      panel->buttonStart = button;
    } else if (command == "advance") {
      double seconds = 0;
      in >> seconds;
      // Runs game time ahead of the clock in quarter-second frames, rounding up: 1 gives four
      // frames, 0.3 gives two and so 0.5 s. The 1e-9 keeps a value a hair above a multiple from
      // costing another frame. The short sleep leaves real time for network traffic, about 48 ms
      // at least for 60 s.
      for (double done = 0; done < seconds - 1e-9; done += 0.25) {
        engine.RunFrame(0.25);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      Say("advanced " + std::to_string(Time::GameTime()));
    } else if (command == "send-maintenance") {
      // What any client can send, operator or not; receivers decide.
      std::string text;
      in >> text;
      director->SendMaintenance(text);
    } else if (command == "send-maintenance-exit") {
      director->SendMaintenanceExit();
    } else if (command == "send-private") {
      std::string target, text;
      in >> target >> text;
      // Extraction stops at white space, so the text is a single word.
      director->SendPrivateMessage(target, text);
    } else if (command == "state") {
      Say("state netState=" + std::to_string(version->netState) + " linked=" + std::to_string(fm.friendDuo.linked) +
          " partner=" + fm.friendDuo.guid + " ready=" + std::to_string(fm.friendDuo.ready) + " team=" + fm.TeamId +
          " mode=" + std::to_string(static_cast<int>(profile.gameMode)) +
          " connected=" + std::to_string(director->isConnected));
    } else if (command == "friends") {
      std::string list;
      // Prints guid and games per friend, as in `friends a:3 b:0`; an empty list gives just
      // `friends`.
      for (const auto& f : fm.listFriends) list += " " + f.guid + ":" + std::to_string(f.games);
      Say("friends" + list);
    } else if (command == "quit") quit = true;
    else Say("unknown-command " + command);
    // Printed for unknown commands and quit too, so a driver waiting for it isn't left hanging.
    // After quit the current pass still finishes its frame.
    Say("done " + command);
  };

  while (!quit && !engine.isQuitting()) {
    if (!peer::ReadCommands(pending, handle)) break;  // the driver went away
    const auto now = std::chrono::steady_clock::now();
    // Ordinary frames follow real time, including time spent in commands, so `advance` adds to it
    // rather than replacing it.
    engine.RunFrame(std::chrono::duration<double>(now - last).count());
    last = now;
    // Before a panel exists nothing controls the button, so its state isn't reported.
    if (button->activeSelf() != buttonShown && panel) {
      buttonShown = button->activeSelf();
      Say(buttonShown ? "maintenance-button shown" : "maintenance-button hidden");
    }
    // Compares counts once per pass: several reconnects scheduled during one `advance` give a
    // single line with the latest wait.
    if (director->reconnectsScheduled() != reconnectsSeen) {
      reconnectsSeen = director->reconnectsScheduled();
      char wait[64];
      std::snprintf(wait, sizeof wait, "reconnect-wait %.2f", director->lastReconnectWait());
      Say(wait);
    }
    // ReadCommands doesn't block, so without this pause the loop would take a whole core.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Both objects are locals that end before the engine, which was declared earlier. Cleared here,
  // the pointers can't lead its shutdown to destroyed objects.
  ProfileServices::instance = nullptr;
  MenuServices::instance = nullptr;
  std::filesystem::remove_all(folder);
  return 0;
}

}  // namespace
}  // namespace ht

int main(int argc, char** argv) { return ht::Run(argc, argv); }
