/*
 * Small, independent scene components: some turn objects each frame, others drive lights or write
 * material properties when enabled, and one keeps a single object alive across scenes. Most look
 * up the component they need when none was assigned, and do nothing visible without it.
 * PropShading works in two steps: SetColors computes the baked values and ShowVertexColors hands
 * them to the renderer.
 */
#include "client/view/world/scene_dressing.h"

#include <algorithm>
#include <cmath>

#include "client/online/entity_view.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/world/camera_follow.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/lighting.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/renderer.h"
#include "platform/engine/transform.h"
#include "simulation/model/events.h"

namespace ht {

void BillyBoar::LateUpdate() {
  // The camera may not exist yet when this object appears, so it is looked for each frame until
  // found and then kept.
  if (camR == nullptr && CameraFollow::instance != nullptr) camR = CameraFollow::instance->CameraObj;
  if (camR != nullptr) transform().LookAt(camR->position(), {0, 1, 0});
}

void Rotate::Start() { start_ = transform().rotation(); }

void Rotate::Update() {
  angle.y += kDegreesPerSecond * Time::DeltaTime();
  // Turns from the starting rotation rather than last frame's, so the object keeps its original
  // tilt and rounding errors don't build up in the rotation.
  transform().SetRotation(Quaternion::Euler(0, angle.y, 0) * start_);
}

void LightHelper::OnEnable() {
  if (lightComponent == nullptr) lightComponent = gameObject()->GetComponent<Light>();
  perVertex = true;
  if (animated) StartSequence(Flicker());
}

// `t` is the place in the cycle, from 0 up to 1, and wraps round: at 0.9, a frame of 0.1 seconds
// in a 0.5 second cycle adds 0.2 and leaves 0.1.
Sequence LightHelper::Flicker() {
  while (true) {
    if (lightComponent != nullptr) {
      lightComponent->intensity = flicker.Evaluate(t);
      lightComponent->color = colors.Evaluate(t);
    }
    // A cycle of no length stands still instead of dividing by zero.
    if (flickerTime > 0) t = std::fmod(t + Time::DeltaTime() / flickerTime, 1.0f);
    co_await WaitFrame();
  }
}

void VolLightHelper::OnEnable() {
  ViewCallbacks::OnEnable();
  if (mr == nullptr) mr = gameObject()->GetComponent<MeshRenderer>();
  if (lightEntityView == nullptr && transform().parent() != nullptr)
    lightEntityView = transform().parent()->gameObject()->GetComponent<EntityView>();
  if (mr != nullptr) mr->EditPropertyBlock().SetColor("_Col", lightColor);
  SimulationEvents::Subscribe<EventEnterVfxLight>(this, [this](const EventEnterVfxLight& e) {
    // With an entity view only that light's events count; without one, events of any light pass.
    if (lightEntityView != nullptr && e.light != lightEntityView->Entity()) return;
    // The character's view is looked up in the runner delivering the event, as entity references
    // belong to that runner's simulation.
    SimulationRunner* game = SimulationEvents::Delivering();
    EntityView* view = game != nullptr ? game->views.ViewOf(e.character) : nullptr;
    auto* vfx = view != nullptr ? view->gameObject()->GetComponent<CharacterVFXManager>() : nullptr;
    if (vfx != nullptr) vfx->EnterLight(lightColor, transform().position(), bool(e.active));
  });
}

void VolLightHelper::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  ViewCallbacks::OnDisable();
}

void CarColor::OnEnable() {
  if (renderers.empty() || renderers[0] == nullptr) {
    EngineLog::Info("CarColor: no renderers to paint");
    return;
  }
  // The first renderer's block serves as the template: the others receive its remaining properties
  // along with the colour. That is why the first must exist, while later empty entries are just
  // skipped.
  MaterialPropertyBlock block = renderers[0]->GetPropertyBlock();
  block.SetColor("_AlphaCol", color);
  for (Renderer* r : renderers)
    if (r != nullptr) r->SetPropertyBlock(block);
}

// Picks a cell of a 4 by 4 sheet. Horizontal pictures use 0 to 2, or 3 when rare; the others use 5
// to 12, or 13 to 15 when rare. `r` is compared on a scale of 0 to 100. The min calls keep `u` = 1
// inside the range: int(1 * 3) would be 3, the rare cell.
int RandomPictureFrame::PickCell(Orientation orientation, float rareProbability, float r, float u) {
  const bool rare = r < rareProbability;
  if (orientation == Orientation::horizontal) return rare ? 3 : std::min(2, int(u * 3));
  return rare ? 13 + std::min(2, int(u * 3)) : 5 + std::min(7, int(u * 8));
}

void RandomPictureFrame::OnEnable() {
  cell = PickCell(orientation, rareProbability, Random::Range(0, 100), Random::Value());
  if (meshRenderer == nullptr) return;
  // The scale shows a quarter of the sheet each way and the offset selects the cell: cell 6 is
  // column 2, row 1, giving offsets 0.5 and 0.25.
  meshRenderer->EditPropertyBlock().SetVector(
      "_MainTex_ST", {0.25f, 0.25f, float(cell % 4) * 0.25f, float(cell / 4) * 0.25f});
}

void SetFakeLightProbe::OnEnable() {
  if (mr == nullptr) return;
  MaterialPropertyBlock& b = mr->EditPropertyBlock();
  b.SetVector("_SHAr", SHAr);
  b.SetVector("_SHAg", SHAg);
  b.SetVector("_SHAb", SHAb);
  b.SetVector("_SHBr", SHBr);
  b.SetVector("_SHBg", SHBg);
  b.SetVector("_SHBb", SHBb);
}

void PropShading::Setup() {
  if (meshRend == nullptr) meshRend = gameObject()->GetComponent<MeshRenderer>();
  // Refilled with white only when the vertex count has changed, so colours already set survive a
  // repeated Setup.
  if (colors.size() != vertices.size()) colors.assign(vertices.size(), Color::White());
  propagation.keys = {{0.42f, 0, 0, 0}, {0.68f, 1, 0, 0}};
}

// Bakes the vertices' brightness into eight values, one for each corner of the mesh's bounding
// box. The corners are centred on x and z and start at y = 0, so the vertices are expected to lie
// around the origin in the same way. Vertices with a negative x count as black; those beyond the
// end of `inColors` count as white.
void PropShading::SetColors(const std::vector<Color>& inColors) {
  Setup();
  for (size_t i = 0; i < vertices.size(); ++i)
    colors[i] = vertices[i].x < 0 ? Color{0, 0, 0, 1} : i < inColors.size() ? inColors[i] : Color::White();
  Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const Vector3& v : vertices) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  const Vector3 s = vertices.empty() ? Vector3{} : hi - lo;
  const Vector3 e = s * 0.5f;
  const float S = s.x + s.y + s.z;
  // No vertices or a flat point of a mesh: nothing to bake, the values stay as they were.
  if (vertices.empty() || S <= 0) return;
  float bake[8] = {};
  const Vector3 corners[8] = {{-e.x, 0, e.z}, {e.x, 0, e.z}, {e.x, 0, -e.z}, {-e.x, 0, -e.z},
                              {-e.x, s.y, e.z}, {e.x, s.y, e.z}, {e.x, s.y, -e.z}, {-e.x, s.y, -e.z}};
  for (size_t i = 0; i < vertices.size(); ++i) {
    const float b = (colors[i].r + colors[i].g + colors[i].b) / 3;
    // Distances are divided by the sum of the box's sides, which makes the weights independent of
    // the mesh's size: in a 2 by 1 by 1 box a distance of 2 is looked up at 0.5.
    for (int k = 0; k < 8; ++k) bake[k] += b * propagation.Evaluate(Vector3::Distance(vertices[i], corners[k]) / S);
  }
  // Makes the result independent of the vertex count, at 20 times the average contribution: 100
  // vertices give a scale of 0.2.
  const float scale = 10 / (float(vertices.size()) * 0.5f);
  topBake = {bake[0] * scale, bake[1] * scale, bake[2] * scale, bake[3] * scale};
  botBake = {bake[4] * scale, bake[5] * scale, bake[6] * scale, bake[7] * scale};
  dimensions = {s.x, s.y, s.z, 0};
}

// Sends the stored values as they are, so SetColors has to run first for a new bake to show.
void PropShading::ShowVertexColors() {
  Setup();
  if (meshRend == nullptr) return;
  MaterialPropertyBlock& b = meshRend->EditPropertyBlock();
  b.SetVector("_TopBake", topBake);
  b.SetVector("_BotBake", botBake);
  b.SetColor("_LightCol", lightCol);
  b.SetVector("_Dimensions", dimensions);
}

namespace {
// Kept in the engine's state; an id of 0 means that no object has claimed the place yet.
struct FirstOfItsKind {
  int64_t id = 0;
};
}  // namespace

int64_t ItCanOnlyBeOne::Id() { return Engine::Current().State<FirstOfItsKind>().id; }

// The first object to wake claims the place and outlives scene changes; a later one with another
// id destroys itself, as happens when its scene is loaded again.
void ItCanOnlyBeOne::Awake() {
  auto& first = Engine::Current().State<FirstOfItsKind>();
  if (first.id != 0 && first.id != gameObject()->InstanceId()) {
    Object::Destroy(gameObject());
    return;
  }
  GameObject::DontDestroyOnLoad(gameObject());
  first.id = gameObject()->InstanceId();
}

}  // namespace ht
