/*
 * Pushes stencil settings from a mask down to the graphics listed under it.
 * MaskSelector::SetMaskableMaterial drives the work: it derives a nesting level from the transform
 * parents, writes that level into two static materials, puts one on its own image and then
 * refreshes its images, texts and particles. Images and texts pull SharedStencilMaterial from the
 * static field, while particles are handed the level's bit. The static material therefore has to
 * exist and carry its reference before the lists are walked.
 */
#include "client/foundation/stencil_masks.h"

#include "platform/engine/canvas.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/engine/renderer.h"
#include "platform/engine/ui_layout.h"

namespace ht {

namespace {
// Writes the whole stencil state each time, so values inherited from a copied material never
// survive. The properties are floats, hence the casts; both masks are 255, so the eight stencil
// bits all take part.
void SetStencil(Material& m, int32_t reference, int32_t comparison, int32_t operation, int32_t colorMask) {
  m.SetFloat("_Stencil", static_cast<float>(reference));
  m.SetFloat("_StencilComp", static_cast<float>(comparison));
  m.SetFloat("_StencilOp", static_cast<float>(operation));
  m.SetFloat("_StencilReadMask", 255);
  m.SetFloat("_StencilWriteMask", 255);
  m.SetFloat("_ColorMask", static_cast<float>(colorMask));
}

std::string TextureOf(const Image& image) { return image.sprite ? image.sprite->name : std::string(); }

// Fills the caller's cached reference on first use, adding a CanvasRenderer when the object has
// none, so later calls skip the component lookup.
CanvasRenderer* RendererOf(Component& owner, Ref<CanvasRenderer>& cached) {
  if (!cached) {
    CanvasRenderer* r = owner.gameObject()->GetComponent<CanvasRenderer>();
    cached = r != nullptr ? r : owner.gameObject()->AddComponent<CanvasRenderer>();
  }
  return cached.Get();
}
}  // namespace

void MaskableImage::SetMaskableMaterial() {
  CanvasRenderer* renderer = RendererOf(*this, _myCanvasRenderer);
  if (!material) material = CanvasRenderer::DefaultUIMaterial();
  // Overwrites the image's own material field, unlike the text version below. Before a selector
  // has run the static is null and the image keeps what it had; the selector's later call makes
  // the switch.
  if (maskable && MaskSelector::SharedStencilMaterial) material = MaskSelector::SharedStencilMaterial;
  renderer->SetMaterial(material, TextureOf(*this));
}

void MaskableText::SetMaskableMaterial() {
  CanvasRenderer* renderer = RendererOf(*this, _myCanvasRenderer);
  if (!material) material = CanvasRenderer::DefaultUIMaterial();
  // A text keeps its own material; only what it hands the renderer changes.
  renderer->SetMaterial(maskable && MaskSelector::SharedStencilMaterial ? MaskSelector::SharedStencilMaterial : material,
                        font);
}

void MaskableParticle::OnEnable() {
  particleSystem = gameObject()->GetComponent<ParticleSystem>();
  particleSystemRenderer = gameObject()->GetComponent<ParticleSystemRenderer>();
}

std::shared_ptr<Material> MaskableParticle::GetMaterial() const {
  ParticleSystemRenderer* r = particleSystemRenderer.Get();
  return r != nullptr ? r->sharedMaterial() : nullptr;
}

void MaskableParticle::SetMaskableMaterial(int32_t bit) {
  // The selector may reach it before its own enable step has looked its parts up.
  if (!particleSystemRenderer) particleSystemRenderer = gameObject()->GetComponent<ParticleSystemRenderer>();
  ParticleSystemRenderer* r = particleSystemRenderer.Get();
  if (r == nullptr) return;
  // A material must be in place before the next line dereferences the renderer's material.
  if (!r->sharedMaterial()) r->SetSharedMaterial(CanvasRenderer::DefaultUIMaterial());
  // The argument is the level's bit, not the reference: bit 4 gives reference 3, the value the
  // selector writes for images and texts at that level.
  SetStencil(*r->material(), bit - 1, 3, 0, 15);
}

int32_t MaskSelector::StencilDepth() const {
  int32_t depth = 1;
  for (const Transform* t = gameObject()->transform().parent(); t != nullptr; t = t->parent()) {
    GameObject* o = t->gameObject();
    if (const Mask* m = o->GetComponent<Mask>(); m != nullptr && m->enabled()) ++depth;
    // Checked after the mask test, so a mask on the same object as the stopping canvas still
    // counts towards the depth.
    if (const Canvas* c = o->GetComponent<Canvas>(); c != nullptr && (c->overrideSorting || c->isRootCanvas())) break;
  }
  return depth;
}

void MaskSelector::ResetSharedMaterials() {
  SharedStencilMaterial = nullptr;
  MaskStencilMaterial = nullptr;
}

void MaskSelector::SetMaskableMaterial() {
  if (!maskImage) maskImage = gameObject()->GetComponent<Image>();
  Image* image = maskImage.Get();
  if (image == nullptr) return;
  const std::shared_ptr<Material> base = image->material ? image->material : CanvasRenderer::DefaultUIMaterial();
  if (!SharedStencilMaterial) {
    SharedStencilMaterial = std::make_shared<Material>(*base);
    SharedStencilMaterial->name = "SharedStencilUI";
  }
  const int32_t depth = StencilDepth();
  // Returning here leaves the mask image and the listed graphics with the materials they had.
  if (depth >= 8) {
    EngineLog::Warning("Attempting to use a stencil mask with depth > 8");
    return;
  }
  // One mask above gives depth 2, bit 4 and reference 3, so the reference has the low bits of its
  // outer levels set as well.
  const int32_t bit = 1 << depth;
  const int32_t reference = bit - 1;
  SetStencil(*SharedStencilMaterial, reference, 3, 0, 15);
  if (!MaskStencilMaterial) {
    MaskStencilMaterial = std::make_shared<Material>(*base);
    MaskStencilMaterial->name = "MaskStencilUI";
  }
  SetStencil(*MaskStencilMaterial, reference, 8, 2, 0);
  image->material = MaskStencilMaterial;
  for (const auto& m : maskableImages)
    if (MaskableImage* i = m.Get()) i->SetMaskableMaterial();
  for (const auto& m : maskableTexts)
    if (MaskableText* t = m.Get()) t->SetMaskableMaterial();
  for (const auto& m : maskableParticles)
    if (MaskableParticle* p = m.Get()) p->SetMaskableMaterial(bit);
}

}  // namespace ht
