/*
 * Links the settings controls to stored preferences. Setup reads a row's stored value and lets
 * each option highlight itself and register as the selected one. A press runs the option's
 * OnToggle, which highlights it and hands it to the row; the row moves the selection, stores the
 * value and, outside the menu, refreshes graphics, lights and camera. Derived options set
 * toggleValue before calling the base Setup and apply their extra effects after the base OnToggle
 * has stored the choice.
 */
#include "client/foundation/settings_widgets.h"

#include <cfenv>
#include <cmath>

#include "client/foundation/app_phase.h"
#include "client/foundation/game_settings.h"
#include "client/foundation/graphics_director.h"
#include "client/foundation/lights_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/preferences.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {
using Type = ToggleUIMod::ToggleUIType;

bool LockedInMatch(Type t) {
  return t == Type::AutoFire || t == Type::AutoDoor || t == Type::AimAssistance || t == Type::AutoPickWeapon;
}
bool IsAudio(Type t) {
  return t == Type::MenuMusic || t == Type::MenuSFX || t == Type::GameSFX || t == Type::AmbientSound;
}
// Index 0 is the font colour of an option not chosen, 1 of the chosen one; a list too short for
// the index leaves the label's colour as it is.
void SetFontColor(ToggleElementUI& e, const std::vector<Color>& colors, size_t index) {
  if (Text* label = e.labText.Get(); label != nullptr && index < colors.size()) label->color = colors[index];
}
}  // namespace

// ---- row ----

void ToggleUIMod::Setup() {
  // Restores full opacity first, because the row may still be dimmed from a Setup during a match.
  if (CanvasGroup* group = canvasGroup.Get()) group->alpha = 1;
  const bool locked = AppPhaseSource::Current() != AppPhase::Menu && LockedInMatch(toggleUIType);
  for (const Ref<ToggleElementUI>& option : listToggleElements) {
    ToggleElementUI* e = option.Get();
    if (e == nullptr) continue;
    e->Setup(this);
    // The lock works only by keeping touches off the icon; SelectToggleElement does not check it,
    // so a call from code still changes the setting.
    if (Image* target = e->buttonIcon.Get()) target->raycastTarget = !locked;
  }
  // These settings travel in the player record when a match starts: shown, but locked.
  if (locked)
    if (CanvasGroup* group = canvasGroup.Get()) group->alpha = 0.5f;
}

// With switchOnAnyToggle the pressed element and its value are ignored: the row moves to the first
// option that is not the current one. In a Yes/No row with Yes selected, pressing either option
// deselects Yes, selects No and stores 0. Without the flag the pressed element wins, and pressing
// the selected one again stores nothing.
void ToggleUIMod::SelectToggleElement(ToggleElementUI* element, int32_t value) {
  if (switchOnAnyToggle) {
    ToggleElementUI* previous = toggleElementSelected.Get();
    if (previous != nullptr) previous->DoDeselect();
    ToggleElementUI* next = nullptr;
    for (const Ref<ToggleElementUI>& option : listToggleElements)
      if (option.Get() != nullptr && option.Get() != previous) {
        next = option.Get();
        break;
      }
    if (next == nullptr) return;  // every option is the selected one: nothing to store
    next->DoSelect();
    toggleElementSelected = next;
    value = next->toggleValue;
  } else {
    if (element == toggleElementSelected.Get()) return;
    if (ToggleElementUI* previous = toggleElementSelected.Get()) previous->DoDeselect();
    // The new element is not highlighted here; ToggleElementUI::OnToggle has already done that
    // before calling the row.
    toggleElementSelected = element;
  }
  GameSettings::SetTier(toggleUIType, value);
  if (AppPhaseSource::Current() != AppPhase::Menu) {
    if (GraphicsDirector::instance != nullptr) GraphicsDirector::instance->Setup();
    if (LightsManager::instance != nullptr) LightsManager::instance->ChangeLightSettings();
    if (GameSettings::hooks.cameraQualitySetup) GameSettings::hooks.cameraQualitySetup();
  }
}

// Changes only the row's record of the selection: no highlight moves and nothing is stored.
void ToggleUIMod::ForceToggleElement(ToggleElementUI* element) { toggleElementSelected = element; }

// Turns off the highlight but keeps toggleElementSelected pointing at the same option.
void ToggleUIMod::ForceDeselectToggleElement() {
  if (ToggleElementUI* e = toggleElementSelected.Get()) e->DoDeselect();
}

// ---- options ----

void ToggleElementUI::Awake() {
  // The handler calls the virtual OnToggle, so a derived option's own version runs on a press.
  if (Image* icon = buttonIcon.Get())
    if (auto* button = icon->gameObject()->GetComponent<Button>()) button->onClick.Add([this] { OnToggle(); });
}

void ToggleElementUI::Setup(ToggleUIMod* row) {
  toggleUI = row;
  // A key that was never stored reads as 0, so the option with value 0 shows as chosen. Without a
  // match the row's recorded selection is left alone.
  if (PlayerPrefs::GetInt(ToString(row->toggleUIType), 0) == toggleValue) {
    DoSelect();
    row->toggleElementSelected = this;
  } else {
    DoDeselect();
  }
}

void ToggleElementUI::OnToggle() {
  DoSelect();
  if (ToggleUIMod* row = toggleUI.Get()) row->SelectToggleElement(this, toggleValue);
}

void ToggleElementUI::DoSelect() {
  if (Image* back = backImage.Get()) back->SetEnabled(true);
}

void ToggleElementUI::DoDeselect() {
  if (Image* back = backImage.Get()) back->SetEnabled(false);
}

void ToggleElementBoolean::Setup(ToggleUIMod* row) {
  // Must precede the base Setup, which compares toggleValue with the stored number: Yes becomes 1
  // and is highlighted when 1 is stored.
  toggleValue = static_cast<int32_t>(toggleTypeBoolean);
  ToggleElementUI::Setup(row);
  const auto index = static_cast<size_t>(toggleTypeBoolean);
  if (Image* back = backImage.Get(); back != nullptr && index < colorBack.size()) back->color = colorBack[index];
}

void ToggleElementBoolean::OnToggle() {
  // The base call stores the value first, since SetAudioSettings is given only the key.
  ToggleElementUI::OnToggle();
  if (ToggleUIMod* row = toggleUI.Get(); row != nullptr && IsAudio(row->toggleUIType))
    GameSettings::SetAudioSettings(row->toggleUIType);
}

void ToggleElementBoolean::DoSelect() {
  ToggleElementUI::DoSelect();
  SetFontColor(*this, colorFont, 1);
}
void ToggleElementBoolean::DoDeselect() {
  ToggleElementUI::DoDeselect();
  SetFontColor(*this, colorFont, 0);
}

void ToggleElementFPS::Setup(ToggleUIMod* row) {
  toggleValue = static_cast<int32_t>(toggleTypeFPS);
  ToggleElementUI::Setup(row);
}
void ToggleElementFPS::OnToggle() {
  ToggleElementUI::OnToggle();
  GameSettings::SetQualitySettings();
}
void ToggleElementFPS::DoSelect() {
  ToggleElementUI::DoSelect();
  SetFontColor(*this, colorFont, 1);
}
void ToggleElementFPS::DoDeselect() {
  ToggleElementUI::DoDeselect();
  SetFontColor(*this, colorFont, 0);
}

bool ToggleElementQuality::OnQualityRow() const {
  ToggleUIMod* row = toggleUI.Get();
  return row != nullptr && row->toggleUIType == Type::Quality;
}

void ToggleElementQuality::Setup(ToggleUIMod* row) {
  toggleValue = static_cast<int32_t>(toggleTypeQuality);
  // OnQualityRow reads toggleUI, so it is set before the base Setup would do it.
  toggleUI = row;
  const bool auto_ = toggleTypeQuality == ToggleTypeQuality::Auto;
  if (auto_ && OnQualityRow()) {
    if (GameSettings::QualityAuto()) {
      DoSelect();
      row->toggleElementSelected = this;
    } else {
      DoDeselect();
    }
    return;
  }
  ToggleElementUI::Setup(row);
  // While automatic quality is on, only Auto shows as chosen.
  if (OnQualityRow() && GameSettings::QualityAuto()) DoDeselect();
}

// On the Quality row, Auto bypasses the row's SelectToggleElement, which would store 4 as the
// tier. A fixed tier first turns automatic mode off, then is stored the usual way. On other rows
// Auto is an ordinary option with value 4.
void ToggleElementQuality::OnToggle() {
  if (OnQualityRow()) {
    ToggleUIMod* row = toggleUI.Get();
    if (toggleTypeQuality == ToggleTypeQuality::Auto) {
      GameSettings::SetQualityAuto(true);
      DoSelect();
      // This option was highlighted just above, so deselecting it as the previous one would undo
      // that.
      if (ToggleElementUI* previous = row->toggleElementSelected.Get(); previous != nullptr && previous != this)
        previous->DoDeselect();
      row->toggleElementSelected = this;
      GameSettings::SetQualitySettings();  // "Quality" keeps the last tier
      return;
    }
    GameSettings::SetQualityAuto(false);
  }
  ToggleElementUI::OnToggle();
  GameSettings::SetQualitySettings();
}

void ToggleElementQuality::DoSelect() {
  ToggleElementUI::DoSelect();
  SetFontColor(*this, colorFont, 1);
}
void ToggleElementQuality::DoDeselect() {
  ToggleElementUI::DoDeselect();
  SetFontColor(*this, colorFont, 0);
}

// ---- slider ----

void SliderUIMod::Awake() {
  if (Slider* s = slider.Get()) s->onValueChanged.Add([this](float v) { OnChangeSlider(v); });
}

void SliderUIMod::Setup() {
  Slider* s = slider.Get();
  if (s == nullptr) return;
  // Set without notifying, so that showing the stored value does not run OnChangeSlider and write
  // it back.
  s->SetValueWithoutNotify(PlayerPrefs::GetFloat(ToString(sliderUIType), 0));
  if (Text* label = labValue.Get()) label->text = PercentText(s->value());
}

std::string SliderUIMod::PercentText(float value) {
  // nearbyint follows the thread's current rounding mode, so the mode is set for this one call and
  // then put back. For example 0.125 gives 12.5 and "12%", while 0.375 gives 37.5 and "38%".
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double percent = std::nearbyint(static_cast<double>(value) * 100.0);
  std::fesetround(saved);
  return std::to_string(static_cast<long long>(percent)) + "%";
}

void SliderUIMod::OnChangeSlider(float value) {
  if (Text* label = labValue.Get()) label->text = PercentText(value);
  GameSettings::SetSensitivity(sliderUIType, value);
}

}  // namespace ht
