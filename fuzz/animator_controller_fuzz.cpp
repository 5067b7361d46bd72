// An animator controller file (states, clips, parameters, layers, transitions). One that
// reads must give a controller whose look-ups answer; a file refused with
// AnimatorControllerError is fine, any other failure is not.
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_target.h"
#include "platform/engine/animator_controller.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto description = nlohmann::json::parse(ht::fuzz::AsText(data, size), nullptr, false);
  if (description.is_discarded()) return 0;
  try {
    const auto controller = ht::AnimatorController::Parse(description, "fuzz.json");
    (void)controller->FindParameter("Speed");
    (void)controller->FindLayer("Attack");
    (void)controller->FindState(0, "Idle");
  } catch (const ht::AnimatorControllerError&) {
  }
  return 0;
}
