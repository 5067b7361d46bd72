// Emotes on a model: the sticker's pop-up over the head, dances through the animator's clip
// override and the animation handler, the cases that play nothing, and, in matches, which
// events a model hears and how a player's input ends a dance.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/atlas_manager.h"
#include "client/foundation/update_manager.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/animator_state_behaviours.h"
#include "client/view/characters/emoji_listener.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/model_points.h"
#include "client/view/characters/tests/character_fixture.h"
#include "client/view/characters/weapon_models.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/renderer.h"
#include "platform/engine/transform.h"
#include "simulation/model/commands.h"

namespace ht {
namespace {

using Characters = AnimationHandler::Characters;

std::string Describe(const std::vector<uint8_t>& bytes) {
  auto command = CommandSetup::Factory().Decode(bytes, nullptr);
  if (auto* c = dynamic_cast<GesturingCommand*>(command.get())) return fmt::format("Gesturing {}", c->isGesturing);
  return "other";
}

bool Near(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
  return std::abs(a.x - b.x) < tolerance && std::abs(a.y - b.y) < tolerance && std::abs(a.z - b.z) < tolerance;
}

class EmojiListenerTest : public test::CharacterTest {
 protected:
  EmojiListenerTest() {
    GameObject* app = GameObject::Create("App");
    app->AddComponent<UpdateManager>();
    auto atlas = std::make_shared<SpriteAtlas>("UI");
    for (const char* name : {"item0029", "item0030"}) {
      auto sprite = std::make_shared<Sprite>();
      sprite->name = name;
      atlas->Add(sprite);
    }
    app->AddComponent<AtlasManager>()->uiAtlas = atlas;
  }
  ~EmojiListenerTest() override { MatchViewHooks::Current() = {}; }

  // A model as the character object holds it: root, "Models" with the weapon models, the
  // model with its animator, handler, anchors and the emote listener with its sticker.
  EmojiListener* Model(Characters kind) {
    GameObject* root = GameObject::Create("Character");
    GameObject* holder = GameObject::Create("Models", &root->transform());
    holder->AddComponent<WeaponManager>();
    model = GameObject::Create("Model", &holder->transform());
    animator = model->AddComponent<Animator>();
    animator->SetController(
        AnimatorController::Load(std::filesystem::path(HT_SOURCE_DIR) / "data/animators" /
                                 (kind == Characters::Kid ? "kid.json" : "horror.json")),
        MakeCharacterStateBehaviour);
    handler = model->AddComponent<AnimationHandler>();
    handler->character = kind;
    handler->isLocal = true;
    handler->channel = [this](std::vector<uint8_t> bytes) { sent.push_back(Describe(bytes)); };
    handler->Initialize();
    auto* points = model->AddComponent<ModelPoints>();
    points->rootBone = &GameObject::Create("Root", &model->transform())->transform();
    points->headBone = &GameObject::Create("Head", points->rootBone)->transform();
    listener = model->AddComponent<EmojiListener>();
    listener->animHandler = handler;
    listener->modelPoints = points;
    listener->emote = listener->CreateEmoteSpriteRenderer(EmojiListener::kStickerPlace);
    Run(1.5f);  // past the spawn clip
    sent.clear();
    return listener;
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += 0.05f) engine->RunFrame(0.05);
  }
  std::string State() const { return animator->GetCurrentAnimatorStateInfo(0).name; }
  EmojiInfo Item(int id) {
    auto info = EmojiInfo::Load(id);
    EXPECT_TRUE(info) << id;
    return info.value_or(EmojiInfo{});
  }
  Transform& Sticker() const { return listener->emote->transform(); }

  GameObject* model = nullptr;
  Animator* animator = nullptr;
  AnimationHandler* handler = nullptr;
  EmojiListener* listener = nullptr;
  std::vector<std::string> sent;
};

TEST_F(EmojiListenerTest, StickerPopsUpOverTheHeadFacesTheCameraAndGoes) {
  Model(Characters::Kid);
  EXPECT_FALSE(listener->emote->gameObject()->activeSelf()) << "inactive until an emote shows";
  EXPECT_EQ(listener->emote->gameObject()->layer, EmojiListener::kStickerLayer);
  EXPECT_TRUE(listener->emote->flipX);
  MatchViewHooks::Current().followCameraPosition = [] { return Vector3{0, 3, 10}; };

  const Vector3 rest = EmojiListener::kStickerPlace;
  const Vector3 drifted = rest + Vector3{-0.1f, 0.2f, 0};
  listener->PlayEmoji(Item(29));
  EXPECT_TRUE(listener->isShowEmote);
  EXPECT_TRUE(listener->emote->gameObject()->activeSelf());
  EXPECT_EQ(listener->emote->spriteName, "item0029");
  EXPECT_EQ(listener->origPos, rest);
  EXPECT_EQ(Sticker().localScale(), Vector3::Zero());

  // Seconds since the emote began: scale, place, still showing.
  struct Moment {
    float at;
    float scale;   // < 0: strictly between 0 and full size
    bool drifted;  // at the end of its drift
    bool showing;
  };
  const Moment moments[] = {
      {0.8f, 0.2f, false, true},  // grown
      {2.1f, 0.2f, true, true},   // drifted, holding
      {2.6f, 0.2f, true, true},   // still holding
      {3.5f, -1, true, true},     // shrinking
      {3.8f, 0.0f, false, false}, // gone, back at its rest place
  };
  float now = 0;
  for (const Moment& m : moments) {
    Run(m.at - now);
    now = m.at;
    const float s = Sticker().localScale().x;
    if (m.scale < 0)
      EXPECT_TRUE(s > 0.01f && s < 0.19f) << "at " << m.at << ": " << s;
    else
      EXPECT_NEAR(s, m.scale, 1e-3f) << "at " << m.at;
    if (m.drifted) EXPECT_TRUE(Near(Sticker().localPosition(), drifted)) << "at " << m.at;
    EXPECT_EQ(listener->isShowEmote, m.showing) << "at " << m.at;
    if (m.showing) {
      // Facing: the sticker's forward points at the follow camera.
      Vector3 toCamera = Vector3{0, 3, 10} - Sticker().position();
      toCamera = toCamera * (1 / std::sqrt(toCamera.x * toCamera.x + toCamera.y * toCamera.y + toCamera.z * toCamera.z));
      EXPECT_TRUE(Near(Sticker().rotation() * Vector3{0, 0, 1}, toCamera, 1e-3f)) << "at " << m.at;
    }
  }
  EXPECT_TRUE(Near(Sticker().localPosition(), rest));

  // A second sticker mid-way through a third starts from the remembered rest place, not
  // from where the running one drifted to; both run to their ends.
  listener->PlayEmoji(Item(30));
  Run(1.0f);
  EXPECT_FALSE(Near(Sticker().localPosition(), rest));
  listener->PlayEmoji(Item(29));
  EXPECT_EQ(listener->origPos, rest);
  EXPECT_TRUE(Near(Sticker().localPosition(), rest));
  EXPECT_EQ(Sticker().localScale(), Vector3::Zero());
  Run(4.0f);
  EXPECT_FALSE(listener->isShowEmote);
  EXPECT_TRUE(Near(Sticker().localPosition(), rest));
  EXPECT_NEAR(Sticker().localScale().x, 0, 1e-3f);
  EXPECT_TRUE(sent.empty()) << "a sticker tells the match nothing";
}

TEST_F(EmojiListenerTest, DancesPlayTheirClipInThePlaceholdersStatesUntilCancelled) {
  Model(Characters::Kid);
  ASSERT_EQ(State(), "Locomotion");
  // A looping dance: its clip in place of the placeholder, the handler dancing (which the
  // match hears), the effect on the root bone.
  listener->PlayEmoji(Item(27));
  EXPECT_TRUE(listener->HasClipOverride());
  Run(0.1f);
  AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(info.name, "Dance");
  EXPECT_EQ(info.clip, "dance_robot");
  EXPECT_FLOAT_EQ(info.length, 4.0f);
  EXPECT_TRUE(handler->isGesturing());
  EXPECT_EQ(sent, std::vector<std::string>{"Gesturing true"});
  ASSERT_EQ(listener->modelPoints->rootBone->childCount(), 2) << "the head and the effect";
  EXPECT_NE(listener->modelPoints->rootBone->GetChild(1)->gameObject()->name.find("Fx0027Dance"), std::string::npos);
  Run(9.0f);
  EXPECT_EQ(State(), "Dance") << "a looping dance goes on past its clip";

  listener->CancelAnim();
  Run(0.5f);
  EXPECT_EQ(State(), "Locomotion");
  EXPECT_FALSE(handler->isGesturing());
  EXPECT_EQ(sent, (std::vector<std::string>{"Gesturing true", "Gesturing false"}));
  // The effect was worn while dancing only: the next dances do not pile effects up.
  EXPECT_EQ(listener->DanceEffect(), nullptr);
  EXPECT_EQ(listener->modelPoints->rootBone->childCount(), 1);
  for (int again = 0; again < 2; ++again) {
    listener->PlayEmoji(Item(27));
    Run(0.1f);
  }
  EXPECT_EQ(listener->modelPoints->rootBone->childCount(), 2) << "one effect for the dance restarted over itself";
  listener->CancelAnim();
  Run(0.5f);
  EXPECT_EQ(listener->modelPoints->rootBone->childCount(), 1);

  // A one-off gesture: the same placeholder now maps to its clip, and it ends by itself.
  listener->PlayEmoji(Item(28));
  Run(0.1f);
  info = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(info.name, "Gesture");
  EXPECT_EQ(info.clip, "gesture_floss");
  Run(2.0f);
  EXPECT_EQ(State(), "Gesture");
  Run(0.6f);
  EXPECT_EQ(State(), "Locomotion") << "after its 2.5 s clip";
}

TEST_F(EmojiListenerTest, ItemsThatPlayNothingHereAndDancesWithoutAClip) {
  Model(Characters::Kid);
  for (int id : {31, 32}) {  // sprays are projected elsewhere
    listener->PlayEmoji(Item(id));
    Run(0.1f);
    EXPECT_EQ(State(), "Locomotion") << id;
    EXPECT_FALSE(listener->isShowEmote) << id;
    EXPECT_FALSE(listener->emote->gameObject()->activeSelf()) << id;
  }
  EmojiInfo odd = Item(29);
  odd.emojiType = GameInfoData::ItemType::Banner;
  listener->PlayEmoji(odd);
  EXPECT_FALSE(listener->isShowEmote);
  EXPECT_TRUE(sent.empty());

  // A dance without its clip: logged, and the dance starts on the placeholder.
  EmojiInfo bare = Item(27);
  bare.animation.reset();
  bare.vfx.clear();
  const int64_t errors = EngineLog::errorCount();
  listener->PlayEmoji(bare);
  EXPECT_EQ(EngineLog::errorCount(), errors + 1);
  EXPECT_NE(EngineLog::recent().back().find("no clip"), std::string::npos) << EngineLog::recent().back();
  Run(0.1f);
  EXPECT_EQ(State(), "Dance");
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).clip, EmojiListener::kPlaceholderClip);
  EXPECT_FALSE(listener->HasClipOverride());
}

TEST_F(EmojiListenerTest, HorrorModelShowsStickersButDoesNotDance) {
  Model(Characters::Horror);
  const std::string before = State();
  listener->PlayEmoji(Item(27));
  Run(0.5f);
  EXPECT_EQ(State(), before);
  EXPECT_FALSE(handler->isGesturing());
  EXPECT_FALSE(listener->HasClipOverride()) << "its controller has no dance states";
  EXPECT_TRUE(sent.empty());
  listener->PlayEmoji(Item(30));
  EXPECT_TRUE(listener->isShowEmote);
}

}  // namespace
}  // namespace ht
