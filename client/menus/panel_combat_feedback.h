// The in-match combat feedback panel and the emote wheel (files data/ui/
// PanelCombatFeedback.json and PanelEmotesInGame.json):
//   PanelCombatFeedback  binds the crosshair (AimTarget), the damage panel's marks
//                        (PanelDamage, DamageMarker), the duo card (FriendInfoUI, bound each
//                        frame to the local character's teammate, hidden without one) and the
//                        emote button, which opens the wheel;
//   PanelEmotes          the emote pickers' base: one button per equipped emote slot, an
//                        empty slot's button hidden;
//   PanelEmotesInGame    the in-match wheel: a chosen emote, dance or graffiti goes to the
//                        running match as an EmojiCommand (a graffiti as a spray, the creator's
//                        graffiti 231 with the chosen creator's index) and the wheel hides.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/menus/panel_transitions.h"

namespace ht {

class AimTarget;
class Button;
class FriendInfoUI;
class PanelDamage;
class Text;

class PanelCombatFeedback final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelCombatFeedback";
  AimTarget* aim = nullptr;
  PanelDamage* damage = nullptr;
  FriendInfoUI* duo = nullptr;
  Button* emotesButton = nullptr;

  void Bind() override;
  // Binds the duo card to the local character's teammate in the verified frame.
  void Refresh();
};

class PanelEmotes : public PanelTransitions {
 public:
  struct Slot {
    Button* button = nullptr;
    Text* label = nullptr;
    int32_t itemId = -1;  // -1: an empty slot
  };
  std::vector<Slot> emotesButtons;
  // The equipped emote slots (item ids in slot order; a negative id is an empty slot).
  static inline std::function<std::vector<int32_t>()> equippedEmotes;

  void Show(float delay) override;
  virtual void Setup();
  virtual void PlayEmote(int emoteIndex) { (void)emoteIndex; }

 protected:
  // Binds `count` slot buttons "<prefix>Emote<i>" with their labels; a touch on a filled
  // slot runs `chosen` with its item id.
  void BindSlots(const std::string& prefix, int count, std::function<void(int32_t id)> chosen);
};

class PanelEmotesInGame final : public PanelEmotes {
 public:
  static constexpr const char* kPanel = "PanelEmotesInGame";
  static constexpr int kCreatorGraffiti = 231;
  // The creator the player follows, for the creator's graffiti.
  static inline std::function<int32_t()> creatorIndex;
  // Where commands go: the running match (tests listen here).
  static inline std::function<void(std::vector<uint8_t>)> sendCommand;

  void Bind() override;
  void PlayEmote(int emoteIndex) override;
};

}  // namespace ht
