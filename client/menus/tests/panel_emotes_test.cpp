// The in-match emote wheel: one button per equipped slot (empty slots hidden), a chosen
// emote sent to the match as its command (a graffiti as a spray, the creator's graffiti
// with the chosen creator) and the wheel closed.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "client/foundation/tests/client_fixture.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_combat_feedback.h"
#include "client/menus/panel_registry.h"
#include "client/view/characters/character_templates.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/resources.h"
#include "platform/engine/ui_controls.h"
#include "simulation/model/commands.h"

namespace ht::test {
namespace {

// Fixture that opens the wheel from the UI and character data on disk and replaces the panel's
// outgoing hooks with its own lambdas. Pressing a button ends in sendCommand, which stores the raw
// bytes in sent, and Sent turns them back into a command the tests can read field by field.
class EmoteWheelTest : public ClientTest {
 protected:
  EmoteWheelTest() {
    const auto data = std::filesystem::path(HT_SOURCE_DIR) / "data";
    PanelLibrary::LoadFolder(data / "ui", engine->resources());
    LoadCharacterPacks(data, engine->resources());
    canvas = menu_widgets::MakeCanvas(nullptr, "Match", 40);
    registry.Add<PanelEmotesInGame>(PanelEmotesInGame::kPanel, [this] { return canvas; });
    PanelEmotesInGame::sendCommand = [this](std::vector<uint8_t> bytes) { sent.push_back(std::move(bytes)); };
    PanelEmotesInGame::creatorIndex = [] { return 4; };
  }
  // The hooks are static and two of them were set by this fixture, one capturing this. They are
  // reset here so that a later test can't call into a destroyed fixture.
  ~EmoteWheelTest() override {
    registry.Clear();
    PanelEmotes::equippedEmotes = nullptr;
    PanelEmotesInGame::sendCommand = nullptr;
    PanelEmotesInGame::creatorIndex = nullptr;
  }
  // The slots hook is replaced before the panel opens, so the wheel is filled from the slots this
  // call was given.
  PanelEmotesInGame* Open(std::vector<int32_t> slots) {
    PanelEmotes::equippedEmotes = [slots] { return slots; };
    registry.Open(PanelEmotesInGame::kPanel);
    return registry.Instance<PanelEmotesInGame>(PanelEmotesInGame::kPanel, false);
  }
  // The command is owned by decoded, so a pointer from an earlier call dies with the next one. The
  // result is null when the bytes hold another kind of command, and at() throws when fewer than i
  // + 1 commands were sent.
  const EmojiCommand* Sent(size_t i) {
    decoded = CommandSetup::Factory().Decode(sent.at(i), nullptr);
    return dynamic_cast<const EmojiCommand*>(decoded.get());
  }
  PanelRegistry& registry = PanelRegistry::Get();
  GameObject* canvas = nullptr;
  std::vector<std::vector<uint8_t>> sent;
  std::unique_ptr<CommandBase> decoded;
};

TEST_F(EmoteWheelTest, EmptySlotsHideTheirButtonsAndAChosenEmoteIsSentAndClosesTheWheel) {
  PanelEmotesInGame* wheel = Open({29, -1, 31});
  ASSERT_NE(wheel, nullptr);
  ASSERT_EQ(wheel->emotesButtons.size(), 6u);
  EXPECT_TRUE(wheel->emotesButtons[0].button->gameObject()->activeSelf());
  EXPECT_FALSE(wheel->emotesButtons[1].button->gameObject()->activeSelf());
  EXPECT_TRUE(wheel->emotesButtons[2].button->gameObject()->activeSelf());
  EXPECT_FALSE(wheel->emotesButtons[3].button->gameObject()->activeSelf());  // no slot at all

  wheel->emotesButtons[0].button->onClick.Invoke();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_NE(Sent(0), nullptr);
  EXPECT_EQ(Sent(0)->emojiIndex, 29);
  EXPECT_FALSE(Sent(0)->isSpray);
  EXPECT_FALSE(registry.Shown(PanelEmotesInGame::kPanel));

  // The first choice closed the wheel, so it is opened again. The first command stays in sent,
  // which puts this one at index 1.
  wheel = Open({29, -1, 31});
  wheel->emotesButtons[2].button->onClick.Invoke();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Sent(1)->emojiIndex, 31);
  EXPECT_TRUE(Sent(1)->isSpray);
  // The creator hook returns 4 throughout, so 0 shows that an ordinary graffiti ignores it.
  EXPECT_EQ(Sent(1)->youtubeIndex, 0);
}

TEST_F(EmoteWheelTest, TheCreatorsGraffitiCarriesTheChosenCreator) {
  // The resource key holds the id padded to four digits, while the slot below holds the plain
  // number 231. It is registered before the wheel opens, so that its button has an item to show.
  engine->resources().RegisterData("item/EmojiInfo0231",
                                   nlohmann::json::parse(R"({"id":"0231","emojiType":7,"icon":"icon0231",
                                                            "graffitiMaterial":"graffiti_skull_tag"})"));
  PanelEmotesInGame* wheel = Open({231});
  ASSERT_TRUE(wheel->emotesButtons[0].button->gameObject()->activeSelf());
  wheel->emotesButtons[0].button->onClick.Invoke();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Sent(0)->emojiIndex, 231);
  EXPECT_EQ(Sent(0)->youtubeIndex, 4);
  EXPECT_TRUE(Sent(0)->isSpray);
}

}  // namespace
}  // namespace ht::test
