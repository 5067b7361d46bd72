// A request to the backend stand-in. First byte: bit 0 picks the version
// service or the backend, bit 1 sends the rest as the body itself, else the
// rest is a plain {"method", "data"} envelope whose "data" text (when it is
// a text) is enciphered too, so the search reaches the request records. A record
// whose "guid" is "@" is sent as the player the target made at start, so the profile
// operations are reached on a real profile (the envelope gets its device secret).
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/crypto/crypt_manager.h"
#include "fuzz/fuzz_target.h"
#include "platform/simengine/json_text.h"
#include "servers/backend/backend_server.h"
#include "servers/backend/profile_methods.h"

namespace {
std::unique_ptr<ht::BackendServer> server;
std::string knownGuid, knownSecret;

std::string Envelope(const std::string& method, const std::string& record) {
  nlohmann::ordered_json j{{"method", method},
                           {"data", ht::CryptManager::EncryptWith(ht::CryptManager::Password(), record)}};
  return ht::CryptManager::EncryptWith(ht::CryptManager::Password(), j.dump());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ht::BackendSettings settings;
  settings.database = ":memory:";
  settings.dataRoot = ht::fuzz::DataDir();
  settings.currentTime = "2026-01-01 00:00:00";
  server = std::make_unique<ht::BackendServer>(settings);
  if (!server->Open()) __builtin_trap();
  std::string reply;
  if (server->Answer(false, Envelope("player_load", R"({"deviceID":"fuzz","nick":"Fuzz"})"), reply) != 200) __builtin_trap();
  const auto answer = nlohmann::json::parse(ht::CryptManager::DecryptWith(ht::CryptManager::Password(), reply));
  const auto profile = nlohmann::json::parse(answer["data"].get<std::string>());
  knownGuid = profile["guid"].get<std::string>();
  knownSecret = profile.value(ht::kDeviceSecretKey, std::string());
  if (knownGuid.empty() || knownSecret.empty()) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool versionService = data[0] & 1;
  std::string rest(ht::fuzz::AsText(data + 1, size - 1));
  std::string body;
  if (data[0] & 2) {
    body = rest;
  } else {
    std::string envelope = rest;
    if (!ht::JsonTooDeep(rest)) {
      auto j = nlohmann::ordered_json::parse(rest, nullptr, false);
      if (j.is_object() && j.contains("data") && j["data"].is_string()) {
        std::string record = j["data"].get<std::string>();
        if (!ht::JsonTooDeep(record)) {
          auto inner = nlohmann::ordered_json::parse(record, nullptr, false);
          if (inner.is_object() && inner.value("guid", nlohmann::ordered_json()) == "@") {
            inner["guid"] = knownGuid;
            record = inner.dump();
            if (!j.contains(ht::kDeviceSecretKey)) j[ht::kDeviceSecretKey] = knownSecret;
          }
        }
        j["data"] = ht::CryptManager::EncryptWith(ht::CryptManager::Password(), record);
        envelope = j.dump();
      }
    }
    body = ht::CryptManager::EncryptWith(ht::CryptManager::Password(), envelope);
  }
  std::string reply;
  const int status = server->Answer(versionService, body, reply);
  if (status != 200 && status != 400) __builtin_trap();
  if (status == 200) {
    // Every answer is a reply the client can read.
    auto j = nlohmann::json::parse(ht::CryptManager::DecryptWith(ht::CryptManager::Password(), reply));
    if (!j.is_object() || !j["code"].is_number_integer() || !j["data"].is_string()) __builtin_trap();
  }
  return 0;
}
