// ClientApp: the whole headless client as one object: the engine stand-in, the build's
// scenes (the start-up scene with the persistent directors, the menu scene), the menus'
// headless screens, and a frame loop that records which screens were reached, saves a
// PNG of the canvas whenever the shown screen changes, and can be driven by the autoplay
// input source. `hollowtide` is a thin program around it; tests run it in-process.
//
//   ClientApp app(options);
//   app.Boot();
//   while (!app.Done()) app.Frame();
//   std::cout << app.Summary().dump();
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "apps/hollowtide/online_replay.h"
#include "apps/hollowtide/verified_end.h"
#include "client/online/simulation_runner.h"
#include "platform/engine/clock.h"
#include "platform/engine/signal.h"

namespace ht {

class Engine;
class HeadlessMenus;
class Autoplay;
class MatchCanvas;

struct ClientOptions {
  std::string backendUrl;   // the version service; empty: the local backend's default
  std::string multiplayer;  // "host:port"; empty: the default
  std::string chat;         // "host:port"; empty: the default
  std::string packs;        // the asset-pack service's URL; empty: $HT_PACK_URL or the default
  std::filesystem::path userData;  // preferences and files; empty: a fresh temporary folder
  std::filesystem::path dataDir;   // the game's content; empty: $HT_DATA_DIR or the checkout's data/
  bool autoplay = false;
  int64_t frames = 0;   // stop after this many frames (0: no limit)
  std::string until;    // stop once this screen is reached: "menu", "match", "results" or "message"
  int32_t matches = 1;  // autoplay: the matches played to their end before the run stops on the menu
  // Autoplay: how long it waits in a public lobby that counts down to no match (no one
  // else comes) before it leaves through the cancel button and the run stops on the menu.
  double lobbyPatienceSeconds = 60;
  // Records the first online match's confirmed inputs into this hollowtide-sim replay file.
  std::string replayFile;
  // Autoplay: the connection to the multiplayer service is cut once, this many seconds
  // into the match (as a dropped network would); negative: never.
  double cutConnectionAt = -1;
  std::filesystem::path screens;  // a PNG per screen change; empty: none
  double matchShotsPerSecond = 1;  // with screens: PNGs per second of match time (0: none)
  // With screens: a new screen's picture drawn again every few frames while its show plays,
  // so one that gives way early keeps its last look (off: when it comes and once settled).
  bool screenRedraws = true;
  // With screens: the tutorial's lesson pictures and its match's pictures a second too.
  bool tutorialScreens = true;
  bool realtime = false;
  // While connected to the multiplayer service (and not --realtime) the game clock follows
  // the wall's at this many times its pace: against a service whose relay confirms this many
  // times the game's ticks a second (tests run the whole online road faster so), the match
  // and every screen around it keep the pace a person sees at 1.
  double onlinePace = 1;
  int64_t maxFrames = 2000000;  // a run that reaches nothing stops here
  // Private-room play (autoplay): the room's name, and whether this client creates it.
  std::string privateRoom;
  bool privateMaster = false;
  std::string mode;  // the mode selected before playing: "solo", "duos", "private"; empty: the profile's
  // The analytics events, one JSON object a line; empty: "analytics.jsonl" in the user data.
  std::filesystem::path analyticsFile;
};

class ClientApp {
 public:
  explicit ClientApp(ClientOptions options);
  ~ClientApp();

  // Sets up the engine and the scenes and loads the start-up scene. False with the
  // reason in Error() when the content does not load.
  bool Boot();
  // One frame of the loop (with the screen bookkeeping and autoplay).
  void Frame();
  bool Done() const;
  // Whether the run stopped because it reached what it was asked to.
  bool ReachedGoal() const;
  // With --replay: writes the online match's replay; false with `error` when none was
  // recorded or it could not be written.
  bool FinishReplay(std::string& error);
  const std::string& Error() const { return error_; }

  // The screen shown now: the screen of the panel registry's top-most shown panel
  // ("terms", "message", "menu", "lobby", "loading", "match", "results"), else "splash".
  std::string CurrentScreen() const;
  // CurrentScreen() as the last frame left it, read once after the frame for the
  // recording and the autoplay alike (the walk of the drawn graphics it takes was a
  // few percent of a match frame).
  const std::string& ScreenAfterFrame() const;
  const std::vector<std::string>& ScreensReached() const { return reached_; }
  const std::vector<std::filesystem::path>& ScreenFiles() const { return files_; }
  int64_t FrameCount() const { return frames_; }
  HeadlessMenus& Menus() { return *menus_; }
  Engine& GetEngine() { return *engine_; }
  // The closing summary: screens and tutorial phases reached, the match's result, the
  // last match's verified end (its tick and checksum, which every member of that match
  // shares), the profile's changes over the run.
  nlohmann::json Summary() const;

  // The autoplay's match pilot and the match result it reads, set by whoever plays the
  // match (the match director's layer); both optional.
  std::function<void()> matchPilot;

 private:
  void RegisterScenes();
  void WireMatchFlow();
  void BuildPersistentRoot();
  void RecordScreen();
  void DrawShot(bool last);
  void RecordMatchShot();
  void RecordTutorialPhase();
  void SaveTutorialShot();
  // The finished missions' toasts (what each said, its picture once in place) and each
  // further page of the results' mission list.
  void RecordMissions();
  bool SaveShot(const std::string& name, std::filesystem::path* saved);

  ClientOptions options_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<HeadlessMenus> menus_;
  std::unique_ptr<Autoplay> autoplay_;
  std::shared_ptr<ManualDeviceClock> clock_;
  std::filesystem::path tempUserData_;
  std::string error_;
  std::string lastScreen_;
  mutable std::string screenAfterFrame_;
  mutable bool screenAfterFrameKnown_ = false;  // until something after the frame changes the panels
  std::vector<std::string> reached_;
  std::vector<std::filesystem::path> files_;
  static constexpr int64_t kSettleFrames = 24, kRedrawFrames = 6;
  std::filesystem::path shotFile_;  // the picture of the screen still coming in
  int64_t shotFrame_ = 0;
  bool shotListed_ = false;
  int64_t frames_ = 0;
  int shotGeneration_ = -1;
  double nextShotAt_ = 0;
  bool goal_ = false;
  int32_t matchesSeen_ = 0;
  int lobbyChanges_ = -1;
  bool loadingBarShot_ = false;  // the loading screen's full bar has its picture
  std::unique_ptr<nlohmann::json> profileAtStart_;  // holds null until the profile is read
  double realStart_ = 0, lastFrameReal_ = 0;
  std::string dataDir_;
  SimulationRunner::Factory matchFactory_;
  VerifiedEnd verifiedEnd_;
  std::unique_ptr<OnlineReplay> replay_;
  // The tutorial's phases as they were entered, and the lesson picture still to take.
  int32_t tutorialPhase_ = -2;
  int64_t tutorialShotFrame_ = -1;
  std::vector<std::string> tutorialPhases_;
  ListenerId adMissions_ = 0;
  int32_t toastsSeen_ = 0;
  int32_t missionPageShown_ = -1;
  std::unique_ptr<nlohmann::json> missionToasts_;  // an array
};

}  // namespace ht
