// What one match's verified frames came to: the tick the match ended at, or the last one
// held, with that frame's checksum as the frame was when noted (a frame edited or gone
// after it was noted, once sealed, changes nothing).
#include "apps/hollowtide/verified_end.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/simengine/frame.h"
#include "simulation/game/component_registration.h"
#include "simulation/model/singletons.h"

namespace ht {
namespace {

std::string Hex(uint64_t v) { return fmt::format("{:016x}", v); }

TEST(VerifiedEndTest, KeepsTheNotedFramesChecksumThroughSealsEditsAndTheMatchsEnd) {
  RegisterGameComponents();
  Frame f;
  VerifiedEnd end;
  EXPECT_TRUE(end.ToJson().is_null());

  f.Global().tick.number = 5;
  end.Note(f);
  EXPECT_EQ(end.ToJson()["checksum"], Hex(f.Checksum()));  // asked while held
  const uint64_t atFive = f.Checksum();
  end.Seal();  // the frame is about to be steered
  f.GetOrAddSingleton<SingletonGameController>();
  ASSERT_NE(f.Checksum(), atFive);
  EXPECT_EQ(end.ToJson()["checksum"], Hex(atFive));
  EXPECT_EQ(end.ToJson()["tick"], 5);

  // The tick the match ended at stays, whatever comes after it.
  f.Global().tick.number = 6;
  f.GetSingleton<SingletonGameController>()->ended = true;
  end.Note(f);
  const uint64_t atEnd = f.Checksum();
  f.Global().tick.number = 7;
  f.Create();
  ASSERT_NE(f.Checksum(), atEnd);
  end.Note(f);
  const nlohmann::json j = end.ToJson();
  EXPECT_EQ(j["tick"], 6);
  EXPECT_EQ(j["checksum"], Hex(atEnd));
  EXPECT_EQ(j["matchEnded"], true);

  // An older frame starts a new match's record.
  Frame next;
  next.Global().tick.number = 2;
  end.Note(next);
  EXPECT_EQ(end.ToJson()["tick"], 2);
  EXPECT_EQ(end.ToJson()["matchEnded"], false);
  EXPECT_EQ(end.ToJson()["checksum"], Hex(next.Checksum()));
}

}  // namespace
}  // namespace ht
