/*
 * Checks the PreferencesStore, which reads its file when constructed and writes it in Save. A
 * restart is played by building a second store on the same path, so whatever it returns came
 * through the file. The tests cover typed reads, exact round trips, the engine's own save after a
 * frame, damaged files, unwritable folders and a writer killed in the middle of its work.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "platform/engine/preferences.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

// Not based on EngineTest: the stores stand alone, and the one test that needs an engine builds
// its own on this folder.
class PreferencesTest : public ::testing::Test {
 protected:
  PreferencesTest() : dir(FreshDataDir()), file(dir / "preferences.json") { EngineLog::SetEcho(false); }
  // Removes the whole folder, so files the store put beside its own go too.
  ~PreferencesTest() override { std::filesystem::remove_all(dir); }
  // The order matters: file is built from dir, and members are initialised in the order of their
  // declaration.
  std::filesystem::path dir, file;
};

TEST_F(PreferencesTest, TypedValuesAndWrongTypesReadAsMissing) {
  PreferencesStore store(file);
  store.SetInt("FTUE_STEP", 7);
  store.SetFloat("MUSIC", 1.0f);
  store.SetString("GUIDPLAYER", "abc");
  EXPECT_EQ(store.GetInt("FTUE_STEP"), 7);
  EXPECT_EQ(store.GetFloat("MUSIC"), 1.0f);
  EXPECT_EQ(store.GetString("GUIDPLAYER"), "abc");
  EXPECT_EQ(store.GetFloat("FTUE_STEP", -1), -1) << "an int is not a float";
  // A wrong type gives the caller's default, with no conversion: the stored 1.0f does not read as
  // 1.
  EXPECT_EQ(store.GetInt("MUSIC", -1), -1);
  EXPECT_EQ(store.GetString("FTUE_STEP", "none"), "none");
  EXPECT_EQ(store.GetInt("MISSING", 3), 3);
  EXPECT_TRUE(store.HasKey("MUSIC"));
  store.SetString("MUSIC", "loud");  // a key takes the type of its last write
  EXPECT_EQ(store.GetFloat("MUSIC", -1), -1);
  store.DeleteKey("MUSIC");
  EXPECT_FALSE(store.HasKey("MUSIC"));
}

TEST_F(PreferencesTest, ValuesSurviveARestartExactly) {
  {
    PreferencesStore store(file);
    store.SetInt("MIN", INT32_MIN);
    store.SetFloat("THIRD", 1.0f / 3.0f);
    // JSON has no number for NaN or infinity, so these two need a form of their own in the file.
    store.SetFloat("NAN", std::nanf(""));
    store.SetFloat("INF", -INFINITY);
    store.SetString("TEXT", "sin conexión \"quoted\"\n");
    store.SetString("EMPTY", "");
    // The length 5 covers the four characters "cut " and the byte C3, which opens a two-byte UTF-8
    // character that never follows.
    store.SetString("BYTES", std::string("cut \xC3", 5));  // not UTF-8: JSON cannot hold it as a text
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(store.hasUnsavedChanges());
  }
  PreferencesStore again(file);
  EXPECT_EQ(again.GetInt("MIN"), INT32_MIN);
  EXPECT_EQ(again.GetFloat("THIRD"), 1.0f / 3.0f);
  // NaN differs even from itself, so an equality check could not pass.
  EXPECT_TRUE(std::isnan(again.GetFloat("NAN")));
  EXPECT_EQ(again.GetFloat("INF"), -INFINITY);
  EXPECT_EQ(again.GetString("TEXT"), "sin conexión \"quoted\"\n");
  EXPECT_TRUE(again.HasKey("EMPTY"));
  EXPECT_EQ(again.GetString("BYTES"), std::string("cut \xC3", 5));
}

TEST_F(PreferencesTest, TheEngineSavesAtTheEndOfAFrameUnderTheUserDataFolder) {
  {
    EngineSettings settings;
    settings.userDataDir = dir;
    settings.deviceClock = std::make_shared<ManualDeviceClock>();
    Engine engine(std::move(settings));
    PlayerPrefs::SetInt("GAMEMODESELECTED", 1);
    engine.RunFrame(0.1);
    // Nothing here calls Save; the frame alone has written the change.
    EXPECT_FALSE(engine.preferences().hasUnsavedChanges());
    EXPECT_TRUE(std::filesystem::exists(file));
  }
  EXPECT_EQ(PreferencesStore(file).GetInt("GAMEMODESELECTED"), 1);
}

TEST_F(PreferencesTest, AnUnreadableFileIsMovedAsideNotTrusted) {
  std::filesystem::create_directories(dir);
  // The JSON breaks off inside a string, as after an interrupted write.
  std::ofstream(file) << "{\"format\": \"hollowtide-prefer";
  PreferencesStore store(file);
  EXPECT_FALSE(store.HasKey("anything"));
  // The damaged file is kept under another name, so the Save below does not overwrite it.
  EXPECT_TRUE(std::filesystem::exists(dir / "preferences.json.corrupt"));
  store.SetInt("A", 1);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(PreferencesStore(file).GetInt("A"), 1);
}

TEST_F(PreferencesTest, AnUnwritableFolderKeepsTheChangesForTheNextSave) {
  // A plain file stands where the folder should be. No path below it can be created, which holds
  // whatever rights the user running the test has.
  std::ofstream(dir / "blocker") << "x";
  PreferencesStore store(dir / "blocker" / "preferences.json");
  store.SetInt("A", 1);
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(store.hasUnsavedChanges());
}

// A child process rewrites the store as fast as it can; it is killed at random moments.
// Whatever moment it died, the file holds a complete earlier state: every key written in
// the same save carries the same generation.
TEST_F(PreferencesTest, AProcessKilledDuringAWriteNeverCorruptsTheStore) {
  {
    // Writes generation 0 first, so even a child killed before its first save leaves a complete
    // file.
    PreferencesStore seed(file);
    for (int k = 0; k < 50; ++k) seed.SetInt("K" + std::to_string(k), 0);
    ASSERT_TRUE(seed.Save());
  }
  for (int round = 0; round < 12; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never leaves this block: its loop has no end, and only the signal stops it, so it
    // runs neither the rest of the test nor its clean-up.
    if (child == 0) {
      PreferencesStore store(file);
      int generation = store.GetInt("K0");
      // Makes each write longer, so the signal is more likely to arrive during one.
      std::string padding(20000, 'x');
      for (;;) {
        ++generation;
        for (int k = 0; k < 50; ++k) store.SetInt("K" + std::to_string(k), generation);
        store.SetString("PADDING", padding);
        store.Save();
      }
    }
    // The wait grows by 1.7 ms a round, from 3 ms in round 0 to 21.7 ms in round 11, to hit
    // different points of the write.
    usleep(static_cast<useconds_t>(3000 + round * 1700));
    kill(child, SIGKILL);
    int status = 0;
    // Returns only once the child is gone, so nothing is still writing when the file is read.
    waitpid(child, &status, 0);
    auto errorsBefore = EngineLog::errorCount();
    PreferencesStore survivor(file);
    EXPECT_EQ(EngineLog::errorCount(), errorsBefore) << "round " << round;
    // A missing key gives -1, which the next line tells apart from generation 0.
    int generation = survivor.GetInt("K0", -1);
    ASSERT_GE(generation, 0) << "round " << round;
    for (int k = 1; k < 50; ++k) ASSERT_EQ(survivor.GetInt("K" + std::to_string(k), -1), generation);
  }
}

}  // namespace
}  // namespace ht::test
