// FlexibleUIToggle: a row of two to five tab-like buttons, exactly one selected, built
// at run time from the kit's button (resource "UITools/FlexibleUI/Button") under the
// child "TogglesContainer" and coloured from the skin entry its style names. Selecting
// another toggle re-colours the row and raises OnToggleChangeEvent with the new index;
// setting CurrentToggle re-colours without raising it.
#pragma once

#include <cstdint>
#include <vector>

#include "client/foundation/flexible_ui.h"

namespace ht {

class FlexibleUIToggle : public UITools::FlexibleUI {
 public:
  using ClickEvent = Signal<int32_t>;
  static constexpr int32_t MINNumberOfToggles = 2;
  static constexpr int32_t MAXNumberOfToggles = 5;

  UITools::FlexibleEnum toggleType{"None", UITools::FlexibleEnum::FlexibleEnumTypes::Toggle};
  int32_t toggleQuantity = 2;
  int32_t toggleSpace = 0;
  Vector2 toggleSize{10, 10};
  Ref<RectTransform> rectTransform;
  Ref<RectTransform> _toggleContainer;
  std::vector<Ref<UITools::FlexibleUIButton>> _currentToggleList;
  std::vector<Ref<UITools::FlexibleUIButton>> _totalToggleList;

  int32_t CurrentToggle() const { return _currentToggle; }
  void SetCurrentToggle(int32_t toggle);
  ClickEvent& OnToggleChangeEvent() { return m_OnToggleChangeEvent; }

  void Awake() override;
  void OnSkinUI() override;
  void OnToggleChanged(int32_t toggle);

 private:
  void Setup();
  void CreateToggleContainer();
  UITools::FlexibleUIButton* NewToggle(int32_t position);
  void CheckValidToggles();
  void CheckExistingToggles();
  void CheckActiveToggles();
  void AdjustToggleSizeAndPosition();
  void ChangeToggleSkin();

  int32_t _currentToggle = 0;
  ClickEvent m_OnToggleChangeEvent;
};

}  // namespace ht
