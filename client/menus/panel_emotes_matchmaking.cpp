/*
 * Lets a player in the lobby send an equipped emote to the room. Bind creates the slots through
 * the shared picker base, and each Show leads to Setup, which dims what cannot be sent from here.
 * A tap goes to PlayEmote, which sends the sticker, disables the lobby's emoji button and closes
 * the picker.
 */
#include "client/menus/panel_emotes_matchmaking.h"

#include <optional>

#include <fmt/format.h>

#include "client/foundation/ui_touch_report.h"
#include "client/menus/panel_matchmaking.h"
#include "client/menus/panel_registry.h"
#include "client/online/network_director.h"
#include "client/view/characters/emoji_info.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {

bool IsSticker(int32_t id) {
  const std::optional<EmojiInfo> info = EmojiInfo::GetEmojiInfoByEmojiId(fmt::format("{:04d}", id));
  return info.has_value() && info->emojiType == GameInfoData::ItemType::Emotes;
}

}  // namespace

void PanelEmotesMatchmaking::Bind() {
  BindSlots("Window/", kSlots, [this](int32_t id) { PlayEmote(id); });
  empty = WidgetObject("Window/Empty");
  Widget<Button>("Window/ButtonClose")->onClick.Add([] { PanelRegistry::Get().Close(kPanel); });
}

void PanelEmotesMatchmaking::Setup() {
  // The base goes first: it fills the item ids and hides the empty slots, and the loop below
  // relies on both.
  PanelEmotes::Setup();
  bool any = false;
  for (Slot& slot : emotesButtons) {
    if (slot.itemId < 0 || slot.button == nullptr) continue;
    any = true;
    const bool sticker = IsSticker(slot.itemId);
    // Written for both outcomes, since a slot dimmed for a dance may hold a sticker at the next
    // opening.
    slot.button->interactable = sticker;
    if (auto* image = slot.button->gameObject()->GetComponent<Image>()) image->color.a = sticker ? 1.0f : kDimmedAlpha;
    if (slot.label != nullptr) slot.label->color.a = sticker ? 1.0f : kDimmedAlpha;
  }
  // Nothing equipped: the picker says where emotes come from instead of showing nothing.
  if (empty != nullptr) empty->SetActive(!any);
}

void PanelEmotesMatchmaking::PlayEmote(int emoteIndex) {
  // Checked again although dimmed buttons take no touch, because PlayEmote is public and can be
  // called with any id.
  if (!IsSticker(emoteIndex)) return;
  if (NetworkDirector::instance != nullptr) NetworkDirector::instance->SendEmoji(emoteIndex);
  UiTouchReport::Report("EMOTE");
  if (PanelMatchmaking::instance != nullptr) PanelMatchmaking::instance->DisableButtonEmoji();
  PanelRegistry::Get().Close(kPanel);
}

}  // namespace ht
