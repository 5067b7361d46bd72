// AssetPackStore: the device's asset-delivery service. Packs come from the pack server
// (servers/packs/) over HTTP GET on the shared HttpClient, whose multi handle the frame
// loop polls; Update() (once a frame) reads what the transfers did. Nothing blocks and
// nothing runs on another thread.
//
//   store.RequestSize("item")   the manifest's size of a pack (one manifest fetch serves all)
//   store.Retrieve("item")      starts or keeps the download; progress, status and error
//
// A retrieval checks the free storage first, waits for Wi-Fi on a cellular connection
// until the player allows mobile data (ShowCellularConfirmation, the platform's dialog),
// resumes a broken or cut-short body with "Range: bytes=N-" a few times by itself, and
// completes only when the whole pack is there, its SHA-256 equals the manifest's and its
// archive reads; then `files` holds the pack's files. Bytes that failed the hash are
// dropped, never resumed from. Errors: network (no reply at all, or resumes used up),
// insufficient storage, and the others (service unavailable, integrity, unknown pack).
//
// Settings come from the environment when the store is made: HT_PACK_URL (the server,
// default http://127.0.0.1:8082/), HT_NETWORK ("wifi", "cellular" or "offline"),
// HT_CELLULAR_ANSWER ("accept" or "decline": the scripted answer of the platform's
// dialog), HT_STORAGE_FREE_BYTES (the free storage the device reports).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/pack_archive.h"

namespace ht {

class HttpRequest;

class AssetPackStore {
 public:
  enum class Status { NotRequested, Pending, Downloading, WaitingForWifi, Completed, Failed };
  enum class Error { None, NetworkError, InsufficientStorage, ServiceUnavailable, IntegrityFailure, UnknownPack };
  enum class Network { Wifi, Cellular, Offline };

  struct SizeQuery {
    bool done = false;
    Error error = Error::None;
    uint64_t bytes = 0;
  };
  struct Pack {
    Status status = Status::NotRequested;
    Error error = Error::None;
    std::string errorText;
    uint64_t totalBytes = 0, downloadedBytes = 0;
    std::vector<PackFile> files;  // the verified pack, once completed
    int attempts = 0;             // GETs made for this pack (resumes included)
  };

  static AssetPackStore& Shared();
  static const char* ErrorName(Error error);

  std::string serverUrl;              // ends with '/'
  Network network = Network::Wifi;
  bool cellularAnswer = true;         // the scripted answer of the cellular dialog
  std::optional<uint64_t> freeBytes;  // empty: nothing known, taken as enough
  double stallSeconds = 15;           // no byte for this long: the transfer is broken
  int resumeLimit = 3;                // resumes of one retrieval before a network error

  // The size of a pack from the manifest; fetched again once a query failed.
  const SizeQuery& RequestSize(const std::string& name);
  const Pack& Retrieve(const std::string& name);
  // The platform's "download over mobile data?" dialog; `answered` gets the player's
  // choice at a later Update. Allowing mobile data holds for the rest of the run.
  void ShowCellularConfirmation(std::function<void(bool)> answered);
  bool cellularAllowed() const { return cellularAllowed_; }
  void Update();
  const Pack* Find(const std::string& name) const;
  const SizeQuery* FindSize(const std::string& name) const;
  // Back to a fresh device state, with the settings read anew from the environment.
  void Reset();

  AssetPackStore();
  ~AssetPackStore();

 private:
  struct Transfer;
  void StartTransfer(const std::string& name, Pack& pack);
  void Finish(const std::string& name, Pack& pack, Transfer& transfer);
  void Fail(Pack& pack, Error error, std::string text);
  const PackManifestEntry* Entry(const std::string& name) const;

  std::shared_ptr<HttpRequest> manifestRequest;
  SizeQuery manifestState;
  std::vector<PackManifestEntry> manifest;
  std::map<std::string, SizeQuery> sizes;
  std::map<std::string, Pack> packs;
  std::map<std::string, std::unique_ptr<Transfer>> transfers;
  std::function<void(bool)> pendingAnswer;
  bool cellularAllowed_ = false;
};

}  // namespace ht
