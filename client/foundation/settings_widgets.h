// The settings screen's rows. A ToggleUIMod row stands for one setting key and holds
// option elements, one of them selected; choosing an option stores its integer value
// under the row's key. Options that need more than storing apply the setting at once:
// audio switches post their state, the frame-rate and quality options re-apply the
// quality settings, and the quality row's Auto option switches automatic quality on.
// In a match the four settings that travel in the player record are shown but locked.
// A SliderUIMod stands for one floating-point key and shows its value in percent.
#pragma once

#include <cstdint>
#include <vector>

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace ht {

class CanvasGroup;
class Image;
class Text;
class Button;
class Slider;
class ToggleElementUI;

class ToggleUIMod : public Component {
 public:
  enum class ToggleUIType : int32_t {
    AutoFire = 0, AutoDoor = 1, VisibleJoystick = 2, FixedJoystick = 3, AimAssistance = 4, AutoChest = 5,
    MenuMusic = 6, MenuSFX = 7, GameSFX = 8, AmbientSound = 9, Quality = 10, Resolution = 11,
    AutoPickWeapon = 12, FPS = 13
  };
  Ref<CanvasGroup> canvasGroup;
  bool switchOnAnyToggle = true;
  ToggleUIType toggleUIType = ToggleUIType::AutoFire;
  std::vector<Ref<ToggleElementUI>> listToggleElements;
  Ref<ToggleElementUI> toggleElementSelected;

  void Setup();
  void SelectToggleElement(ToggleElementUI* toggleElementUI, int32_t value);
  void ForceToggleElement(ToggleElementUI* toggleElementUI);
  void ForceDeselectToggleElement();
};

class ToggleElementUI : public Component {
 public:
  Ref<Image> buttonIcon;  // the touch target; its button (if any) calls OnToggle
  Ref<Image> backImage;   // the highlight
  Ref<Text> labText;
  Ref<ToggleUIMod> toggleUI;
  int32_t toggleValue = 0;
  int32_t ToggleValue() const { return toggleValue; }

  void Awake() override;
  virtual void Setup(ToggleUIMod* row);
  virtual void OnToggle();
  virtual void DoSelect();
  virtual void DoDeselect();
};

class ToggleElementBoolean : public ToggleElementUI {
 public:
  enum class ToggleTypeBoolean : int32_t { No = 0, Yes = 1 };
  ToggleTypeBoolean toggleTypeBoolean = ToggleTypeBoolean::No;
  std::vector<Color> colorBack{Color::White(), Color::White()};
  std::vector<Color> colorFont{Color::White(), Color::White()};
  void Setup(ToggleUIMod* row) override;
  void OnToggle() override;
  void DoSelect() override;
  void DoDeselect() override;
};

class ToggleElementFPS : public ToggleElementUI {
 public:
  enum class ToggleTypeFPS : int32_t { FPS20 = 0, FPS30 = 1, FPS60 = 2, FPS90 = 3 };
  ToggleTypeFPS toggleTypeFPS = ToggleTypeFPS::FPS30;
  std::vector<Color> colorFont{Color::White(), Color::White()};
  void Setup(ToggleUIMod* row) override;
  void OnToggle() override;
  void DoSelect() override;
  void DoDeselect() override;
};

class ToggleElementQuality : public ToggleElementUI {
 public:
  enum class ToggleTypeQuality : int32_t { Low = 0, Mid = 1, High = 2, Ultra = 3, Auto = 4 };
  ToggleTypeQuality toggleTypeQuality = ToggleTypeQuality::Ultra;
  std::vector<Color> colorFont{Color::White(), Color::White()};
  void Setup(ToggleUIMod* row) override;
  void OnToggle() override;
  void DoSelect() override;
  void DoDeselect() override;

 private:
  bool OnQualityRow() const;
};

class SliderUIMod : public Component {
 public:
  enum class SliderUIType : int32_t { CameraSensitivity = 0, AimSensitivity = 1, Resolution = 2 };
  Ref<Slider> slider;
  Ref<Text> labValue;
  SliderUIType sliderUIType = SliderUIType::CameraSensitivity;

  void Awake() override;
  void Setup();
  void OnChangeSlider(float value);
  // value x 100 rounded to the nearest whole number, halves to even, and "%".
  static std::string PercentText(float value);
};

}  // namespace ht
