// PanelEmotesMatchmaking: the lobby's emote picker (data/ui/PanelEmotesMatchmaking.json),
// opened by the lobby's emote button. One button per equipped emote slot, as the in-match
// wheel has; only emote stickers can be sent from a lobby, so a slot holding a dance or a
// graffiti is shown dimmed and takes no touch. A chosen sticker goes to the whole room (the
// network director's emote event), the lobby's emote button cools down and the picker
// hides.
#pragma once

#include "client/menus/panel_combat_feedback.h"

namespace ht {

class PanelEmotesMatchmaking final : public PanelEmotes {
 public:
  static constexpr const char* kPanel = "PanelEmotesMatchmaking";
  static constexpr int kSlots = 6;
  static constexpr float kDimmedAlpha = 0.4f;

  void Bind() override;
  void Setup() override;
  // Sends emote item `emoteIndex` to the room; anything but an emote sticker is ignored.
  void PlayEmote(int emoteIndex) override;

 private:
  GameObject* empty = nullptr;  // the line shown while no emote is equipped
};

}  // namespace ht
