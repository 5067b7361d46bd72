/*
 * Turns commands into bytes and back. Encode writes the type number ahead of the fields; Decode
 * reads it first, has Make build a command of that type, then lets the command read its own
 * fields.
 */
#include "platform/simengine/command.h"

namespace ht {

uint16_t CommandFactory::Register(Maker maker) {
  makers_.push_back(std::move(maker));
  // The first maker gets 3 + 1 - 1 = 3, which Make maps back to index 0.
  return uint16_t(kFirstGameType + makers_.size() - 1);
}

std::unique_ptr<CommandBase> CommandFactory::Make(uint16_t typeNumber) const {
  if (typeNumber < kFirstGameType) return nullptr;
  size_t i = size_t(typeNumber - kFirstGameType);
  if (i >= makers_.size()) return nullptr;
  return makers_[i]();
}

std::vector<uint8_t> CommandFactory::Encode(CommandBase& command) const {
  BitStream s = BitStream::ForWriting();
  uint16_t type = command.TypeNumber();
  s.Serialize(type);
  command.Serialize(s);
  return s.Bytes();
}

std::unique_ptr<CommandBase> CommandFactory::Decode(std::span<const uint8_t> bytes,
                                                    std::string* error) const {
  BitStream s = BitStream::ForReading(bytes);
  uint16_t type = 0;
  s.Serialize(type);
  if (!s.Ok()) {
    if (error) *error = "command: truncated type number";
    return nullptr;
  }
  auto command = Make(type);
  if (!command) {
    if (error) *error = "command: unknown type number " + std::to_string(type);
    return nullptr;
  }
  command->Serialize(s);
  // The fields are checked once they have all been read, so a command that failed partway is
  // destroyed here, not returned.
  if (!s.Ok()) {
    if (error) *error = "command: " + s.Error();
    return nullptr;
  }
  return command;
}

}  // namespace ht
