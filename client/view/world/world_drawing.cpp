/*
 * Paints the running match as a plan seen from above with cairo, and can also hand back what that
 * picture shows as lists of labels and walls. Install registers a world layer whose callback runs
 * Draw; Draw and Seen share DrawOnto, which fills a WorldSketch with the scale, centre and target,
 * then goes from the map through the entities and effects to the overlays, camera and status line.
 * Entities are offered to a shared list of drawers, where the first to return true claims the
 * entity. SeenWalls runs the map step alone to collect shapes. World x runs right and world z runs
 * up the picture.
 */
#include "client/view/world/world_drawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "client/online/entity_view.h"
#include "client/online/game_director.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/damage_character.h"
#include "client/view/characters/emoji_listener.h"
#include "client/view/characters/friend_info_game.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/player_view.h"
#include "client/view/characters/projectile_fake.h"
#include "client/view/world/camera_follow.h"
#include "client/view/world/camera_manager.h"
#include "client/view/world/closet_chest_views.h"
#include "client/view/world/door_views.h"
#include "client/view/world/interactable_views.h"
#include "client/view/world/portal_view.h"
#include "platform/engine/camera.h"
#include "platform/engine/canvas_drawing.h"
#include "platform/engine/clock.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/shader.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/virtual_camera.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactables.h"
#include "simulation/model/singletons.h"
#include "simulation/model/weapons.h"

namespace ht {

namespace {
// The raw value carries 16 fractional bits, so raw 98304 becomes 1.5. Results here feed the
// picture only, where float rounding does not matter.
float F(FP v) { return float(v.raw) / 65536.0f; }
Vector3 F(FPVector3 v) { return {F(v.X), F(v.Y), F(v.Z)}; }

void Rgba(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// The rotation's x and z axes seen from above.
void Axes(FPQuaternion q, Vector2& right, Vector2& forward) {
  // These are the first and third columns of the rotation matrix with y dropped, so Vector2::y
  // holds world z. A quarter turn about y (y = w = 0.7071) gives right {0, -1} and forward {1, 0}.
  // A tilted axis comes out shorter than 1, and the callers rely on that for foreshortening.
  const float x = F(q.X), y = F(q.Y), z = F(q.Z), w = F(q.W);
  right = {1 - 2 * (y * y + z * z), 2 * (x * z - w * y)};
  forward = {2 * (x * z + w * y), 1 - 2 * (x * x + y * y)};
}

// The rotation's up axis (x, y, z).
Vector3 UpAxis(FPQuaternion q) {
  // The second column of the same matrix; its y is the cosine of the tilt from vertical. A 30
  // degree turn about x (x = 0.2588, w = 0.9659) gives (0, 0.866, 0.5).
  const float x = F(q.X), y = F(q.Y), z = F(q.Z), w = F(q.W);
  return {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
}

// A box tilted so its upper face slopes: a ramp.
bool IsRamp(const WorldShape& shape) {
  // 0.995 is the cosine of about 5.7 degrees, so a nearly level box still counts as flat. Turning
  // a box about the vertical leaves y at 1 and does not make it a ramp.
  return shape.type == ShapeType3D::Box && UpAxis(shape.rotation).y < 0.995f;
}

// Chevrons up a ramp's face, so the picture shows which way it climbs.
void DrawRampChevrons(const WorldSketch& s, const WorldShape& shape) {
  // The face normal leans downhill, so its horizontal part, reversed and scaled to length 1, is
  // the climbing direction.
  const Vector3 up = UpAxis(shape.rotation);
  const float run = std::hypot(up.x, up.z);
  // A vertical normal has no uphill direction, and the divisions below would be by almost zero.
  if (run <= 1e-4f) return;
  // Uphill is against the face normal's lean.
  const Vector2 uphill{-up.x / run, -up.z / run}, across{-uphill.y, uphill.x};
  const Vector3 c = F(shape.center);
  cairo_set_source_rgba(s.cr, 1, 0.95f, 0.7f, 0.8f);
  cairo_set_line_width(s.cr, 2);
  // Three chevrons sit 0.8 m apart along the slope. With uphill along +z and k = 0, the tip is
  // 0.35 m ahead of the centre and the two arms end 0.05 m behind it, 0.4 m to either side.
  for (int k = -1; k <= 1; ++k) {
    const float t = float(k) * 0.8f;
    const Vector3 tip{c.x + uphill.x * (t + 0.35f), c.y, c.z + uphill.y * (t + 0.35f)};
    const Vector2 a = s.ToScreen({tip.x - uphill.x * 0.4f + across.x * 0.4f, c.y, tip.z - uphill.y * 0.4f + across.y * 0.4f});
    const Vector2 b = s.ToScreen(tip);
    const Vector2 d = s.ToScreen({tip.x - uphill.x * 0.4f - across.x * 0.4f, c.y, tip.z - uphill.y * 0.4f - across.y * 0.4f});
    cairo_move_to(s.cr, a.x, a.y);
    cairo_line_to(s.cr, b.x, b.y);
    cairo_line_to(s.cr, d.x, d.y);
    cairo_stroke(s.cr);
  }
}

// The bool is the claim flag that one entity's drawers share. Being a local static, the list is
// built on first use, so drawers may be registered before this file's own globals are set up.
Signal<WorldSketch&, const Frame&, EntityRef, bool&>& Drawers() {
  static Signal<WorldSketch&, const Frame&, EntityRef, bool&> drawers;
  return drawers;
}
// Turns a drawer that returns whether it drew into a listener on the shared flag. Once the flag is
// set, later drawers are skipped, so an entity gets one picture. The returned id is what
// RemoveEntityDrawer takes.
ListenerId AddDrawer(WorldDrawing::EntityDrawer d) {
  return Drawers().Add([d = std::move(d)](WorldSketch& s, const Frame& f, EntityRef e, bool& drawn) {
    if (!drawn) drawn = d(s, f, e);
  });
}

// Overlays have no claim flag: they do not compete, and a call to Invoke is meant for the whole
// list.
Signal<WorldSketch&, const Frame&>& Overlays() {
  static Signal<WorldSketch&, const Frame&> overlays;
  return overlays;
}

// Ids of the drawers added by AddBuiltInDrawers. Install tests this for emptiness, so the set is
// registered once even if the layer is removed and installed again.
std::vector<ListenerId> builtIn;
// The id of the installed canvas layer; 0 means not installed.
ListenerId layerId = 0;

const Color kInk{1, 1, 1, 1};


// The view of an entity in the running match; null without one.
GameObject* ViewObject(EntityRef e) {
  // There may be no match, no view for the entity, or no object on the view. Callers test for null
  // and fall back to what the frame says.
  SimulationRunner* game = SimulationRunner::running;
  EntityView* v = game != nullptr ? game->views.ViewOf(e) : nullptr;
  return v != nullptr ? v->gameObject() : nullptr;
}

// What an emote item is called in the catalogue ("item" + its id when the catalogue lacks it).
std::string EmoteName(const EmojiInfo& info) {
  const auto& catalogue = MasterData::gameInfoData();
  // The id is text holding an index into listItems. An index past the end, or an entry with an
  // empty name, falls through to the last line: "9999" in a shorter catalogue gives "item9999".
  const int id = std::atoi(info.id.c_str());
  if (catalogue && id >= 0 && size_t(id) < catalogue->listItems.size() && !catalogue->listItems[size_t(id)].name.empty())
    return catalogue->listItems[size_t(id)].name;
  return "item" + info.id;
}

// An emote the character's model plays: its sticker as a bubble over the head while it
// shows, or the dance it is doing.
void DrawEmote(const WorldSketch& s, const GameObject& view, Vector3 p, float r) {
  for (const EmojiListener* emoji : view.GetComponentsInChildren<EmojiListener>(true)) {
    if (!emoji->currentEmojiInfo) continue;
    const EmojiInfo& info = *emoji->currentEmojiInfo;
    // A dance counts only while the gesture is still playing, because currentEmojiInfo alone does
    // not tell whether the emote is over.
    const bool dancing = info.emojiType == GameInfoData::ItemType::Dances && emoji->animHandler != nullptr &&
                         emoji->animHandler->isGesturing();
    if (!emoji->isShowEmote && !dancing) continue;
    // Over the head means further up the picture, so the height is expressed as z. For a kid with
    // r = 0.4 the bubble sits 0.64 m to the right and 1.8 m up.
    const Vector3 bubble = {p.x + r * 1.6f, p.y, p.z + r + 1.4f};
    if (emoji->isShowEmote) {
      s.Circle(bubble, 0.55f, {1, 0.93f, 0.35f, 0.95f}, {0.1f, 0.1f, 0.1f, 1}, 2);
      // The offset is in pixels and negative is upwards: at 45 pixels per metre it is -34.75,
      // which is 10 pixels beyond the bubble's edge.
      s.Label(bubble, fmt::format("emote: {}", EmoteName(info)), {1, 0.95f, 0.5f, 1}, 16, -(0.55f * s.pixelsPerMetre + 10));
    } else {
      s.Label(bubble, fmt::format("dancing: {}", EmoteName(info)), {1, 0.95f, 0.5f, 1}, 16, 0);
    }
    // One emote per character: the first listener with something to show ends the search.
    return;
  }
}

const char* StageName(VorlithPortalVFX::Stage stage) {
  // There is no default case, so a compiler can warn when a stage is added without a name. Off
  // yields an empty string, which the portal drawer reads as leaving out the dash; the return
  // after the switch covers values outside the enum.
  switch (stage) {
    case VorlithPortalVFX::Stage::Off: return "";
    case VorlithPortalVFX::Stage::Waiting: return "announced: opening soon";
    case VorlithPortalVFX::Stage::Beam: return "light beam growing";
    case VorlithPortalVFX::Stage::AltarRising: return "altar rising";
    case VorlithPortalVFX::Stage::Explosion: return "altar explodes, ground breaking";
    case VorlithPortalVFX::Stage::Open: return "burning circle";
  }
  return "";
}

// The portal's stages as seen from above: the broken ground, the beam, the altar, the glow.
void DrawPortalStages(const WorldSketch& s, const VorlithPortalVFX& vfx, Vector3 p) {
  // The ground's x scale is used directly as a radius in metres. A zero scale is skipped because
  // Circle would still draw a dot of its minimum size.
  if (vfx.ground != nullptr && vfx.ground->gameObject()->activeInHierarchy() && vfx.ground->localScale().x > 0)
    s.Circle(p, vfx.ground->localScale().x, {0.35f, 0.05f, 0.02f, 0.75f}, {1, 0.4f, 0.1f, 1}, 3);
  // Twelve flames stand 30 degrees apart on the rim of the broken ground, or on a 2 m ring when
  // there is no ground object. For k = 3 the angle is 90 degrees, which puts the flame at +x.
  if (vfx.fireLoop != nullptr && vfx.fireLoop->isPlaying())
    for (int k = 0; k < 12; ++k) {
      const float a = float(k) * 3.14159265f / 6;
      const float r = vfx.ground != nullptr ? vfx.ground->localScale().x : 2;
      s.Circle({p.x + std::sin(a) * r, p.y, p.z + std::cos(a) * r}, 0.25f, {1, 0.55f, 0.1f, 0.9f}, {1, 0.9f, 0.3f, 1});
    }
  if (vfx.glow != nullptr && vfx.glow->isPlaying()) s.Circle(p, 2.0f, {0.7f, 0.4f, 1, 0.18f}, {0.8f, 0.6f, 1, 0.5f}, 1);
  if (vfx.beacon != nullptr && vfx.beacon->gameObject()->activeInHierarchy()) {
    // The lower limit keeps a beam that has barely started visible: width 0.05 gives a radius of
    // 0.18 m, width 1 gives 0.75 m.
    const float w = std::max(0.05f, vfx.beacon->localScale().x);
    s.Circle(vfx.beacon->position(), 0.15f + 0.6f * w, {1, 1, 0.85f, 0.85f}, {1, 1, 1, 1}, 2);
    // The beacon's y scale is read as its progress, so 0.4 shows as "beam 40%"; scales above 1
    // stay at 100%.
    s.Label(vfx.beacon->position(), fmt::format("beam {:.0f}%", std::clamp(vfx.beacon->localScale().y, 0.0f, 1.0f) * 100),
            {1, 1, 0.8f, 1}, 11, 26);
  }
  // Box takes half extents, so the altar is 0.9 m square. Axes gives unturned axes for both an
  // all-zero and an identity quaternion, so the default value here means no rotation.
  if (vfx.altar != nullptr && vfx.altar->gameObject()->activeInHierarchy())
    s.Box(vfx.altar->position(), 0.45f, 0.45f, FPQuaternion{}, {0.5f, 0.5f, 0.55f, 1}, {0.9f, 0.8f, 1, 1}, 2);
}

// An item on its jump out of a chest: the path from the chest so far, a ring where it
// lands, and the item where it is now, drawn larger the higher it flies (nearer the
// camera above).
void DrawJump(const WorldSketch& s, const InteractablePositionController& jump, const std::string& what) {
  const Color gold{1, 0.95f, 0.5f, 1};
  // The mesh moves along the jump while the object itself stands at the landing point, which is
  // why the two positions are read separately. The caller must have checked that mesh is not null.
  const Vector3 at = jump.mesh->position();
  const Vector3 landing = jump.transform().position();
  const Vector2 a = s.ToScreen(jump.jumpedFrom), b = s.ToScreen(at);
  cairo_set_source_rgba(s.cr, gold.r, gold.g, gold.b, 0.9f);
  cairo_set_line_width(s.cr, 3);
  const double dash[] = {6, 4};
  cairo_set_dash(s.cr, dash, 2, 0);
  cairo_move_to(s.cr, a.x, a.y);
  cairo_line_to(s.cr, b.x, b.y);
  cairo_stroke(s.cr);
  // The dash pattern belongs to the cairo context, so it has to be cleared or the strokes that
  // follow would be dashed too.
  cairo_set_dash(s.cr, nullptr, 0, 0);
  s.Circle(landing, 0.3f, {0, 0, 0, 0}, {gold.r, gold.g, gold.b, 0.8f}, 2);
  // Half the side of the square: 0.3 m times the mesh's scale (at least 0.2), grown by 40% for
  // each metre above the landing. At scale 1 and 1.5 m up this is 0.48 m; below the landing height
  // nothing is added.
  const float size = 0.3f * std::max(0.2f, jump.mesh->localScale().x) * (1 + std::max(0.0f, at.y - landing.y) * 0.4f);
  s.Box(at, size, size, FPQuaternion{}, gold, {0.1f, 0.1f, 0.1f, 1}, 1.5f);
  s.Label(at, what + " - jumping out of the chest", gold, 15, -22);
}

// Items taken while still in their jump: their views, let go of with the item, finish it.
void DrawFinishingJumps(const WorldSketch& s) {
  // The item has left the frame, so no entity drawer can reach it. The scene's jump controllers
  // are searched instead.
  for (InteractablePositionController* jump : GameObject::FindObjectsOfType<InteractablePositionController>()) {
    // Only a view that is still bound but no longer has a game belongs here. One that still has
    // its game is drawn by the item drawer, and would otherwise appear twice.
    if (jump->entityView == nullptr || !jump->entityView->IsBound() || jump->entityView->Game() != nullptr) continue;
    if (jump->mesh == nullptr || !jump->Jumping()) continue;
    // The item's components can no longer be read, so the kind is told from the view: a model
    // component under the mesh means a weapon.
    DrawJump(s, *jump, jump->mesh->gameObject()->GetComponentInChildren<InteractableMeshInstantiate>() != nullptr ? "weapon" : "item");
  }
}

void AddBuiltInDrawers() {
  // Characters: kids as circles, the horror larger and red; the local one ringed.
  builtIn.push_back(AddDrawer([](WorldSketch& s, const Frame& f, EntityRef e) {
    // A drawer returns false for an entity that is not its kind, which leaves the claim flag unset
    // and lets the next drawer try.
    const CharacterFields* c = f.Get<CharacterFields>(e);
    if (c == nullptr) return false;
    const Vector3 p = WorldSketch::PositionOf(f, e);
    const bool horror = bool(c->isBoss);
    const bool out = bool(c->isKilled);
    // Without a director or a local view nobody is ringed as the player's own.
    const EntityRef local = GameDirector::instance != nullptr && GameDirector::instance->localPlayerView != nullptr
                                ? GameDirector::instance->localPlayerView->Entity()
                                : EntityRef::None();
    const bool mine = e == local;
    // Later assignments win: grey for a character that is out covers the other fills. The player's
    // own horror stays red and is told apart by its yellow ring alone.
    Color fill = horror ? Color{0.85f, 0.1f, 0.15f, 0.95f} : Color{0.2f, 0.55f, 0.95f, 0.95f};
    if (mine && !horror) fill = {0.1f, 0.85f, 0.35f, 0.95f};
    if (out) fill = {0.45f, 0.45f, 0.45f, 0.7f};
    const float r = horror ? 0.6f : 0.4f;
    s.Circle(p, r, fill, mine ? Color{1, 1, 0.2f, 1} : Color{0, 0, 0, 0.9f}, mine ? 3.0f : 1.5f);
    // The facing: a short stroke from the centre.
    const Vector3 heading = {p.x + std::sin(F(c->fullRotation.X) * 3.14159265f / 180) * r * 1.8f, p.y,
                             p.z + std::cos(F(c->fullRotation.X) * 3.14159265f / 180) * r * 1.8f};
    // fullRotation.X is taken as a heading in degrees, clockwise from +z: 90 points to +x, right
    // in the picture. The stroke is 1.8 radii long, so it reaches past the circle (0.72 m for a
    // kid).
    const Vector2 a = s.ToScreen(p), b = s.ToScreen(heading);
    cairo_set_source_rgba(s.cr, 0, 0, 0, 0.9f);
    cairo_set_line_width(s.cr, 2);
    cairo_move_to(s.cr, a.x, a.y);
    cairo_line_to(s.cr, b.x, b.y);
    cairo_stroke(s.cr);
    // A teammate's name tag, as its view shows it (with the healing ring while it is dying).
    if (GameObject* view = ViewObject(e))
      if (auto* tag = view->GetComponent<FriendInfoGame>(); tag != nullptr && tag->Shown()) {
        const Vector3 above = {p.x, p.y, p.z + r + 0.9f};
        s.Label(above, fmt::format("[teammate] {}", tag->textName), {0.45f, 1, 0.55f, 1}, 17, 0);
        if (tag->circleReviving != nullptr && tag->circleReviving->activeSelf()) {
          // circleAlpha serves as both the ring's opacity and the healed share. The ring keeps at
          // least 0.15 so that it shows from the start, while the text gives the real figure: 0.05
          // draws at 0.15 and reads "healed 5%".
          s.Circle(p, r + 0.3f, {0, 0, 0, 0}, {0.4f, 1, 0.5f, std::max(0.15f, tag->circleAlpha)}, 4);
          s.Label(p, fmt::format("healed {:.0f}%", tag->circleAlpha * 100), {0.6f, 1, 0.6f, 1}, 12, r * s.pixelsPerMetre + 14);
        }
      }
    if (GameObject* view = ViewObject(e)) DrawEmote(s, *view, p, r);
    const std::string nick = c->nickName.ToString();
    // One state is named at most, in the order out, dying, hidden. The player's own kid with an
    // empty nickname, dying while hidden, reads "YOU: ? (kid) dying".
    s.Label(p, fmt::format("{}{} ({}){}", mine ? "YOU: " : "", nick.empty() ? "?" : nick, horror ? "horror" : "kid",
                           out ? " out" : c->isDying ? " dying" : c->isHide ? " hidden" : ""),
            kInk, 15, -(r * s.pixelsPerMetre + 12));
    return true;
  }));
  builtIn.push_back(AddDrawer([](WorldSketch& s, const Frame& f, EntityRef e) {
    const InteractableDoorFields* single = f.Get<InteractableDoorFields>(e);
    const InteractableDoubleDoorFields* twin = f.Get<InteractableDoubleDoorFields>(e);
    if (single == nullptr && twin == nullptr) return false;
    const Vector3 p = WorldSketch::PositionOf(f, e);
    GameObject* view = ViewObject(e);
    DoorMeshBase* mesh = view != nullptr ? view->GetComponentInChildren<DoorMeshBase>() : nullptr;
    // Without a door mesh in the view there is no swing to follow, so the collider's shape is
    // drawn and the open state comes from the simulation. An open door is faint, since it no
    // longer blocks.
    if (mesh == nullptr) {
      const bool open = single != nullptr ? bool(single->isOpen) : bool(twin->isOpen);
      s.Shape(f, e, 0.5f, open ? Color{0.4f, 0.8f, 0.4f, 0.35f} : Color{0.55f, 0.3f, 0.1f, 0.95f},
              open ? Color{0.4f, 0.9f, 0.4f, 1} : Color{0.95f, 0.7f, 0.3f, 1}, 2);
      s.Label(p, open ? "door (open)" : "door (closed)", kInk, 12, -16);
      return true;
    }
    // The leaves as the view swings them: each from its hinge, a metre wide (a double
    // door's two leaves from either jamb).
    const Transform3D* t = f.Get<Transform3D>(e);
    // The doorway's own rotation places the hinges; the leaves turn about them with the view's
    // rotations.
    const Quaternion frame = t != nullptr ? ToQuaternion(t->rotation) : Quaternion::Identity();
    const bool swinging = mesh->Swinging();
    // Draws one leaf from its hinge along the leaf's local x axis. `side` picks the direction: 1
    // for a leaf hung on the left jamb, -1 for one on the right.
    auto leaf = [&](Vector3 hinge, Quaternion rotation, float side) {
      const Vector3 tip = hinge + rotation * Vector3{side, 0, 0};
      const Vector2 a = s.ToScreen(hinge), b = s.ToScreen(tip);
      cairo_set_line_cap(s.cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_source_rgba(s.cr, 0.15f, 0.08f, 0.02f, 1);
      // The leaf is stroked twice on the same line: 9 pixels dark, then 6 pixels coloured on top,
      // which leaves a dark edge of 1.5 pixels on either side.
      cairo_set_line_width(s.cr, 9);
      cairo_move_to(s.cr, a.x, a.y);
      cairo_line_to(s.cr, b.x, b.y);
      cairo_stroke(s.cr);
      // Movement takes precedence over the state: yellow while swinging, then green for open and
      // brown for closed.
      const Color c = swinging ? Color{1, 0.85f, 0.3f, 1} : mesh->isOpen ? Color{0.45f, 0.9f, 0.45f, 1} : Color{0.8f, 0.55f, 0.25f, 1};
      cairo_set_source_rgba(s.cr, c.r, c.g, c.b, c.a);
      cairo_set_line_width(s.cr, 6);
      cairo_move_to(s.cr, a.x, a.y);
      cairo_line_to(s.cr, b.x, b.y);
      cairo_stroke(s.cr);
      s.Circle(hinge, 0.08f, {0.1f, 0.1f, 0.1f, 1}, {1, 1, 1, 1});
      // The line cap is context state as well; the other drawings expect flat ends.
      cairo_set_line_cap(s.cr, CAIRO_LINE_CAP_BUTT);
    };
    // The hinges stand 1 m either side of the centre and the leaves point inwards, so shut leaves
    // meet in the middle. A leaf without a transform takes the doorway's rotation and is drawn
    // shut.
    if (auto* twinView = dynamic_cast<DoubleDoorMeshHandler*>(mesh)) {
      leaf(p + frame * Vector3{-1, 0, 0}, twinView->doorA != nullptr ? twinView->doorA->rotation() : frame, 1);
      leaf(p + frame * Vector3{1, 0, 0}, twinView->doorB != nullptr ? twinView->doorB->rotation() : frame, -1);
    } else {
      // The hinge is half a metre left of the centre, so the 1 m leaf of a shut door is centred in
      // its doorway.
      leaf(p + frame * Vector3{-0.5f, 0, 0}, mesh->transform().rotation(), 1);
    }
    // While the door swings, isOpen is read as the state it is heading for, so it picks between
    // swinging open and swinging shut.
    const char* state = swinging ? (mesh->isOpen ? "door (swinging open)" : "door (swinging shut)")
                                 : mesh->isOpen ? "door (open)" : "door (closed)";
    // Only the single door's component is asked about a lock; a double door is labelled without
    // one.
    const bool locked = single != nullptr && bool(single->isLocked);
    s.Label(p, locked ? fmt::format("{} locked", state) : std::string(state), swinging ? Color{1, 0.9f, 0.4f, 1} : kInk,
            swinging ? 14 : 12, -22);
    return true;
  }));
  builtIn.push_back(AddDrawer([](WorldSketch& s, const Frame& f, EntityRef e) {
    if (f.Get<InteractableHideoutFields>(e) == nullptr) return false;
    const InteractableHideoutFields& h = *f.Get<InteractableHideoutFields>(e);
    const Vector3 p = WorldSketch::PositionOf(f, e);
    GameObject* view = ViewObject(e);
    ClosetAnimHandler* closet = view != nullptr ? view->GetComponent<ClosetAnimHandler>() : nullptr;
    const bool glowing = closet != nullptr && closet->closetGlowVFX != nullptr && closet->closetGlowVFX->isPlaying();
    if (glowing) s.Circle(p, 0.75f, {0.9f, 0.8f, 0.3f, 0.25f}, {1, 0.9f, 0.4f, 0.6f}, 1);
    s.Shape(f, e, 0.45f, {0.35f, 0.25f, 0.5f, 0.9f}, {0.8f, 0.7f, 1, 1}, 1.5f);
    // The door as it moves: open for a moment after someone goes in, out or loots.
    const bool moving = closet != nullptr && closet->lastDoorMotionAt >= 0 && Time::GameTime() - closet->lastDoorMotionAt < 0.8;
    // A door motion shows for 0.8 s of game time after lastDoorMotionAt; a negative time means
    // there has been none. The open door is one fixed line from the front left corner, not an
    // animation.
    if (moving) {
      const Transform3D* t = f.Get<Transform3D>(e);
      const Quaternion q = t != nullptr ? ToQuaternion(t->rotation) : Quaternion::Identity();
      const Vector3 hinge = p + q * Vector3{-0.45f, 0, 0.45f};
      const Vector2 a = s.ToScreen(hinge), b = s.ToScreen(hinge + q * Vector3{0.3f, 0, 0.8f});
      cairo_set_source_rgba(s.cr, 1, 0.85f, 0.3f, 1);
      cairo_set_line_width(s.cr, 5);
      cairo_move_to(s.cr, a.x, a.y);
      cairo_line_to(s.cr, b.x, b.y);
      cairo_stroke(s.cr);
    }
    std::string text = fmt::format("{}{}{}", h.isLocker ? "locker" : "closet", h.isOccupied ? " (someone inside)" : "",
                                   h.isLooted ? " (looted)" : "");
    // The null test has to come first, because building a string_view from a null pointer is
    // undefined. The string_view makes this a comparison of characters and not of pointers.
    if (moving) text += closet->lastDoorMotion != nullptr && std::string_view(closet->lastDoorMotion) == "looting" ? " - door opens: looting" : " - door opens";
    s.Label(p, text, moving ? Color{1, 0.9f, 0.4f, 1} : kInk, 12, -16);
    return true;
  }));
  builtIn.push_back(AddDrawer([](WorldSketch& s, const Frame& f, EntityRef e) {
    if (f.Get<InteractableChest>(e) == nullptr) return false;
    const InteractableFields* i = f.Get<InteractableFields>(e);
    GameObject* view = ViewObject(e);
    ChestAnimHandler* chest = view != nullptr ? view->GetComponent<ChestAnimHandler>() : nullptr;
    // With a view, what it shows decides, so the picture agrees with the lid on screen. IsUsed
    // stands in only when there is no view, and a chest without InteractableFields then counts as
    // closed.
    const bool open = chest != nullptr ? chest->shownOpen : i != nullptr && bool(i->IsUsed);
    const Vector3 p = WorldSketch::PositionOf(f, e);
    if (chest != nullptr && chest->chestGlowVFX != nullptr && chest->chestGlowVFX->isPlaying())
      s.Circle(p, 0.65f, {1, 0.85f, 0.2f, 0.25f}, {1, 0.9f, 0.3f, 0.7f}, 1);
    s.Shape(f, e, 0.4f, open ? Color{0.5f, 0.4f, 0.2f, 0.6f} : Color{0.95f, 0.75f, 0.1f, 0.95f}, {0.2f, 0.1f, 0, 1}, 1.5f);
    if (open) {
      // The lid thrown back: a strip behind the box.
      const Transform3D* t = f.Get<Transform3D>(e);
      const Quaternion q = t != nullptr ? ToQuaternion(t->rotation) : Quaternion::Identity();
      // The lid is a strip 0.8 m wide, 0.45 m behind the centre along the chest's own -z, so it
      // turns with the chest.
      const Vector3 back = p + q * Vector3{0, 0, -0.45f};
      const Vector2 a = s.ToScreen(back + q * Vector3{-0.4f, 0, 0}), b = s.ToScreen(back + q * Vector3{0.4f, 0, 0});
      cairo_set_source_rgba(s.cr, 0.75f, 0.55f, 0.2f, 1);
      cairo_set_line_width(s.cr, 6);
      cairo_move_to(s.cr, a.x, a.y);
      cairo_line_to(s.cr, b.x, b.y);
      cairo_stroke(s.cr);
    }
    s.Label(p, open ? "chest (opened)" : "chest", kInk, 12, -16);
    return true;
  }));
  builtIn.push_back(AddDrawer([](WorldSketch& s, const Frame& f, EntityRef e) {
    const InteractableKey* k = f.Get<InteractableKey>(e);
    if (k == nullptr) return false;
    const Vector3 p = WorldSketch::PositionOf(f, e);
    s.Circle(p, 0.25f, {1, 0.95f, 0.2f, 1}, {0, 0, 0, 1}, 1.5f);
    s.Label(p, fmt::format("key {}", k->colorId), kInk, 12, -14);
    return true;
  }));
  builtIn.push_back(AddDrawer([](WorldSketch& s, const Frame& f, EntityRef e) {
    if (f.Get<InteractablePortalFields>(e) == nullptr) return false;
    // Whether the portal is open is match-wide state in a singleton and not on the portal entity.
    // Without the singleton it counts as closed.
    const SingletonPortal* portal = f.GetSingleton<SingletonPortal>();
    const bool open = portal != nullptr && bool(portal->portalOpened);
    const Vector3 p = WorldSketch::PositionOf(f, e);
    GameObject* view = ViewObject(e);
    VorlithPortalVFX* vfx = view != nullptr ? view->GetComponentInChildren<VorlithPortalVFX>() : nullptr;
    // The stages go first and the translucent circle after them, so they show through it.
    if (vfx != nullptr) DrawPortalStages(s, *vfx, p);
    s.Circle(p, 1.2f, open ? Color{0.6f, 0.2f, 1, 0.6f} : Color{0.4f, 0.2f, 0.6f, 0.3f}, {0.85f, 0.6f, 1, 1}, 3);
    // The first character of the stage decides on the dash: an open portal in stage Open reads
    // "PORTAL (open) - burning circle", a closed one in stage Off just "portal".
    const char* stage = vfx == nullptr ? "" : StageName(vfx->stage);
    s.Label(p, fmt::format("{}{}{}", open ? "PORTAL (open)" : "portal", *stage != 0 ? " - " : "", stage), kInk, 16, -34);
    return true;
  }));
  builtIn.push_back(AddDrawer([](WorldSketch& s, const Frame& f, EntityRef e) {
    // The first component found names the item, so the order matters: an entity with both
    // AppleHealFields and HealFields is an apple. A null result means it is no item, and the
    // entity is left unclaimed.
    const char* what = f.Get<WeaponFields>(e) != nullptr         ? "weapon"
                       : f.Get<AppleHealFields>(e) != nullptr    ? "apple"
                       : f.Get<HealFields>(e) != nullptr         ? "heal"
                       : f.Get<AmmunitionFields>(e) != nullptr   ? "ammo"
                       : f.Get<InteractablePoc>(e) != nullptr    ? "costume piece"
                       : f.Get<InteractablePX>(e) != nullptr     ? "exp"
                                                                 : nullptr;
    if (what == nullptr) return false;
    GameObject* view = ViewObject(e);
    auto* model = view != nullptr ? view->GetComponentInChildren<InteractableMeshInstantiate>() : nullptr;
    std::string text = what;
    if (model != nullptr && model->placeholder) text += " (placeholder)";
    auto* jump = view != nullptr ? view->GetComponent<InteractablePositionController>() : nullptr;
    // A jumping item is drawn where its mesh is and not at its simulated position. Returning here
    // keeps the resting box from being drawn as well.
    if (jump != nullptr && jump->mesh != nullptr && jump->Jumping()) {
      DrawJump(s, *jump, text);
      return true;
    }
    const Vector3 p = WorldSketch::PositionOf(f, e);
    s.Box(p, 0.2f, 0.2f, FPQuaternion{}, {0.95f, 0.95f, 0.95f, 0.9f}, {0.1f, 0.1f, 0.1f, 1}, 1);
    s.Label(p, text, {0.9f, 0.95f, 1, 1}, 11, -12);
    return true;
  }));
}


// Bullets in flight: the trail behind them, the head, and where they stopped.
void DrawBullets(const WorldSketch& s) {
  for (ProjectileFake* b : GameObject::FindObjectsOfType<ProjectileFake>()) {
    if (!b->IsSetUp()) continue;
    const Vector3 head = b->transform().position();
    // The trail is at most 2.5 m long: for a bullet 10 m from its origin the tail lies a quarter
    // of the way back. A bullet still at its origin takes the other branch, which avoids dividing
    // by zero.
    const Vector3 tail = Vector3::Distance(head, b->origin) > 2.5f
                             ? head + (b->origin - head) * (2.5f / Vector3::Distance(head, b->origin))
                             : b->origin;
    const Vector2 a = s.ToScreen(tail), c = s.ToScreen(head);
    // A flying bullet has a full trail. A stopped one is dimmed by the ratio of timeLive to
    // trailTime, for example 0.2 of 0.5 gives 0.4; the 0.01 floor guards a zero trail time.
    const float fade = b->canMove ? 1.0f : std::clamp(b->timeLive / std::max(0.01f, b->trailTime), 0.0f, 1.0f);
    // The gradient runs in screen space from a clear tail to a bright head, so it must be built
    // anew for each bullet.
    cairo_pattern_t* trail = cairo_pattern_create_linear(a.x, a.y, c.x, c.y);
    cairo_pattern_add_color_stop_rgba(trail, 0, 1, 0.9f, 0.4f, 0);
    cairo_pattern_add_color_stop_rgba(trail, 1, 1, 0.95f, 0.6f, 0.95f * fade);
    cairo_set_source(s.cr, trail);
    cairo_set_line_width(s.cr, 3);
    cairo_move_to(s.cr, a.x, a.y);
    cairo_line_to(s.cr, c.x, c.y);
    cairo_stroke(s.cr);
    // The context holds its own reference to the source pattern, so this gives up only the one
    // taken at creation. Without it every bullet would leak a pattern per picture.
    cairo_pattern_destroy(trail);
    if (b->canMove) {
      s.Circle(head, 0.1f, {1, 1, 0.7f, 1}, {0.4f, 0.2f, 0, 1}, 1);
    } else if (b->impacted) {
      // The impact: a burst where it struck, and what it struck.
      const Vector2 q = s.ToScreen(b->impactPoint);
      cairo_set_source_rgba(s.cr, 1, 0.5f, 0.1f, 0.9f * fade + 0.1f);
      cairo_set_line_width(s.cr, 2.5);
      // Eight rays, 45 degrees apart, from 4 to 11 pixels out. They are measured in pixels, so the
      // burst keeps its size whatever the scale; the single stroke after the loop draws them
      // together.
      for (int k = 0; k < 8; ++k) {
        const double ang = k * 3.14159265 / 4;
        cairo_move_to(s.cr, q.x + std::cos(ang) * 4, q.y + std::sin(ang) * 4);
        cairo_line_to(s.cr, q.x + std::cos(ang) * 11, q.y + std::sin(ang) * 11);
      }
      cairo_stroke(s.cr);
      s.Label(b->impactPoint, b->hitCharacter ? "hit!" : "bullet stopped by the wall", {1, 0.7f, 0.4f, 1}, 11, 16);
    }
  }
}

// The damage numbers over characters the watched one hit, where each number stands now.
void DrawDamageNumbers(const WorldSketch& s) {
  for (DamageNumber* n : GameObject::FindObjectsOfType<DamageNumber>()) {
    if (n->text.empty()) continue;
    const Vector3 at = n->transform().position();
    // The parent is taken as the character the number rises from. A number 2 m above its parent is
    // drawn 2.9 m up the picture from the parent's z; without a parent the rise is 0 and only the
    // 0.9 m remains.
    const Vector3 base = n->transform().parent() != nullptr ? n->transform().parent()->position() : at;
    // Seen from above, a number's rise over its character shows as a lift up the picture.
    const Vector3 lifted{at.x, at.y, base.z + (at.y - base.y) + 0.9f};
    Color c = n->color;
    c.a = std::clamp(c.a, 0.0f, 1.0f);
    const bool head = n->headShotMark != nullptr && n->headShotMark->activeSelf();
    // A headshot replaces the minus sign with a word and is set larger.
    s.Label(lifted, head ? "HEADSHOT " + n->text : "-" + n->text, c, head ? 22 : 19, 0);
  }
}

// The compass the portal turns on: an arrow from the watched character towards the portal.
void DrawPortalCompass(const WorldSketch& s) {
  for (VorlithPortalVFX* vfx : GameObject::FindObjectsOfType<VorlithPortalVFX>()) {
    if (!vfx->compassOn) continue;
    // With no watched character in view the arrow starts from the picture's centre.
    GameObject* watched = ViewObject(MatchViewHooks::Current().Watched());
    const Vector3 from = watched != nullptr ? watched->transform().position() : s.centre;
    const Vector3 to = vfx->transform().position();
    const float d = Vector3::Distance(from, to);
    // Next to the portal a direction means little, so no arrow is drawn.
    if (d < 0.5f) continue;
    const Vector2 a = s.ToScreen(from), b = s.ToScreen(to);
    const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / len, uy = dy / len;
    // The shaft runs from 30 pixels out, clear of the character, to at most 110. For a portal 300
    // pixels away it ends at 110 and the arrowhead's point at 124.
    const float reach = std::min(len, 110.0f);
    const float tipX = a.x + ux * reach, tipY = a.y + uy * reach;
    cairo_set_source_rgba(s.cr, 0.8f, 0.5f, 1, 0.95f);
    cairo_set_line_width(s.cr, 4);
    cairo_move_to(s.cr, a.x + ux * 30, a.y + uy * 30);
    cairo_line_to(s.cr, tipX, tipY);
    cairo_stroke(s.cr);
    // (-uy, ux) is the direction turned a quarter, which sets the two back corners 9 pixels either
    // side of the shaft's end.
    cairo_move_to(s.cr, tipX + ux * 14, tipY + uy * 14);
    cairo_line_to(s.cr, tipX - uy * 9, tipY + ux * 9);
    cairo_line_to(s.cr, tipX + uy * 9, tipY - ux * 9);
    cairo_close_path(s.cr);
    cairo_fill(s.cr);
    // The label lies on the line to the portal, 3.2 m out or at the portal itself if that is
    // nearer: at 32 m it is a tenth of the way along.
    const Vector3 labelAt = from + (to - from) * (std::min(d, 3.2f) / d);
    s.Label(labelAt, fmt::format("portal {:.0f} m", d), {0.9f, 0.75f, 1, 1}, 13, 0);
  }
}

// The map's end-of-the-world look: a deepening red over everything.
void DrawWorldsEnd(const WorldSketch& s) {
  // The keyword is the switch and _EndGame the strength; a strength left over without the keyword
  // has no effect.
  if (!Shader::IsKeywordEnabled("_WORLDSEND")) return;
  const float amount = std::clamp(Shader::GetGlobalFloat("_EndGame"), 0.0f, 1.0f);
  // The tint stops at 35% so that the scene stays readable: an amount of 0.5 gives an opacity of
  // 0.175.
  cairo_set_source_rgba(s.cr, 0.55f, 0.05f, 0.0f, amount * 0.35f);
  cairo_paint(s.cr);
}

// The hideout camera: the world seen through the closet door's slats.
void DrawClosetCamera(const WorldSketch& s) {
  CameraManager* manager = CameraManager::instance;
  VirtualCamera* active = manager != nullptr && manager->brain != nullptr ? manager->brain->ActiveCamera() : nullptr;
  // Being the active camera is not enough, since the slats belong to Hide mode alone.
  if (active == nullptr || active != manager->cameraCloset || ClosetAnimHandler::camMode != ClosetAnimHandler::CamModes::Hide)
    return;
  // Fourteen bands, 62% bar and 38% gap. At a height of 1080 that is about 77 pixels per band with
  // a bar of 48.
  const float slat = float(s.height) / 14;
  for (int k = 0; k < 14; ++k) {
    cairo_rectangle(s.cr, 0, float(k) * slat, s.width, slat * 0.62f);
  }
  cairo_set_source_rgba(s.cr, 0.12f, 0.08f, 0.05f, 0.88f);
  cairo_fill(s.cr);
  cairo_select_font_face(s.cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(s.cr, 30);
  cairo_set_source_rgba(s.cr, 1, 0.95f, 0.8f, 1);
  // Centred just above the HUD's oxygen bar, clear of the health stack and the clock.
  const char* caption = "Hiding: the closet camera looks out through the slats";
  // Text is placed by its origin, and the ink may start beside it, so the bearing is subtracted to
  // centre the ink. A caption 800 wide with bearing 2 in a picture 1920 wide starts at x = 558.
  cairo_text_extents_t extents;
  cairo_text_extents(s.cr, caption, &extents);
  cairo_move_to(s.cr, (s.width - extents.width) / 2 - extents.x_bearing, s.height * 0.31);
  cairo_show_text(s.cr, caption);
}

// Whether a shape of that centre and reach shows in the picture at all.
bool InPicture(const WorldSketch& s, Vector3 centre, float reach) {
  // Tests the screen square around the shape, so a shape whose centre is outside still counts when
  // its edge reaches in.
  const Vector2 p = s.ToScreen(centre);
  const float r = reach * s.pixelsPerMetre;
  return p.x + r >= 0 && p.y + r >= 0 && p.x - r < float(s.width) && p.y - r < float(s.height);
}

// The map; with `walls` set, nothing is drawn and the standing shapes inside the picture
// are noted there instead.
void DrawMap(const WorldSketch& s, const Frame& f, std::vector<SeenWall>* walls = nullptr) {
  const MapAsset* map = CurrentMap(f);
  if (map == nullptr) return;
  const auto& colliders = map->physics.colliders;
  // The states are matched to the map's colliders by index. Where the list has no entry, the flag
  // stored in the map asset is used.
  const PhysicsSceneState* scene = f.GetSingleton<PhysicsSceneState>();
  const std::span<const StaticColliderState> states =
      scene != nullptr ? f.ReadList(scene->staticColliders) : std::span<const StaticColliderState>{};
  // Floors first (low colliders), then what stands on them, the taller the darker.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < colliders.size(); ++i) {
      const StaticCollider3D& c = colliders[i];
      if (c.isTrigger) continue;
      // A floor is told by the height of its top in the world, 0.3 m or lower, whatever its shape.
      // The first pass takes floors and the second takes the rest, because cairo paints later
      // shapes over earlier ones.
      const float top = F(c.bounds.max.Y);
      const bool floor = top <= 0.3f;
      if ((pass == 0) != floor) continue;
      const bool enabled = i < states.size() ? bool(states[i].enabled) : c.enabled;
      const Vector3 centre = F(c.world.center);
      // Collecting mode drops floors and shapeless colliders but keeps disabled ones, marked as
      // faded. The continue at its end is what keeps this mode from touching the cairo context.
      if (walls != nullptr) {
        if (floor || c.world.type == ShapeType3D::None) continue;
        SeenWall w;
        w.centre = centre;
        w.top = top;
        w.faded = !enabled;
        w.surface = top;
        if (c.world.type == ShapeType3D::Box) {
          // The footprint seen from above: each axis's length over the ground scales its
          // extent (a tilted box looks shorter along its tilt).
          Axes(c.world.rotation, w.right, w.forward);
          // The floor of 0.0001 prevents a division by zero for an axis that stands upright. For a
          // box tilted 30 degrees about x with a z extent of 2, the forward axis measures 0.866
          // from above, so hz becomes 1.73 and the axis is scaled back to length 1.
          const float lr = std::max(1e-4f, std::hypot(w.right.x, w.right.y));
          const float lf = std::max(1e-4f, std::hypot(w.forward.x, w.forward.y));
          w.hx = F(c.world.extents.X) * lr;
          w.hz = F(c.world.extents.Z) * lf;
          w.right = {w.right.x / lr, w.right.y / lr};
          w.forward = {w.forward.x / lf, w.forward.y / lf};
          if (IsRamp(c.world)) {
            // The upper face's plane: through the face's centre, across its normal.
            const Vector3 n = UpAxis(c.world.rotation);
            // rise is the height gained per metre of x and z, and surface the plane's height
            // directly over the centre, so the height elsewhere is surface plus rise times the
            // offset. With normal (0, 0.866, 0.5), half 0.1 and the centre at 1 m, rise is (0,
            // -0.577) and surface about 1.115.
            const float half = F(c.world.extents.Y);
            const Vector3 face{centre.x + n.x * half, centre.y + n.y * half, centre.z + n.z * half};
            w.rise = {-n.x / n.y, -n.z / n.y};
            w.surface = face.y - (w.rise.x * (face.x - centre.x) + w.rise.y * (face.z - centre.z));
          }
        } else {
          w.radius = F(c.world.radius);
        }
        // 1.42 is just above the square root of 2, the distance to a square's corner in half
        // sides, so a wall with only a corner in the picture is not missed.
        if (InPicture(s, centre, std::max({w.hx, w.hz, w.radius}) * 1.42f)) walls->push_back(w);
        continue;
      }
      Color fill = floor ? Color{0.22f, 0.27f, 0.22f, 1} : Color{0.5f, 0.42f, 0.33f, 1};
      if (!floor) {
        // Shading goes by the top's height and is darkest from 4 m up: a 2 m wall gets shade 0.5
        // and the fill 0.425, 0.36, 0.29.
        const float shade = std::clamp(top / 4.0f, 0.0f, 1.0f);
        fill = {0.55f - 0.25f * shade, 0.47f - 0.22f * shade, 0.38f - 0.18f * shade, 1};
      }
      // A disabled collider stays visible as a ghost at 30% opacity.
      if (!enabled) fill.a = 0.3f;
      const Color line = floor ? Color{0.28f, 0.34f, 0.28f, 1} : Color{0.12f, 0.1f, 0.08f, 1};
      switch (c.world.type) {
        case ShapeType3D::Box:
          s.Box(centre, F(c.world.extents.X), F(c.world.extents.Z), c.world.rotation, fill, line, floor ? 0.5f : 1.0f);
          if (!floor && IsRamp(c.world)) DrawRampChevrons(s, c.world);
          break;
        case ShapeType3D::Sphere:
        case ShapeType3D::Capsule:
          // A capsule is drawn by its radius alone, so its length does not show.
          s.Circle(centre, F(c.world.radius), fill, line);
          break;
        case ShapeType3D::None: break;
      }
    }
}

void DrawCamera(const WorldSketch& s) {
  CameraManager* manager = CameraManager::instance;
  // A line needs two points. The dashes follow the computed curve, while the dots below mark the
  // waypoints in flightPath.
  if (manager != nullptr && manager->pathIsMoving && manager->FlightCurve().size() > 1) {
    cairo_set_source_rgba(s.cr, 1, 0.85f, 0.2f, 0.7f);
    cairo_set_line_width(s.cr, 2);
    const double dash[] = {8, 6};
    cairo_set_dash(s.cr, dash, 2, 0);
    const std::vector<Vector3>& curve = manager->FlightCurve();
    for (size_t i = 0; i < curve.size(); ++i) {
      const Vector2 p = s.ToScreen(curve[i]);
      if (i == 0) cairo_move_to(s.cr, p.x, p.y);
      else cairo_line_to(s.cr, p.x, p.y);
    }
    cairo_stroke(s.cr);
    cairo_set_dash(s.cr, nullptr, 0, 0);
    for (const Vector3& w : manager->flightPath) s.Circle(w, 0.2f, {1, 0.85f, 0.2f, 0.9f}, {0, 0, 0, 1});
  }
  Camera* cam = manager != nullptr ? manager->cam : nullptr;
  if (cam == nullptr) return;
  const Vector3 p = cam->transform().position();
  const Vector3 fwd = cam->transform().rotation() * Vector3{0, 0, 1};
  // The heading is measured from +z towards +x, so 0 points up the picture; the camera's pitch
  // changes nothing in the angle.
  const float heading = std::atan2(fwd.x, fwd.z);
  const float aspect = s.height > 0 ? float(s.width) / float(s.height) : 1.7f;
  // fieldOfView is used as the vertical angle and widened by the picture's shape: 60 degrees at
  // 16:9 gives a half angle of about 46 degrees to either side.
  const float half = std::atan(std::tan(cam->fieldOfView * 0.5f * 3.14159265f / 180) * aspect);
  const float reach = 9;
  const Vector2 apex = s.ToScreen(p);
  cairo_move_to(s.cr, apex.x, apex.y);
  // Thirteen points approximate the 9 m arc from the left edge of the view to the right one;
  // closing the path returns to the camera.
  for (int k = 0; k <= 12; ++k) {
    const float a = heading - half + 2 * half * float(k) / 12;
    const Vector2 q = s.ToScreen({p.x + std::sin(a) * reach, p.y, p.z + std::cos(a) * reach});
    cairo_line_to(s.cr, q.x, q.y);
  }
  cairo_close_path(s.cr);
  cairo_set_source_rgba(s.cr, 1, 1, 0.6f, 0.18f);
  // Preserving the path lets the same wedge be outlined afterwards.
  cairo_fill_preserve(s.cr);
  cairo_set_source_rgba(s.cr, 1, 1, 0.6f, 0.8f);
  cairo_set_line_width(s.cr, 1.5);
  cairo_stroke(s.cr);
  s.Circle(p, 0.25f, {1, 1, 0.6f, 1}, {0, 0, 0, 1}, 1.5f);
  s.Label(p, "camera", {1, 1, 0.6f, 1}, 12, 18);
}

void DrawStatus(const WorldSketch& s) {
  CameraManager* manager = CameraManager::instance;
  CameraFollow* follow = CameraFollow::instance;
  std::string line;
  VirtualCamera* active = manager != nullptr && manager->brain != nullptr ? manager->brain->ActiveCamera() : nullptr;
  // The fly-over takes precedence over the active camera, and anything unrecognised, including no
  // manager at all, reads as follow.
  if (manager != nullptr && manager->pathIsMoving) line = "Camera: map fly-over";
  else if (active != nullptr && manager != nullptr && active == manager->cameraCloset) line = "Camera: closet";
  else line = "Camera: follow";
  if (follow != nullptr) {
    line += fmt::format("  |  distance {:.2f} m of {:.2f}", follow->currentDistance, follow->maxDisZoomCombo());
    // Half a ray step of slack keeps tiny differences from being reported: with a maximum of 5 m
    // and a step of 0.2, a distance of 4.95 is normal and 4.85 counts as pulled in.
    if (follow->pulledIn || follow->finalDistance < follow->maxDisZoomCombo() - follow->stepRay * 0.5f)
      line += "  |  pulled in by a wall";
    if (follow->zoomActive) line += fmt::format("  |  aim zoom {:.2f} m", follow->zoomValue);
  }
  if (Shader::IsKeywordEnabled("_WORLDSEND"))
    line += fmt::format("  |  the world ends: {:.0f}%", Shader::GetGlobalFloat("_EndGame") * 100);
  cairo_select_font_face(s.cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(s.cr, 22);
  cairo_set_source_rgba(s.cr, 0, 0, 0, 0.55f);
  cairo_rectangle(s.cr, 0, s.height - 44, s.width, 44);
  cairo_fill(s.cr);
  cairo_set_source_rgba(s.cr, 1, 1, 0.85f, 1);
  cairo_move_to(s.cr, 24, s.height - 14);
  cairo_show_text(s.cr, line.c_str());
}
}  // namespace

// The vertical world axis is dropped, and z is negated because cairo's y grows downwards. In a
// 1920 by 1080 picture at 45 pixels per metre, a point 2 m right of and 3 m beyond the centre
// lands at (1050, 405).
Vector2 WorldSketch::ToScreen(Vector3 w) const {
  return {float(width) * 0.5f + (w.x - centre.x) * pixelsPerMetre, float(height) * 0.5f - (w.z - centre.z) * pixelsPerMetre};
}

// hx and hz are half extents along the box's own axes. Axes are used unnormalised, so a tilted box
// is drawn shorter along its tilt.
void WorldSketch::Box(Vector3 c, float hx, float hz, FPQuaternion rotation, Color fill, Color line, float lineWidth) const {
  Vector2 right, forward;
  Axes(rotation, right, forward);
  // The corners go round the outline in order; another order would make the sides cross.
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int k = 0; k < 4; ++k) {
    const float a = corners[k][0] * hx, b = corners[k][1] * hz;
    const Vector2 p = ToScreen({c.x + right.x * a + forward.x * b, c.y, c.z + right.y * a + forward.y * b});
    if (k == 0) cairo_move_to(cr, p.x, p.y);
    else cairo_line_to(cr, p.x, p.y);
  }
  cairo_close_path(cr);
  Rgba(cr, fill);
  cairo_fill_preserve(cr);
  Rgba(cr, line);
  cairo_set_line_width(cr, lineWidth);
  cairo_stroke(cr);
}

void WorldSketch::Circle(Vector3 c, float radius, Color fill, Color line, float lineWidth) const {
  const Vector2 p = ToScreen(c);
  // Text leaves a current point behind, and cairo_arc would join it to the circle with a line.
  // Starting a new sub-path prevents that.
  cairo_new_sub_path(cr);
  // The radius is at least 1.5 pixels, so a tiny or zero-sized circle still shows as a dot.
  cairo_arc(cr, p.x, p.y, std::max(radius * pixelsPerMetre, 1.5f), 0, 2 * 3.14159265);
  Rgba(cr, fill);
  cairo_fill_preserve(cr);
  Rgba(cr, line);
  cairo_set_line_width(cr, lineWidth);
  cairo_stroke(cr);
}

void WorldSketch::Shape(const Frame& f, EntityRef e, float fallbackRadius, Color fill, Color line, float lineWidth) const {
  const Transform3D* t = f.Get<Transform3D>(e);
  const PhysicsCollider3D* c = f.Get<PhysicsCollider3D>(e);
  const Vector3 p = PositionOf(f, e);
  // A box needs the transform for its rotation. Without one, or with no collider of a known shape,
  // the circle of fallbackRadius is used.
  if (t != nullptr && c != nullptr && c->shape.type == ShapeType3D::Box) {
    Box(p, F(c->shape.extents.X), F(c->shape.extents.Z), t->rotation, fill, line, lineWidth);
    return;
  }
  if (c != nullptr && (c->shape.type == ShapeType3D::Sphere || c->shape.type == ShapeType3D::Capsule)) {
    Circle(p, F(c->shape.radius), fill, line, lineWidth);
    return;
  }
  Circle(p, fallbackRadius, fill, line, lineWidth);
}

void WorldSketch::Label(Vector3 at, const std::string& text, Color colour, float size, float offsetPixels) const {
  if (text.empty()) return;
  const Vector2 p = ToScreen(at);
  // A label is noted only if its anchor is inside the picture; offsetPixels plays no part in that
  // test. `drawing` ties the note to the entity, so it must be set before its drawers run.
  if (seen != nullptr && p.x >= 0 && p.y >= 0 && p.x < float(width) && p.y < float(height))
    seen->push_back({drawing, text, at});
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  // Centres the ink, not the advance box, on the anchor plus the offset. With height 12, y bearing
  // -12 and offset -16 the baseline is 10 pixels above the anchor, and the ink's middle is 16
  // above it.
  const double x = p.x - ext.width / 2 - ext.x_bearing, y = p.y + offsetPixels - ext.y_bearing - ext.height / 2;
  // A dark outline so the text reads on any ground.
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, text.c_str());
  cairo_set_source_rgba(cr, 0, 0, 0, 0.85f);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  // Stroking the outline cleared the path and its current point, so the origin has to be set again
  // before the fill.
  cairo_move_to(cr, x, y);
  Rgba(cr, colour);
  cairo_show_text(cr, text.c_str());
}

// An entity without a transform is placed at the world's origin.
Vector3 WorldSketch::PositionOf(const Frame& f, EntityRef e) {
  const Transform3D* t = f.Get<Transform3D>(e);
  return t != nullptr ? F(t->position) : Vector3{};
}

// Labels made by an added drawer also turn up in Seen, because both kinds of drawing call the
// entity drawers.
ListenerId WorldDrawing::AddEntityDrawer(EntityDrawer drawer) { return AddDrawer(std::move(drawer)); }
void WorldDrawing::RemoveEntityDrawer(ListenerId id) { Drawers().Remove(id); }
// Overlays run only for a painted picture, so their labels do not reach Seen.
ListenerId WorldDrawing::AddOverlay(OverlayDrawer drawer) { return Overlays().Add(std::move(drawer)); }
void WorldDrawing::RemoveOverlay(ListenerId id) { Overlays().Remove(id); }

namespace {
// With `seen` null this paints; otherwise it runs the steps that belong to the scene's objects to
// gather their labels. Without a match, a director or a verified frame it returns before touching
// the surface.
void DrawOnto(cairo_t* cr, int width, int height, std::vector<SeenLabel>* seen) {
  const SimulationRunner* runner = SimulationRunner::running;
  if (runner == nullptr || GameDirector::instance == nullptr) return;
  const Frame* verified = runner->VerifiedFrame();
  const Frame* predicted = runner->PredictedFrame();
  if (verified == nullptr) return;
  WorldSketch s;
  s.cr = cr;
  s.seen = seen;
  s.width = width;
  s.height = height;
  // At a height of 1080 this is 45 pixels per metre. Below 480 pixels the minimum of 20 applies
  // and the picture shows less ground: 240 pixels cover 12 m.
  s.pixelsPerMetre = WorldDrawing::PixelsPerMetre(height);
  s.centre = WorldDrawing::PictureCentre();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_source_rgba(cr, 0.06f, 0.07f, 0.09f, 1);
  cairo_paint(cr);
  // The map has no labels, so collecting skips it.
  if (seen == nullptr) DrawMap(s, *verified);
  // Objects from the verified frame; characters where the prediction has them.
  for (EntityRef e : verified->Filter<Transform3D>()) {
    // Characters wait for the second loop; drawing them here too would show them twice, at the
    // verified and at the predicted place.
    if (verified->Get<CharacterFields>(e) != nullptr) continue;
    bool drawn = false;
    s.drawing = e;
    Drawers().Invoke(s, *verified, e, drawn);
  }
  // Until there is a prediction, the verified frame supplies the characters as well.
  const Frame& people = predicted != nullptr ? *predicted : *verified;
  for (EntityRef e : people.Filter<CharacterFields>()) {
    bool drawn = false;
    s.drawing = e;
    Drawers().Invoke(s, people, e, drawn);
  }
  DrawFinishingJumps(s);
  DrawBullets(s);
  DrawDamageNumbers(s);
  DrawPortalCompass(s);
  // Everything below decorates the whole picture, so the camera's label is not reported as
  // something seen in the world.
  if (seen != nullptr) return;
  // The red tint covers what is painted so far; the overlays, camera and status line come after it
  // and keep their colours.
  DrawWorldsEnd(s);
  Overlays().Invoke(s, *verified);
  DrawCamera(s);
  DrawClosetCamera(s);
  DrawStatus(s);
}

}  // namespace

void WorldDrawing::Draw(cairo_t* cr, int width, int height) { DrawOnto(cr, width, height, nullptr); }

std::vector<SeenLabel> WorldDrawing::Seen(int width, int height) {
  // The same drawing onto a one-pixel picture: only its labels are kept.
  std::vector<SeenLabel> seen;
  CanvasDrawing::ReleaseFontCachesAtExit();
  // Cairo needs a context to measure text, but the pixels are thrown away, so one is enough. Which
  // labels count as visible still depends on the width and height passed in.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  DrawOnto(cr, width, height, &seen);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return seen;
}

std::vector<SeenWall> WorldDrawing::SeenWalls(int width, int height) {
  std::vector<SeenWall> walls;
  const SimulationRunner* runner = SimulationRunner::running;
  if (runner == nullptr || GameDirector::instance == nullptr || runner->VerifiedFrame() == nullptr) return walls;
  // No cairo context is given to this sketch, which works only because DrawMap does not draw while
  // collecting. Scale and centre are those of Draw, so the walls match the picture of the same
  // size.
  WorldSketch s;
  s.width = width;
  s.height = height;
  s.pixelsPerMetre = WorldDrawing::PixelsPerMetre(height);
  s.centre = PictureCentre();
  DrawMap(s, *runner->VerifiedFrame(), &walls);
  return walls;
}

// The picture shows 24 m from its top to its bottom.
float WorldDrawing::PixelsPerMetre(int height) { return std::max(20.0f, float(height) / 24.0f); }

// The picture follows the camera rig; before there is one, it is centred on the world's origin.
Vector3 WorldDrawing::PictureCentre() {
  return CameraFollow::instance != nullptr ? CameraFollow::instance->transform().position() : Vector3{};
}

void WorldDrawing::Install() {
  // A second call changes nothing, so the world is not painted twice per picture.
  if (layerId != 0) return;
  if (builtIn.empty()) AddBuiltInDrawers();
  layerId = CanvasDrawing::AddWorldLayer([](cairo_t* cr, int w, int h) { Draw(cr, w, h); });
}

void WorldDrawing::Uninstall() {
  if (layerId == 0) return;
  // Only the layer goes. The entity drawers stay registered, so Seen keeps working and a later
  // Install need not add them again.
  CanvasDrawing::RemoveWorldLayer(layerId);
  layerId = 0;
}

}  // namespace ht
