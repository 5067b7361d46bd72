/*
 * Styles buttons and labels from a FlexibleUIData resource and gives buttons their press
 * animation, click and back-key behaviour. OnSkinUI loads the skin when needed, finds the entry
 * for the widget's type and copies its values onto the engine component; type None leaves the look
 * alone. Enabled buttons that handle the back key sit in a list obtained from AppPhaseSource and
 * poll for the key through EventsManager::OnUpdate. OnEnable and OnDisable must therefore stay
 * paired, or the list and the hub keep a disabled button.
 */
#include "client/foundation/flexible_ui.h"

#include <algorithm>
#include <cctype>

#include "client/foundation/app_phase.h"
#include "client/foundation/events_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/recorder.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/resources.h"

namespace ht {

namespace {
constexpr const char* kButtonTween = "buttonTween";

// The cast to unsigned char matters, since passing a negative char to tolower is undefined. Work
// is per byte, so multi-byte UTF-8 letters are not converted in the default C locale.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// The enum value indexes the table, so the names must stay in enum order and the bound must follow
// the table's length. A value outside it gives its number as text: 13 gives "13".
std::string UITools::ToString(SoundTapType type) {
  static const char* const names[] = {"UI_ButtonMain", "UI_ButtonBack", "UI_ButtonPurchase", "UI_ButtonSecondary",
                                      "UI_TabSelector", "UI_PlayAgain", "UI_ShowButton", "UI_LevelUp", "UI_HorrorPass",
                                      "UI_Present", "UI_Envelope", "UI_Missions", "UI_OpenBattlePassButton"};
  auto i = static_cast<int32_t>(type);
  return i >= 0 && i < 13 ? names[i] : std::to_string(i);
}

std::string ToString(FlexibleUIData::TEXT_TYPES type) {
  static const char* const names[] = {"None", "Head", "Body", "Title", "Button", "Bold", "Black", "ClassyText",
                                      "SuperBold", "ButtonGreenWork", "ButtonRedWork", "ButtonYellowWork",
                                      "ButtonBlueWork", "ButtonPurpleWork", "Numbers", "ButtonPinkWork",
                                      "CondensedText", "MagneticText"};
  auto i = static_cast<int32_t>(type);
  return i >= 0 && i < 18 ? names[i] : std::to_string(i);
}

std::string ToString(FlexibleUIData::BUTTON_TYPES type) {
  static const char* const names[] = {"None", "Rectangle", "Round"};
  auto i = static_cast<int32_t>(type);
  return i >= 0 && i < 3 ? names[i] : std::to_string(i);
}

namespace UITools {

void FlexibleUI::LoadSkin() {
  if (skinData == nullptr) skinData = Resources::Load<FlexibleUIData>("FlexibleUIData");
}

void FlexibleUI::Awake() {
  LoadSkin();
  OnSkinUI();
}

// ---- button ----

void FlexibleUIButton::Awake() {
  GameObject* self = gameObject();
  rectTransform = self->GetComponent<RectTransform>();
  canvasGroup = self->GetComponent<CanvasGroup>();
  image = self->GetComponent<Image>();
  // The scale at this moment is the rest size that the press animation starts from and the release
  // returns to.
  initScale = transform().localScale();
}

void FlexibleUIButton::OnEnable() {
  if (handleByBackButton)
    if (auto keys = AppPhaseSource::BackKeys()) {
      // The newest enabled button takes the key. With A enabled and then B, B is current; when B
      // is disabled, OnDisable makes A current again.
      keys->list.push_back(this);
      keys->current = this;
    }
  EventsManager::OnUpdate.Subscribe({this, &FlexibleUIButton::DoUpdate});
}

void FlexibleUIButton::OnDisable() {
  if (auto keys = AppPhaseSource::BackKeys()) {
    // Searches the whole list, as buttons need not be disabled in reverse order, and does not test
    // handleByBackButton, so a button whose flag was switched off meanwhile is still removed.
    auto it = std::find(keys->list.begin(), keys->list.end(), static_cast<Object*>(this));
    if (it != keys->list.end()) {
      keys->list.erase(it);
      keys->current = keys->list.empty() ? nullptr : keys->list.back();
    }
  }
  EventsManager::OnUpdate.Unsubscribe({this, &FlexibleUIButton::DoUpdate});
}

void FlexibleUIButton::OnDestroy() { Tweens::Kill(kButtonTween); }

void FlexibleUIButton::OnSkinUI() {
  buttonType.enumSelected = ToString(buttonTypes);
  if (buttonTypes == FlexibleUIData::BUTTON_TYPES::None) return;
  LoadSkin();
  Image* img = image ? image.Get() : gameObject()->GetComponent<Image>();
  if (img != nullptr) img->SetEnabled(true);
  if (skinData == nullptr) return;
  const auto& buttons = skinData->flexibleUIButtons;
  // The lookup goes in two steps, type and then mode, and takes the first match in each. The
  // caption is shown or hidden as soon as the type is found, even if the mode has no entry and the
  // sprite stays as it was.
  auto entry = std::find_if(buttons.begin(), buttons.end(), [&](const auto& b) { return b.type == buttonTypes; });
  if (entry == buttons.end()) return;
  if (FlexibleUIText* caption = buttonText.Get()) caption->gameObject()->SetActive(entry->hasText);
  const auto& props = entry->buttonProperties;
  auto prop = std::find_if(props.begin(), props.end(), [&](const auto& p) { return p.buttonMode == buttonMode; });
  if (prop == props.end() || img == nullptr) return;
  img->sprite = prop->buttonSprite;
  img->type = prop->imageType;
}

void FlexibleUIButton::OnPointerDown(PointerEventData&) {
  if (!interactable) return;
  if (hasPressTween) {
    Tweens::Kill(kButtonTween);
    // Going back to the rest size after stopping the old tween makes quick repeated presses start
    // from the same scale.
    transform().SetLocalScale(initScale);
    twButton = Tweens::Scale(transform(), pressed, duration);
    twButton->SetEase(Ease::OutSine)->SetId(kButtonTween);
  }
  m_OnPointerDownEvent.Invoke();
}

void FlexibleUIButton::OnPointerUp(PointerEventData&) {
  if (!interactable) return;
  if (hasPressTween) {
    Tweens::Kill(kButtonTween);
    // A tap can end before the press tween does; jumping to the pressed size first lets the
    // release play its full range.
    transform().SetLocalScale(pressed);
    twButton = Tweens::Scale(transform(), initScale, duration);
    twButton->SetEase(Ease::InSine)->SetId(kButtonTween);
  }
  m_OnPointerUpEvent.Invoke();
}

void FlexibleUIButton::OnPointerClick(PointerEventData&) {
  if (!interactable) return;
  m_OnClickEvent.Invoke();
  if (hasSound) SoundEngine::PostEvent(ToString(soundTapType), AppPhaseSource::AppObject());
}

// Treats a released Escape key as a click, but invokes the event directly, so this path plays
// neither the sound nor the press tween. The check against keys->current leaves the key to the
// button that is current.
void FlexibleUIButton::DoUpdate() {
  if (!handleByBackButton || !interactable || !Input::GetKeyUp(KeyCode::Escape)) return;
  auto keys = AppPhaseSource::BackKeys();
  if (!keys || keys->current != static_cast<Object*>(this)) return;
  m_OnClickEvent.Invoke();
}

// ---- texts ----

std::string FlexibleUIText::UppercaseFirst(const std::string& text) {
  if (text.empty()) return text;
  std::string out = Lower(text);
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

// A letter is capitalised only at the start or right after white space, so other characters do not
// begin a word: "don't STOP 2nd" becomes "Don't Stop 2nd".
std::string FlexibleUIText::TitleCase(const std::string& text) {
  std::string out = text;
  bool start = true;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
      start = false;
    } else {
      start = std::isspace(u) != 0;
    }
  }
  return out;
}

std::string FlexibleUIText::ModifyText(const std::string& text, TermModification modifier) {
  if (text.empty()) return text;
  switch (modifier) {
    case TermModification::ToUpper: return Upper(text);
    case TermModification::ToLower: return Lower(text);
    case TermModification::ToUpperFirst: return UppercaseFirst(text);
    case TermModification::ToTitle: return TitleCase(text);
    default: return text;
  }
}

void FlexibleUIText::OnSkinUI() {
  textType.enumSelected = ToString(textTypes);
  if (textTypes == FlexibleUIData::TEXT_TYPES::None) return;
  if (!textLabel) textLabel = gameObject()->GetComponent<Text>();
  LoadSkin();
  Text* label = textLabel.Get();
  if (skinData == nullptr || label == nullptr) return;
  // There is no early exit: if the skin holds two entries of this type, both are applied and the
  // later one wins.
  for (const auto& entry : skinData->flexibleUIText) {
    if (entry.type != textTypes) continue;
    label->font = entry.fontAsset;
    label->fontSize = static_cast<float>(entry.fontSize);
    label->fontStyle = entry.fontStyle;
    if (auto* localize = gameObject()->GetComponent<Localize>()) {
      localize->primaryTermModifier = modifier;
      localize->secondaryTermModifier = modifier;
    }
    // Applied even when a Localize is present, unlike in FlexibleUITextMesh. Skinning again does
    // no harm here, as changing the case a second time gives the same text.
    label->text = ModifyText(label->text, modifier);
    label->resizeTextForBestFit = entry.hasBestFit;
    if (changeMaxSize) label->resizeTextMaxSize = entry.fontSize;
    if (changeColor) label->color = entry.color;
  }
}

void FlexibleUITextMesh::OnSkinUI() {
  textType.enumSelected = ToString(textTypes);
  if (textTypes == FlexibleUIData::TEXT_TYPES::None) return;
  if (!textMesh) textMesh = gameObject()->GetComponent<TextMeshLabel>();
  LoadSkin();
  TextMeshLabel* label = textMesh.Get();
  if (skinData == nullptr || label == nullptr) return;
  for (const auto& entry : skinData->flexibleUITextMesh) {
    if (entry.type != textTypes) continue;
    label->fontAsset = entry.fontAsset;
    label->fontSize = static_cast<float>(entry.fontSize);
    label->styleFlags = entry.fontStyle;
    if (auto* localize = gameObject()->GetComponent<Localize>()) {
      localize->primaryTermModifier = modifier;
      localize->secondaryTermModifier = modifier;
    } else {
      label->text = FlexibleUIText::ModifyText(label->text, modifier);
    }
    label->enableAutoSizing = entry.autoSize;
    if (changeMaxSize) label->fontSizeMax = static_cast<float>(entry.fontSize);
    if (changeColor) label->color = entry.color;
  }
}

}  // namespace UITools

void RegisterWidgetKitResources(ResourceRegistry& resources) {
  resources.RegisterPrefab("UITools/FlexibleUI/Button", [](GameObject& root) {
    root.SetActive(false);  // copies start hidden; their owner shows the ones it uses
    root.AddComponent<RectTransform>();
    root.AddComponent<Image>();
    auto* button = root.AddComponent<UITools::FlexibleUIButton>();
    GameObject* caption = GameObject::Create("Text", &root.transform());
    caption->AddComponent<RectTransform>()->Stretch();
    // The stretched caption lies over the button, so it is kept out of pointer hits, leaving them
    // to the button's own Image.
    caption->AddComponent<Text>()->raycastTarget = false;
    button->buttonText = caption->AddComponent<UITools::FlexibleUIText>();
  });
}

}  // namespace ht
