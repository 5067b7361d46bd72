/*
 * Holds the process's one registry and finds a type's id by a linear name search, first match
 * winning.
 */
#include "platform/simengine/component_registry.h"

namespace ht {

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

int ComponentRegistry::FindByName(const std::string& name) const {
  for (size_t i = 0; i < types_.size(); ++i)
    if (types_[i].name == name) return int(i);
  return -1;
}

}  // namespace ht
