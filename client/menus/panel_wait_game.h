// PanelWaitGame: the loading screen between the lobby (or a local match's start) and the
// running match (data/ui/PanelWaitGame.json). Set up with its bar, the bar follows how
// many players have joined the simulation (its EventChangePlayersConnected): each frame
// it eases towards current / total (factor 10 x frame time, at most 1), and stays empty
// while the total is 0 or less. It covers a match until the map's fly-over begins (the
// match director's HideMatchWaitScreen sets matchInView), so the players' joining is
// what the bar shows.
//
//   PanelWaitGame::Open(true);
#pragma once

#include <cstdint>

#include "client/menus/panel_transitions.h"
#include "platform/engine/object.h"

namespace ht {

class Image;
class SimulationRunner;
class Text;

class PanelWaitGame final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelWaitGame";
  // The match director showed the match (its fly-over began); a new map scene starts
  // without it.
  static inline bool matchInView = false;

  // The registry's loading screen, set up and shown; null when it cannot be made.
  static PanelWaitGame* Open(bool loading);

  void Bind() override;
  void OnEnable() override;
  void OnDisable() override;
  void Setup(bool loading);
  using PanelTransitions::Hide;
  // Hides it; half a second later the assets nothing uses any more are let go.
  void Hide() override;
  // The simulation's count of players joined.
  void OnPlayersConnected(int32_t current, int32_t total);
  // The bar's fill after one frame of `dt` seconds.
  static float Eased(float fill, int32_t current, int32_t total, float dt);

  float fill() const;
  int32_t currentPlayers = 0, totalPlayers = 0;

 private:
  void OnUpdate();
  void Listen(SimulationRunner& runner);
  void StopListening();
  Image* loadingBar = nullptr;
  Text* players = nullptr;
  GameObject* bar = nullptr;
  bool updateBar = false;
  SimulationRunner* listened = nullptr;
  int listenedGeneration = -1, subscription = -1;
};

}  // namespace ht
