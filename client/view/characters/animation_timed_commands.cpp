/*
 * Stores the model's action flags and turns their changes into encoded commands. A setter drops a
 * write of the current value, stores the new one, and goes on to build and send a command only
 * when the model is local. Send hands the bytes to the channel when one is set, else to the
 * running match's runner.
 */
#include "client/view/characters/animation_timed_commands.h"

#include <fmt/format.h>

#include "client/online/game_director.h"
#include "client/online/simulation_runner.h"
#include "platform/engine/log.h"
#include "simulation/model/commands.h"

namespace ht {

void AnimationTimedCommands::Send(std::vector<uint8_t> bytes) {
  if (channel) {
    channel(std::move(bytes));
    return;
  }
  // Without a director or a runner the command is dropped. The flag has changed all the same, so
  // writing that value again does not send it later.
  if (GameDirector* director = GameDirector::instance)
    if (SimulationRunner* runner = director->Runner()) runner->SendCommand(std::move(bytes));
}

void AnimationTimedCommands::SetGesturing(bool value) {
  if (gesturing == value) return;
  gesturing = value;
  if (!isLocal) return;
  GesturingCommand command;
  command.isGesturing = value;
  Send(CommandSetup::Factory().Encode(command));
}

void AnimationTimedCommands::SetTransforming(bool value) {
  if (transforming == value) return;
  transforming = value;
  if (!isLocal) return;
  TransformationCommand command;
  command.isTransforming = value;
  Send(CommandSetup::Factory().Encode(command));
}

void AnimationTimedCommands::SetHiding(bool value) {
  if (hiding == value) return;
  // Must be stored before the call: SendHideCommand takes the hide value from the flag, not from
  // an argument.
  hiding = value;
  SendHideCommand(false);
}

void AnimationTimedCommands::SetMeleeAttacking(bool value) {
  if (meleeAttacking == value) return;
  // Kept only for the log line, which shows the change from old to new.
  bool old = meleeAttacking;
  meleeAttacking = value;
  if (horrorModel)
    EngineLog::Info(fmt::format("isMeleeAttacking set: {} old: {}", value ? "True" : "False", old ? "True" : "False"));
  if (!isLocal) return;
  MeleeCommand command;
  command.doingMeleeAttack = value;
  Send(CommandSetup::Factory().Encode(command));
}

void AnimationTimedCommands::SetHorrorSkill(bool value) {
  if (horrorSkill == value) return;
  horrorSkill = value;
  if (!isLocal) return;
  HorrorCommand command;
  command.doingSkill = value;
  Send(CommandSetup::Factory().Encode(command));
}

void AnimationTimedCommands::SendHideCommand(bool canExit) {
  if (!isLocal) return;
  HideCommand command;
  command.hide = hiding;
  command.canExit = canExit;
  Send(CommandSetup::Factory().Encode(command));
}

void AnimationTimedCommands::SendEndCheckHit() {
  if (!isLocal) return;
  CheckKillCommand command;
  command.check = false;
  command.endCheck = true;
  Send(CommandSetup::Factory().Encode(command));
}

}  // namespace ht
