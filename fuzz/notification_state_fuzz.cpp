// The local-notification service's kept state as a launch reads it back: anything that
// reads is written again and reads back the same; anything else is refused with a reason.
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/device/local_notifications.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ht::LocalNotificationCenter center;
  std::string why;
  if (!center.Deserialise(ht::fuzz::AsText(data, size), &why)) {
    if (why.empty()) __builtin_trap();
    return 0;
  }
  const std::string written = center.Serialise();
  ht::LocalNotificationCenter again;
  if (!again.Deserialise(written, &why) || again.Serialise() != written) __builtin_trap();
  return 0;
}
