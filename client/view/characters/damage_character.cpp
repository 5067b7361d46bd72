/*
 * Shows the hits that the watched character lands on this view's entity as short-lived numbers.
 * Each matching damage event goes to ShowDamageInfo, which either queues the hit or takes the next
 * pooled text and starts two sequences. One moves and fades the number, the other waits a frame
 * and then feeds in the next queued hit. The flag isShowing is the gate between these paths, and
 * slots records which directions are in use so that numbers fan out. OnEnable and OnDisable must
 * stay paired, since they attach and detach the listeners and reset this state.
 */
#include "client/view/characters/damage_character.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/online/entity_view.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/match_view_hooks.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/transform.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"

namespace ht {

void DamageCharacter::Awake() {
  for (DamageNumber* n : listDamageTexts)
    if (n != nullptr) n->gameObject()->SetActive(false);
}

void DamageCharacter::OnEnable() {
  ViewCallbacks::OnEnable();
  hub_.On(EventsManager::OnUpdate, {this, &DamageCharacter::DoUpdate});
  SimulationEvents::Subscribe<EventCharacterDoDamage>(this, [this](const EventCharacterDoDamage& e) {
    const EntityRef watched = MatchViewHooks::Current().Watched();
    if (!watched.IsValid() || entityView == nullptr || e.targetCharacter != entityView->Entity() ||
        e.sourceCharacter != watched)
      return;
    // The amount is fixed point with 16 fraction bits, so a raw value of 98304 becomes 1.5.
    ShowDamageInfo({float(e.amount.raw) / 65536.0f, bool(e.headShot)});
  });
  Setup();
}

void DamageCharacter::OnDisable() {
  hub_.End();
  SimulationEvents::UnsubscribeListener(this);
  StopAllSequences();
  // Stopping the sequences also cuts off WaitForNextDamage, which would have cleared the flag.
  // Left true, it would send each hit after the next enable into the queue with nothing to drain
  // it.
  isShowing = false;
  ViewCallbacks::OnDisable();
}

void DamageCharacter::Setup() { slots.assign(listDamageTexts.size(), false); }

void DamageCharacter::ShowDamageInfo(DamageInfo info) {
  if (isShowing) {
    listDamageAmounts.push_back(info);
    return;
  }
  SimulationRunner* game = SimulationRunner::running;
  const Frame* f = game != nullptr ? game->VerifiedFrame() : nullptr;
  const CharacterFields* c = f != nullptr && entityView != nullptr ? f->Get<CharacterFields>(entityView->Entity()) : nullptr;
  if (c != nullptr && c->isKilled) return;
  if (listDamageTexts.empty()) return;
  isShowing = true;
  DamageNumber* number = listDamageTexts[size_t(currentId)];
  // The empty check above keeps this modulo from dividing by zero. With three texts the index runs
  // 0, 1, 2, 0.
  currentId = (currentId + 1) % int(listDamageTexts.size());
  number->gameObject()->SetActive(true);
  number->text = fmt::format("{:.0f}", info.damange);
  number->color = info.headShot ? headShotColor : normalHitColor;
  StartSequence(NumberVFX(number, 0, info.damange, info.headShot));
  StartSequence(WaitForNextDamage());
}

Sequence DamageCharacter::WaitForNextDamage() {
  co_await WaitFrame();
  // The flag has to drop before ShowDamageInfo is called, or the hit just taken from the queue
  // would go straight to its back.
  isShowing = false;
  if (!listDamageAmounts.empty()) {
    const DamageInfo next = listDamageAmounts.front();
    listDamageAmounts.pop_front();
    ShowDamageInfo(next);
  }
}

int DamageCharacter::availableSlot() {
  for (size_t i = 0; i < slots.size(); ++i)
    if (!slots[i]) {
      slots[i] = true;
      return int(i);
    }
  // With all directions taken, the number shares slot 0 instead of being dropped.
  return 0;
}

Vector3 DamageCharacter::NumberPosition(int slot, float r, float u, float damage, bool headShot) const {
  // From up towards right by the slot's share of a quarter turn, unclamped.
  const float share = (distribution != 0 ? float(slot) / distribution : 0) + r;
  // With distribution 4, slot 2 and no jitter, the share is 0.5 and the angle 45 degrees, so the
  // number heads equally up and right.
  const float angle = share * 3.14159265f / 2;
  const Vector3 direction{std::sin(angle), std::cos(angle), 0};
  // The clamp means damage of 1 or more adds the full 0.15, and only fractions below 1 add less.
  const float reach = (headShot ? headshotDistance : distance).Evaluate(u) + std::clamp(damage, 0.0f, 1.0f) * 0.15f;
  return direction * reach + Vector3{0, -gravityCurve.Evaluate(u), 0};
}

Sequence DamageCharacter::NumberVFX(DamageNumber* number, int, float damage, bool headShot) {
  Transform& t = number->transform();
  t.SetLocalPosition(Vector3::Zero());
  t.SetLocalRotation(Quaternion::Identity());
  number->color.a = 1;
  const float r = Random::Range(-0.1f, 0.05f);
  const int id = availableSlot();
  if (number->headShotMark != nullptr) number->headShotMark->SetActive(headShot);
  t.SetLocalScale(Vector3::One() * (headShot ? 1.2f : 1.0f));
  // The position is set before time advances, so the first step is at u = 0. An animTime of 0
  // skips the loop and hides the number at once.
  for (float time = 0; time < animTime;) {
    const float u = animTime > 0 ? time / animTime : 1;
    t.SetLocalPosition(NumberPosition(id, r, u, damage, headShot));
    number->color.a = alphaCurve.Evaluate(u);
    time += Time::DeltaTime();
    co_await WaitEndOfFrame();
  }
  number->gameObject()->SetActive(false);
  if (size_t(id) < slots.size()) slots[size_t(id)] = false;
}

void DamageCharacter::DoUpdate() {
  if (!isShowing) return;
  if (auto& rotation = MatchViewHooks::Current().followCameraRotation) transform().SetRotation(rotation());
}

}  // namespace ht
