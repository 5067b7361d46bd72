/*
 * Turns simulation events and the verified frame into the crosshair, the directional damage marks
 * and the teammate card. Moments such as a shot, a hit or a boss change arrive through
 * SimulationEvents, while lasting state such as the auto-fire lock and the teammate's health is
 * read from the verified frame at each view update. The crosshair's animations are tweens found
 * again by string id, so a new one has to kill its predecessor before it starts. Damage marks pass
 * between PanelDamage, which picks one and lists it as in use, and DamageMarker, which fades it
 * and hands it back when the fade runs to its end.
 */
#include "client/view/world/combat_hud.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "client/foundation/app_phase.h"
#include "client/online/entity_view.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/friend_info_game.h"
#include "client/view/characters/match_view_hooks.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/transform.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/singletons.h"

namespace ht {

namespace {
// Converts a fixed-point value with 16 fraction bits, so raw 98304 becomes 1.5. It serves sizes
// and health points as well as times.
float Seconds(FP v) { return float(v.raw) / 65536.0f; }
EntityRef Watched() { return MatchViewHooks::Current().Watched(); }
// The validity test matters when nobody is watched: an event without a character would otherwise
// equal the invalid watched reference and count as a match.
bool IsWatched(EntityRef e) { return e.IsValid() && e == Watched(); }

// A tween of a rectangle's size.
void TweenSize(RectTransform* rect, Vector2 to, float seconds, Ease ease, const char* id, std::function<void()> done = {}) {
  // The start size is captured here, at the call, so a caller that wants a certain start must set
  // sizeDelta first. The tween itself runs a fraction from 0 to 1: from 260 to 180, a fraction of
  // 0.5 gives 220.
  auto from = std::make_shared<Vector2>(rect->sizeDelta);
  TweenHandle t = Tweens::To([] { return 0.0f; },
                       [rect, from, to](float u) {
                         rect->sizeDelta = {from->x + (to.x - from->x) * u, from->y + (to.y - from->y) * u};
                       },
                       1.0f, seconds);
  t->SetEase(ease)->SetId(id)->SetTarget(rect->gameObject());
  if (done) t->OnComplete(std::move(done));
}
}  // namespace

// --- the crosshair ---

void AimTarget::Awake() {
  SimulationEvents::Subscribe<EventCharacterDoDamage>(this, [this](const EventCharacterDoDamage& e) {
    if (!IsWatched(e.sourceCharacter)) return;
    // The size tween and the alpha tween share this id, so one kill ends both. ShowHitIndicator
    // does not do it itself; without it an older fade would go on writing alpha under the new one.
    Tweens::Kill("HitIndicator");
    ShowHitIndicator(bool(e.headShot));
  });
  SimulationEvents::Subscribe<EventCharacterRangedAttackTrigger>(this, [this](const EventCharacterRangedAttackTrigger& e) {
    if (IsWatched(e.character)) ShotPunch(e.weapon.id);
  });
  SimulationEvents::Subscribe<EventCharacterAttackState>(this, [this](const EventCharacterAttackState& e) {
    if (IsWatched(e.character)) SetAimType(e.aimType);
  });
  SimulationEvents::Subscribe<EventCharacterTurnIntoBoss>(this, [this](const EventCharacterTurnIntoBoss& e) {
    if (!IsWatched(e.character)) return;
    if (e.active) {
      SetAimType(0);
      return;
    }
    // Back to a kid: the shape of the selected weapon in the verified frame.
    SimulationRunner* game = SimulationEvents::Delivering();
    // The frame comes from the runner that is delivering this event. If the runner, frame,
    // character or catalogue is absent, the current shape stays.
    const Frame* f = game != nullptr ? game->VerifiedFrame() : nullptr;
    const CharacterFields* c = f != nullptr ? f->Get<CharacterFields>(e.character) : nullptr;
    const auto& catalogue = MasterData::gameInfoData();
    if (c == nullptr || !catalogue) return;
    const auto slots = f->ReadList(c->inventorySlotsPtr);
    // A selection outside the inventory list also leaves the shape as it is, while a slot holding
    // something other than a weapon shows shape 0.
    if (c->selectedItem < 0 || size_t(c->selectedItem) >= slots.size()) return;
    const Inventory& slot = slots[size_t(c->selectedItem)];
    if (slot.itemType != InventoryType::Weapon) {
      SetAimType(0);
      return;
    }
    currentWeapon = slot.weapon.weaponGameData.id;
    try {
      SetAimType(catalogue->GetWeapon(slot.weapon.weaponGameData).aimType);
    } catch (...) {
      // A failed catalogue lookup ends in shape 0 and does not let the exception out of the event
      // handler.
      SetAimType(0);
    }
  });
  Setup();
}

// The handlers capture this, so they have to be removed before the object is gone.
void AimTarget::OnDestroy() { SimulationEvents::UnsubscribeListener(this); }

void AimTarget::ShowShape(int index, bool shown) {
  if (index >= 0 && size_t(index) < targetAims.size() && targetAims[size_t(index)] != nullptr)
    targetAims[size_t(index)]->SetActive(shown);
}

void AimTarget::Setup() {
  // Sets up the rule SetAimType relies on: the shape at aimSelected is the one showing, and the
  // rest are hidden.
  for (size_t i = 0; i < targetAims.size(); ++i) ShowShape(int(i), i == 0);
  aimSelected = 0;
}

void AimTarget::SetAimType(int newAimType) {
  // The catalogue's aim types index the shapes; one the HUD has no shape for is left out.
  if (newAimType < 0 || size_t(newAimType) >= targetAims.size()) return;
  // Hiding comes before showing so that choosing the current type again leaves it visible; in the
  // reverse order it would vanish.
  ShowShape(aimSelected, false);
  aimSelected = newAimType;
  ShowShape(aimSelected, true);
}

void AimTarget::ShowHitIndicator(bool headshot) {
  for (Image* i : hitIndicators)
    if (i != nullptr) i->color = headshot ? yellow : Color::White();
  if (hitIndicator == nullptr || hitIndicatorRectTransform == nullptr) return;
  // Both start values are reset before the tweens read them. The mark shrinks from 260 to 180 in
  // 0.3 seconds while its alpha takes 1.5 seconds to reach zero.
  hitIndicator->alpha = 1;
  hitIndicatorRectTransform->sizeDelta = {260, 260};
  TweenSize(hitIndicatorRectTransform, {180, 180}, 0.3f, Ease::OutQuad, "HitIndicator");
  CanvasGroup* group = hitIndicator;
  Tweens::To([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 0.0f, 1.5f)
      ->SetId("HitIndicator")
      ->SetTarget(group->gameObject());
}

void AimTarget::ShotPunch(int32_t weaponId) {
  // The fired weapon's aim values (the event names it), not a weapon kept from elsewhere.
  currentWeapon = weaponId;
  const auto& catalogue = MasterData::gameInfoData();
  if (transformAim == nullptr || !catalogue) return;
  float size = 0, shotTime = 0, releaseTime = 0;
  try {
    const auto& w = catalogue->GetWeapon(weaponId);
    size = Seconds(w.aimShotSize);
    shotTime = Seconds(w.aimShotTime);
    releaseTime = Seconds(w.aimReleaseTime);
  } catch (...) {
    // An unknown weapon returns before the kill below, so a punch already running finishes
    // undisturbed.
    return;
  }
  // Growth and release carry the same id, so this ends whichever is running. The new punch grows
  // from the size reached so far: at 150 with a shot size of 20 it heads for 170, then settles
  // back to kRestSize.
  Tweens::Kill("ScaleAim");
  RectTransform* rect = transformAim;
  const Vector2 now = rect->sizeDelta;
  TweenSize(rect, {now.x + size, now.y + size}, shotTime, Ease::OutBack, "ScaleAim",
            [rect, releaseTime] { TweenSize(rect, {kRestSize, kRestSize}, releaseTime, Ease::InOutSine, "ScaleAim"); });
}

void AimTarget::OnUpdateView(SimulationRunner& game) {
  if (!AppPhaseSource::InMatch()) return;
  const EntityRef watched = Watched();
  const Frame* f = game.VerifiedFrame();
  const CharacterFields* c = f != nullptr && watched.IsValid() ? f->Get<CharacterFields>(watched) : nullptr;
  if (c == nullptr) return;
  targetLocked = c->autoFireEntity.IsValid();
  // The images are recoloured just when the lock changes. An update without a watched character
  // returns earlier and keeps both the colour and targetWasLocked.
  if (targetLocked == targetWasLocked) return;
  for (Image* i : cross)
    if (i != nullptr) i->color = targetLocked ? red : Color::White();
  targetWasLocked = targetLocked;
}

// --- the damage marks ---

float DamageMarker::GetAngle(const Transform& source, Vector3 targetPos) {
  const Vector3 from = targetPos - source.position();
  const Vector3 forward = source.rotation() * Vector3{0, 0, 1};
  const float a = std::sqrt(from.x * from.x + from.y * from.y + from.z * from.z);
  const float b = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
  if (a <= 1e-6f || b <= 1e-6f) return 0;
  // Rounding can carry the quotient slightly past 1 or -1, where acos would return NaN.
  const float dot = std::clamp((from.x * forward.x + from.y * forward.y + from.z * forward.z) / (a * b), -1.0f, 1.0f);
  const float angle = std::acos(dot) * 180 / 3.14159265f;
  // Signed about up: negative when (from × forward) points down.
  const float crossY = from.z * forward.x - from.x * forward.z;
  // With the source facing +z and the target towards +x, crossY is 0 - 1 = -1 and the result is
  // -90; a target towards -x gives 90.
  return crossY < 0 ? -angle : angle;
}

void DamageMarker::ShowDamage(Vector3 hitPos) {
  hitPosition = hitPos;
  // The previous fade must end first, or two sequences would write the same colour and rotation.
  Stop();
  fade_ = StartSequence(DoShowDamage());
}

// Ends the fade without hiding the mark or taking it out of usedMarks; callers do what is needed
// of that themselves.
void DamageMarker::Stop() {
  if (fade_.IsRunning()) StopSequence(fade_);
  fade_ = {};
}

Sequence DamageMarker::DoShowDamage() {
  SimulationRunner* game = SimulationRunner::running;
  EntityView* view = game != nullptr ? game->views.ViewOf(MatchViewHooks::Current().Watched()) : nullptr;
  // Looked up once per fade but checked again each frame, because the object may go away
  // meanwhile. The mark then keeps its last rotation and still fades out.
  Ref<GameObject> watched = view != nullptr ? view->gameObject() : nullptr;
  const Color start = panel != nullptr ? panel->hitColor : Color{1, 0, 0, 1};
  for (float t = 0; t < 1;) {
    if (GameObject* w = watched.Get()) {
      // Recomputed each frame against the stored hit position, so the mark turns as the watched
      // character turns or moves.
      rotation_ = GetAngle(w->transform(), hitPosition);
      transform().SetLocalRotation(Quaternion::Euler(0, 0, rotation_));
    }
    if (damageMark != nullptr) damageMark->color = Color::Lerp(start, {start.r, start.g, start.b, 0}, t);
    co_await WaitFrame();
    // Progress is a share of fadeSeconds: with a fade of 2 seconds, a frame of 0.02 seconds adds
    // 0.01. The lower bound avoids a division by zero.
    t += Time::DeltaTime() / std::max(0.01f, fadeSeconds);
  }
  gameObject()->SetActive(false);
  // Makes the mark idle again for GetHit. A fade ended by Stop does not reach this line.
  if (panel != nullptr) panel->Release(this);
}

void PanelDamage::OnEnable() {
  // The first panel enabled holds the instance until it is destroyed; a later one does not replace
  // it.
  if (instance == nullptr) instance = this;
  for (DamageMarker* m : damageMarks)
    if (m != nullptr) m->panel = this;
  SimulationEvents::Subscribe<EventCharacterDoDamage>(this, [this](const EventCharacterDoDamage& e) { GetHit(e); });
}

void PanelDamage::OnDisable() { SimulationEvents::UnsubscribeListener(this); }

void PanelDamage::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PanelDamage::Release(DamageMarker* mark) {
  usedMarks.erase(std::remove(usedMarks.begin(), usedMarks.end(), mark), usedMarks.end());
}

void PanelDamage::GetHit(const EventCharacterDoDamage& e) {
  if (!IsWatched(e.targetCharacter)) return;
  SimulationRunner* game = SimulationRunner::running;
  EntityView* attacker = game != nullptr ? game->views.ViewOf(e.sourceCharacter) : nullptr;
  if (attacker == nullptr) return;  // out of sight: no mark
  DamageMarker* mark = nullptr;
  for (DamageMarker* m : damageMarks)
    if (m != nullptr && std::find(usedMarks.begin(), usedMarks.end(), m) == usedMarks.end()) {
      mark = m;
      break;
    }
  if (mark == nullptr) {
    // No idle mark and none in use means the panel has no marks at all.
    if (usedMarks.empty()) return;
    // The front is the oldest. With A, B and C in use, a new hit takes A and the list becomes B,
    // C, A.
    mark = usedMarks.front();
    mark->Stop();
    usedMarks.erase(usedMarks.begin());
  }
  mark->panel = this;
  // A finished fade left the object inactive, so it is activated before the next fade starts.
  mark->gameObject()->SetActive(true);
  mark->ShowDamage(attacker->transform().position());
  usedMarks.push_back(mark);
}

void PanelDamage::DisableDamageMarks() {
  for (DamageMarker* m : damageMarks) {
    if (m == nullptr) continue;
    // Stopping skips the end of the fade sequence, so hiding the mark and emptying the list are
    // done here.
    m->Stop();
    m->gameObject()->SetActive(false);
  }
  // Nothing is showing any more, so nothing stays in use.
  usedMarks.clear();
}

// --- the duo card ---

std::string FriendInfoUI::DyingText(float seconds) {
  // For example, 7.4 gives 0:07, 12.6 gives 0:13 and a negative time gives 0:00.
  return fmt::format("0:{:02d}", std::max(0, int(std::lround(seconds))));
}

void FriendInfoUI::Setup(EntityRef teammate) {
  character = teammate;
  // Refresh leaves the skull alone while a character is dying, so a skull left from the previous
  // teammate has to be cleared here.
  if (skullDie != nullptr) skullDie->SetActive(false);
}

bool FriendInfoUI::FollowLocalTeammate() {
  SimulationRunner* game = SimulationRunner::running;
  const Frame* f = game != nullptr ? game->VerifiedFrame() : nullptr;
  const EntityRef local = MatchViewHooks::Current().Local();
  EntityRef teammate;
  if (f != nullptr && local.IsValid())
    for (EntityRef e : f->Filter<CharacterFields>())
      if (e != local && FriendInfoGame::Teammates(*f, e, local)) {
        teammate = e;
        break;
      }
  // Setup runs just on a change, so this can be called repeatedly. Without a frame, a local
  // character or a teammate, the card is bound to an invalid reference.
  if (teammate != character) Setup(teammate);
  return teammate.IsValid();
}

void FriendInfoUI::OnUpdateView(SimulationRunner& game) {
  if (character.IsValid() && game.VerifiedFrame() != nullptr && gameObject()->activeInHierarchy()) Refresh(*game.VerifiedFrame());
}

void FriendInfoUI::Refresh(const Frame& f) {
  const CharacterFields* c = f.Get<CharacterFields>(character);
  if (c == nullptr) return;
  const auto& catalogue = MasterData::gameInfoData();
  const float timeDying = catalogue ? float(catalogue->gameplay.timeDying) : 0;
  const float timeHeal = catalogue ? float(catalogue->gameplay.timeHealFriend) : 0;
  // A zero catalogue time or health makes an empty bar, not a division by zero.
  auto ratio = [](float part, float whole) { return whole > 0 ? std::clamp(part / whole, 0.0f, 1.0f) : 0.0f; };
  // The ring is the parent object of revivingCircle. It is hidden at each refresh and shown again
  // in the healing branch, so it disappears once healing stops.
  GameObject* ring = revivingCircle != nullptr && revivingCircle->transform().parent() != nullptr
                         ? revivingCircle->transform().parent()->gameObject()
                         : nullptr;
  if (ring != nullptr) ring->SetActive(false);
  if (nameFriend != nullptr) nameFriend->text = c->nickName.ToString();
  const PortalHunter* hunter = f.Get<PortalHunter>(character);
  if (iconPortal != nullptr) iconPortal->SetActive(hunter != nullptr && bool(hunter->inPortal));
  if (c->isDying) {
    if (arrows != nullptr) arrows->SetActive(!c->isHealingByFriend);
    if (timerDying != nullptr) timerDying->text = DyingText(Seconds(c->timeDying));
    if (backBar != nullptr) backBar->color = friendTimeDying;
    if (lifeBar != nullptr) {
      lifeBar->color = friendTimeDying;
      lifeBar->fillAmount = ratio(Seconds(c->timeDying), timeDying);
    }
    if (c->isHealingByFriend) {
      if (ring != nullptr) ring->SetActive(true);
      // The circle fills as timeHealingByFriend falls: 1 second of 4 gives 0.75. The separate zero
      // test is needed because ratio returns 0 for a zero whole, which would show a full circle.
      if (revivingCircle != nullptr) revivingCircle->fillAmount = timeHeal > 0 ? 1 - ratio(Seconds(c->timeHealingByFriend), timeHeal) : 0;
    }
    return;
  }
  const bool defeated = bool(c->isKilled);
  const Color bar = defeated ? friendDie : friendHealthBar;
  if (lifeBar != nullptr) {
    lifeBar->color = bar;
    lifeBar->fillAmount = ratio(Seconds(c->currentHealthPoints), Seconds(c->maxHealthPoints));
  }
  if (backBar != nullptr) backBar->color = bar;
  if (skullDie != nullptr) skullDie->SetActive(defeated);
  // The arrows and countdown belong to the dying branch, which returns early, so they are cleared
  // here after a revival or a defeat.
  if (arrows != nullptr) arrows->SetActive(false);
  if (timerDying != nullptr) timerDying->text.clear();
}

}  // namespace ht
