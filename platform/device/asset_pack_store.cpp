/*
 * Moves packs and size queries through their states by polling. RequestSize and Retrieve note what
 * is wanted and then call Update, which reads finished requests, answers waiting queries and
 * starts or finishes downloads. Maps keyed by pack name hold the queries, the packs and the
 * transfers; the bytes of a broken download stay in its transfer, so a later Retrieve goes on from
 * them. The manifest has to be read before a Retrieve can succeed, since it gives the size and the
 * hash that Finish checks.
 */
#include "platform/device/asset_pack_store.h"

#include <cstdlib>
#include <cstring>

#include "platform/crypto/signed_token.h"
#include "platform/device/http_client.h"

namespace ht {

// Outlives a failed retrieval: Retrieve makes the Pack anew on a retry, while the bytes in `have`
// stay here to be resumed from.
struct AssetPackStore::Transfer {
  std::shared_ptr<HttpRequest> request;
  std::string have;   // verified-so-far bytes of earlier replies (not hashed yet)
  size_t offset = 0;  // the byte the running request asked from
  int resumes = 0;
};

namespace {
// An unset variable and an empty one read the same, so both get Reset's defaults.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}
}  // namespace

AssetPackStore::AssetPackStore() { Reset(); }
// Defined here because destroying the map of unique_ptr<Transfer> needs the complete Transfer
// above.
AssetPackStore::~AssetPackStore() = default;

AssetPackStore& AssetPackStore::Shared() {
  static AssetPackStore store;
  return store;
}

const char* AssetPackStore::ErrorName(Error error) {
  switch (error) {
    case Error::None: return "NO_ERROR";
    case Error::NetworkError: return "NETWORK_ERROR";
    case Error::InsufficientStorage: return "INSUFFICIENT_STORAGE";
    case Error::ServiceUnavailable: return "SERVICE_UNAVAILABLE";
    case Error::IntegrityFailure: return "INTEGRITY_FAILURE";
    case Error::UnknownPack: return "PACK_UNAVAILABLE";
  }
  return "INTERNAL_ERROR";
}

// References and pointers handed out by RequestSize, Retrieve, FindSize and Find dangle after
// this, since the maps are emptied.
void AssetPackStore::Reset() {
  transfers.clear();
  manifestRequest.reset();
  manifestState = {};
  manifest.clear();
  sizes.clear();
  packs.clear();
  pendingAnswer = nullptr;
  cellularAllowed_ = false;
  serverUrl = Env("HT_PACK_URL");
  if (serverUrl.empty()) serverUrl = "http://127.0.0.1:8082/";
  // "manifest" and "packs/" are appended directly, so the slash has to be there; back() needs the
  // non-empty text the line above ensures.
  if (serverUrl.back() != '/') serverUrl += '/';
  const std::string net = Env("HT_NETWORK");
  // Any other text, a misspelt one included, counts as Wi-Fi.
  network = net == "cellular" ? Network::Cellular : net == "offline" ? Network::Offline : Network::Wifi;
  cellularAnswer = Env("HT_CELLULAR_ANSWER") != "decline";
  freeBytes.reset();
  if (const std::string free = Env("HT_STORAGE_FREE_BYTES"); !free.empty()) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(free.c_str(), &end, 10);
    // Only a number up to the end of the text counts: "1048576" is taken, "500MB" stops at 'M' and
    // leaves the free storage unknown.
    if (end != free.c_str() && *end == '\0') freeBytes = value;
  }
  stallSeconds = 15;
  resumeLimit = 3;
}

// The pointer goes into `manifest`, so it holds only until the manifest is read again or Reset.
const PackManifestEntry* AssetPackStore::Entry(const std::string& name) const {
  for (const auto& e : manifest)
    if (e.name == name) return &e;
  return nullptr;
}

const AssetPackStore::SizeQuery& AssetPackStore::RequestSize(const std::string& name) {
  // A map entry keeps its address while others are added, so the caller may hold the returned
  // reference and watch it fill in.
  SizeQuery& query = sizes[name];
  if (query.done && query.error == Error::None) return query;
  if (query.done) query = {};  // a failed query is asked anew
  // A failed manifest would fail the new query at once, so it is forgotten and fetched again; one
  // that read well is kept.
  if (manifestState.done && manifestState.error != Error::None) manifestState = {};
  if (!manifestState.done && manifestRequest == nullptr) {
    if (network == Network::Offline) {
      manifestState = {true, Error::NetworkError, 0};
    } else {
      manifestRequest = HttpClient::Shared().Get(serverUrl + "manifest", {}, stallSeconds, 64 * 1024);
    }
  }
  // With the manifest already read, this answers the query before the call returns.
  Update();
  return query;
}

const AssetPackStore::Pack& AssetPackStore::Retrieve(const std::string& name) {
  Pack& pack = packs[name];
  // A pack that is pending, downloading, waiting or completed is left as it is, so calling this
  // repeatedly starts no second download.
  if (pack.status == Status::NotRequested || pack.status == Status::Failed) {
    const PackManifestEntry* entry = Entry(name);
    const int attempts = pack.attempts;
    pack = Pack{};
    pack.attempts = attempts;
    if (entry == nullptr) {
      // Without an entry the manifest decides the error: read well, it does not list the pack;
      // otherwise it failed or has not arrived, which counts as a network error.
      Fail(pack, manifestState.done && manifestState.error == Error::None ? Error::UnknownPack : Error::NetworkError,
           "the pack's size is not known");
      return pack;
    }
    pack.totalBytes = entry->size;
    auto& transfer = transfers[name];
    if (!transfer) transfer = std::make_unique<Transfer>();
    // Each retrieval gets the full number of resumes again, though the bytes are kept.
    transfer->resumes = 0;
    pack.downloadedBytes = transfer->have.size();
    // Only the part still to come needs room: a 1000-byte pack with 400 bytes held needs 600 free.
    if (freeBytes && *freeBytes < entry->size - transfer->have.size()) {
      Fail(pack, Error::InsufficientStorage, "not enough free storage for the pack");
      return pack;
    }
    pack.status = Status::Pending;
  }
  Update();
  return pack;
}

void AssetPackStore::ShowCellularConfirmation(std::function<void(bool)> answered) {
  pendingAnswer = std::move(answered);
}

// Leaves the transfer alone; a caller whose kept bytes are of no use clears them itself.
void AssetPackStore::Fail(Pack& pack, Error error, std::string text) {
  pack.status = Status::Failed;
  pack.error = error;
  pack.errorText = std::move(text);
}

void AssetPackStore::StartTransfer(const std::string& name, Pack& pack) {
  Transfer& transfer = *transfers[name];
  std::vector<std::string> headers;
  // With 400 bytes held this asks for "bytes=400-", the first byte not held.
  if (!transfer.have.empty()) headers.push_back("Range: bytes=" + std::to_string(transfer.have.size()) + "-");
  transfer.offset = transfer.have.size();
  transfer.request = HttpClient::Shared().Get(serverUrl + "packs/" + name, headers, stallSeconds,
                                              static_cast<size_t>(pack.totalBytes));
  ++pack.attempts;
  pack.status = Status::Downloading;
}

void AssetPackStore::Update() {
  if (pendingAnswer) {
    // Taken out before the call, so a callback that shows the dialog again, or reaches Update
    // through Retrieve, neither loses the new question nor hears this answer twice.
    auto answered = std::move(pendingAnswer);
    pendingAnswer = nullptr;
    // Set before the callback, so a Retrieve made inside it can start on mobile data at once.
    if (cellularAnswer) cellularAllowed_ = true;
    answered(cellularAnswer);
  }
  if (manifestRequest && manifestRequest->isDone()) {
    std::string error;
    if (manifestRequest->result() == HttpRequest::Result::ConnectionError) {
      manifestState = {true, Error::NetworkError, 0};
    } else if (manifestRequest->result() != HttpRequest::Result::Success) {
      manifestState = {true, Error::ServiceUnavailable, 0};
    } else if (!ReadPackManifest(manifestRequest->downloadText(), manifest, error)) {
      manifestState = {true, Error::IntegrityFailure, 0};
    } else {
      manifestState = {true, Error::None, 0};
    }
    manifestRequest.reset();
  }
  if (manifestState.done)
    for (auto& [name, query] : sizes) {
      if (query.done) continue;
      const PackManifestEntry* entry = Entry(name);
      if (manifestState.error != Error::None) query = {true, manifestState.error, 0};
      else if (entry == nullptr) query = {true, Error::UnknownPack, 0};
      else query = {true, Error::None, entry->size};
    }
  for (auto& [name, pack] : packs) {
    // Waiting packs are looked at again on each Update, so a change of network or the player's
    // consent starts them without another Retrieve.
    if (pack.status == Status::Pending || pack.status == Status::WaitingForWifi) {
      if (network == Network::Offline) {
        Fail(pack, Error::NetworkError, "no network");
      } else if (network == Network::Cellular && !cellularAllowed_) {
        pack.status = Status::WaitingForWifi;
      } else {
        StartTransfer(name, pack);
      }
      continue;
    }
    if (pack.status != Status::Downloading) continue;
    Transfer& transfer = *transfers[name];
    pack.downloadedBytes = transfer.have.size() + transfer.request->downloadText().size();
    if (transfer.request->isDone()) Finish(name, pack, transfer);
  }
}

void AssetPackStore::Finish(const std::string& name, Pack& pack, Transfer& transfer) {
  // Moved out so the transfer holds no finished request; the local one keeps it alive until this
  // returns.
  std::shared_ptr<HttpRequest> request = std::move(transfer.request);
  // The status decides before the result does, so the bytes of a body that broke off are kept too.
  // An error reply's body is never added to the pack.
  const long code = request->responseCode();
  // What the reply carried, placed where it starts: a 206 continues the bytes we have,
  // a 200 is the pack from its first byte.
  if (code == 200) transfer.have = request->takeDownload();
  else if (code == 206) transfer.have += request->takeDownload();
  pack.downloadedBytes = transfer.have.size();
  const auto result = request->result();
  if (result == HttpRequest::Result::ProtocolError) {
    if (code == 416) transfer.have.clear();  // the bytes we had do not fit the pack
    if (code == 404) Fail(pack, Error::UnknownPack, "the server has no such pack");
    else Fail(pack, Error::ServiceUnavailable, request->error());
    return;
  }
  if (transfer.have.size() > pack.totalBytes) {
    transfer.have.clear();
    Fail(pack, Error::IntegrityFailure, "the pack is longer than the manifest says");
    return;
  }
  if (transfer.have.size() < pack.totalBytes) {
    // Broken off or cut short: resume from the last byte, a few times, before giving up.
    const bool noReply = result == HttpRequest::Result::ConnectionError && code == 0;
    // With no status at all there is no resume. Otherwise a limit of 3 allows the first GET and
    // three resumes; a fourth short reply fails the pack, its bytes kept for the next Retrieve.
    if (noReply || transfer.resumes >= resumeLimit) {
      Fail(pack, Error::NetworkError, result == HttpRequest::Result::ConnectionError ? request->error()
                                                                                      : "the pack arrived cut short");
      return;
    }
    ++transfer.resumes;
    // The next Update sends the resume, after checking the network again.
    pack.status = Status::Pending;
    return;
  }
  const PackManifestEntry* entry = Entry(name);
  std::string why;
  // The hash covers the joined bytes of all replies, so a resume that does not fit the earlier
  // part shows up here.
  if (entry == nullptr || !ConstantTimeEquals(Sha256Hex(transfer.have), entry->sha256)) {
    transfer.have.clear();
    Fail(pack, Error::IntegrityFailure, "the pack's SHA-256 does not match the manifest");
    return;
  }
  if (!ReadPackArchive(transfer.have, pack.files, why)) {
    transfer.have.clear();
    Fail(pack, Error::IntegrityFailure, "the pack does not read: " + why);
    return;
  }
  // `files` holds the pack now, so the raw archive need not stay in memory as well.
  transfer.have.clear();
  transfer.have.shrink_to_fit();
  pack.status = Status::Completed;
}

const AssetPackStore::SizeQuery* AssetPackStore::FindSize(const std::string& name) const {
  auto it = sizes.find(name);
  return it == sizes.end() ? nullptr : &it->second;
}

// Unlike Retrieve, looks without adding an entry: null means the pack was never asked for.
const AssetPackStore::Pack* AssetPackStore::Find(const std::string& name) const {
  auto it = packs.find(name);
  return it == packs.end() ? nullptr : &it->second;
}

}  // namespace ht
