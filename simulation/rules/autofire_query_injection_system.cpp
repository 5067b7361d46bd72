#include "simulation/rules/autofire_query_injection_system.h"

namespace ht {

void AutofireQueryInjectionSystem::Update(Frame&) {}

}  // namespace ht
