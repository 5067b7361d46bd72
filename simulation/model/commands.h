// The game's 14 commands: discrete player actions that a client sends once
// and the engine attaches to one of that player's ticks.
//
// Type numbers follow registration order after the engine's own two types,
// so the order of CommandSetup::CreateCommands fixes them on the wire:
// InitGameCommand is 3, ControllableWallCommand 16, in every match. Each
// command lists its fields once in Serialize, which writes or reads them by
// the stream's direction. A new command has every field zero, false or none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/simengine/command.h"
#include "platform/simengine/entity.h"

namespace ht {

struct SimulationConfig;

template <uint16_t TypeNo>
class GameCommand : public CommandBase {
 public:
  static constexpr uint16_t kTypeNumber = TypeNo;
  uint16_t TypeNumber() const override { return TypeNo; }
};

class InitGameCommand : public GameCommand<3> {
 public:
  EntityRef character;
  void Serialize(BitStream& s) override { s.Serialize(character); }
};

class InteractCommand : public GameCommand<4> {
 public:
  EntityRef Interactable;
  bool isLoot = false;  // from the loot button
  void Serialize(BitStream& s) override {
    s.Serialize(Interactable);
    s.Serialize(isLoot);
  }
};

class HideCommand : public GameCommand<5> {
 public:
  bool hide = false;
  bool canExit = false;
  void Serialize(BitStream& s) override {
    s.Serialize(hide);
    s.Serialize(canExit);
  }
};

class MeleeCommand : public GameCommand<6> {
 public:
  bool doingMeleeAttack = false;
  void Serialize(BitStream& s) override { s.Serialize(doingMeleeAttack); }
};

class HorrorCommand : public GameCommand<7> {
 public:
  bool doingSkill = false;
  void Serialize(BitStream& s) override { s.Serialize(doingSkill); }
};

class TransformationCommand : public GameCommand<8> {
 public:
  bool isTransforming = false;
  void Serialize(BitStream& s) override { s.Serialize(isTransforming); }
};

class CheckKillCommand : public GameCommand<9> {
 public:
  bool check = false;  // always sent false; the rules never read it
  bool endCheck = false;
  void Serialize(BitStream& s) override {
    s.Serialize(check);
    s.Serialize(endCheck);
  }
};

class EmojiCommand : public GameCommand<10> {
 public:
  int32_t emojiIndex = 0;
  int32_t youtubeIndex = 0;  // the selected creator for the creator's spray, else 0
  bool isSpray = false;
  void Serialize(BitStream& s) override {
    s.Serialize(emojiIndex);
    s.Serialize(youtubeIndex);
    s.Serialize(isSpray);
  }
};

class GesturingCommand : public GameCommand<11> {
 public:
  bool isGesturing = false;
  void Serialize(BitStream& s) override { s.Serialize(isGesturing); }
};

class SwitchItemCommand : public GameCommand<12> {
 public:
  uint8_t slotA = 0;
  uint8_t slotB = 0;
  void Serialize(BitStream& s) override {
    s.Serialize(slotA);
    s.Serialize(slotB);
  }
};

class DropItemCommand : public GameCommand<13> {
 public:
  uint8_t slot = 0;
  void Serialize(BitStream& s) override { s.Serialize(slot); }
};

class SpectatorCommand : public GameCommand<14> {
 public:
  EntityRef spectatingTo;
  void Serialize(BitStream& s) override { s.Serialize(spectatingTo); }
};

class LeaveGameCommand : public GameCommand<15> {
 public:
  bool exit = false;
  void Serialize(BitStream& s) override { s.Serialize(exit); }
};

class ControllableWallCommand : public GameCommand<16> {
 public:
  EntityRef wall;
  bool active = false;
  void Serialize(BitStream& s) override {
    s.Serialize(wall);
    s.Serialize(active);
  }
};

struct CommandSetup {
  static constexpr int kCommandCount = 14;
  // One new instance of each game command, in type-number order. Reads
  // neither argument.
  static std::vector<std::unique_ptr<CommandBase>> CreateCommands(
      const void* runtimeConfig = nullptr, const SimulationConfig* simulationConfig = nullptr);
  // Registers the 14 types in that order after the engine's own.
  static void Register(CommandFactory& factory);
  // The process-wide factory holding the game's commands.
  static const CommandFactory& Factory();
};

}  // namespace ht
