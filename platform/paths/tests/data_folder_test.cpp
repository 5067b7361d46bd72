/*
 * Tests the folder search on a small made-up checkout under the temporary directory, with the
 * catalogue in checkout/data and a build tree beside it. The search reads HT_DATA_DIR, so the
 * fixture clears it for each test and puts the earlier value back afterwards.
 */
#include "platform/paths/data_folder.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace ht {
namespace {

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("ht-data-folder-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "checkout" / "data" / "catalogue");
    fs::create_directories(root_ / "checkout" / "build" / "servers" / "backend");
    std::ofstream(root_ / "checkout" / "data" / "catalogue" / "game_info.json") << "{}";
    // The value is copied into a string, since the pointer from getenv may not outlive the changes
    // to the variable that follow.
    if (const char* env = std::getenv("HT_DATA_DIR")) saved_ = env, hadEnv_ = true;
    ::unsetenv("HT_DATA_DIR");
  }
  void TearDown() override {
    fs::remove_all(root_);
    if (hadEnv_) ::setenv("HT_DATA_DIR", saved_.c_str(), 1);
    else ::unsetenv("HT_DATA_DIR");
  }
  fs::path root_;
  std::string saved_;
  bool hadEnv_ = false;
};

TEST_F(DataFolderTest, AProgramDeepInTheBuildFindsItsCheckoutsContent) {
  EXPECT_EQ(DataFolderAbove(root_ / "checkout" / "build" / "servers" / "backend"),
            fs::weakly_canonical(root_ / "checkout" / "data"));
  // A folder named data without the catalogue is not the content.
  fs::create_directories(root_ / "checkout" / "build" / "data");
  // The walk passes build/data, which now exists but is empty, and goes on to the parent.
  EXPECT_EQ(DataFolderAbove(root_ / "checkout" / "build"), fs::weakly_canonical(root_ / "checkout" / "data"));
  // The walk only goes up, so checkout/data below root_ is not seen.
  EXPECT_TRUE(DataFolderAbove(root_).empty());
}

TEST_F(DataFolderTest, TheCommandLineThenTheEnvironmentComeFirst) {
  EXPECT_EQ(FindDataFolder("/some/where"), fs::path("/some/where"));
  ::setenv("HT_DATA_DIR", "/from/env", 1);
  EXPECT_EQ(FindDataFolder(), fs::path("/from/env"));
  EXPECT_EQ(FindDataFolder("/named"), fs::path("/named"));
  ::unsetenv("HT_DATA_DIR");
  // This test program lives in the build tree of a checkout, whose content it finds.
  EXPECT_TRUE(IsDataFolder(FindDataFolder()));
  // The folder does not exist: a named one is taken and exported as it stands.
  EXPECT_EQ(UseDataFolder("/chosen"), fs::path("/chosen"));
  EXPECT_STREQ(std::getenv("HT_DATA_DIR"), "/chosen");
}

}  // namespace
}  // namespace ht
