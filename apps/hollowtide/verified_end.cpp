/*
 * Note records ticks until one has ended and seals that one at once; before that, ToJson hashes
 * the held frame on each call.
 */
#include "apps/hollowtide/verified_end.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/simengine/frame.h"
#include "simulation/model/singletons.h"

namespace ht {

void VerifiedEnd::Note(const Frame& verified) {
  // Must precede the ended_ return, or a finished record would block the next match; after tick
  // 50, 49 resets but 50 does not.
  if (any_ && verified.Number() < tick_) *this = VerifiedEnd{};
  if (ended_) return;
  const SingletonGameController* controller = verified.GetSingleton<SingletonGameController>();
  any_ = true;
  ended_ = controller != nullptr && controller->ended;
  tick_ = verified.Number();
  held_ = &verified;
  if (ended_) Seal();
}

void VerifiedEnd::Seal() {
  if (held_ == nullptr) return;
  checksum_ = held_->Checksum();
  // Switches ToJson to the stored checksum_ and makes a repeated Seal do nothing.
  held_ = nullptr;
}

nlohmann::json VerifiedEnd::ToJson() const {
  if (!any_) return nullptr;
  return {{"tick", tick_}, {"checksum", fmt::format("{:016x}", held_ != nullptr ? held_->Checksum() : checksum_)}, {"matchEnded", ended_}};
}

}  // namespace ht
