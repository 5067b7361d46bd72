// hollowtide-profile-peer: one headless client as start-up builds it (transport, version
// feed, catalogue, player manager, chat director) against the local backend and chat
// service, driven by commands on stdin, one per line, reporting on stdout. Tests run two
// as separate processes to befriend each other.
//
//   hollowtide-profile-peer --version-url URL --chat HOST:PORT --nick NICK
//
// Prints "loaded GUID" once its profile is loaded, its nickname kept and the chat
// connected. Commands: invite GUID | accept GUID | refuse GUID | refresh | lists | quit.
// "lists" prints "lists friends=GUID:NICK:STATE,... invites=GUID,... pending=GUID,..."
// (STATE: the chat's friend state, 2 online). Every command ends with "done COMMAND";
// an operation's answer prints "answered COMMAND" when its callback ran.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "client/online/tests/peer/peer_io.h"
#include "client/foundation/update_manager.h"
#include "client/online/chat_director.h"
#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/online/webrequest_manager.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"

namespace ht {
namespace {

using peer::Say;

std::string Guids(const std::vector<FriendsManager::FriendPlayer>& list) {
  std::string text;
  for (const auto& f : list) text += (text.empty() ? "" : ",") + f.guid;
  return text;
}

int Run(int argc, char** argv) {
  std::string versionUrl, chat, nick = "Peer";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--version-url") versionUrl = value;
    else if (key == "--chat") chat = value;
    else if (key == "--nick") nick = value;
  }
  if (versionUrl.empty() || chat.empty()) {
    std::fprintf(stderr, "usage: hollowtide-profile-peer --version-url URL --chat HOST:PORT --nick NICK\n");
    return 2;
  }
  char folder[] = "/tmp/ht-profile-peer-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  EngineSettings settings;
  settings.userDataDir = folder;
  Engine engine(std::move(settings));
  Localisation::Current().LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "localisation");
  ChatDirector::serviceAddress = chat;
  GameVersionManager::versionServiceUrl = versionUrl;
  std::string error;
  if (!GameInfoManager::LoadBuiltIn(error)) {
    std::fprintf(stderr, "hollowtide-profile-peer: %s\n", error.c_str());
    return 1;
  }
  GameObject* root = GameObject::Create("App");
  GameObject::DontDestroyOnLoad(root);
  root->AddComponent<UpdateManager>();
  root->AddComponent<WebrequestManager>();
  auto* feed = root->AddComponent<GameVersionManager>();
  root->AddComponent<GameManager>();
  auto* player = root->AddComponent<PlayerManager>();
  auto* director = root->AddComponent<ChatDirector>();

  enum class Stage { Feed, Catalogue, Profile, Nickname, Chat, Ready } stage = Stage::Feed;
  feed->LoadGameVersion();
  std::string pending;
  bool quit = false;
  auto last = std::chrono::steady_clock::now();
  auto answered = [](std::string what) { return [what] { Say("answered " + what); }; };
  auto handle = [&](const std::string& line) {
    std::stringstream in(line);
    std::string command, guid;
    in >> command >> guid;
    FriendsManager& fm = player->data.friendsManager;
    if (command == "invite") player->FriendSendInvite(guid, answered("invite"));
    else if (command == "accept") player->FriendHandleRequest(guid, true, answered("accept"));
    else if (command == "refuse") player->FriendHandleRequest(guid, false, answered("refuse"));
    else if (command == "refresh") player->FriendRefresh(Structs::PlayerSocialType::Friend, answered("refresh"));
    else if (command == "lists") {
      std::string friends;
      for (const auto& f : fm.listFriends)
        friends += (friends.empty() ? "" : ",") + f.guid + ":" + f.nick + ":" +
                   std::to_string(static_cast<int>(director->GetFriendState(f.guid)));
      Say("lists friends=" + friends + " invites=" + Guids(fm.listInvites) + " pending=" + Guids(fm.listPendingFriend));
    } else if (command == "quit") quit = true;
    else Say("unknown-command " + command);
    Say("done " + command);
  };
  while (!quit && !engine.isQuitting()) {
    switch (stage) {
      case Stage::Feed:
        if (feed->IsVersionLoaded) {
          feed->netChat = "hollowtide-chat";
          GameInfoManager::instance().LoadGameInfo();
          stage = Stage::Catalogue;
        }
        break;
      case Stage::Catalogue:
        if (GameInfoManager::instance().isGameInfoLoaded) {
          player->LoadPlayer();
          stage = Stage::Profile;
        }
        break;
      case Stage::Profile:
        if (player->isPlayerLoaded) {
          stage = Stage::Nickname;
          player->UpdateNickName(nick, [&] {
            director->Connect();
            stage = Stage::Chat;
          });
        }
        break;
      case Stage::Chat:
        if (director->isConnected) {
          stage = Stage::Ready;
          Say("loaded " + player->data.guid);
        }
        break;
      default: break;
    }
    if (stage == Stage::Ready) {
      if (!peer::ReadCommands(pending, handle)) break;  // the driver went away
    }
    const auto now = std::chrono::steady_clock::now();
    engine.RunFrame(std::chrono::duration<double>(now - last).count());
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::filesystem::remove_all(folder);
  return 0;
}

}  // namespace
}  // namespace ht

int main(int argc, char** argv) { return ht::Run(argc, argv); }
