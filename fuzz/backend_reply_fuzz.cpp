// A reply from the backend as the client reads it: the reply envelope (first
// byte even: enciphered here first, odd: the body as received) and then its
// data as the version feed and as the news list.
#include <string>
#include <vector>

#include "platform/crypto/crypt_manager.h"
#include "client/foundation/json_helpers.h"
#include "client/online/game_version_manager.h"
#include "client/online/webrequest_manager.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string body(ht::fuzz::AsText(data + 1, size - 1));
  if ((data[0] & 1) == 0) body = ht::CryptManager::EncryptString(body);
  ht::WebrequestManager::Response response;
  try {
    response = ht::WebrequestManager::DecodeReply(body);
  } catch (const std::exception&) {
    return 0;
  }
  try {
    ht::GameVersionManager feed;
    ht::JsonOverwrite(response.data, feed);
  } catch (const std::exception&) {
  }
  try {
    (void)ht::ParseJson(response.data).get<std::vector<ht::GameVersionManager::News>>();
  } catch (const std::exception&) {
  }
  return 0;
}
