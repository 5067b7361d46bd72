/*
 * Drives the horror warning of a kid's HUD and fills the horror's icons and info bar. SetDistance
 * is the input: it switches the pulse on or off and writes tint, label and the two global shader
 * values, while Update advances the beat and sets the overlay's alpha from the distance last
 * given. Switching off and disabling both restore the global values, which outlive the component.
 */
#include "client/view/world/horror_alert.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <cmath>

#include "client/view/world/hud_widgets.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/shader.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {
// Linear and unclamped, so callers clamp v first; a0 and a1 must differ.
float Remap(float v, float a0, float a1, float b0, float b1) { return b0 + (v - a0) * (b1 - b0) / (a1 - a0); }
}  // namespace

CharacterAlertBoss* CharacterAlertBoss::Bind(GameObject* o) {
  auto* alert = o->AddComponent<CharacterAlertBoss>();
  alert->canvasGroup = o->GetComponent<CanvasGroup>();
  if (alert->canvasGroup == nullptr) alert->canvasGroup = o->AddComponent<CanvasGroup>();
  alert->canvasGroup->alpha = 0;
  alert->canvasGroup->blocksRaycasts = false;
  alert->alertVFX = hud::Find<Image>(o, "Vfx");
  if (GameObject* label = hud::TryObject(o, "Label")) alert->distanceLabel = label->GetComponent<Text>();
  // The distance is written from the first chase on, longer than a string holds alone.
  if (alert->distanceLabel != nullptr) alert->distanceLabel->text.reserve(32);
  // One beat: a quick strong pulse and a smaller one after it.
  alert->heartbeatCurve = AnimationCurve::Linear(0, 0, 1, 0);
  // Replaces the keys Linear made. The curve starts and ends at 0, so Update can wrap the beat
  // without a jump.
  alert->heartbeatCurve.keys = {{0, 0}, {0.12f, 1}, {0.25f, 0.2f}, {0.37f, 0.7f}, {0.55f, 0}, {1, 0}};
  alert->alertCurve = AnimationCurve::Linear(0, 0, 1, 1);
  return alert;
}

void CharacterAlertBoss::SetDistance(bool enable, float distance) {
  if (!enable) {
    // Already off and invisible: repeated calls with enable false leave the shader values alone.
    if (!heartBeating && (canvasGroup == nullptr || canvasGroup->alpha == 0)) return;
    heartBeating = false;
    if (canvasGroup != nullptr) canvasGroup->alpha = 0;
    ResetPostpro();
    return;
  }
  if (!heartBeating) {
    heartBeating = true;
    beat = 0;
  }
  // Tint, shader values and pulse use the clamped distance, while the label shows the real one: at
  // 80 m they act as at 50, but the text says 80.
  const float d = std::clamp(distance, 5.0f, 50.0f);
  currentDistance = d;
  // The tint runs between the two colours; how much it covers is the layout's alpha.
  const Color tint = Color::Lerp(colorClose, colorFar, std::clamp(alertCurve.Evaluate(d / maxDistanceRange), 0.0f, 1.0f));
  alertVFX->color = {tint.r, tint.g, tint.b, alertVFX->color.a};
  if (distanceLabel != nullptr) {  // written into the label's own text: every frame of a chase
    distanceLabel->text.clear();
    fmt::format_to(std::back_inserter(distanceLabel->text), "HORROR NEARBY  {:.0f} m", std::max(0.0f, distance));
  }
  // At 50 m the two values are 0.05 and 0.4, the same as at rest, so the picture changes gradually
  // from there; at 5 m they are 0.07 and 0.1.
  Shader::SetGlobalFloat("_BlackInput", Remap(d, 5, 50, 0.07f, 0.05f));
  Shader::SetGlobalFloat("_Saturation", Remap(d, 5, 50, 0.1f, 0.4f));
}

void CharacterAlertBoss::ResetPostpro() {
  Shader::SetGlobalFloat("_BlackInput", kBlackRest);
  Shader::SetGlobalFloat("_Saturation", kSaturationRest);
}

void CharacterAlertBoss::Update() {
  if (!heartBeating) return;
  if (beat >= 1) {
    beat = 0;
    return;
  }
  heartbeatValue = heartbeatCurve.Evaluate(beat);
  // With the range of 180, 5 m gives about 0.97 and 50 m about 0.72, so a beat takes roughly 1.03
  // s near and 1.38 s far.
  const float a = 1 - std::clamp(currentDistance / maxDistanceRange, 0.0f, 1.0f);
  beat += a * Time::DeltaTime();
  if (canvasGroup != nullptr) canvasGroup->alpha = std::clamp(a * 0.7f + a * heartbeatValue * 0.3f + 0.15f, 0.0f, 1.0f);
}

void CharacterAlertBoss::OnDisable() {
  heartBeating = false;
  if (canvasGroup != nullptr) canvasGroup->alpha = 0;
  ResetPostpro();
}

void HorrorIcons::SetIcons(int32_t id) {
  if (bossIcon != nullptr) bossIcon->sprite = hud::GetSprite("HorrorContainer" + std::to_string(id));
  if (bossSkill != nullptr) bossSkill->sprite = hud::GetSprite("ControlHorrorSkill" + std::to_string(id));
  if (bossAttack != nullptr) bossAttack->sprite = hud::GetSprite("ControlHorrorAttack" + std::to_string(id));
}

HorrorInfoUI* HorrorInfoUI::Bind(GameObject* o) {
  auto* info = o->AddComponent<HorrorInfoUI>();
  info->horrorName = hud::Find<Text>(o, "Name");
  info->timerBar = hud::Find<Image>(o, "TimerBar/Fill");
  info->stunBar = hud::Find<Image>(o, "StunBar");
  return info;
}

void HorrorInfoUI::UpdateHorrorInfo(const std::string& nick, float rTime, float rShock) {
  horrorName->text = hud::EscapeRich(nick);
  timerBar->type = Image::Type::Filled;
  timerBar->fillAmount = std::clamp(rTime, 0.0f, 1.0f);
  // The shock is shown as the red channel alone: 0 is black, 1 full red.
  stunBar->color = {std::clamp(rShock, 0.0f, 1.0f), 0, 0, 1};
}

}  // namespace ht
