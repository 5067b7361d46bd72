#include "simulation/rules/ai_query_injection_system.h"

namespace ht {

void AIQueryInjectionSystem::Update(Frame&) {}

}  // namespace ht
