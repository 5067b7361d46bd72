/*
 * Pins down which integer texts are accepted and how option reading ends: -1 with the pairs in
 * order, 2 with a message on stderr, or 0 with the usage on stdout. Captured output is compared
 * whole, so wording and line breaks count.
 */
#include "platform/paths/program_options.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(ProgramOptions, ParseIntegerTakesOnlyAWholeNumberInItsRange) {
  struct Case {
    const char* text;
    bool taken;
    long long value;
  } cases[] = {{"0", true, 0},        {"65535", true, 65535}, {"-1", false, 0},   {"65536", false, 0},
               {"", false, 0},        {"12x", false, 0},      {" 12", false, 0},  {"+5", false, 0},
               {"0x10", false, 0},    {"99999999999999999999", false, 0},         {"-", false, 0}};
  for (const Case& c : cases) {
    // -7 lies outside the range 0 to 65535, so it shows whether a refused text left the output
    // untouched.
    long long value = -7;
    EXPECT_EQ(ParseInteger(c.text, 0, 65535, value), c.taken) << c.text;
    EXPECT_EQ(value, c.taken ? c.value : -7) << c.text;
  }
  long long value = 0;
  // A negative number is fine when the range allows it; "-1" above fails for its range, not its
  // sign.
  EXPECT_TRUE(ParseInteger("-3", -5, 5, value));
  EXPECT_EQ(value, -3);
}

TEST(ProgramOptions, ReadsKnownPairsInOrderAndAnswersTheRestWithAnExitStatus) {
  const ProgramUsage usage{"test-program", "usage: test-program --a N\n"};
  // args is a by-value copy, so the pointers in argv stay valid through the call, and options
  // keeps its own strings.
  auto read = [&](std::vector<std::string> args, std::vector<ProgramOption>& options) {
    std::vector<char*> argv{const_cast<char*>("test-program")};
    for (auto& a : args) argv.push_back(a.data());
    return ReadProgramOptions(usage, int(argv.size()), argv.data(), {"--a", "--b"}, options);
  };
  std::vector<ProgramOption> options;
  EXPECT_EQ(read({"--b", "x", "--a", "1", "--b", "y"}, options), -1);
  EXPECT_EQ(options, (std::vector<ProgramOption>{{"--b", "x"}, {"--a", "1"}, {"--b", "y"}}));
  testing::internal::CaptureStderr();
  EXPECT_EQ(read({"--a", "1", "--c", "2"}, options), 2);
  EXPECT_EQ(read({"--a"}, options), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "test-program: unknown option --c\nusage: test-program --a N\n"
            "test-program: --a needs a value\nusage: test-program --a N\n");
  testing::internal::CaptureStdout();
  // Arguments are read left to right, so --help answers before the unknown --c is reached.
  EXPECT_EQ(read({"--a", "1", "--help", "--c"}, options), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "usage: test-program --a N\n");
}

}  // namespace
}  // namespace ht
