// EndCinematicStage: the end-of-match cinematic stage of a map scene. Play starts one
// (the defeat at the end of the world, a kid's victory, the portal escape, or the
// horror's killing blow): after its delay the stage is shown for the scene's length,
// with the picture freezing for horror 1001's blow, then `finished` runs. A second Play
// while one runs stops the first (its `finished` never runs).
//
// Everything runs on the stage itself, a component of the map scene: when the scene
// goes mid-cinematic the sequence stops with it, the freeze is released and the
// cinematic counts as ended (OnEndCinematic), and no later step touches what the scene
// took with it. The end screens read Playing/Shown/Progress to draw what the stage shows.
//
//   EndCinematicStage::instance->Play(cinematic, [] { ... });
#pragma once

#include <functional>

#include "client/online/match_services.h"
#include "platform/engine/component.h"
#include "platform/engine/sequence.h"

namespace ht {

class EndCinematicStage final : public Component {
 public:
  static inline EndCinematicStage* instance = nullptr;

  // Seconds the stage is shown for a cinematic (HorrorDeath: 3.5 for horror 1000).
  static float Duration(const EndCinematic& cinematic);
  // The freeze of horror 1001's blow: from 1.5 s after the stage shows, the amount
  // grows to 1 over 1.5 s and holds; released 8 s after it reached 1 or when the
  // cinematic ends. Returns the amount at `seconds` into the stage (0: no freeze).
  static float FreezeAt(const EndCinematic& cinematic, float seconds);

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Play(const EndCinematic& cinematic, std::function<void()> finished);

  bool Playing() const { return playing_; }  // from Play until the end
  bool Shown() const { return shown_; }      // the stage is on screen (after the delay)
  const EndCinematic& Current() const { return cinematic_; }
  float Progress() const;  // 0..1 through the shown stage
  float Freeze() const { return freeze_; }

 private:
  static Sequence Run(EndCinematicStage* stage, float delay, float duration);
  void Stop();
  void ApplyFreeze(float amount);
  EndCinematic cinematic_;
  std::function<void()> finished_;
  SequenceHandle routine_;
  bool playing_ = false, shown_ = false;
  float elapsed_ = 0, duration_ = 0, freeze_ = 0;
};

}  // namespace ht
