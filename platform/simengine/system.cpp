#include "platform/simengine/system.h"

#include <atomic>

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

int SystemList::IndexOfName(const std::string& name) const {
  for (size_t i = 0; i < systems_.size(); ++i)
    if (systems_[i]->Name() == name) return int(i);
  return -1;
}

}  // namespace ht
