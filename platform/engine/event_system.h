// Touches and keys. EventSystem delivers pointer events to the UI: a touch goes to the
// top-most graphic under the point that takes touches (drawing order: the canvas's
// sorting layer, then its order, then the hierarchy, later above earlier; masks clip,
// canvas groups that do not block raycasts let it through), and from there to the
// nearest object up the tree that handles that kind of event. A click is a release over
// the object that took the press; dragging (more than dragThreshold pixels) hands the
// touch to the nearest drag handler and cancels the click.
//
// Several fingers may touch at once, each followed on its own by its finger id: its
// press, its drag and its click are its own, so a thumb on a stick and another on a
// button or a camera pad act together. The single-pointer calls are finger 0. Besides the
// events, each frame lists the touches as the device reports them (Input::touches()):
// a finger that went down, moved, stayed, lifted or was cancelled since the last frame
// appears once with that phase (a finger that went down and up between two frames
// appears as Began this frame and Ended the next).
//
// Input: keys as the device reports them; a key released before a frame reads as
// released (GetKeyUp) during that frame.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace ht {

class GameObject;
class Graphic;

struct PointerEventData {
  int32_t pointerId = 0;  // the finger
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

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int32_t fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;  // since the finger's last listed touch
  TouchPhase phase = TouchPhase::Began;
};

class EventSystem {
 public:
  static EventSystem& Current();
  float dragThreshold = 10;  // pixels

  // Finger 0.
  void PointerDown(Vector2 screenPoint) { TouchDown(0, screenPoint); }
  void PointerMove(Vector2 screenPoint) { TouchMove(0, screenPoint); }
  void PointerUp(Vector2 screenPoint) { TouchUp(0, screenPoint); }
  void Tap(Vector2 screenPoint);  // down and up at the same point
  void Drag(Vector2 from, Vector2 to, int steps = 4);

  // One finger by id. A finger that is down again is first lifted where it was; a move
  // or an up of a finger that is not down only moves its position. Cancel ends the
  // finger's press and drag without a click (the touch was taken away).
  void TouchDown(int32_t finger, Vector2 screenPoint);
  void TouchMove(int32_t finger, Vector2 screenPoint);
  void TouchUp(int32_t finger, Vector2 screenPoint);
  void TouchCancel(int32_t finger);
  bool IsTouching(int32_t finger) const;
  int32_t touchingCount() const;

  // The top-most graphic that takes a touch at the point, or none.
  Graphic* Raycast(Vector2 screenPoint) const;
  // Every graphic of the active canvases in drawing order (bottom first).
  static std::vector<Graphic*> GraphicsInDrawingOrder();
  // Which of `holders` holds the graphic drawn last of those any of them holds (itself or
  // under it; of several holding it, the last listed): its index, or -1 when they hold
  // none. The same as looking back through GraphicsInDrawingOrder(), without ordering
  // every graphic.
  static int LastDrawnHolder(const std::vector<GameObject*>& holders);
  // Whether any of `holders` holds a drawn graphic: LastDrawnHolder(holders) >= 0, from a
  // walk that ends at the first such graphic.
  static bool AnyDrawnUnder(const std::vector<GameObject*>& holders);

 private:
  struct Finger {
    PointerEventData data;
    bool down = false;
    Ref<GameObject> press, dragTarget;
  };
  Finger& FingerOf(int32_t finger);
  static void RecordTouch(int32_t finger, TouchPhase phase, Vector2 p);
  void Release(Finger& f, bool click);
  std::map<int32_t, Finger> fingers;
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
  // This frame's touches, in the order the fingers first touched.
  static const std::vector<Touch>& touches();
  static int32_t touchCount() { return int32_t(touches().size()); }
};

}  // namespace ht
