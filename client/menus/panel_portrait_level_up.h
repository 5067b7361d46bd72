// PanelPortraitLevelUp (data/ui/PanelPortraitLevelUp.json): the celebration of a new
// portrait frame, earned by the number of matches played, as the end-of-match summary
// opens it. Setup shows the frame of the matches last announced, grows and shakes it,
// switches it to the profile's current count (raising OnPortraitChanged), brings in the
// caption ("PopUpBordersMatchCount") and hides itself: 4.1 s after the panel's show delay,
// with a delay of 1 s. `callback` runs once, when the panel has hidden; it does not run
// when the panel is closed from outside first (the player left the screens).
//
//   panel->Setup(PortraitManager::LastPortraitLevelShowed(), [] { ...what comes next... });
#pragma once

#include <cstdint>
#include <functional>

#include "client/menus/panel_transitions.h"
#include "platform/engine/sequence.h"

namespace ht {

class CanvasGroup;
class Text;

class PanelPortraitLevelUp final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelPortraitLevelUp";
  void Bind() override;
  void Setup(int32_t oldLevel, std::function<void()> callback);

 private:
  static Sequence LevelUp(PanelPortraitLevelUp* self);
  Text *levelText = nullptr, *frame = nullptr;
  CanvasGroup* levelTextGroup = nullptr;
  GameObject *levelUpContainer = nullptr, *portrait = nullptr, *sparkVFX = nullptr, *glowVFX = nullptr;
  std::function<void()> done;
  SequenceHandle animation;
};

}  // namespace ht
