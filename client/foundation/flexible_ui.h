// The menus' themed widgets. One shared skin asset (FlexibleUIData, resource
// "FlexibleUIData") holds per style the sprite, font, size, colour and sizing rules; each
// widget names its style. Buttons, texts and text meshes keep the look applied when the
// screens were authored (their OnSkinUI serves that step); only the toggle group applies
// its skin while the game runs.
//
// The button carries the kit's press feedback: it shrinks to `pressed` and back over
// `duration` with every press (all buttons share the tween id "buttonTween", so a press
// stops another button's unfinished animation), posts its click sound on the app object,
// and the device back key clicks the most recently enabled button marked
// handleByBackButton. A button that is not interactable ignores all of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event_system.h"
#include "platform/engine/localize.h"
#include "platform/engine/material.h"
#include "platform/engine/signal.h"
#include "platform/engine/sprite_atlas.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

class RectTransform;
class CanvasGroup;

namespace UITools {
enum class ButtonMode : int32_t { Default = 0, Free = 1, Cancel = 2, Special = 3 };
enum class SoundTapType : int32_t {
  UI_ButtonMain = 0, UI_ButtonBack = 1, UI_ButtonPurchase = 2, UI_ButtonSecondary = 3, UI_TabSelector = 4,
  UI_PlayAgain = 5, UI_ShowButton = 6, UI_LevelUp = 7, UI_HorrorPass = 8, UI_Present = 9, UI_Envelope = 10,
  UI_Missions = 11, UI_OpenBattlePassButton = 12
};
std::string ToString(SoundTapType type);  // the sound event's name
}  // namespace UITools

struct FlexibleUIData {
  enum class TEXT_TYPES : int32_t {
    None = 0, Head = 1, Body = 2, Title = 3, Button = 4, Bold = 5, Black = 6, ClassyText = 7, SuperBold = 8,
    ButtonGreenWork = 9, ButtonRedWork = 10, ButtonYellowWork = 11, ButtonBlueWork = 12, ButtonPurpleWork = 13,
    Numbers = 14, ButtonPinkWork = 15, CondensedText = 16, MagneticText = 17
  };
  enum class BUTTON_TYPES : int32_t { None = 0, Rectangle = 1, Round = 2 };

  struct FlexibleTextData {
    std::string name;
    TEXT_TYPES type = TEXT_TYPES::None;
    std::string fontAsset;
    FontStyle fontStyle = FontStyle::Normal;
    int32_t fontSize = 14;
    int32_t lineSpacing = 0;  // stored, not read
    Color color = Color::White();
    bool hasBestFit = false;
    bool hasOutline = false;                   // stored, not read
    std::shared_ptr<Material> outlineMaterial;  // stored, not read
  };
  struct FlexibleTextMeshData {
    std::string name;
    TEXT_TYPES type = TEXT_TYPES::None;
    std::string fontAsset;
    int32_t fontStyle = 0;  // text-mesh style flags
    int32_t fontSize = 14;
    int32_t lineSpacing = 0;
    Color color = Color::White();
    bool autoSize = false;
  };
  struct FlexibleButtonProperties {
    UITools::ButtonMode buttonMode = UITools::ButtonMode::Default;
    std::shared_ptr<const Sprite> buttonSprite;
    Image::Type imageType = Image::Type::Simple;
  };
  struct FlexibleButtonData {
    std::string name;
    BUTTON_TYPES type = BUTTON_TYPES::None;
    bool hasText = true;
    std::vector<FlexibleButtonProperties> buttonProperties;
  };
  struct FlexibleToggleData {
    std::string name;  // the lookup key
    bool haveOwnColor = false;
    bool alphaAlwaysActive = false;
    Color toggleSelectedColor = Color::White();
    Color toggleUnSelectedColor = Color::White();
    std::vector<Color> toggleColors;
    std::shared_ptr<const Sprite> toggleSprite;
  };

  std::vector<FlexibleTextData> flexibleUIText;
  std::vector<FlexibleTextMeshData> flexibleUITextMesh;
  std::vector<FlexibleButtonData> flexibleUIButtons;
  std::vector<FlexibleToggleData> flexibleUIToggles;
};

std::string ToString(FlexibleUIData::TEXT_TYPES type);
std::string ToString(FlexibleUIData::BUTTON_TYPES type);

namespace UITools {

struct FlexibleEnum {
  enum class FlexibleEnumTypes : int32_t { Text = 0, TextMesh = 1, Button = 2, Toggle = 3 };
  std::string enumSelected;
  FlexibleEnumTypes flexibleEnumType = FlexibleEnumTypes::Text;
};

class FlexibleUI : public Component {
 public:
  const FlexibleUIData* skinData = nullptr;
  // The creation step: loads the skin and applies it.
  void Awake() override;
  virtual void OnSkinUI() {}

 protected:
  void LoadSkin();
};

class FlexibleUIButton : public FlexibleUI,
                         public IPointerDownHandler,
                         public IPointerUpHandler,
                         public IPointerClickHandler {
 public:
  using ClickEvent = Signal<>;

  FlexibleEnum buttonType{"", FlexibleEnum::FlexibleEnumTypes::Button};
  FlexibleUIData::BUTTON_TYPES buttonTypes = FlexibleUIData::BUTTON_TYPES::None;
  bool interactable = true;
  ButtonMode buttonMode = ButtonMode::Default;
  bool handleByBackButton = false;
  bool hasPressTween = true;
  Vector3 pressed{0.9f, 0.9f, 1};
  float duration = 0.1f;
  bool hasSound = true;
  SoundTapType soundTapType = SoundTapType::UI_ButtonMain;
  Ref<CanvasGroup> canvasGroup;
  Ref<Image> image;
  Ref<RectTransform> rectTransform;
  Ref<class FlexibleUIText> buttonText;
  TweenHandle twButton;
  Vector3 initScale{1, 1, 1};

  ClickEvent& OnClickEvent() { return m_OnClickEvent; }
  ClickEvent& OnPointerDownEvent() { return m_OnPointerDownEvent; }
  ClickEvent& OnPointerUpEvent() { return m_OnPointerUpEvent; }

  void Awake() override;  // caches its parts and its rest scale; the skin is not loaded
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnSkinUI() override;
  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerClick(PointerEventData& data) override;
  void DoUpdate();

 private:
  ClickEvent m_OnClickEvent, m_OnPointerDownEvent, m_OnPointerUpEvent;
};

class FlexibleUIText : public FlexibleUI {
 public:
  FlexibleEnum textType{"", FlexibleEnum::FlexibleEnumTypes::Text};
  FlexibleUIData::TEXT_TYPES textTypes = FlexibleUIData::TEXT_TYPES::Body;
  bool changeColor = true;
  bool changeMaxSize = false;
  TermModification modifier = TermModification::DontModify;
  Ref<Text> textLabel;

  void Awake() override {}  // screens keep their authored look
  void OnSkinUI() override;

  static std::string ModifyText(const std::string& text, TermModification modifier);
  static std::string UppercaseFirst(const std::string& text);
  static std::string TitleCase(const std::string& text);
};

class FlexibleUITextMesh : public FlexibleUI {
 public:
  FlexibleEnum textType{"", FlexibleEnum::FlexibleEnumTypes::TextMesh};
  FlexibleUIData::TEXT_TYPES textTypes = FlexibleUIData::TEXT_TYPES::Body;
  bool changeColor = true;
  bool changeMaxSize = false;
  TermModification modifier = TermModification::DontModify;
  Ref<TextMeshLabel> textMesh;

  void Awake() override {}
  void OnSkinUI() override;
};

}  // namespace UITools

class ResourceRegistry;
// Registers the kit's stored button ("UITools/FlexibleUI/Button": a hidden 100 x 100 image
// with the button and a caption "Text") under the engine's resources.
void RegisterWidgetKitResources(ResourceRegistry& resources);

}  // namespace ht
