// The tolerant dictionary reader: any text gives a dictionary, never a fault,
// and writing the dictionary out never fails either.
#include <string>

#include "client/foundation/json_helpers.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t end = 0;
  const auto dic = ht::SuperJson::ParseJSON(ht::fuzz::AsText(data, size), 0, end);
  if (end > size) __builtin_trap();
  (void)ht::SuperJson::ToJson(&dic);
  (void)ht::SuperJson::ReadDic(dic);
  return 0;
}
