/*
 * Checks how commands are numbered, written to bytes and read back. Fill puts telling values into
 * a command, Encode writes its type number followed by its fields, and Decode builds a new command
 * from such bytes or returns null with an error text. The round trip compares bytes with bytes, so
 * it needs no equality operator on the commands.
 */
#include "simulation/model/commands.h"

#include <gtest/gtest.h>

#include <random>

namespace ht {
namespace {

// Fills every field with a value that differs from its default.
void Fill(CommandBase& c, int seed) {
  EntityRef e{seed + 1, seed + 7};
  bool t = seed % 2 == 0;
  // The cast succeeds just for the matching type, so one call fills one kind of command. A new
  // command type needs its own line here, or the round trip would run on its default values.
  if (auto* x = dynamic_cast<InitGameCommand*>(&c)) x->character = e;
  if (auto* x = dynamic_cast<InteractCommand*>(&c)) x->Interactable = e, x->isLoot = t;
  if (auto* x = dynamic_cast<HideCommand*>(&c)) x->hide = t, x->canExit = !t;
  if (auto* x = dynamic_cast<MeleeCommand*>(&c)) x->doingMeleeAttack = t;
  if (auto* x = dynamic_cast<HorrorCommand*>(&c)) x->doingSkill = t;
  if (auto* x = dynamic_cast<TransformationCommand*>(&c)) x->isTransforming = t;
  if (auto* x = dynamic_cast<CheckKillCommand*>(&c)) x->check = !t, x->endCheck = t;
  if (auto* x = dynamic_cast<EmojiCommand*>(&c)) x->emojiIndex = -seed, x->youtubeIndex = 231, x->isSpray = t;
  if (auto* x = dynamic_cast<GesturingCommand*>(&c)) x->isGesturing = t;
  if (auto* x = dynamic_cast<SwitchItemCommand*>(&c)) x->slotA = uint8_t(seed), x->slotB = 255;
  if (auto* x = dynamic_cast<DropItemCommand*>(&c)) x->slot = uint8_t(seed + 3);
  if (auto* x = dynamic_cast<SpectatorCommand*>(&c)) x->spectatingTo = e;
  if (auto* x = dynamic_cast<LeaveGameCommand*>(&c)) x->exit = t;
  if (auto* x = dynamic_cast<ControllableWallCommand*>(&c)) x->wall = e, x->active = t;
}

TEST(CommandsTest, TypeNumbersFollowTheFixedOrder) {
  auto commands = CommandSetup::CreateCommands();
  ASSERT_EQ(commands.size(), 14u);
  // Numbers start at 3 and follow list order, so the 14 commands take 3 to 16, and 2 and 17 are
  // the nearest numbers that make nothing.
  for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(commands[i]->TypeNumber(), 3 + i);
  const CommandFactory& f = CommandSetup::Factory();
  EXPECT_EQ(f.Count(), 14);
  EXPECT_NE(dynamic_cast<InitGameCommand*>(f.Make(3).get()), nullptr);
  EXPECT_NE(dynamic_cast<ControllableWallCommand*>(f.Make(16).get()), nullptr);
  EXPECT_EQ(f.Make(17), nullptr);
  EXPECT_EQ(f.Make(2), nullptr);

  // One earlier registration would push each command's number up by one, so Register throws rather
  // than accept a shifted order.
  CommandFactory shifted;
  shifted.Register([] { return std::make_unique<LeaveGameCommand>(); });
  EXPECT_THROW(CommandSetup::Register(shifted), std::logic_error);
}

TEST(CommandsTest, EveryCommandRoundTripsWithItsFieldsAndType) {
  const CommandFactory& f = CommandSetup::Factory();
  for (int seed : {0, 1, 5}) {
    for (auto& c : CommandSetup::CreateCommands()) {
      Fill(*c, seed);
      auto bytes = f.Encode(*c);
      std::string error;
      auto back = f.Decode(bytes, &error);
      ASSERT_NE(back, nullptr) << error;
      EXPECT_EQ(back->TypeNumber(), c->TypeNumber());
      EXPECT_EQ(f.Encode(*back), bytes) << c->TypeNumber();
    }
  }
  // Field order on the wire: type, then index, version, then the flag.
  ControllableWallCommand wall;
  wall.wall = {2, 1};
  wall.active = true;
  auto bytes = f.Encode(wall);
  // The type takes two bytes, low byte first (16, 0), then four each for index 2 and version 1,
  // then one for the flag.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{16, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(CommandsTest, TruncatedAndRandomBytesNeverCrash) {
  const CommandFactory& f = CommandSetup::Factory();
  for (auto& c : CommandSetup::CreateCommands()) {
    Fill(*c, 2);
    auto bytes = f.Encode(*c);
    // Runs over each strict prefix, from no bytes at all up to one byte short.
    for (size_t n = 0; n < bytes.size(); ++n) {
      std::string error;
      EXPECT_EQ(f.Decode(std::span(bytes.data(), n), &error), nullptr) << c->TypeNumber() << " " << n;
      EXPECT_FALSE(error.empty());
    }
  }
  std::mt19937 rng(11);
  int decoded = 0;
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> junk(rng() % 20);
    for (auto& b : junk) b = uint8_t(rng());
    // The low type byte falls in 3 to 18, so most junk gets past the type lookup while 17 and 18
    // still try unknown types.
    if (junk.size() >= 2) junk[0] = uint8_t(3 + rng() % 16), junk[1] = 0;
    std::string error;
    decoded += f.Decode(junk, &error) != nullptr;
  }
  // Shows that some junk decoded in full, so the loop did not stop at the type check each time.
  EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace ht
