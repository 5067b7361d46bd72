// UIManager's per-frame view (see hud_controller.h): everything here reads the verified
// frame, so these widgets never show a predicted value.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/character_animation_view.h"
#include "client/view/world/button_game_events.h"
#include "client/view/world/horror_alert.h"
#include "client/view/world/hud_controller.h"
#include "client/view/world/hud_widgets.h"
#include "client/view/world/tracker.h"
#include "client/view/world/world_catalogue.h"
#include "client/view/world/world_drawing.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/singletons.h"

namespace ht {

using hud::Ratio;
using hud::ToFloat;

// Both limits belong to the lower band: 300 gives wifiLagLow, 301 gives wifiLagMid, 500 is still
// wifiLagMid and 501 gives wifiLagHigh.
Color UIManager::PingColour(int rtt) {
  if (rtt <= 300) return wifiLagLow;
  if (rtt <= 500) return wifiLagMid;
  return wifiLagHigh;
}

// Takes the portal from the verified frame. With no frame it passes null on, which yields 0 and
// leaves the eye and the glow as they were last drawn.
FP UIManager::GetCurrentPortalTimer() {
  const Frame* f = Verified();
  return GetCurrentPortalTimer(f != nullptr ? Portal(*f) : nullptr);
}

// Returns the first countdown still above zero, tested in the order end, appear, notification. It
// is not a plain getter: it also sets the eye's sprite and colour, and in the last two cases the
// glow, so timerEye must be bound before a call with a portal.
FP UIManager::GetCurrentPortalTimer(const SingletonPortal* p) {
  if (p == nullptr) return FP(0);
  // Limits a countdown to 0 up to its configured length, so a value above that length shows as the
  // length itself.
  auto clamp = [](FP v, FP hi) { return v < FP(0) ? FP(0) : (v > hi ? hi : v); };
  if (p->currentTimerToEnd > FP(0)) {
    timerEye->sprite = hud::GetSprite("EyeRed");
    timerEye->color = Color::White();
    return clamp(p->currentTimerToEnd, p->portalTimeToEnd);
  }
  if (p->currentTimerToAppear > FP(0)) {
    timerEye->sprite = hud::GetSprite("EyeWhite");
    timerEye->color = Color::White();
    hud::SetShown(timerGlow, true);
    return clamp(p->currentTimerToAppear, p->portalTimeToAppear);
  }
  timerEye->sprite = hud::GetSprite("EyeWhite");
  timerEye->color = Color::White();
  hud::SetShown(timerGlow, false);
  return clamp(p->currentTimerToNotification, p->portalTimeToNotification);
}

// Works from one verified frame for the whole pass. The ping comes first because it needs no
// character; everything after it needs a watched character with fields in that frame, and the
// early returns leave those widgets as last drawn.
void UIManager::OnUpdateView(SimulationRunner& game) {
  const auto state = GameManager::instance != nullptr ? GameManager::instance->gameState : GameManager::GameState::Game;
  // Most widgets below are used without a null check, so nothing may be drawn before Bound()
  // holds. Without a GameManager the state counts as Game and the HUD still runs.
  if (!Bound() || (state != GameManager::GameState::Tutorial && state != GameManager::GameState::Game)) return;

  // Connection quality, only while a multiplayer client measures it.
  if (const int rtt = pingMilliseconds ? pingMilliseconds() : -1; rtt >= 0) {
    hud::SetShown(iconNoWifi, rtt >= 300);
    if (auto* icon = iconNoWifi->GetComponent<Image>()) icon->color = PingColour(rtt);
    pingLabel->text = std::to_string(rtt);
    shown.ping = rtt;
    shown.pingColour = PingColour(rtt);
  }

  const EntityRef watched = Watched();
  const Frame* verified = game.VerifiedFrame();
  if (!watched.IsValid() || verified == nullptr) return;
  const CharacterFields* fields = verified->Get<CharacterFields>(watched);
  if (fields == nullptr) return;
  const SingletonPortal* portal = Portal(*verified);

  // The portal countdown and the escape bar.
  const FP s = GetCurrentPortalTimer(portal);
  // The raw value has 16 fractional bits, so the shift drops the part of a second: 65.9 s becomes
  // 65. The clamp in GetCurrentPortalTimer keeps it from being negative.
  timerLabel->text = timerText.For(s.raw >> 16);
  const bool escaping = portal != nullptr && portal->portalActive && portal->currentTimerToEscape > FP(0) && !portal->portalOpened;
  hud::SetShown(portalBar, escaping);
  if (escaping) {
    hud::SetShown(portalDuosArrow, portal->amountPlayers > 1);
    portalBarFill->type = Image::Type::Filled;
    portalBarFill->fillAmount = std::clamp(Ratio(portal->currentTimerToEscape, portal->portalTimeToEscape), 0.0f, 1.0f);
    // The names are put together only when the portal's team differs from the last one named, so
    // later frames for the same team skip the walk over all characters.
    if (portal->teamId != currentPortalTeam) {
      currentPortalTeam = portal->teamId;
      std::string nicks;
      for (EntityRef e : verified->Filter<CharacterFields>()) {
        const CharacterFields* c = verified->Get<CharacterFields>(e);
        if (c->teamId != portal->teamId) continue;
        // The separator goes in front of each name but the first, so two members read "A - B".
        if (!nicks.empty()) nicks += " - ";
        nicks += hud::EscapeRich(c->nickName.ToString());
      }
      portalBarLabel->text = nicks;
    }
  }

  // Oxygen while hidden in a closet.
  const auto& info = MasterData::gameInfoData();
  const FP maxOxygen = info ? info->gameplay.maxOxygenTime : FP(0);
  // Time left above zero is the only sign used here that the character is in a closet; a killed
  // character gets no bar even if some time remains.
  const bool breathing = fields->currentOxygenTime > FP(0) && !fields->isKilled;
  hud::SetShown(oxygenBar, breathing);
  if (breathing) {
    const float c = std::clamp(Ratio(fields->currentOxygenTime, maxOxygen), 0.0f, 1.0f);
    // Red and green both follow the fraction, so a full bar is yellow and darkens towards black as
    // it empties; at half it is 0.5, 0.5, 0.
    oxygenBarFill->color = {c, c, 0, 1};
    oxygenBarFill->type = Image::Type::Filled;
    oxygenBarFill->fillAmount = c;
  }

  // A kid feels the horror coming; the horror sees its prey on the tracker.
  TrackerManager* tracker = TrackerManager::instance;
  const Vector3 at = WorldSketch::PositionOf(*verified, watched);
  // The alert gets a real distance only for a watched character that is no horror and that the
  // tracker does not take for its horror. Any other non-horror case clears it, and a watched
  // horror clears it further down, so no distance from an earlier character lingers.
  if (!fields->isBoss && tracker != nullptr && !tracker->CheckHorrorIsCharacter(watched))
    charAlertBoss->SetDistance(tracker->HasHorror(*verified), tracker->GetHorrorDistance(*verified, at));
  else if (!fields->isBoss)
    charAlertBoss->SetDistance(false, 0);
  hud::SetShown(trackerMarks->gameObject(), bool(fields->isBoss));
  if (fields->isBoss) {
    charAlertBoss->SetDistance(false, 0);
    if (tracker != nullptr) trackerMarks->DrawTrack(*verified, watched, *tracker);
    SetLocalHorrorDisplayInfo(*fields);
  }

  // The other horrors.
  hud::SetShown(horrorInfoSolo->gameObject(), false);
  for (HorrorInfoUI* h : horrorInfoMulti) hud::SetShown(h->gameObject(), false);
  hud::SetShown(containerHorrorInfoMulti, false);
  // An unset hook counts as not duos, which sends the other horrors to the solo panel.
  const auto& duosHook = CharacterAnimationHooks::Current().duosMatch;
  const bool duos = duosHook && duosHook();
  size_t used = 0;
  for (EntityRef e : verified->Filter<CharacterFields>()) {
    if (e == watched) continue;
    const CharacterFields* other = verified->Get<CharacterFields>(e);
    if (!other->isBoss) continue;
    if (duos) {
      // The panels are filled in the order the filter yields; horrors beyond the number of panels
      // are not drawn, which also keeps the index in range.
      if (used >= horrorInfoMulti.size()) break;
      hud::SetShown(containerHorrorInfoMulti, true);
      SetOtherHorrorDisplayInfo(horrorInfoMulti[used++], *other);
    } else {
      SetOtherHorrorDisplayInfo(horrorInfoSolo, *other);
    }
  }

  // Dying: the bar counts the seconds left.
  if (fields->isDying && !fields->isHealingByFriend) {
    const int32_t dying = info ? info->gameplay.timeDying : 0;
    // With 15 s left of 30 the fraction is 0.5, which sets both the fill and the green channel. A
    // missing or zero configured time gives an empty bar instead of a division by zero.
    const float left = dying > 0 ? ToFloat(fields->timeDying) / float(dying) : 0.0f;
    healthBar->type = Image::Type::Filled;
    healthBar->fillAmount = std::clamp(left, 0.0f, 1.0f);
    healthBar->color = {0, std::clamp(left, 0.0f, 1.0f), 0, 1};
    // Rounded to the nearest second and padded to two digits: 7.6 s reads "0:08". The minute is a
    // fixed 0.
    healthBarLabel->text = fmt::format("0:{:02}", int(std::lround(std::max(0.0f, ToFloat(fields->timeDying)))));
  }

  hud::SetShown(buttonHealFriend, fields->dyingFriend.IsValid());

  // Reviving, given or received.
  const int32_t healTime = info ? info->gameplay.timeHealFriend : 0;
  // The circle is shown and hidden through its parent object, so whatever else sits under that
  // parent goes with it.
  GameObject* circle = revivingCircle->transform().parent() != nullptr ? revivingCircle->transform().parent()->gameObject() : nullptr;
  // Turns the healing time into progress: a value equal to healTime is an empty circle and 0 a
  // full one, so 2 s of 5 fills 0.6.
  auto fillFor = [&](FP helping) { return healTime > 0 ? 1.0f - ToFloat(helping) / float(healTime) : 0.0f; };
  // The healing time is read from the one being healed, so a helper looks it up in the friend's
  // fields. Helping is tested before being helped and wins if both hold.
  if (fields->isHealingToFriend && fields->dyingFriend.IsValid()) {
    const CharacterFields* friendFields = verified->Get<CharacterFields>(fields->dyingFriend);
    hud::SetShown(circle, true);
    revivingCircle->type = Image::Type::Filled;
    revivingCircle->fillAmount = std::clamp(friendFields != nullptr ? fillFor(friendFields->timeHealingByFriend) : 0.0f, 0.0f, 1.0f);
  } else if (fields->isHealingByFriend && fields->friendHealing.IsValid()) {
    hud::SetShown(circle, true);
    revivingCircle->type = Image::Type::Filled;
    revivingCircle->fillAmount = std::clamp(fillFor(fields->timeHealingByFriend), 0.0f, 1.0f);
  } else {
    hud::SetShown(circle, false);
  }

  // Reached only once a frame and the character's fields exist, so a request made earlier stays
  // pending until then. The flag is cleared before the call, so a refresh asked for during
  // UpdateUI is kept for the next frame.
  if (waitUpdate) {
    waitUpdate = false;
    UpdateUI(*verified, watched);
  }
}

// For a horror, damageMelee serves as the full value of currentBossTime, here and in
// SetOtherHorrorDisplayInfo; changing what that field holds changes both time bars.
void UIManager::SetLocalHorrorDisplayInfo(const CharacterFields& local) {
  timeBar->type = Image::Type::Filled;
  timeBar->fillAmount = std::clamp(Ratio(local.currentBossTime, local.damageMelee), 0.0f, 1.0f);
  // The tutorial's horrors are given a time no match lasts, which as a countdown would
  // read as hundreds of minutes.
  const bool tutorial = GameManager::instance != nullptr && GameManager::instance->gameState == GameManager::GameState::Tutorial;
  hud::SetShown(timeBarLabel->gameObject(), !tutorial);
  // The shift rounds down, so -0.5 s would become -1; the max keeps the countdown at 0.
  if (!tutorial) timeBarLabel->text = timeBarText.For(std::max<int64_t>(0, local.currentBossTime.raw >> 16));
  const auto& info = MasterData::gameInfoData();
  const auto* horror = info ? info->GetHorror(local.skins.idHorror) : nullptr;
  // maxHealth of the horror's data is the full value for shock points. A horror not found in the
  // data shows an empty bar.
  const float r = std::clamp(horror != nullptr ? Ratio(local.currentShockPoints, horror->maxHealth) : 0.0f, 0.0f, 1.0f);
  shockBar->color = {r, r, 0, 1};
  shockBar->type = Image::Type::Filled;
  shockBar->fillAmount = r;
  const bool cooling = local.currentCooldowmTime > FP(0);
  // The skill button may be missing; when present it takes clicks only once the cooldown has run
  // out.
  if (bossSkillButton != nullptr)
    if (auto* b = bossSkillButton->GetComponent<ButtonGameEvents>()) b->clickeable = !cooling;
  hud::SetShown(bossSkillCooldownLabel->gameObject(), cooling);
  // Rounded to a whole number, so 2.6 reads "3".
  bossSkillCooldownLabel->text = fmt::format("{:.0f}", std::max(0.0f, ToFloat(local.currentCooldowmTime)));
}

// Shows the panel as well as filling it, relying on OnUpdateView having hidden all panels earlier
// in the frame. The ratios are handed over without the clamp that the local horror's bars get.
void UIManager::SetOtherHorrorDisplayInfo(HorrorInfoUI* panel, const CharacterFields& horror) {
  hud::SetShown(panel->gameObject(), true);
  const auto& info = MasterData::gameInfoData();
  const auto* data = info ? info->GetHorror(horror.skins.idHorror) : nullptr;
  panel->UpdateHorrorInfo(horror.nickName.ToString(), Ratio(horror.currentBossTime, horror.damageMelee),
                          data != nullptr ? Ratio(horror.currentShockPoints, data->maxHealth) : 0.0f);
}

}  // namespace ht
