/*
 * Builds a row of toggle buttons, keeps it at the configured quantity and moves the selection when
 * one is clicked. Setup fills _totalToggleList, a pool that can hold more buttons than are shown;
 * _currentToggleList is drawn from its front, so one index names the same button in both lists, in
 * its click listener and in _currentToggle. Awake builds the pool before the base step loads and
 * applies the skin. OnSkinUI then repairs dead slots, resizes, places and colours the row, and
 * each step relies on the one before.
 */
#include "client/foundation/flexible_ui_toggle.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/resources.h"

namespace ht {

using UITools::FlexibleUIButton;

namespace {
constexpr const char* kButtonResource = "UITools/FlexibleUI/Button";
}

void FlexibleUIToggle::Awake() {
  rectTransform = gameObject()->GetComponent<RectTransform>();
  Setup();
  FlexibleUI::Awake();
}

// A child with the right name but no RectTransform is passed over and a new container is made
// beside it, so _toggleContainer is set on return; Setup uses it unchecked.
void FlexibleUIToggle::CreateToggleContainer() {
  if (Transform* found = transform().Find("TogglesContainer")) {
    _toggleContainer = found->gameObject()->GetComponent<RectTransform>();
    if (_toggleContainer) return;
  }
  GameObject* container = GameObject::Create("TogglesContainer", &transform());
  auto* rect = container->AddComponent<RectTransform>();
  rect->Stretch();
  _toggleContainer = rect;
}

// The listener keeps position by value, so it must be the slot in which the caller stores the
// button. Returns null without a container or when the resource yields no button.
FlexibleUIButton* FlexibleUIToggle::NewToggle(int32_t position) {
  RectTransform* container = _toggleContainer.Get();
  if (container == nullptr) return nullptr;
  GameObject* copy = Resources::Instantiate(kButtonResource, &container->transform());
  FlexibleUIButton* button = copy != nullptr ? copy->GetComponent<FlexibleUIButton>() : nullptr;
  if (button != nullptr) button->OnClickEvent().Add([this, position] { OnToggleChanged(position); });
  return button;
}

void FlexibleUIToggle::Setup() {
  CreateToggleContainer();
  RectTransform* container = _toggleContainer.Get();
  auto n = static_cast<int32_t>(_totalToggleList.size());
  // Buttons already under the container are adopted until the list reaches toggleQuantity: with a
  // quantity of 3 and one listed button, two more are taken.
  for (int i = 0; i < container->transform().childCount(); ++i) {
    auto* button = container->transform().GetChild(i)->gameObject()->GetComponent<FlexibleUIButton>();
    if (button == nullptr || n + 1 > toggleQuantity) continue;
    if (std::find(_totalToggleList.begin(), _totalToggleList.end(), Ref<FlexibleUIButton>(button)) !=
        _totalToggleList.end())
      continue;
    _totalToggleList.emplace_back(button);
    ++n;
  }
  // n advances even when a copy fails, so the loop ends; CheckExistingToggles tries again for the
  // shortfall. NewToggle is not used because the loop below adds the listeners.
  for (; n < MAXNumberOfToggles; ++n) {
    GameObject* copy = Resources::Instantiate(kButtonResource, &container->transform());
    if (auto* button = copy != nullptr ? copy->GetComponent<FlexibleUIButton>() : nullptr)
      _totalToggleList.emplace_back(button);
  }
  for (size_t i = 0; i < _totalToggleList.size(); ++i)
    if (FlexibleUIButton* b = _totalToggleList[i].Get())
      b->OnClickEvent().Add([this, i] { OnToggleChanged(static_cast<int32_t>(i)); });
}

void FlexibleUIToggle::OnSkinUI() {
  if (!_toggleContainer)
    if (Transform* found = transform().Find("TogglesContainer"))
      _toggleContainer = found->gameObject()->GetComponent<RectTransform>();
  toggleType.flexibleEnumType = UITools::FlexibleEnum::FlexibleEnumTypes::Toggle;
  CheckValidToggles();
  CheckExistingToggles();
  CheckActiveToggles();
  AdjustToggleSizeAndPosition();
  ChangeToggleSkin();
}

void FlexibleUIToggle::CheckValidToggles() {
  for (size_t i = 0; i < _totalToggleList.size(); ++i) {
    if (_totalToggleList[i]) continue;
    if (FlexibleUIButton* b = NewToggle(static_cast<int32_t>(i))) {
      b->gameObject()->transform().SetSiblingIndex(static_cast<int>(i));
      _totalToggleList[i] = b;
    }
  }
  for (size_t i = 0; i < _currentToggleList.size(); ++i)
    if (!_currentToggleList[i] && i < _totalToggleList.size()) _currentToggleList[i] = _totalToggleList[i];
}

// Spare buttons are made inactive and wait for CheckActiveToggles. A pool above MAXNumberOfToggles
// is cut to toggleQuantity, not to the maximum: six entries with a quantity of 3 leave three.
void FlexibleUIToggle::CheckExistingToggles() {
  while (static_cast<int32_t>(_totalToggleList.size()) < MAXNumberOfToggles) {
    FlexibleUIButton* b = NewToggle(static_cast<int32_t>(_totalToggleList.size()));
    // Without this stop a resource that yields no button would keep the loop running for ever.
    if (b == nullptr) break;
    b->gameObject()->SetActive(false);
    _totalToggleList.emplace_back(b);
  }
  if (static_cast<int32_t>(_totalToggleList.size()) > MAXNumberOfToggles) {
    while (static_cast<int32_t>(_totalToggleList.size()) > std::max(toggleQuantity, 0)) {
      if (FlexibleUIButton* b = _totalToggleList.back().Get()) b->gameObject()->SetActive(false);
      _totalToggleList.pop_back();
    }
  }
}

// Grows and shrinks at the back, so the shown buttons stay the front of the pool. The quantity is
// clamped: 7 shows five, and a negative one hides the row.
void FlexibleUIToggle::CheckActiveToggles() {
  const auto quantity = static_cast<size_t>(std::clamp(toggleQuantity, 0, MAXNumberOfToggles));
  while (_currentToggleList.size() < quantity && _currentToggleList.size() < _totalToggleList.size()) {
    Ref<FlexibleUIButton> next = _totalToggleList[_currentToggleList.size()];
    if (FlexibleUIButton* b = next.Get()) b->gameObject()->SetActive(true);
    _currentToggleList.push_back(next);
  }
  while (_currentToggleList.size() > quantity) {
    if (FlexibleUIButton* b = _currentToggleList.back().Get()) b->gameObject()->SetActive(false);
    _currentToggleList.pop_back();
  }
}

void FlexibleUIToggle::AdjustToggleSizeAndPosition() {
  const auto q = static_cast<float>(toggleQuantity);
  const float w = toggleSize.x, s = static_cast<float>(toggleSpace);
  for (size_t i = 0; i < _currentToggleList.size(); ++i) {
    FlexibleUIButton* b = _currentToggleList[i].Get();
    RectTransform* r = b != nullptr ? b->gameObject()->GetComponent<RectTransform>() : nullptr;
    if (r == nullptr) continue;
    r->anchorMin = r->anchorMax = {0.5f, 0.5f};
    r->sizeDelta = toggleSize;
    // Centres the row on the container. Three toggles 100 wide with a space of 10 make a row of
    // 320; the shift is (320 - 100) / 2 = 110, giving positions -110, 0 and 110.
    r->anchoredPosition = {(w + s) * static_cast<float>(i) - (q * w + (q - 1) * s - w) / 2, 0};
  }
}

void FlexibleUIToggle::ChangeToggleSkin() {
  if (toggleType.enumSelected == "None" || skinData == nullptr) return;
  const auto& toggles = skinData->flexibleUIToggles;
  auto entry = std::find_if(toggles.begin(), toggles.end(), [&](const auto& t) { return t.name == toggleType.enumSelected; });
  if (entry == toggles.end()) return;
  for (size_t i = 0; i < _currentToggleList.size(); ++i) {
    FlexibleUIButton* b = _currentToggleList[i].Get();
    Image* image = b != nullptr ? b->image.Get() : nullptr;
    if (image == nullptr) continue;
    const bool selected = static_cast<int32_t>(i) == _currentToggle;
    Color c;
    if (entry->haveOwnColor)
      // A skin with fewer colours than toggles repeats its last colour.
      c = entry->toggleColors.empty() ? image->color : entry->toggleColors[std::min(i, entry->toggleColors.size() - 1)];
    else
      c = selected ? entry->toggleSelectedColor : entry->toggleUnSelectedColor;
    image->sprite = entry->toggleSprite;
    // Replaces the alpha of the skin colour: an unselected toggle turns fully transparent unless
    // the style sets alphaAlwaysActive.
    c.a = entry->alphaAlwaysActive || selected ? 1.0f : 0.0f;
    image->color = c;
  }
}

void FlexibleUIToggle::SetCurrentToggle(int32_t toggle) {
  _currentToggle = toggle;
  ChangeToggleSkin();
}

void FlexibleUIToggle::OnToggleChanged(int32_t toggle) {
  if (toggle == _currentToggle) return;
  _currentToggle = toggle;
  ChangeToggleSkin();
  // Raised last, so a listener that reads CurrentToggle() gets the new index and finds the row
  // already coloured.
  m_OnToggleChangeEvent.Invoke(toggle);
}

}  // namespace ht
