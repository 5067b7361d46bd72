/*
 * Finds the content folder by trying its sources in turn, going on only when one gives nothing. A
 * folder named by the caller or the environment is returned without a look at its contents; only
 * the upward walk tests for the catalogue file.
 */
#include "platform/paths/data_folder.h"

#include <cstdlib>
#include <system_error>

namespace ht {

std::filesystem::path ProgramFile() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
}

bool IsDataFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_regular_file(folder / "catalogue" / "game_info.json", ec);
}

std::filesystem::path DataFolderAbove(const std::filesystem::path& start) {
  if (start.empty()) return {};
  std::error_code ec;
  auto dir = std::filesystem::weakly_canonical(start, ec);
  // When the path cannot be resolved, the walk goes on from it as given.
  if (ec) dir = start;
  while (true) {
    if (IsDataFolder(dir / "data")) return dir / "data";
    // A root is its own parent, so the second test stops the walk from looping there.
    if (!dir.has_parent_path() || dir.parent_path() == dir) return {};
    dir = dir.parent_path();
  }
}

std::filesystem::path FindDataFolder(const std::filesystem::path& named) {
  if (!named.empty()) return named;
  if (const char* env = std::getenv("HT_DATA_DIR"); env != nullptr && *env != '\0') return env;
  if (const auto self = ProgramFile(); !self.empty()) {
    if (auto found = DataFolderAbove(self.parent_path()); !found.empty()) return found;
  }
  return "data";
}

std::filesystem::path UseDataFolder(const std::filesystem::path& named) {
  auto folder = FindDataFolder(named);
  ::setenv("HT_DATA_DIR", folder.c_str(), 1);
  return folder;
}

}  // namespace ht
