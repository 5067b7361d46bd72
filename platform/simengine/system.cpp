/*
 * Gives each signal interface a slot number and gathers the registered list makers, then runs them
 * all as a system list is built, so its handler lists are ready beforehand.
 */
#include "platform/simengine/system.h"


namespace ht {

namespace detail {
int NextSignalSlot() {
  static int next = 0;
  return next++;
}

namespace {
std::vector<SignalListMaker>& Registry() {
  // Being local, it is constructed on first use, whichever source file's start-up registration
  // comes first.
  static std::vector<SignalListMaker> makers;
  return makers;
}
}  // namespace

bool RegisterSignal(SignalListMaker make) {
  Registry().push_back(make);
  return true;
}
const std::vector<SignalListMaker>& RegisteredSignals() { return Registry(); }
}  // namespace detail

SystemList::SystemList(std::vector<std::unique_ptr<SystemBase>> systems)
    : systems_(std::move(systems)) {
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->runtimeIndex_ = int(i);
  handlerCache_.reserve(detail::RegisteredSignals().size());
  for (detail::SignalListMaker make : detail::RegisteredSignals()) make(*this);
}

}  // namespace ht
