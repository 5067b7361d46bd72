// WorldDrawing: the match world drawn under the UI on every saved screen: the map from
// above (its floor areas, then its walls and other colliders, each a rotated box or a
// circle as its shape is) centred on the camera rig, the rendering camera's position and
// view wedge (and the fly-over's path while it flies), one labelled shape per entity
// (characters with their nickname and kid or horror, doors open or closed, chests,
// closets, pick-ups, keys, the portal), and a line on what the camera does.
//
// Views of later layers add theirs: an entity drawer is asked, in the order added, for
// each entity with a position; the first that returns true has drawn it.
//
//   WorldDrawing::AddEntityDrawer([](WorldSketch& s, const Frame& f, EntityRef e) {
//     if (!f.Has<MyThing>(e)) return false;
//     s.Circle(s.PositionOf(f, e), 0.5f, {1, 0, 0, 1}); s.Label(..., "thing"); return true; });
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/signal.h"
#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"

typedef struct _cairo cairo_t;

namespace ht {

class Frame;
struct Shape3D;

// One label the picture shows: the entity it was drawn for, its text, where it stands.
struct SeenLabel {
  EntityRef entity;
  std::string text;
  Vector3 at;
};

// One wall, fence, raised floor, ramp or other standing shape the picture's map shows
// (floors at ground level left out): a
// box of half extents (hx, hz) along its axes `right` and `forward` (unit, in world x and
// z), or a circle of `radius`
// (radius > 0); `top` is its height, which the drawing shows by its shade; `faded` when
// it is drawn see-through (switched off: an open door's blocker, a lowered wall).
struct SeenWall {
  Vector3 centre;
  Vector2 right{1, 0}, forward{0, 1};
  float hx = 0, hz = 0, radius = 0, top = 0;
  // The height of its upper face over its centre, and how that face rises per metre
  // along world x and z (a ramp's; zero for a level top). The picture draws a ramp with
  // chevrons pointing up it.
  float surface = 0;
  Vector2 rise{0, 0};
  bool faded = false;
};

// Drawing in world units seen from above (x to the right, z up the picture).
struct WorldSketch {
  cairo_t* cr = nullptr;
  int width = 0, height = 0;
  Vector3 centre;            // the world point at the picture's centre
  float pixelsPerMetre = 40;
  std::vector<SeenLabel>* seen = nullptr;  // when set, every label drawn is noted here too
  EntityRef drawing;                       // the entity being drawn

  Vector2 ToScreen(Vector3 world) const;  // cairo pixels (origin upper left)
  // A box of half extents (hx, hz) turned by the rotation (only its turn about y shows).
  void Box(Vector3 centre, float hx, float hz, FPQuaternion rotation, Color fill, Color line, float lineWidth = 1) const;
  void Circle(Vector3 centre, float radius, Color fill, Color line, float lineWidth = 1) const;
  // An entity's collider shape at its transform, or a circle of `fallbackRadius`.
  void Shape(const Frame& f, EntityRef e, float fallbackRadius, Color fill, Color line, float lineWidth = 1) const;
  void Label(Vector3 at, const std::string& text, Color colour, float size = 14, float offsetPixels = 0) const;
  static Vector3 PositionOf(const Frame& f, EntityRef e);
};

class WorldDrawing {
 public:
  using EntityDrawer = std::function<bool(WorldSketch&, const Frame&, EntityRef)>;
  static ListenerId AddEntityDrawer(EntityDrawer drawer);
  static void RemoveEntityDrawer(ListenerId id);
  // Drawn after the entities, before the camera's line (the tutorial's guide, say).
  using OverlayDrawer = std::function<void(WorldSketch&, const Frame&)>;
  static ListenerId AddOverlay(OverlayDrawer drawer);
  static void RemoveOverlay(ListenerId id);

  // The layer: draws the running match (nothing outside one).
  static void Draw(cairo_t* cr, int width, int height);
  // What a picture of that size would show of the running match now: every label drawn
  // inside it (a person reads the screen by these), in drawing order.
  static std::vector<SeenLabel> Seen(int width, int height);
  // The standing shapes of the map a picture of that size shows now (any part inside it).
  static std::vector<SeenWall> SeenWalls(int width, int height);
  // The world point at a picture's centre, and the scale a picture of that height has.
  static Vector3 PictureCentre();
  static float PixelsPerMetre(int height);
  // Adds the layer to the canvas drawing (once) and the built-in entity drawers.
  static void Install();
  static void Uninstall();
};

}  // namespace ht
