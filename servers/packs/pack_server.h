// PackServer: the loopback stand-in for the store's asset-delivery service. At start it
// builds each pack of the pack table (data/packs/packs.json: every pack's name and the
// data folders it is made of) into one archive (platform/device/pack_archive.h) and
// serves, on 127.0.0.1 only:
//
//   GET /manifest        every pack in download order with its size and SHA-256
//   GET /packs/<name>    the pack's archive; "Range: bytes=N-" (or N-M) answers 206 from N
//
// Bodies go out at most `bytesPerSecond` (0: as fast as the link goes). A fault script
// makes the service misbehave as phones meet it, one fault per pack request, in order:
//
//   "<pack>:<fault>[*N|*always]" entries, comma-separated, e.g. "item:503,news:reset*2"
//   503       the request is answered 503 (with Retry-After: 1)
//   reset     half of the body is sent, then the connection is dropped
//   truncate  a well-formed reply that holds only the first half of the body
//   hash      the whole body, with one byte changed, so its SHA-256 does not match
//   slow      nothing for `slowStartMilliseconds`, then the body
//
// A pack "*" fault applies to every pack. Counts: how many requests it hits (1 unless
// given; "always" for every one). The server counts what it served for the tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device/pack_archive.h"

namespace ht {

struct PackFault {
  enum class Kind { Unavailable, Reset, Truncate, WrongHash, SlowStart };
  std::string pack;   // a pack name, or "*" for any
  Kind kind = Kind::Unavailable;
  int remaining = 1;  // requests it still hits; -1: every one
};

// Parses a fault script; false with the reason in `error`.
bool ParsePackFaults(const std::string& script, std::vector<PackFault>& faults, std::string& error);

struct PackServerSettings {
  int port = 0;                         // 0: any free port
  std::filesystem::path dataRoot;       // the game's data folder
  std::filesystem::path table;          // empty: dataRoot / "packs/packs.json"
  uint64_t bytesPerSecond = 0;          // 0: no throttle
  int slowStartMilliseconds = 2000;
  std::vector<PackFault> faults;
};

class PackServer {
 public:
  explicit PackServer(PackServerSettings settings);
  ~PackServer();
  PackServer(const PackServer&) = delete;
  PackServer& operator=(const PackServer&) = delete;

  // Builds the packs (false with `error` when the table or a folder does not read).
  bool Build(std::string& error);
  // Builds, binds and serves until Stop; `onListening` gets the bound port first.
  bool Run(const std::function<void(int)>& onListening, std::string& error);
  void Stop();

  const std::vector<PackManifestEntry>& manifest() const { return entries; }
  const std::string* Archive(const std::string& name) const;

 private:
  struct Impl;
  PackServerSettings settings;
  std::vector<PackManifestEntry> entries;
  std::map<std::string, std::string> archives;
  std::unique_ptr<Impl> impl;
};

}  // namespace ht
