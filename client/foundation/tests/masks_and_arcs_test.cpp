/*
 * Tests stencil masking and a fanned card layout, both on a fresh canvas. The masking tests nest a
 * MaskSelector under a chain of masks, activate it, and compare the stencil values on the shared
 * materials with the nesting depth. The layout test compares card angles and positions with the
 * formula worked out by hand. The mask materials are static and outlive a test, so the fixture
 * resets them before and after each one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/foundation/arc_grid_layout.h"
#include "client/foundation/stencil_masks.h"
#include "client/foundation/tests/client_fixture.h"
#include "platform/engine/canvas.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/recorder.h"
#include "platform/engine/renderer.h"
#include "platform/engine/ui_layout.h"

namespace ht::test {
namespace {

class MasksAndArcsTest : public ClientTest {
 protected:
  MasksAndArcsTest() {
    MaskSelector::ResetSharedMaterials();
    GameObject* c = GameObject::Create("Canvas");
    c->AddComponent<RectTransform>();
    canvas = c->AddComponent<Canvas>();
  }
  ~MasksAndArcsTest() override { MaskSelector::ResetSharedMaterials(); }
  // A chain of `depth` masks under the canvas; returns the innermost object.
  GameObject* Masks(int depth) {
    GameObject* parent = canvas->gameObject();
    for (int i = 0; i < depth; ++i) {
      GameObject* m = GameObject::Create("Mask" + std::to_string(i), &parent->transform());
      m->AddComponent<RectTransform>();
      m->AddComponent<Image>();
      m->AddComponent<Mask>();
      parent = m;
    }
    return parent;
  }
  // A missing property reads as -1 and a missing material as -2, so neither can be mistaken for a
  // real reference, and a failure shows which of the two was absent.
  static float Stencil(const std::shared_ptr<Material>& m) { return m ? m->GetFloat("_Stencil").value_or(-1) : -2; }

  Canvas* canvas;
};

TEST_F(MasksAndArcsTest, StencilReferencesFollowTheMaskDepth) {
  struct Case {
    int masksAbove;
    float reference;
  };
  // The reference has one low bit set per mask level, the selector's own included: n masks above
  // give 2^(n+1) - 1, so 2 above give 7 and 6 above give 127.
  for (Case c : {Case{0, 1}, {1, 3}, {2, 7}, {6, 127}}) {
    SCOPED_TRACE(c.masksAbove);
    GameObject* holder = Masks(c.masksAbove);
    GameObject* o = GameObject::Create("Selector", &holder->transform());
    // The selector's object stays inactive until its lists are filled, so that activation works on
    // the complete setup.
    o->SetActive(false);
    auto* image = o->AddComponent<Image>();
    GameObject* content = GameObject::Create("Content", &o->transform());
    content->SetActive(false);
    auto* maskable = content->AddComponent<MaskableImage>();
    GameObject* plain = GameObject::Create("Plain", &o->transform());
    plain->SetActive(false);
    auto* unmasked = plain->AddComponent<MaskableImage>();
    // This image is listed in the selector like the other one, but its own flag must win and keep
    // it on the default material.
    unmasked->maskable = false;
    GameObject* sparks = GameObject::Create("Sparks", &o->transform());
    auto* fxRenderer = sparks->AddComponent<ParticleSystemRenderer>();
    auto* particle = sparks->AddComponent<MaskableParticle>();
    auto* selector = o->AddComponent<MaskSelector>();
    selector->maskableImages = {maskable, unmasked};
    selector->maskableParticles = {particle};
    o->SetActive(true);

    EXPECT_EQ(image->material, MaskSelector::MaskStencilMaterial);
    EXPECT_FLOAT_EQ(Stencil(MaskSelector::MaskStencilMaterial), c.reference);
    EXPECT_EQ(MaskSelector::MaskStencilMaterial->GetFloat("_StencilComp"), 8.0f);
    EXPECT_EQ(MaskSelector::MaskStencilMaterial->GetFloat("_ColorMask"), 0.0f);
    EXPECT_FLOAT_EQ(Stencil(MaskSelector::SharedStencilMaterial), c.reference);
    EXPECT_EQ(maskable->_myCanvasRenderer->GetMaterial(), MaskSelector::SharedStencilMaterial);
    EXPECT_EQ(unmasked->_myCanvasRenderer->GetMaterial(), CanvasRenderer::DefaultUIMaterial())
        << "not maskable: its own material, unclipped";
    // Particles are clipped through their renderer's material instead of a canvas renderer, yet
    // must carry the same reference as the images.
    EXPECT_FLOAT_EQ(Stencil(fxRenderer->sharedMaterial()), c.reference);
    EXPECT_EQ(fxRenderer->sharedMaterial()->GetFloat("_StencilComp"), 3.0f);
    // The whole hierarchy goes before the next depth is tried. The fixture's pointer has to move
    // to the new canvas, because Masks() starts its chain there.
    Object::Destroy(canvas->gameObject());
    GameObject* next = GameObject::Create("Canvas");
    next->AddComponent<RectTransform>();
    canvas = next->AddComponent<Canvas>();
  }
}

TEST_F(MasksAndArcsTest, SevenMasksAboveOnlyWarn) {
  GameObject* holder = Masks(7);
  GameObject* o = GameObject::Create("Selector", &holder->transform());
  o->SetActive(false);
  auto* image = o->AddComponent<Image>();
  o->AddComponent<MaskSelector>();
  o->SetActive(true);
  // Past the supported depth the selector leaves the image without a material and creates no
  // shared one. The null check on the static relies on the reset in the fixture's constructor.
  EXPECT_EQ(image->material, nullptr);
  EXPECT_EQ(MaskSelector::MaskStencilMaterial, nullptr);
  ASSERT_FALSE(EngineLog::recent().empty());
  EXPECT_NE(EngineLog::recent().back().find("Attempting to use a stencil mask with depth > 8"), std::string::npos);
}

TEST_F(MasksAndArcsTest, TheLastSelectorSetsTheSharedReference) {
  GameObject* shallow = GameObject::Create("A", &Masks(0)->transform());
  shallow->AddComponent<Image>();
  shallow->AddComponent<MaskSelector>();
  GameObject* deep = GameObject::Create("B", &Masks(2)->transform());
  deep->AddComponent<Image>();
  deep->AddComponent<MaskSelector>();
  // Both images hold the same material object, so the deeper selector's 7 also replaces the 1 that
  // the shallow one would have on its own.
  EXPECT_EQ(shallow->GetComponent<Image>()->material, deep->GetComponent<Image>()->material);
  EXPECT_FLOAT_EQ(Stencil(MaskSelector::MaskStencilMaterial), 7);
}

TEST_F(MasksAndArcsTest, ArcAnglesAndShifts) {
  // Builds one row of cards, the first `active` of them switched on and the rest off. SetLayout()
  // is called directly, so positions can be read without running a frame.
  auto make = [&](int active, int inactive) {
    GameObject* o = GameObject::Create("Hand", &canvas->transform());
    o->SetActive(false);
    auto* r = o->AddComponent<RectTransform>();
    r->sizeDelta = {400, 200};
    auto* arc = o->AddComponent<ArcGridLayoutGroup>();
    arc->setConstraint(ArcGridLayoutGroup::Constraint::FixedRowCount);
    arc->setConstraintCount(1);
    for (int i = 0; i < active + inactive; ++i) {
      GameObject* card = GameObject::Create("Card" + std::to_string(i), &o->transform());
      card->AddComponent<RectTransform>();
      card->SetActive(i < active);
    }
    o->SetActive(true);
    arc->SetLayout();
    return arc;
  };
  auto card = [](ArcGridLayoutGroup* arc, int i) { return arc->transform().GetChild(i)->gameObject(); };
  auto zAngle = [](GameObject* o) {  // degrees about z from the rotation
    const Quaternion q = o->transform().localRotation();
    // For a rotation purely about z, z = sin(a/2) and w = cos(a/2), so twice the arctangent gives
    // back the angle a; the factor converts radians to degrees.
    return 2 * std::atan2(q.z, q.w) * 57.29578f;
  };

  ArcGridLayoutGroup* three = make(3, 0);
  EXPECT_NEAR(zAngle(card(three, 0)), 7.5f, 1e-3);
  EXPECT_NEAR(zAngle(card(three, 1)), 0, 1e-3);
  EXPECT_NEAR(zAngle(card(three, 2)), -7.5f, 1e-3);
  auto* left = card(three, 0)->GetComponent<RectTransform>();
  auto* middle = card(three, 1)->GetComponent<RectTransform>();
  auto* right = card(three, 2)->GetComponent<RectTransform>();
  EXPECT_FLOAT_EQ(middle->anchoredPosition.x, 100 + 50) << "the middle card sits in its plain cell";
  EXPECT_FLOAT_EQ(middle->anchoredPosition.y, -50);
  const double rad = 7.5 * 0.017453292;
  // (1 - cos)(1 + cos) equals sin squared, so the drop is about 0.01704 * 100 * 1.5 = 2.56 and the
  // end cards land near y = -52.56. The 1.5 is half the number of children.
  const float down = static_cast<float>((1 - std::cos(rad)) * 100 * (std::cos(rad) + 1) * 1.5);
  // About 0.1305 * 150 = 19.58 toward the middle: the left card moves from 50 to 69.58 and the
  // right one from 250 to 230.42.
  const float side = static_cast<float>(std::sin(rad) * 100 * 1.5);
  EXPECT_NEAR(left->anchoredPosition.y, -50 - down, 1e-3);
  EXPECT_NEAR(right->anchoredPosition.y, -50 - down, 1e-3) << "both ends move down alike";
  EXPECT_NEAR(left->anchoredPosition.x, 50 + side, 1e-3);
  EXPECT_NEAR(right->anchoredPosition.x, 250 - side, 1e-3);

  ArcGridLayoutGroup* widened = make(3, 2);
  // Five children in total make the factor 2.5 instead of 1.5, which is the 5 / 3 here. The first
  // card therefore moves in by about 32.63, although only three cards are visible.
  EXPECT_NEAR(card(widened, 0)->GetComponent<RectTransform>()->anchoredPosition.x, 50 + side * 5 / 3, 1e-3)
      << "inactive children widen the shifts";
  EXPECT_EQ(card(widened, 4)->GetComponent<RectTransform>()->anchoredPosition, (Vector2{0, 0})) << "not placed";

  ArcGridLayoutGroup* single = make(1, 0);
  // The rotation is set by hand before a second layout, so the 30 degrees survive only if the
  // layout writes no angle for a lone card.
  card(single, 0)->transform().SetLocalRotation(Quaternion::Euler(0, 0, 30));
  single->SetLayout();
  EXPECT_NEAR(zAngle(card(single, 0)), 30, 1e-3) << "a single child keeps its rotation";

  // Zero and negative counts are both raised to 1, so the layout never works with an empty row.
  single->setConstraintCount(0);
  EXPECT_EQ(single->constraintCount(), 1);
  single->setConstraintCount(-4);
  EXPECT_EQ(single->constraintCount(), 1);
}

}  // namespace
}  // namespace ht::test
