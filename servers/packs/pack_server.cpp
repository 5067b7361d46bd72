/*
 * Packs the data folders named in a JSON table into archives held in memory and serves them over
 * loopback HTTP, playing scripted faults on the way. Run calls Build first, which fills entries
 * (size and hash of each pack) and archives (their bytes); Run changes neither afterwards, so
 * request threads read them without a lock. The fault counts do change with requests and are taken
 * under the mutex in Impl. Run then waits until Stop raises its flag or listening fails, so Stop
 * has to come from a signal handler or another thread.
 */
#include "servers/packs/pack_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/crypto/signed_token.h"

namespace ht {

namespace fs = std::filesystem;

// Replaces the list rather than adding to it. On failure, error is set and the faults parsed
// before the bad item stay in the list, so a caller should use it only after true. Empty items, as
// in "a:503,,b:reset", are skipped.
bool ParsePackFaults(const std::string& script, std::vector<PackFault>& faults, std::string& error) {
  faults.clear();
  std::stringstream in(script);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    const auto colon = item.find(':');
    if (colon == std::string::npos) {
      error = "fault '" + item + "' is not <pack>:<fault>";
      return false;
    }
    PackFault fault;
    fault.pack = item.substr(0, colon);
    std::string kind = item.substr(colon + 1);
    // "item:503*3" splits into kind "503" and count "3". Without a star, remaining keeps the
    // default PackFault gives it.
    if (const auto star = kind.find('*'); star != std::string::npos) {
      const std::string count = kind.substr(star + 1);
      kind = kind.substr(0, star);
      if (count == "always") {
        // Negative means never used up: the request handler lowers only counts above zero.
        fault.remaining = -1;
      } else {
        char* end = nullptr;
        const long n = std::strtol(count.c_str(), &end, 10);
        // The end check refuses trailing text such as "3x", and a number too large for long comes
        // back from strtol as LONG_MAX, which the upper bound refuses.
        if (count.empty() || *end != '\0' || n < 1 || n > 1000) {
          error = "fault '" + item + "' has a bad count";
          return false;
        }
        fault.remaining = static_cast<int>(n);
      }
    }
    if (fault.pack != "*" && !IsPackName(fault.pack)) {
      error = "fault '" + item + "' names no pack";
      return false;
    }
    if (kind == "503") fault.kind = PackFault::Kind::Unavailable;
    else if (kind == "reset") fault.kind = PackFault::Kind::Reset;
    else if (kind == "truncate") fault.kind = PackFault::Kind::Truncate;
    else if (kind == "hash") fault.kind = PackFault::Kind::WrongHash;
    else if (kind == "slow") fault.kind = PackFault::Kind::SlowStart;
    else {
      error = "fault '" + item + "': unknown fault (503, reset, truncate, hash, slow)";
      return false;
    }
    faults.push_back(std::move(fault));
  }
  return true;
}

struct PackServer::Impl {
  httplib::Server http;
  std::mutex mutex;  // guards the fault script
  // Nothing lowers this again, so a stop raised before Run ends that run as soon as it reaches its
  // wait loop.
  std::atomic<bool> stopRequested{false};
};

PackServer::PackServer(PackServerSettings s) : settings(std::move(s)), impl(std::make_unique<Impl>()) {}
PackServer::~PackServer() { Stop(); }

// The pointer leads into the archives map and holds until the next Build, which clears it. Null
// means no such pack.
const std::string* PackServer::Archive(const std::string& name) const {
  auto it = archives.find(name);
  return it == archives.end() ? nullptr : &it->second;
}

bool PackServer::Build(std::string& error) {
  const fs::path table = settings.table.empty() ? settings.dataRoot / "packs" / "packs.json" : settings.table;
  std::ifstream in(table);
  if (!in) {
    error = "cannot read the pack table " + table.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, malformed JSON gives a discarded value, which is_object refuses. The
  // contains test must precede the index, since reading a missing key of a const object is
  // undefined.
  const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (!doc.is_object() || !doc.contains("packs") || !doc["packs"].is_array()) {
    error = table.string() + ": no pack list";
    return false;
  }
  entries.clear();
  archives.clear();
  for (const auto& pack : doc["packs"]) {
    if (!pack.is_object() || !pack.contains("name") || !pack["name"].is_string() ||
        !IsPackName(pack["name"].get<std::string>()) || !pack.contains("folders") || !pack["folders"].is_array()) {
      error = table.string() + ": a pack needs a name and a list of folders";
      return false;
    }
    const std::string name = pack["name"].get<std::string>();
    std::vector<PackFile> files;
    for (const auto& folder : pack["folders"]) {
      // Checked before it is joined to the data root, so the table cannot name a folder that
      // IsSafePackPath refuses.
      if (!folder.is_string() || !IsSafePackPath(folder.get<std::string>())) {
        error = table.string() + ": pack '" + name + "' names a folder that is not a plain relative path";
        return false;
      }
      const fs::path root = settings.dataRoot / folder.get<std::string>();
      std::error_code ec;
      if (!fs::is_directory(root, ec)) {
        error = "pack '" + name + "': no folder " + root.string();
        return false;
      }
      std::vector<fs::path> found;
      for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec))
        if (it->is_regular_file(ec)) found.push_back(it->path());
      // Directory iteration has no fixed order; sorting hands the files to the archive writer in
      // the same order each time, so the hash does not hang on the file system.
      std::sort(found.begin(), found.end());
      for (const auto& file : found) {
        const std::string relative = fs::relative(file, settings.dataRoot, ec).generic_string();
        if (ec || !IsSafePackPath(relative)) {
          error = "pack '" + name + "': file " + file.string() + " has a name a pack cannot carry";
          return false;
        }
        std::ifstream data(file, std::ios::binary);
        std::stringstream bytes;
        bytes << data.rdbuf();
        files.push_back({relative, bytes.str()});
      }
    }
    std::string archive = WritePackArchive(files);
    // Size and hash are taken before the next line moves the archive away.
    entries.push_back({name, archive.size(), Sha256Hex(archive)});
    archives[name] = std::move(archive);
  }
  return true;
}

bool PackServer::Run(const std::function<void(int)>& onListening, std::string& error) {
  if (!Build(error)) return false;
  auto& http = impl->http;
  // Idle keep-alive connections end soon, so a stop does not wait long on them.
  http.set_keep_alive_timeout(1);
  const std::string manifestText = WritePackManifest(entries);
  http.Get("/manifest", [manifestText](const httplib::Request&, httplib::Response& res) {
    res.set_content(manifestText, "application/json");
  });
  http.Get(R"(/packs/([a-z0-9]{1,32}))", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    const std::string* archive = Archive(name);
    if (archive == nullptr) {
      res.status = 404;
      return;
    }
    std::optional<PackFault::Kind> fault;
    {
      // Requests run on several threads, so finding a fault and counting it down must be one step.
      // The first entry that fits wins: "item:503*2,item:reset*1" gives two 503s, then one reset,
      // then clean answers. A "*" entry has one count shared by all packs.
      std::lock_guard lock(impl->mutex);
      for (auto& f : settings.faults) {
        if (f.remaining == 0 || (f.pack != "*" && f.pack != name)) continue;
        fault = f.kind;
        if (f.remaining > 0) --f.remaining;
        break;
      }
    }
    if (fault == PackFault::Kind::Unavailable) {
      res.status = 503;
      res.set_header("Retry-After", "1");
      return;
    }
    // httplib answers a "Range: bytes=N-" (or N-M) itself from the body below, with 206
    // and Content-Range; a range outside the pack is refused here.
    size_t from = 0;
    if (req.ranges.size() > 1) {
      res.status = 416;
      return;
    }
    if (req.ranges.size() == 1) {
      const auto [first, last] = req.ranges[0];
      // httplib gives -1 for an absent end. "bytes=500-" arrives as (500, -1) and passes;
      // "bytes=-500" arrives with first = -1 and is refused here.
      if (first < 0 || static_cast<size_t>(first) >= archive->size() || (last >= 0 && last < first)) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(archive->size()));
        return;
      }
      from = static_cast<size_t>(first);
    }
    // A copy for this request, so the faults below leave the stored archive whole. It is shared
    // with the content provider, which runs after this handler has returned.
    auto body = std::make_shared<std::string>(*archive);
    // A reset drops the connection halfway through what was asked for.
    size_t dropAt = body->size();
    bool drop = false;
    // The middle is counted from the first byte asked for: with 1000 bytes and a range from 400,
    // byte 700 is changed. The length stays right, so only a hash check can tell.
    if (fault == PackFault::Kind::WrongHash && !body->empty()) (*body)[from + (body->size() - from) / 2] ^= 0x5a;
    // The announced length shrinks with the body, so the answer looks complete though the pack is
    // short.
    if (fault == PackFault::Kind::Truncate) body->resize(from + (body->size() - from) / 2);
    if (fault == PackFault::Kind::Reset) {
      dropAt = from + (body->size() - from) / 2;
      drop = true;
    }
    if (fault == PackFault::Kind::SlowStart)
      std::this_thread::sleep_for(std::chrono::milliseconds(settings.slowStartMilliseconds));
    const uint64_t rate = settings.bytesPerSecond;
    res.set_content_provider(
        body->size(), "application/octet-stream",
        [body, dropAt, drop, rate](size_t offset, size_t length, httplib::DataSink& sink) {
          // The chunk is cut below to end exactly at dropAt, so the next call lands here. This
          // test also keeps dropAt - offset from wrapping below zero.
          if (drop && offset >= dropAt) return false;  // the connection goes mid-body
          size_t chunk = std::min<size_t>(length, 16 * 1024);
          if (drop) chunk = std::min(chunk, dropAt - offset);
          if (rate > 0) {
            // About twenty writes a second: at 100000 bytes per second a chunk is 5000 bytes and
            // the sleep 50 ms. The floor of 1 keeps rates under 20 moving, and above 327680 the 16
            // KB limit sets the chunk.
            chunk = std::min<size_t>(chunk, std::max<uint64_t>(1, rate / 20));
            std::this_thread::sleep_for(std::chrono::microseconds(chunk * 1000000ull / rate));
          }
          return sink.write(body->data() + offset, chunk);
        });
  });
  // Binding happens before the listener thread starts, so the port the system picked for 0 is
  // known and a port in use is reported as an error.
  const int port = settings.port == 0 ? http.bind_to_any_port("127.0.0.1") : (http.bind_to_port("127.0.0.1", settings.port) ? settings.port : -1);
  if (port <= 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(settings.port);
    return false;
  }
  // The server listens on its own thread and the port is named only once it does, so a
  // stop that comes right after the line naming it is never lost (an HTTP server stopped
  // before it runs would go on serving).
  std::atomic<bool> listened{true};
  std::thread listener([&] { listened.store(http.listen_after_bind()); });
  while (!http.is_running() && listened) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (listened && onListening) onListening(port);
  while (listened && !impl->stopRequested.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  http.stop();
  // The thread uses locals of this function, so it must end before any return. Only after the join
  // does listened hold the final result of listen_after_bind.
  listener.join();
  if (!listened) {
    error = "the server stopped listening";
    return false;
  }
  return true;
}

// Only raises a flag, so a signal handler may call it.
void PackServer::Stop() { impl->stopRequested.store(true); }

}  // namespace ht
