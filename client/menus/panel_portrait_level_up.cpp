/*
 * Plays a timed celebration: Setup writes the texts, shows the panel and starts the LevelUp
 * coroutine, which moves the widgets that Bind looked up, so Bind has to run first. The coroutine
 * starts tweens and spaces them with its own waits. The caller's callback is kept in done until
 * the closing hide has ended.
 */
#include "client/menus/panel_portrait_level_up.h"

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/profile/player_manager.h"
#include "client/profile/portrait_levels.h"
#include "client/profile/game_info_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {

// The portrait widget's line for a match count: its rank, sub-level and step.
std::string FrameLine(int32_t totalGames) {
  const auto& levels = GameInfoManager::data().economy.portraitLevels;
  const auto [subLevel, step] = PortraitManager::GetGamesPortraitInfo(levels, totalGames);
  // Rank and sub-level are printed one higher than they come, the step unchanged: rank 2,
  // sub-level 0 and step 3 after 25 matches give frame 3, level 1, step 3.
  return fmt::format("frame {}  |  level {}  |  step {}\n{} matches", PortraitManager::GetRankLevel(levels, totalGames) + 1,
                     subLevel + 1, step, totalGames);
}

TweenHandle Fade(CanvasGroup* group, float to, float duration) {
  return Tweens::To([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, to, duration);
}

}  // namespace

void PanelPortraitLevelUp::Bind() {
  levelText = Widget<Text>("LevelUpContainer/LevelText");
  levelTextGroup = Widget<CanvasGroup>("LevelUpContainer/LevelText");
  frame = Widget<Text>("Portrait/Frame");
  levelUpContainer = WidgetObject("LevelUpContainer");
  portrait = WidgetObject("Portrait");
  sparkVFX = WidgetObject("Spark");
  glowVFX = WidgetObject("LevelUpContainer/Glow");
}

void PanelPortraitLevelUp::Setup(int32_t oldLevel, std::function<void()> callback) {
  const PlayerManager* player = PlayerManager::instance;
  const int32_t totalGames = player != nullptr ? player->data.totalGames : oldLevel;
  done = std::move(callback);
  frame->text = FrameLine(oldLevel);
  std::string caption = Localisation::Current().GetTerm("PopUpBordersMatchCount");
  // Only the first marker is filled in, 3 being its length: with 50 matches, "{1} played" becomes
  // "50 played". A term without it is shown as it stands, since replace throws at npos.
  if (const size_t at = caption.find("{1}"); at != std::string::npos) caption.replace(at, 3, std::to_string(totalGames));
  levelText->text = caption;
  Show(0);
  // A run still going is stopped first, so two sequences never move the same widgets.
  StopSequence(animation);
  animation = StartSequence(LevelUp(this));
}

Sequence PanelPortraitLevelUp::LevelUp(PanelPortraitLevelUp* self) {
  Transform& text = self->levelText->gameObject()->transform();
  Transform& container = self->levelUpContainer->transform();
  Transform& portrait = self->portrait->transform();
  text.SetLocalScale({0.2f, 0, 1});
  container.SetLocalScale({0.2f, 0, 1});
  portrait.SetLocalScale(Vector3::Zero());
  self->levelTextGroup->alpha = 0;
  self->sparkVFX->SetActive(false);
  self->glowVFX->SetActive(false);
  if (self->delayShow > 0) co_await WaitSeconds(self->delayShow);
  // The old frame grows in, sparks and shakes.
  self->Keep(Tweens::Scale(portrait, Vector3::One(), 0.5f));
  // The tween is not awaited, so this wait has to match its 0.5 s for the shake to start on a
  // fully grown frame.
  co_await WaitSeconds(0.5f);
  self->sparkVFX->SetActive(true);
  self->Keep(Tweens::ShakePosition(portrait, 0.4f, 1.0f, 10));
  co_await WaitSeconds(0.4f);
  // The new frame, punched.
  const PlayerManager* player = PlayerManager::instance;
  self->frame->text = FrameLine(player != nullptr ? player->data.totalGames : 0);
  EventsManager::CastPortraitChanged();
  self->Keep(Tweens::PunchScale(portrait, {0.1f, 0.1f, 0.1f}, 0.3f, 10, 1.0f));
  co_await WaitSeconds(0.3f);
  // The caption opens out and comes in.
  co_await WaitSeconds(0.3f);
  self->Keep(Tweens::Scale(text, Vector3::One(), 0.3f));
  self->Keep(Fade(self->levelTextGroup, 1, 0.3f));
  co_await WaitSeconds(0.3f);
  // Its container with the glow; the caption fades out again.
  self->glowVFX->SetActive(true);
  co_await WaitSeconds(0.3f);
  self->Keep(Tweens::Scale(container, Vector3::One(), 0.5f));
  self->Keep(Fade(self->levelTextGroup, 0, 2.0f));
  // Both tweens above start together; the wait covers the longer one, 2 s against 0.5 s.
  co_await WaitSeconds(2.0f);
  // What follows runs once the panel has hidden.
  self->Hide(false, 1.0f, [self] {
    // The callback is moved out and done emptied before the call, so a callback that runs Setup
    // again does not lose the new one it stores.
    auto next = std::move(self->done);
    self->done = nullptr;
    if (next) next();
  });
}

}  // namespace ht
