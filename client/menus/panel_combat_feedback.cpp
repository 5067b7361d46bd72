/*
 * Ties the widgets of the combat panel and the emote wheel to the code that drives them, and turns
 * a tapped emote into an encoded command for the running match. Binding has to come first, since
 * it attaches the components and fills the pointers that later calls use. For the pickers,
 * BindSlots creates the slot list, each Show refills it through Setup, and a tap reads the id its
 * slot holds at that moment. PlayEmote then looks the id up, encodes the command and closes the
 * wheel.
 */
#include "client/menus/panel_combat_feedback.h"

#include <fmt/format.h>

#include "client/menus/panel_registry.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/emoji_info.h"
#include "client/view/world/combat_hud.h"
#include "platform/engine/canvas.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/recorder.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "simulation/model/commands.h"

namespace ht {

// ---- the combat feedback ----

void PanelCombatFeedback::Bind() {
  GameObject* crosshair = Widget<RectTransform>("Crosshair")->gameObject();
  aim = crosshair->AddComponent<AimTarget>();
  aim->transformAim = crosshair->GetComponent<RectTransform>();
  // The widget names carry the index, so the panel file must hold Aim0 to Aim3; the parts of all
  // four shapes end up in one flat list, in shape order.
  for (int i = 0; i < 4; ++i) {
    GameObject* shape = Widget<RectTransform>(fmt::format("Crosshair/Aim{}", i))->gameObject();
    aim->targetAims.push_back(shape);
    for (Image* part : shape->GetComponentsInChildren<Image>(true)) aim->cross.push_back(part);
  }
  GameObject* hit = Widget<RectTransform>("HitIndicator")->gameObject();
  aim->hitIndicator = hit->GetComponent<CanvasGroup>();
  aim->hitIndicatorRectTransform = hit->GetComponent<RectTransform>();
  for (Image* part : hit->GetComponentsInChildren<Image>(true)) aim->hitIndicators.push_back(part);
  // Runs only after the shapes, their parts and the hit indicator are in place, so the component
  // sets itself up from complete lists.
  aim->Setup();

  GameObject* marks = Widget<RectTransform>("DamagePanel")->gameObject();
  damage = marks->AddComponent<PanelDamage>();
  for (int i = 0; i < 4; ++i) {
    GameObject* m = Widget<RectTransform>(fmt::format("DamagePanel/Mark{}", i))->gameObject();
    auto* marker = m->AddComponent<DamageMarker>();
    marker->damageMark = Widget<Image>(fmt::format("DamagePanel/Mark{}/Arrow", i));
    // The link goes both ways: the marker knows its panel, and the panel lists its markers in
    // index order.
    marker->panel = damage;
    damage->damageMarks.push_back(marker);
  }

  GameObject* card = Widget<RectTransform>("DuoCard")->gameObject();
  duo = card->AddComponent<FriendInfoUI>();
  duo->nameFriend = Widget<Text>("DuoCard/Name");
  duo->backBar = Widget<Image>("DuoCard/BackBar");
  duo->lifeBar = Widget<Image>("DuoCard/BackBar/LifeBar");
  // A filled image can be drawn in part, so the bar shortens without its rectangle being resized;
  // the reviving circle below relies on the same type.
  duo->lifeBar->type = Image::Type::Filled;
  duo->skullDie = Widget<RectTransform>("DuoCard/Skull")->gameObject();
  duo->iconPortal = Widget<RectTransform>("DuoCard/PortalIcon")->gameObject();
  duo->revivingCircle = Widget<Image>("DuoCard/Reviving/Circle");
  duo->revivingCircle->type = Image::Type::Filled;
  duo->timerDying = Widget<Text>("DuoCard/Timer");
  duo->arrows = Widget<RectTransform>("DuoCard/Arrows")->gameObject();

  emotesButton = Widget<Button>("ButtonEmotes");
  emotesButton->onClick.Add([] {
    PanelRegistry& registry = PanelRegistry::Get();
    if (!registry.Has(PanelEmotesInGame::kPanel)) return;
    if (registry.Shown(PanelEmotesInGame::kPanel)) registry.Close(PanelEmotesInGame::kPanel);
    else registry.Open(PanelEmotesInGame::kPanel);
  });
}

void PanelCombatFeedback::Refresh() {
  // The teammate is looked up even while the card is hidden, which is what lets the card come back
  // once there is one to follow.
  if (duo != nullptr) duo->gameObject()->SetActive(duo->FollowLocalTeammate());
}

// ---- the emote pickers ----

void PanelEmotes::Show(float delay) {
  // Setup is virtual, so a derived picker's own version runs here, and each opening picks up
  // emotes equipped since the last one.
  PanelTransitions::Show(delay);
  Setup();
}

void PanelEmotes::Setup() {
  const std::vector<int32_t> slots = equippedEmotes ? equippedEmotes() : std::vector<int32_t>{};
  for (size_t i = 0; i < emotesButtons.size(); ++i) {
    Slot& slot = emotesButtons[i];
    // The list may be shorter than the row of buttons: with six buttons and four ids, slots 4 and
    // 5 get -1 and are hidden. With no provider set, the list is empty and every slot is.
    const int32_t id = i < slots.size() ? slots[i] : -1;
    // Emoji ids are looked up as text padded to four digits, so id 7 is asked for as "0007".
    const std::optional<EmojiInfo> info = id >= 0 ? EmojiInfo::GetEmojiInfoByEmojiId(fmt::format("{:04d}", id)) : std::nullopt;
    const bool filled = info.has_value() && info->emojiType != GameInfoData::ItemType::None;
    // An id without a usable entry is stored as -1 too, so a slot never keeps the id of an earlier
    // opening.
    slot.itemId = filled ? id : -1;
    if (slot.label != nullptr) slot.label->text = filled ? fmt::format("#{:04d}", id) : std::string();
    if (slot.button != nullptr) slot.button->gameObject()->SetActive(filled);
  }
}

void PanelEmotes::BindSlots(const std::string& prefix, int count, std::function<void(int32_t id)> chosen) {
  for (int i = 0; i < count; ++i) {
    Slot slot;
    slot.button = Widget<Button>(fmt::format("{}Emote{}", prefix, i));
    slot.label = Widget<Text>(fmt::format("{}Emote{}/Label", prefix, i));
    emotesButtons.push_back(slot);
    // Captures the index, not the slot's address, because later push_backs may move the vector's
    // elements. Reading the id at tap time also means Setup can change the slots without binding
    // them again.
    slot.button->onClick.Add([this, i, chosen] {
      const int32_t id = emotesButtons[size_t(i)].itemId;
      if (id >= 0) chosen(id);
    });
  }
}

void PanelEmotesInGame::Bind() {
  // The wheel opens over the match's controls (their canvas draws at 45): its buttons lie
  // over the camera pad, which would otherwise take their touches.
  auto* own = gameObject()->AddComponent<Canvas>();
  own->overrideSorting = true;
  own->sortingOrder = 60;
  BindSlots("", 6, [this](int32_t id) {
    SoundEngine::PostEvent("Emote", gameObject());
    PlayEmote(id);
  });
  Widget<Button>("ButtonClose")->onClick.Add([] { PanelRegistry::Get().Close(kPanel); });
}

void PanelEmotesInGame::PlayEmote(int emoteIndex) {
  const std::optional<EmojiInfo> info = EmojiInfo::GetEmojiInfoByEmojiId(fmt::format("{:04d}", emoteIndex));
  // An unknown id sends nothing and leaves the wheel open.
  if (!info) return;
  EmojiCommand command;
  command.emojiIndex = emoteIndex;
  command.isSpray = info->emojiType == GameInfoData::ItemType::Graffitis;
  if (emoteIndex == kCreatorGraffiti && creatorIndex) command.youtubeIndex = creatorIndex();
  std::vector<uint8_t> bytes = CommandSetup::Factory().Encode(command);
  // A set sendCommand takes the bytes in place of the running match. With neither present the
  // command is dropped, and the wheel still closes.
  if (sendCommand) sendCommand(std::move(bytes));
  else if (SimulationRunner* game = SimulationRunner::running) game->SendCommand(std::move(bytes));
  PanelRegistry::Get().Close(kPanel);
}

}  // namespace ht
