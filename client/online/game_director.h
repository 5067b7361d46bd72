// GameDirector: the local player's side of one match. It lives in the map scene, knows
// the local character's view and the view being watched, moves the local player through
// the match phases (map fly-over, play, end screens, spectating, game over), sends the
// init-game and spectator commands, shows the kill feed, and at the end of the match
// finds the winner, reports the results to the backend (only while the player was still
// in play) and starts the end cinematic and screens.
//
// Phases (`GameState`): MapPath when the local view is created in a fresh match (the
// init-game command goes out) → RoundPlayer when the simulation answers with its
// init-game event (the fly-over runs) → Game when the fly-over ends (or at once when
// the view is created after a rejoin) → Finish / Spectate / GameOver, set by the end
// screen's stages (MatchScreens) or by leaving the match.
//
// It reads the match from the simulation runner (SimulationRunner::running, or the one
// given in `runner`): its events (end of match, defeat, dying, ambient zone, init game)
// are heard from the runner's dispatcher, resubscribed whenever the runner builds a new
// session (a rejoin); it reads only the verified frame. The end events held
// back while a rejoining client's views did not exist yet arrive through
// OnEndEventListener. Neighbours are reached through MatchWorld, MatchScreens,
// MatchAnalytics (match_services.h) and ProfileServices (social_services.h).
//
// There is one director per match: one created while another exists removes itself.
//
// The local character's view announces itself through
// CharacterViewSignals::OnLocalPlayerInstantiated; it then calls ShowCameraMapPath, or
// ShowInitCamPlayerReconnect after a rejoin (`reconnecting`).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/online/match_services.h"
#include "client/online/network_director.h"
#include "platform/engine/component.h"
#include "platform/engine/signal.h"
#include "platform/simengine/entity.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/end_game_type.h"
#include "simulation/model/team.h"

namespace ht {

class EventBase;
class EventDispatcher;
class Frame;
class SimulationRunner;
class EventUpdateEndGame;

class GameDirector : public Component {
 public:
  using GameState = NetworkDirector::MatchPhase;

  static inline GameDirector* instance = nullptr;
  // Set while the client rejoins a running match; it outlives the map scene. It is the
  // network director's flag, so both layers read one value.
  static bool& reconnecting() { return NetworkDirector::reconnecting; }

  GameObject* canvasGame = nullptr;             // the HUD canvas ("UI/Panels/CanvasGameplay")
  GameObject* canvasScalerFrontGame = nullptr;  // the front canvas ("UI/Panels/CanvasUIFront")
  GameState gameState = GameState::MapPath;
  GameObject* mapObject = nullptr;
  GameObject* vfxAmbients = nullptr;
  std::vector<GameObject*> listDecorationExtra;
  PlayerView* currentPlayerView = nullptr;
  PlayerView* localPlayerView = nullptr;
  // The winner's record chosen at the end of the match, copied from that tick's frame
  // (a frame's records do not outlive the tick); unset while no winner is known.
  std::optional<CharacterFields> winnerFields;
  // The runner whose match this director follows; null: SimulationRunner::running.
  SimulationRunner* runner = nullptr;

  // The end relay that holds update-end-game events until this director is ready for
  // them (its own layer fills these in; unset, nothing is relayed).
  struct EndRelay {
    std::function<ListenerId(std::function<void(const EventUpdateEndGame&)>)> subscribe;
    std::function<void(ListenerId)> unsubscribe;
    std::function<void(bool ready)> setListenerReady;
  };
  static inline EndRelay endRelay;

  bool viewLocalPlayer() const { return currentPlayerView == localPlayerView; }

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  virtual void OnLocalPlayerInstantiated(PlayerView* view);
  void ShowCameraMapPath();
  void ShowInitCamPlayerReconnect();
  void SendInitGamecommand();
  void ChangePlayerView(PlayerView* view);
  void SendSpectatorCommand(EntityRef entity);
  void FindDecorationExtra();

  // Simulation event listeners (public so the relays and tests can hand events over).
  void InitGame();
  void PlayerDefeatedListener(EntityRef source, EntityRef target, bool countKillStat);
  void CharacterDyingStateListener(EntityRef source, EntityRef target, bool active, bool countKillStat);
  void CharacterEnterEnviroment(EntityRef enviroment, EntityRef character);
  // The end of the match: the synced event and the relayed update-end-game event (after a
  // rejoin), both read on the verified frame.
  void EndGameListener(EndGameType type, const Team& winner, EntityRef killer, EntityRef killed);
  void OnEndEventListener(const EventUpdateEndGame& event);
  void EndGame(const Frame& frame, EndGameType type, const Team& winner, EntityRef killer, EntityRef killed);
  void EndGameKillLast(EndGameType type, const CharacterFields& you);
  void OnLevelEndAnalytics(const Frame& frame, EndGameType type, EntityRef winner, EntityRef killed,
                           const CharacterFields& you);

  // The view's character entity (none without a view).
  EntityRef EntityOf(const PlayerView* view) const;
  SimulationRunner* Runner() const;

 private:
  Sequence InitGameSequence();
  Sequence WaitForLocalView();
  void Subscribe();
  void Unsubscribe();
  void DefeatNotice(EntityRef source, EntityRef target);
  // A character's nickname as UTF-8 (empty for none), converted once per nickname: a
  // conversion makes two heap strings, at every kill. The texts stay in place until their
  // slot goes to another nickname, the oldest first, so the two of one kill stand side by side.
  const std::string& NickOf(const Frame& frame, EntityRef character);
  // The looks of the winner team's first member when no winner record is known.
  const CharacterFields& FirstMemberOr(const Frame& frame, const Team& team, const CharacterFields& fallback);
  void SendCommand(std::vector<uint8_t> bytes);
  bool PublicMode() const;
  // Sends the level end held since the local defeat (nothing when none is held).
  // `matchOver`: the match ended for everybody while the player watched.
  void SendHeldLevelEnd(bool matchOver);

  ListenerId localViewListener_ = 0, endRelayListener_ = 0;
  SequenceHandle readyWait_;
  SimulationRunner* subscribedTo_ = nullptr;
  int subscribedGeneration_ = 0;
  struct ConvertedNick {
    QString32 nick;
    std::string text;
  };
  std::array<ConvertedNick, 32> convertedNicks_;
  size_t convertedNicksUsed_ = 0, convertedNicksNext_ = 0;
  Team winnerTeam_;
  CharacterFields looksCopy_;
  // One level end a match. A local defeat's is held while the player watches, so that
  // it carries the time watched; it goes when the match ends for everybody, when the
  // results come without that, or when the director goes.
  struct HeldLevelEnd {
    bool win = false;
    std::string label;
  };
  // The level end's label and win flag for the local player; none when the end is not
  // theirs to report (another's defeat).
  std::optional<HeldLevelEnd> LevelEndLabel(const Frame& frame, EndGameType type, EntityRef winner, EntityRef killed,
                                            const CharacterFields& you) const;
  bool levelEndDone_ = false;
  std::optional<HeldLevelEnd> heldLevelEnd_;
  std::vector<int> subscriptions_;
  bool enabled_ = false;
  bool duplicate_ = false;  // another director had the match already: this one went
};

}  // namespace ht
