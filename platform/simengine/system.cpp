#include "platform/simengine/system.h"


namespace ht {

namespace detail {
int NextSignalSlot() {
  static int next = 0;
  return next++;
}
}  // namespace detail

SystemList::SystemList(std::vector<std::unique_ptr<SystemBase>> systems)
    : systems_(std::move(systems)) {
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->runtimeIndex_ = int(i);
}

}  // namespace ht
