// An activated link's address as the deep-link manager checks it: an invite it accepts
// is one of the two exact forms, with a value of the allowed characters.
#include "client/services/deep_linking_manager.h"
#include "fuzz/fuzz_target.h"

#include <cctype>

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string address(ht::fuzz::AsText(data, size));
  const ht::DeepLinkingAction action = ht::DeepLinkingManager::Classify({address, "", {}});
  if (action.actionType != ht::DeepLinkingAction::ActionType::None) {
    if (action.value.empty() || action.value.size() > 32) __builtin_trap();
    for (char c : action.value)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) __builtin_trap();
  }
  return 0;
}
