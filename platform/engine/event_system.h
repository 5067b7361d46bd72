// Touches and keys. EventSystem delivers pointer events to the UI: a touch goes to the
// top-most graphic under the point that takes touches (drawing order: the canvas's
// sorting layer, then its order, then the hierarchy, later above earlier; masks clip,
// canvas groups that do not block raycasts let it through), and from there to the
// nearest object up the tree that handles that kind of event. A click is a release over
// the object that took the press; dragging (more than dragThreshold pixels) hands the
// touch to the nearest drag handler and cancels the click.
//
// Input: keys as the device reports them; a key released before a frame reads as
// released (GetKeyUp) during that frame.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace ht {

class Graphic;

struct PointerEventData {
  Vector2 position;       // screen pixels
  Vector2 pressPosition;  // where the touch began
  Vector2 delta;          // movement since the last event
  GameObject* pointerPress = nullptr;
  GameObject* pointerDrag = nullptr;
  bool dragging = false;
};

struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) { (void)data; }
  virtual void OnDrag(PointerEventData& data) = 0;
  virtual void OnEndDrag(PointerEventData& data) { (void)data; }
};

class EventSystem {
 public:
  static EventSystem& Current();
  float dragThreshold = 10;  // pixels

  void PointerDown(Vector2 screenPoint);
  void PointerMove(Vector2 screenPoint);
  void PointerUp(Vector2 screenPoint);
  void Tap(Vector2 screenPoint);  // down and up at the same point
  void Drag(Vector2 from, Vector2 to, int steps = 4);

  // The top-most graphic that takes a touch at the point, or none.
  Graphic* Raycast(Vector2 screenPoint) const;
  // Every graphic of the active canvases in drawing order (bottom first).
  static std::vector<Graphic*> GraphicsInDrawingOrder();

 private:
  PointerEventData data;
  bool down = false;
  Ref<GameObject> press, dragTarget;
};

enum class KeyCode : int32_t { Escape = 27, Return = 13, Space = 32 };

class Input {
 public:
  static void PressKey(KeyCode key);    // reported down from the next frame on
  static void ReleaseKey(KeyCode key);  // reported up during the next frame
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool GetKey(KeyCode key);
  // Whether more than one finger is followed at once (on by default).
  static bool multiTouchEnabled();
  static void SetMultiTouchEnabled(bool enabled);
};

}  // namespace ht
