// The small pieces of the menu kit, each doing one thing:
//   ScrollVisibility  list items outside the visible area fade to alpha 0 (culling)
//   UIDragRotation    dragging turns a 3D preview, which keeps turning and slows down
//   SwipeListener     a quick vertical swipe raises the hub's swipe events
//   Unparent          once the map's props have loaded, the object becomes a root
//   DestroyMeIfExist  only the first living copy of an object stays
//   DropdownFuck      puts a canvas into a sorting layer given by name
//   UIParameters      the menus' colour palette (158 named colours)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event_system.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/signal.h"
#include "simulation/model/game_info_data.h"

namespace ht {

class Canvas;
class CanvasGroup;
class RectTransform;

class ScrollVisibility : public Component {
 public:
  std::vector<Ref<CanvasGroup>> canvasGroups;
  std::vector<Ref<RectTransform>> rectTransforms;
  Ref<RectTransform> visibilityRect;

  void OnEnable() override;
  void OnDisable() override;
  void Setup();
  void SetItems(std::vector<Ref<CanvasGroup>> items);
  void DoUpdate();
};

class UIDragRotation : public Component, public IDragHandler {
 public:
  Ref<GameObject> geoRotation;
  float factorRotation = 1;
  float slowRotation = 1;
  float accelerateRotation = 1;
  float lastDeltaX = 0;

  void OnEnable() override;
  void OnDisable() override;
  void OnDrag(PointerEventData& data) override;
  void DoUpdate();
  void RotateGeo();
  void ResetRotation();
};

class SwipeListener : public Component {
 public:
  float swipeDuration = 0.5f;
  float swipeThreshold = 50;
  bool _swiping = false;
  double _swipingTimer = 0;
  Vector2 _swipeStartPos{};

  void OnEnable() override;
  void OnDisable() override;
  void OnTouchBegan(int32_t finger, Vector2 position);
  void OnTouchEnded(int32_t finger, Vector2 position);

 private:
  ListenerId began = 0, ended = 0;
  int32_t trackedFinger = -1;
};

class Unparent : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
  void OnLoadSceneProps();
};

class DestroyMeIfExist : public Component {
 public:
  static inline Ref<DestroyMeIfExist> instance;
  void Awake() override;
};

class DropdownFuck : public Component {
 public:
  std::string layer;
  Ref<Canvas> canvas;
  void Start() override;
};

// For authoring tools: the boolean field that decides whether a field is editable, or
// hidden instead.
struct ConditionalHideAttribute {
  std::string ConditionalSourceField;
  bool HideInInspector = false;
  explicit ConditionalHideAttribute(std::string field) : ConditionalSourceField(std::move(field)) {}
  ConditionalHideAttribute(std::string field, bool hide) : ConditionalSourceField(std::move(field)), HideInInspector(hide) {}
};

class UIParameters {
 public:
  static constexpr size_t kColorCount = 158;
  static const std::array<const char*, kColorCount>& Names();  // in the palette's order

  std::array<Color, kColorCount> colors{};
  // The colour of a name; none (false) for a name the palette does not hold.
  bool TryGet(std::string_view name, Color& out) const;
  Color Get(std::string_view name) const;  // white for an unknown name
  void Set(std::string_view name, Color value);

  Color GetFragmentColor(GameInfoData::Rarity rarity) const;
  Color GetFragmentTextColor(GameInfoData::Rarity rarity) const;
  Color GetFragmentBorderColor(GameInfoData::Rarity rarity) const;

 private:
  Color ByRarity(GameInfoData::Rarity rarity, const char* rare, const char* epic, const char* legendary,
                 const char* other) const;
};

}  // namespace ht
