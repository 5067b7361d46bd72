// A localisation table (CSV with a Key,<Language>... header), then a lookup.
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/engine/localisation.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ht::Localisation tables;
  if (tables.LoadText(std::string(ht::fuzz::AsText(data, size)), "fuzz.csv")) {
    for (const auto& language : tables.languages()) tables.SetLanguage(language);
    (void)tables.GetTerm("ButtonAccept");
  }
  return 0;
}
