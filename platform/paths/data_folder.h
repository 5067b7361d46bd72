// The game's content folder (`data/`) as every program finds it.
//
// A program looks, in this order, at the folder named on its command line, at
// $HT_DATA_DIR, at the first `data/` holding the catalogue beside or above the
// program's own file (so a program built in a checkout finds that checkout's content
// from whatever folder it is started in, and a moved checkout still finds its own), and
// last at `data` under the working directory.
#pragma once

#include <filesystem>

namespace ht {

// The running program's own file (empty when the system does not say).
std::filesystem::path ProgramFile();

// True when `folder` looks like the game's content folder (it holds the catalogue).
bool IsDataFolder(const std::filesystem::path& folder);

// The first content folder found walking up from `start` (inclusive), empty when none.
std::filesystem::path DataFolderAbove(const std::filesystem::path& start);

// The content folder by the rule above; `named` is the command line's choice (empty: none).
std::filesystem::path FindDataFolder(const std::filesystem::path& named = {});

// Finds the content folder and sets $HT_DATA_DIR to it, so every reader in the process
// (catalogue, localisation, maps, packs) reads the same one. Returns it.
std::filesystem::path UseDataFolder(const std::filesystem::path& named = {});

}  // namespace ht
