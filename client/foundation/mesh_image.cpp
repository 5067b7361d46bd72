/*
 * Everything drawn here is rebuilt by Recalculate: it makes vertices, UVs and colours from the
 * rectangle or an external mesh, picks a material according to the mask state, and hands both to
 * the canvas renderer. Enabling prepares the optional noise material first, because Recalculate
 * sends whatever material is current. Disabling puts the earlier material back without a rebuild.
 * The helpers at the top find parent masks and work out the stencil values that a mask and its
 * children must agree on.
 */
#include "client/foundation/mesh_image.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_layout.h"

namespace ht {

namespace {
Vector3 Lerp(Vector3 p, Vector3 q, float t) { return p + (q - p) * t; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The nearest Mask above (not on) the object.
Mask* ParentMask(const Component& c) {
  // Disabled masks are passed over, so the search goes on to the next one up.
  for (const Transform* t = c.gameObject()->transform().parent(); t != nullptr; t = t->parent())
    if (Mask* m = t->gameObject()->GetComponent<Mask>(); m != nullptr && m->enabled()) return m;
  return nullptr;
}

// Counts the mask itself plus each enabled mask above it, so an outermost mask has depth 1.
int32_t MaskDepth(const Mask& mask) {
  int32_t depth = 1;
  for (const Transform* t = mask.gameObject()->transform().parent(); t != nullptr; t = t->parent())
    if (Mask* m = t->gameObject()->GetComponent<Mask>(); m != nullptr && m->enabled()) ++depth;
  return depth;
}

// The material with which a mask's own image writes its stencil level.
std::shared_ptr<Material> StencilWriting(const Mask& mask, const Material& base) {
  auto m = std::make_shared<Material>(base);
  m->name = base.name + " (Stencil Write)";
  // Sets one bit per nesting level: depth 1 gives 1, depth 2 gives 3, depth 3 gives 7.
  m->SetFloat("_Stencil", static_cast<float>((1 << MaskDepth(mask)) - 1));
  m->SetFloat("_StencilComp", 8);
  m->SetFloat("_StencilOp", 2);
  m->SetFloat("_ColorMask", mask.showMaskGraphic ? 15.0f : 0.0f);
  return m;
}

// Prefers the value the mask's material already carries, first on its renderer and then on its
// graphic, so a child compares against what is really written. The value computed from the depth
// is the fallback.
float MaskReference(const Mask& mask) {
  GameObject* o = mask.gameObject();
  if (auto* r = o->GetComponent<CanvasRenderer>(); r != nullptr && r->GetMaterial())
    if (auto v = r->GetMaterial()->GetFloat("_Stencil")) return *v;
  if (auto* g = o->GetComponent<Graphic>(); g != nullptr && g->material)
    if (auto v = g->material->GetFloat("_Stencil")) return *v;
  return static_cast<float>((1 << MaskDepth(mask)) - 1);
}
}  // namespace

CanvasRenderer* MeshImage::Renderer() {
  CanvasRenderer* r = gameObject()->GetComponent<CanvasRenderer>();
  return r != nullptr ? r : gameObject()->AddComponent<CanvasRenderer>();
}

void MeshImage::OnEnable() {
  if (textured) SetTexturedMaterial();
  Recalculate();
  raycastTarget = false;
}

void MeshImage::OnDisable() { UnsetTexturedMaterial(false); }

void MeshImage::SetTexturedMaterial() {
  if (!referencedMaterial) return;  // nothing to copy the noise look from
  // Works on a copy, so the noise settings of one image do not leak into others that share the
  // referenced material.
  auto copy = std::make_shared<Material>(*referencedMaterial);
  copy->SetFloat("_NoiseIntensity", noiseIntensity);
  copy->SetFloat("_Hardness", hardness);
  copy->SetColor("_NoiseCol", noiseColor);
  copy->SetVector("_NoiseTex_ST", noiseST);
  copy->SetVector("_NoiseHorizontalOffset", horizontalNoise);
  copy->SetVector("_NoiseVerticalOffset", verticalNoise);
  // The copied material may already have a channel keyword on; clearing all three leaves just the
  // one enabled below.
  for (const char* k : {"_NOISECHANNEL_R", "_NOISECHANNEL_G", "_NOISECHANNEL_B"}) copy->DisableKeyword(k);
  static const char* const channels[] = {"_NOISECHANNEL_R", "_NOISECHANNEL_G", "_NOISECHANNEL_B"};
  copy->EnableKeyword(channels[std::clamp(static_cast<int>(noiseTexture), 0, 2)]);
  if (noiseClip) {
    copy->EnableKeyword("_CLIP");
    copy->SetFloat("_ClipValue", noiseClipValue);
  } else {
    copy->DisableKeyword("_CLIP");
  }
  if (noiseMode == NoiseMode::screenSpace)
    copy->EnableKeyword("_SCREENSPACE");
  else
    copy->DisableKeyword("_SCREENSPACE");
  material = copy;
  texturedReady = true;
}

void MeshImage::UnsetTexturedMaterial(bool recalculate) {
  // Without a prepared noise material there is nothing to undo, and material must stay untouched.
  if (!texturedReady) return;
  if (referencedMaterial && referencedMaterial->name == "UI_Textured")
    material = CanvasRenderer::DefaultUIMaterial();
  else
    material = referencedMaterial;
  // OnDisable passes false, which keeps referencedMaterial so that the next OnEnable can copy it
  // again. Passing true redraws at once and forgets it.
  if (recalculate) {
    Recalculate();
    referencedMaterial = nullptr;
  }
  texturedReady = false;
}

void MeshImage::Recalculate() {
  if (sprite) texture = sprite->name;
  auto* rect = gameObject()->GetComponent<RectTransform>();
  const Vector2 size = rect != nullptr ? rect->size() : Vector2{0, 0};
  const Vector2 pivot = rect != nullptr ? rect->pivot : Vector2{0.5f, 0.5f};
  auto mesh = std::make_shared<Mesh>();
  mesh->name = gameObject()->name + " mesh";

  if (const Mesh* ext = externalMesh.get()) {
    const Vector2 sd = rect != nullptr ? rect->sizeDelta : Vector2{0, 0};
    // An external mesh is scaled by sizeDelta, with z taking the larger side: at 200 by 100, the
    // vertex (0.5, 0.5, 0.5) becomes (100, 50, 100).
    const float depth = std::max(sd.x, sd.y);
    newVertices.clear();
    for (Vector3 v : ext->vertices) newVertices.push_back({v.x * sd.x, v.y * sd.y, v.z * depth});
    mesh->vertices = newVertices;
    mesh->colors.assign(newVertices.size(), color);
    // Vertices beyond the external UV list get (0, 0), which keeps the UV count equal to the
    // vertex count.
    for (size_t i = 0; i < newVertices.size(); ++i) mesh->uv.push_back(i < ext->uv.size() ? ext->uv[i] : Vector2{0, 0});
    mesh->triangles = ext->triangles;
    newTriangles = ext->triangles;
  } else {
    // Coordinates are relative to the pivot: a width of 200 with pivot.x 0.25 runs from -50 to
    // 150.
    const float left = -size.x * pivot.x, right = size.x * (1 - pivot.x);
    const float bottom = -size.y * pivot.y, top = size.y * (1 - pivot.y);
    const Vector3 DL{left + offsetVertexDL.x, bottom + offsetVertexDL.y, 0};
    const Vector3 UL{left + offsetVertexUL.x, top + offsetVertexUL.y, 0};
    const Vector3 UR{right + offsetVertexUR.x, top + offsetVertexUR.y, 0};
    const Vector3 DR{right + offsetVertexDR.x, bottom + offsetVertexDR.y, 0};
    const float t = Clamp01(biteTip), a = Clamp01(biteA), b = Clamp01(biteB), d = biteDepth;
    switch (biteSide) {
      case BiteSide::left: {
        Vector3 tip = Lerp(DL, UL, t);
        // Depth scales the tip's distance from the pivot: 1 leaves it on the edge, 0 puts it level
        // with the pivot. With the edge at -50, a depth of 0.5 gives -25.
        tip.x *= d;
        newVertices = {tip, DL, Lerp(DL, UL, a), Lerp(DL, UL, b), UL, UR, DR};
        // A fan around vertex 0, the tip. Each outline pair makes a triangle except 2-3, the
        // stretch between biteA and biteB, and that gap is the bite. The other sides leave out
        // their own a-b pair in the same way, so vertex order and indices must change together.
        newTriangles = {1, 2, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 1, 0};
        break;
      }
      case BiteSide::up: {
        Vector3 tip = Lerp(UL, UR, t);
        tip.y *= d;
        newVertices = {tip, DL, UL, Lerp(UL, UR, a), Lerp(UL, UR, b), UR, DR};
        newTriangles = {1, 2, 0, 2, 3, 0, 4, 5, 0, 5, 6, 0, 6, 1, 0};
        break;
      }
      case BiteSide::right: {
        Vector3 tip = Lerp(UR, DR, t);
        tip.x *= d;
        newVertices = {tip, DL, UL, UR, Lerp(UR, DR, a), Lerp(UR, DR, b), DR};
        newTriangles = {1, 2, 0, 2, 3, 0, 3, 4, 0, 5, 6, 0, 6, 1, 0};
        break;
      }
      case BiteSide::down: {
        // This edge runs from right to left, so biteTip, biteA and biteB count from the right
        // corner here.
        Vector3 tip = Lerp(DR, DL, t);
        tip.y *= d;
        newVertices = {tip, DL, UL, UR, DR, Lerp(DR, DL, a), Lerp(DR, DL, b)};
        newTriangles = {1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 6, 1, 0};
        break;
      }
      default:
        newVertices = {DL, UL, UR, DR};
        newTriangles = {0, 1, 2, 0, 2, 3};
        break;
    }
    // Cancels the lean of the top edge: UR pushed 20 to the right on a width of 100 gives skewUV
    // -0.2, so that corner's u of 1.2 comes back to 1.
    if (autoSkew && size.x != 0) skewUV = -offsetVertexUR.x / size.x;
    // The sprite's part of its texture (the whole texture unless packed in an atlas).
    const Rect spriteUV = sprite && sprite->packedInAtlas ? sprite->uvRect : Rect{0, 0, 1, 1};
    for (const Vector3& v : newVertices) {
      // The snapped mode's corner matrix has no inverse; both modes map flat.
      const double du = static_cast<double>(right) - left, dv = static_cast<double>(top) - bottom;
      // A rectangle with no width or height maps to 0 instead of dividing by zero.
      double u = du != 0 ? (v.x - static_cast<double>(left)) / du : 0;
      double w = dv != 0 ? (v.y - static_cast<double>(bottom)) / dv : 0;
      u += skewUV * w;
      u *= UVOffset.x;
      w *= UVOffset.y;
      // Scale is applied before the atlas mapping and the offset after it, so UVOffset.z and w are
      // in units of the whole texture, not of the sprite's part.
      u = u * spriteUV.width + spriteUV.x + UVOffset.z;
      w = w * spriteUV.height + spriteUV.y + UVOffset.w;
      mesh->uv.push_back({static_cast<float>(u), static_cast<float>(w)});
    }
    if (preserveAspect && sprite && sprite->size.y > 0) {
      const float r = sprite->size.x / sprite->size.y;
      if (r > 1)
        UVOffset.y = r * UVOffset.x;
      else
        UVOffset.x = r * UVOffset.y;
    }
    mesh->vertices = newVertices;
    for (const Vector2& uv : mesh->uv) {
      const float u = Clamp01(uv.x), w = Clamp01(uv.y);
      // Blends along u for the bottom and top pairs, then between them along w: (0, 0) gives colDL
      // and (1, 1) gives colUR. The clamp above matters because scale and offset can push UVs
      // outside 0 to 1.
      mesh->colors.push_back(Mul(color, Color::Lerp(Color::Lerp(colDL, colDR, u), Color::Lerp(colUL, colUR, u), w)));
    }
    mesh->triangles = newTriangles;
  }
  lastUVs = mesh->uv;
  lastColors = mesh->colors;

  CanvasRenderer* renderer = Renderer();
  renderer->Clear();
  renderer->DisableRectClipping();
  renderer->materialCount = 1;
  // The fallback is stored in both fields, so later code can rely on material being set.
  if (!material) {
    material = CanvasRenderer::DefaultUIMaterial();
    referencedMaterial = material;
  }
  std::shared_ptr<Material> used;
  if (isMask) {
    if (Mask* mask = ParentMask(*this))
      used = StencilWriting(*mask, *material);
    else
      EngineLog::Error("No mask found in parent.");
  } else if (Mask* mask = maskable ? ParentMask(*this) : nullptr) {
    // The stencil values go into a copy, since material may be shared with images outside the
    // mask.
    used = std::make_shared<Material>(*material);
    used->SetFloat("_Stencil", MaskReference(*mask));
    used->SetFloat("_StencilComp", 3);
  } else {
    used = material;
    if (!textured && (!referencedMaterial || referencedMaterial == CanvasRenderer::DefaultUIMaterial()))
      referencedMaterial = material;
  }
  // used is still null when isMask is set but no mask was found; the mesh is then sent without
  // setting a material.
  if (used) renderer->SetMaterial(used, texture);
  renderer->SetMesh(mesh);
  finalMesh = mesh;
}

}  // namespace ht
