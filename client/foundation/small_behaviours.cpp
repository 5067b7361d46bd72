/*
 * Runs small menu components from engine callbacks and shared events. Components that listen
 * subscribe in OnEnable and unsubscribe in OnDisable, so a disabled one gets no more calls. Item
 * culling and preview rotation do their work in DoUpdate, raised through EventsManager::OnUpdate;
 * the swipe detector instead pairs the start of a touch with the end of the same finger's touch.
 * The colour palette needs no events: a name's position in Names() is the index of its colour, and
 * the rarity getters are built on that lookup.
 */
#include "client/foundation/small_behaviours.h"

#include <algorithm>
#include <cmath>

#include "client/foundation/events_manager.h"
#include "client/foundation/touch_signals.h"
#include "platform/engine/canvas.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/renderer.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {
// The factor is clamped, so a long frame lands on b and never passes it: Lerp(10, 0, 0.02) is 9.8,
// and a factor of 3 gives 0.
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

// Overlap with some area in common: rectangles that only touch do not count.
bool Overlap(const Rect& a, const Rect& b) {
  // The comparisons are strict: an area ending at y 100 and an item starting at y 100 fail the
  // test 100 < 100, so that item is hidden.
  return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}
}  // namespace

// ---- ScrollVisibility ----

void ScrollVisibility::OnEnable() {
  // Rebuilds the rectangles on each enable, so changes made to canvasGroups while disabled are
  // picked up before the first update.
  Setup();
  EventsManager::OnUpdate.Subscribe({this, &ScrollVisibility::DoUpdate});
}

void ScrollVisibility::OnDisable() { EventsManager::OnUpdate.Unsubscribe({this, &ScrollVisibility::DoUpdate}); }

void ScrollVisibility::Setup() {
  rectTransforms.clear();
  // A missing group still adds an empty entry, because DoUpdate pairs the two lists by index;
  // skipping it would match later groups with the wrong rectangles.
  for (const Ref<CanvasGroup>& g : canvasGroups)
    rectTransforms.emplace_back(g ? g->gameObject()->GetComponent<RectTransform>() : nullptr);
}

// Replaces the list and rebuilds the rectangles together; code that changes canvasGroups directly
// has to call Setup itself.
void ScrollVisibility::SetItems(std::vector<Ref<CanvasGroup>> items) {
  canvasGroups = std::move(items);
  Setup();
}

void ScrollVisibility::DoUpdate() {
  RectTransform* area = visibilityRect.Get();
  if (area == nullptr) return;
  // Both rectangles are taken in world space, so items and area can be compared even under
  // different parents. They are read afresh on each update because scrolling moves the items.
  const Rect visible = area->WorldRect();
  for (size_t i = 0; i < canvasGroups.size() && i < rectTransforms.size(); ++i) {
    CanvasGroup* group = canvasGroups[i].Get();
    RectTransform* rect = rectTransforms[i].Get();
    if (group == nullptr || rect == nullptr) continue;
    group->alpha = Overlap(rect->WorldRect(), visible) ? 1.0f : 0.0f;
  }
}

// ---- UIDragRotation ----

void UIDragRotation::OnEnable() { EventsManager::OnUpdate.Subscribe({this, &UIDragRotation::DoUpdate}); }
void UIDragRotation::OnDisable() { EventsManager::OnUpdate.Unsubscribe({this, &UIDragRotation::DoUpdate}); }

// Moves the speed part of the way towards this drag step. From 0, with a step of 50, a frame of
// 0.02 s and accelerateRotation 10, the factor is 0.2 and the speed becomes 10.
void UIDragRotation::OnDrag(PointerEventData& data) {
  lastDeltaX = Lerp(lastDeltaX, data.delta.x, Time::DeltaTime() * accelerateRotation);
}

void UIDragRotation::DoUpdate() {
  // Zero means at rest, and the preview is then left untouched until the next drag.
  if (lastDeltaX == 0) return;
  // Decays by a share of what is left: with slowRotation 1 and frames of 0.02 s, 10 becomes 9.8,
  // then 9.604.
  lastDeltaX = Lerp(lastDeltaX, 0, Time::DeltaTime() * slowRotation);
  // Such a decay only creeps towards zero, so anything below 0.1 is cut to 0 to end the motion.
  if (std::fabs(lastDeltaX) < 0.1f) lastDeltaX = 0;
  RotateGeo();
}

void UIDragRotation::RotateGeo() {
  if (GameObject* geo = geoRotation.Get()) {
    Transform& t = geo->transform();
    // The turn is multiplied on the right, so it is about the preview's own y axis; the minus sign
    // makes a drag towards positive x turn it by a negative angle.
    t.SetLocalRotation(t.localRotation() * Quaternion::Euler(0, -lastDeltaX * factorRotation, 0));
  }
}

// Clears the speed as well, or the next update would turn the preview away from the restored pose.
void UIDragRotation::ResetRotation() {
  lastDeltaX = 0;
  if (GameObject* geo = geoRotation.Get()) geo->transform().SetLocalRotation(Quaternion::Identity());
}

// ---- SwipeListener ----

void SwipeListener::OnEnable() {
  began = TouchSignals::OnTouchBegan.Add([this](int32_t finger, Vector2 p) { OnTouchBegan(finger, p); });
}

// The end listener exists only after a touch has begun, hence the test; 0 stands for no listener.
// Both captured this, so they must not stay registered after disabling.
void SwipeListener::OnDisable() {
  TouchSignals::OnTouchBegan.Remove(began);
  if (ended != 0) TouchSignals::OnTouchEnded.Remove(ended);
  began = ended = 0;
}

void SwipeListener::OnTouchBegan(int32_t finger, Vector2 position) {
  // A new touch takes over from an earlier one: the old end listener goes first, so at most one is
  // registered and only the latest finger can complete a swipe.
  if (ended != 0) TouchSignals::OnTouchEnded.Remove(ended);
  trackedFinger = finger;
  ended = TouchSignals::OnTouchEnded.Add([this](int32_t f, Vector2 p) {
    if (f == trackedFinger) OnTouchEnded(f, p);
  });
  _swiping = true;
  // Unscaled time keeps the measured duration independent of any slowing or pausing of game time.
  _swipingTimer = Time::UnscaledTime();
  _swipeStartPos = position;
}

void SwipeListener::OnTouchEnded(int32_t, Vector2 end) {
  // The end listener stays registered after a swipe, so this flag makes later end signals count
  // for nothing until a new touch begins.
  if (!_swiping) return;
  _swiping = false;
  const double lasted = Time::UnscaledTime() - _swipingTimer;
  const float dx = end.x - _swipeStartPos.x, dy = end.y - _swipeStartPos.y;
  // A swipe must be quick, longer than the threshold and more vertical than horizontal. With the
  // defaults, moving by (30, 80) in 0.3 s passes: the length is about 85, above 50, and 80 exceeds
  // 30. Moving by (80, 30) is rejected as sideways, and an exact diagonal is rejected too.
  if (lasted > swipeDuration || std::sqrt(dx * dx + dy * dy) <= swipeThreshold || std::fabs(dy) <= std::fabs(dx)) return;
  if (dy > 0)
    EventsManager::CastSwipeDown();
  else
    EventsManager::CastSwipeUp();
}

// ---- Unparent, DestroyMeIfExist, DropdownFuck ----

void Unparent::OnEnable() { EventsManager::OnLoadSceneProps.Subscribe({this, &Unparent::OnLoadSceneProps}); }
void Unparent::OnDisable() { EventsManager::OnLoadSceneProps.Unsubscribe({this, &Unparent::OnLoadSceneProps}); }
void Unparent::OnLoadSceneProps() { transform().SetParent(nullptr); }

void DestroyMeIfExist::Awake() {
  // The instance is shared by the whole class, so different objects carrying this component also
  // compete, and the first to wake stays. The loser's entire object is destroyed, not just the
  // component.
  if (instance && instance.Get() != this) {
    Object::Destroy(gameObject());
    return;
  }
  instance = this;
}

void DropdownFuck::Start() {
  // The name is turned into an id once, at start; changing layer afterwards does not move the
  // canvas.
  if (Canvas* c = canvas.Get()) c->sortingLayerID = SortingLayers::Current().IdOf(layer);
}

// ---- UIParameters ----

const std::array<const char*, UIParameters::kColorCount>& UIParameters::Names() {
  // The order is binding: each position indexes colors, so inserting or moving a name gives other
  // names different colours unless the colours move too. The number of names must equal
  // kColorCount: more do not compile, and fewer leave null pointers that the string comparisons
  // cannot take.
  static const std::array<const char*, kColorCount> names = {
      "kidColor", "horrorColor", "neutralColor", "commonColor", "rareColor", "epicColor", "legendaryColor",
      "commonColorGrayScale", "rareColorGrayScale", "epicColorGrayScale", "legendaryColorGrayScale",
      "selectorCommonColor", "selectorRareColor", "selectorEpicColor", "selectorLegendaryColor",
      "selectorMiticColor", "lilacColor", "purpleColor", "pinkColor", "greenColor", "userColor", "enemyColor",
      "soulColor", "tabSelected", "gemColor", "coinsColor", "textButtonPlaySolo", "textButtonPlayDuos",
      "playerNameColor", "hostNameColor", "rankClaimBackground", "rankClaimBorder", "rankNoClaimBackground",
      "rankNoClaimBorder", "progressBackColor", "progressBarColor", "progressBottomContainerColor",
      "progressRewardContentColor", "progressRewardTopBarColor", "progressRewardBottomBarColor",
      "progressTextColor", "progressFillColor", "completedBackColor", "completedBarColor",
      "completedBottomContainerColor", "completedRewardContentColor", "completedRewardTopBarColor",
      "completedRewardBottomBarColor", "completedTextColor", "completedFillColor", "circleCurrentChallenge",
      "circleOtherChallenge", "inProgressColorBar", "completedColorBar", "inProgressColorA", "completedColorA",
      "inProgressColorB", "completedColorB", "inProgressRewardTextColor", "completedRewardTextColor",
      "incompletedRewardTextColor", "cannnotClaimColor", "canClaimColor", "sliderShinePinkColor",
      "sliderShineGreenColor", "progressColorNextNumber", "buttonNoSelected", "textNoSelected",
      "buttonSelected", "connectedGameServices", "disconnectedGameServices", "newsGreenColor", "newsPinkColor",
      "newsRedColor", "newsPurpleColor", "newsLillacColor", "discordColor", "youtubeColor", "facebookColor",
      "tiktokColor", "webColor", "kidColorText", "kidColorButton", "kidBorderButton", "kidShineButton",
      "kidColorTextSelected", "kidColorButtonSelected", "kidBorderButtonSelected", "kidShineButtonSelected",
      "horrorColorButton", "horrorBorderButton", "horrorShineButton", "horrorColorButtonSelected",
      "horrorBorderButtonSelected", "horrorShineButtonSelected", "horrorStatLow", "horrorStatMid",
      "horrorStatHigh", "wifiLagLow", "wifiLagMid", "wifiLagHigh", "duplicateExpEnable", "duplicateExpDisable",
      "languageTextSelected", "languageTextNoSelected", "languageButtonSelected", "languageButtonNoSelected",
      "pushButtonColor", "lockedColor", "dailyColorBack", "dailyColorShine", "dailyColorBackClaim",
      "dailyColorShineClaim", "oddSocialItemColor", "evenSocialItemColor", "availableSocialStatusColor",
      "notAvailableSocialStatusColor", "disconnectedSocialStatusColor", "socialTabTextSelected",
      "socialTabTextDeselected", "socialPartyButtonAvailable", "socialPartyButtonDisabled",
      "socialInviteTextWaiting", "socialInviteTextReady", "socialOwnProfileNumber", "socialOwnProfileNumberBg",
      "socialOwnProfileName", "socialOwnProfileBg", "friendHealthBar", "friendTimeDying", "friendDie",
      "fragmentRare", "fragmentEpic", "fragmentLegendary", "fragmentMitic", "fragmentRareDarker",
      "fragmentEpicDarker", "fragmentLegendaryDarker", "fragmentMiticDarker", "fragmentRareText",
      "fragmentEpicText", "fragmentLegendaryText", "fragmentMiticText", "playerProfileTabSelected",
      "playerProfileTabNoSelected", "playerProfileAvatarBorderSelected", "playerProfileAvatarBorderLocked",
      "playerProfileAvatarSelected", "playerProfileAvatarLocked", "playerProfileAvatarBackSelected",
      "playerProfileAvatarBackLocked", "playerProfileAvatarBackNormal", "adsBoxOpenActive",
      "adsBoxOpenDisbled", "shineCoins", "shineSoulPoints", "rewardRanktrophiesClaimed",
      "rewardRanktrophiesNoClaimed"
  };
  return names;
}

// Searches from the start and compares exactly, including case. On a miss out is left untouched,
// which Get relies on to return its white default.
bool UIParameters::TryGet(std::string_view name, Color& out) const {
  const auto& names = Names();
  for (size_t i = 0; i < names.size(); ++i)
    if (name == names[i]) {
      out = colors[i];
      return true;
    }
  return false;
}

Color UIParameters::Get(std::string_view name) const {
  Color c = Color::White();
  TryGet(name, c);
  return c;
}

// An unknown name changes nothing and gives the caller no sign of it.
void UIParameters::Set(std::string_view name, Color value) {
  const auto& names = Names();
  for (size_t i = 0; i < names.size(); ++i)
    if (name == names[i]) colors[i] = value;
}

// Picks one of four palette names by rarity; other covers every rarity without a case of its own.
// For example, GetFragmentColor with Epic looks up "fragmentEpic", and a rarity outside the three
// cases gets "fragmentMitic".
Color UIParameters::ByRarity(GameInfoData::Rarity rarity, const char* rare, const char* epic, const char* legendary,
                             const char* other) const {
  switch (rarity) {
    case GameInfoData::Rarity::Rare: return Get(rare);
    case GameInfoData::Rarity::Epic: return Get(epic);
    case GameInfoData::Rarity::Legendary: return Get(legendary);
    default: return Get(other);
  }
}

Color UIParameters::GetFragmentColor(GameInfoData::Rarity r) const {
  return ByRarity(r, "fragmentRare", "fragmentEpic", "fragmentLegendary", "fragmentMitic");
}
Color UIParameters::GetFragmentTextColor(GameInfoData::Rarity r) const {
  return ByRarity(r, "fragmentRareText", "fragmentEpicText", "fragmentLegendaryText", "fragmentMiticText");
}
Color UIParameters::GetFragmentBorderColor(GameInfoData::Rarity r) const {
  return ByRarity(r, "fragmentRareDarker", "fragmentEpicDarker", "fragmentLegendaryDarker", "fragmentMiticDarker");
}

}  // namespace ht
