/*
 * Checks the mesh an image component builds from its rectangle: corner positions, texture
 * coordinates, triangles, colours and the material it draws with. Each test configures the
 * component while its object is inactive and then activates it, so the mesh is built from the
 * finished settings. The results are read from the component or from the canvas renderer beside
 * it.
 */
#include "client/foundation/mesh_image.h"

#include <gtest/gtest.h>

#include "client/foundation/tests/client_fixture.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_layout.h"

namespace ht::test {
namespace {

class MeshImageTest : public ClientTest {
 protected:
  // The callback runs between AddComponent and activation; fields set later would miss the build
  // that activation triggers. A parent is needed only where a mask above matters.
  MeshImage* Make(std::function<void(MeshImage&)> setUp, GameObject* parent = nullptr) {
    GameObject* o = GameObject::Create("Card", parent != nullptr ? &parent->transform() : nullptr);
    o->SetActive(false);
    o->AddComponent<RectTransform>()->sizeDelta = {100, 50};
    auto* m = o->AddComponent<MeshImage>();
    setUp(*m);
    o->SetActive(true);
    return m;
  }
};

TEST_F(MeshImageTest, CornersUVsAndSkew) {
  MeshImage* plain = Make([](MeshImage&) {});
  // The 100 by 50 rectangle is centred on the origin, giving corners at 50 and 25 either way. The
  // order is lower left, upper left, upper right, lower right, and the UVs and colours follow it.
  EXPECT_EQ(plain->newVertices, (std::vector<Vector3>{{-50, -25, 0}, {-50, 25, 0}, {50, 25, 0}, {50, -25, 0}}));
  EXPECT_EQ(plain->uvs(), (std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(plain->newTriangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_FALSE(plain->raycastTarget) << "never takes touches";
  EXPECT_EQ(plain->finalMesh->vertices.size(), 4u);

  MeshImage* skewed = Make([](MeshImage& m) {
    m.autoSkew = true;
    m.offsetVertexUR = {10, 0};
  });
  // The upper right corner moves 10 to the right on a width of 100, hence -10 / 100.
  EXPECT_FLOAT_EQ(skewed->skewUV, -0.1f);
  EXPECT_NEAR(skewed->uvs()[1].x, -0.1f, 1e-6) << "the upper left corner's u shifts by the skew";

  MeshImage* scaled = Make([](MeshImage& m) { m.UVOffset = {2, 1, 0.5f, 0}; });
  // The first two numbers scale and the last two shift: the corner at (1, 1) becomes (1 * 2 + 0.5,
  // 1 * 1 + 0).
  EXPECT_EQ(scaled->uvs()[2], (Vector2{2.5f, 1}));
}

TEST_F(MeshImageTest, BitesLeaveOneTriangleOut) {
  MeshImage* left = Make([](MeshImage& m) {
    m.biteSide = MeshImage::BiteSide::left;
    m.biteA = 0.25f;
    m.biteB = 0.75f;
    m.biteTip = 0.5f;
    m.biteDepth = 0.5f;
  });
  ASSERT_EQ(left->newVertices.size(), 7u);
  EXPECT_EQ(left->newVertices[0], (Vector3{-25, 0, 0}));
  // The left edge runs from -25 to 25, so a = 0.25 lands at -25 + 0.25 * 50 = -12.5 and b = 0.75
  // at 12.5.
  EXPECT_EQ(left->newVertices[2], (Vector3{-50, -12.5f, 0}));
  EXPECT_EQ(left->newVertices[3], (Vector3{-50, 12.5f, 0}));
  // Vertex 0 is the bite's tip and the hub of a fan over the six outline points 1 to 6. Six
  // outline edges would give six triangles; the edge from 2 to 3 gets none.
  EXPECT_EQ(left->newTriangles, (std::vector<int32_t>{1, 2, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 1, 0}))
      << "no triangle 2 3 0: that is the bite";

  MeshImage* clamped = Make([](MeshImage& m) {
    m.biteSide = MeshImage::BiteSide::up;
    m.biteA = -3;
    m.biteB = 7;
  });
  // On the upper side the two bite ends are vertices 3 and 4, after the upper left corner, so
  // clamping puts them exactly on the corners.
  EXPECT_EQ(clamped->newVertices[3], (Vector3{-50, 25, 0})) << "a below 0 acts as 0";
  EXPECT_EQ(clamped->newVertices[4], (Vector3{50, 25, 0})) << "b above 1 acts as 1";
}

TEST_F(MeshImageTest, CornerColoursAndMasks) {
  MeshImage* gradient = Make([](MeshImage& m) {
    m.colDL = {1, 0, 0, 1};
    m.colDR = {0, 1, 0, 1};
    m.colUL = {0, 0, 1, 1};
    m.colUR = {1, 1, 1, 1};
    m.color = {1, 1, 1, 0.5f};
  });
  // Each corner colour is combined with the overall tint, whose alpha of 0.5 halves the corner's
  // alpha of 1.
  EXPECT_EQ(gradient->colors()[0], (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(gradient->colors()[3], (Color{0, 1, 0, 0.5f}));
  EXPECT_EQ(gradient->colors()[1], (Color{0, 0, 1, 0.5f}));

  // Errors are counted relative to this point, so earlier log output cannot affect the check.
  const int64_t errors = EngineLog::errorCount();
  MeshImage* loneMask = Make([](MeshImage& m) { m.isMask = true; });
  EXPECT_EQ(EngineLog::errorCount(), errors + 1);
  EXPECT_EQ(EngineLog::recent().back().find("No mask found in parent.") != std::string::npos, true);
  auto* renderer = loneMask->gameObject()->GetComponent<CanvasRenderer>();
  EXPECT_EQ(renderer->GetMaterial(), nullptr);
  EXPECT_NE(renderer->mesh(), nullptr) << "the mesh still shows";

  GameObject* window = GameObject::Create("Window");
  window->AddComponent<RectTransform>();
  window->AddComponent<Image>();
  window->AddComponent<Mask>();
  MeshImage* clipped = Make([](MeshImage&) {}, window);
  auto used = clipped->gameObject()->GetComponent<CanvasRenderer>()->GetMaterial();
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used->GetFloat("_StencilComp"), 3.0f);
  EXPECT_EQ(used->GetFloat("_Stencil"), 1.0f);
  // The same mask serves both images: plain content is only tested against the stencil, while an
  // image with isMask gets a different stencil operation.
  MeshImage* writer = Make([](MeshImage& m) { m.isMask = true; }, window);
  EXPECT_EQ(writer->gameObject()->GetComponent<CanvasRenderer>()->GetMaterial()->GetFloat("_StencilOp"), 2.0f);
}

TEST_F(MeshImageTest, TexturedMaterialCopiesTheNoiseSettings) {
  auto base = std::make_shared<Material>("UI_Textured");
  MeshImage* m = Make([&](MeshImage& image) {
    image.textured = true;
    image.referencedMaterial = base;
    image.noiseTexture = MeshImage::NoiseChannel::G;
    image.noiseClip = true;
    image.noiseClipValue = 0.3f;
  });
  ASSERT_TRUE(m->texturedReady);
  // The component must work on its own copy, because keywords set on the referenced material would
  // change every other image that uses it.
  EXPECT_NE(m->material, base);
  EXPECT_TRUE(m->material->IsKeywordEnabled("_NOISECHANNEL_G"));
  EXPECT_FALSE(m->material->IsKeywordEnabled("_NOISECHANNEL_R"));
  EXPECT_EQ(m->material->GetFloat("_ClipValue"), 0.3f);
  EXPECT_FALSE(base->IsKeywordEnabled("_CLIP")) << "the referenced material is left alone";
  // Deactivating drops the copy and falls back to the default UI material.
  m->gameObject()->SetActive(false);
  EXPECT_FALSE(m->texturedReady);
  EXPECT_EQ(m->material, CanvasRenderer::DefaultUIMaterial());
}

}  // namespace
}  // namespace ht::test
