/*
 * Writes and reads two formats: the pack archive, a text index followed by raw bytes, and the JSON
 * manifest of packs. Each reader works from the outside in, limits first, then structure, then
 * entries; the first mismatch goes through a local `fail`, which empties the output and sets the
 * reason, so a refused input leaves no half-filled list. The writers check nothing: paths and
 * names must already pass IsSafePackPath and IsPackName to be read back.
 */
#include "platform/device/pack_archive.h"

#include <charconv>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/device/json_depth.h"

namespace ht {

namespace {

constexpr std::string_view kMagic = "HTPACK 1\n";
constexpr size_t kMaxPathLength = 240;
constexpr int kMaxManifestDepth = 8;

// `at` moves past the newline only on success. A last line without a newline counts as missing.
bool ReadLine(std::string_view bytes, size_t& at, std::string_view& line) {
  const size_t end = bytes.find('\n', at);
  if (end == std::string_view::npos) return false;
  line = bytes.substr(at, end - at);
  at = end + 1;
  return true;
}

// Accepts one spelling per number: "0" and "12" pass, "012", "+5", "-5" and "12x" do not. Twenty
// digits are the most a uint64_t needs; from_chars reports a larger value as an error.
bool ReadCount(std::string_view text, uint64_t& value) {
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool IsSafePackPath(std::string_view path) {
  if (path.empty() || path.size() > kMaxPathLength) return false;
  size_t start = 0;
  // `<=` lets a trailing slash be seen: for "a/" the second round starts at 2, the path's size,
  // and finds an empty part, which is refused. A leading or doubled slash fails the same way.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '-';
      if (!ok) return false;
    }
    start = slash + 1;
  }
  return true;
}

bool IsPackName(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::string WritePackArchive(const std::vector<PackFile>& files) {
  std::string out(kMagic);
  out += std::to_string(files.size()) + "\n";
  for (const auto& f : files) out += f.path + "\t" + std::to_string(f.bytes.size()) + "\n";
  for (const auto& f : files) out += f.bytes;
  return out;
}

bool ReadPackArchive(std::string_view bytes, std::vector<PackFile>& files, std::string& error) {
  files.clear();
  auto fail = [&](std::string why) {
    files.clear();
    error = std::move(why);
    return false;
  };
  if (bytes.size() > kMaxPackBytes) return fail("the pack is larger than any pack may be");
  if (bytes.substr(0, kMagic.size()) != kMagic) return fail("not a pack archive");
  size_t at = kMagic.size();
  std::string_view line;
  uint64_t count = 0;
  if (!ReadLine(bytes, at, line) || !ReadCount(line, count)) return fail("the file count does not read");
  if (count > kMaxPackFiles) return fail("too many files in the pack");
  std::vector<uint64_t> sizes;
  // Holds views into `bytes`, not into `files`, whose strings can move as the vector grows.
  std::set<std::string_view> seen;
  uint64_t total = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (!ReadLine(bytes, at, line)) return fail("the file list ends early");
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return fail("a file line has no size");
    const std::string_view path = line.substr(0, tab);
    uint64_t size = 0;
    if (!IsSafePackPath(path)) return fail("a file path is not a plain relative path");
    if (!ReadCount(line.substr(tab + 1), size)) return fail("a file size does not read");
    if (!seen.insert(path).second) return fail("a file is listed twice");
    // The first test bounds `size`, so the sum in the second cannot wrap around.
    if (size > kMaxPackBytes || total + size > kMaxPackBytes) return fail("the files are larger than the pack");
    total += size;
    files.push_back({std::string(path), {}});
    sizes.push_back(size);
  }
  // `at` is never past the end here, so the subtraction cannot underflow. Listed sizes 3 and 5
  // need exactly 8 bytes left; 7 or 9 are refused.
  if (bytes.size() - at != total) return fail("the files' sizes do not add up to the pack's bytes");
  for (size_t i = 0; i < files.size(); ++i) {
    // Contents are copied only now, when the sizes are known to match the bytes present.
    files[i].bytes.assign(bytes.substr(at, sizes[i]));
    at += sizes[i];
  }
  return true;
}

std::string WritePackManifest(const std::vector<PackManifestEntry>& packs) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& p : packs) list.push_back({{"name", p.name}, {"size", p.size}, {"sha256", p.sha256}});
  // The single pair that starts with a string makes this an object, not an array.
  return nlohmann::json{{"packs", list}}.dump();
}

bool ReadPackManifest(std::string_view text, std::vector<PackManifestEntry>& packs, std::string& error) {
  packs.clear();
  auto fail = [&](std::string why) {
    packs.clear();
    error = std::move(why);
    return false;
  };
  if (text.size() > 64 * 1024) return fail("the manifest is too large");
  // The manifest is three levels deep; anything nested further is refused before parsing.
  if (!JsonNestingAtMost(text, kMaxManifestDepth)) return fail("the manifest is nested too deeply");
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // fails the next test.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return fail("the manifest is not a JSON object");
  const auto list = doc.find("packs");
  if (list == doc.end() || !list->is_array()) return fail("the manifest has no pack list");
  if (list->size() > kMaxManifestPacks) return fail("the manifest lists too many packs");
  for (const auto& entry : *list) {
    if (!entry.is_object()) return fail("a pack entry is not an object");
    const auto name = entry.find("name"), size = entry.find("size"), sha = entry.find("sha256");
    if (name == entry.end() || !name->is_string() || !IsPackName(name->get_ref<const std::string&>()))
      return fail("a pack entry has no valid name");
    // The parser stores non-negative whole numbers as unsigned, so -1 and 1.5 are refused here; 0
    // passes.
    if (size == entry.end() || !size->is_number_unsigned() || size->get<uint64_t>() > kMaxPackBytes)
      return fail("pack '" + name->get<std::string>() + "' has no valid size");
    if (sha == entry.end() || !sha->is_string()) return fail("pack '" + name->get<std::string>() + "' has no hash");
    const std::string& hex = sha->get_ref<const std::string&>();
    bool hexOk = hex.size() == 64;
    for (char c : hex) hexOk = hexOk && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!hexOk) return fail("pack '" + name->get<std::string>() + "' has a hash that is not SHA-256 hex");
    // A linear search is enough, as kMaxManifestPacks caps the list at 64.
    for (const auto& p : packs)
      if (p.name == name->get_ref<const std::string&>()) return fail("a pack is listed twice");
    packs.push_back({name->get<std::string>(), size->get<uint64_t>(), hex});
  }
  return true;
}

}  // namespace ht
