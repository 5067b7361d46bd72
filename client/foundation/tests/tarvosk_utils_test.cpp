/*
 * Pins down the exact results of the static helpers in TarvoskUtils: time and date texts, colours,
 * text filters, escape decoding, angles, sorting, geometry, byte conversion and file lines. Most
 * tests call pure functions and compare against literal values, including the odd edge cases that
 * callers may depend on. The tests that need preferences or resources create an Engine on a
 * temporary directory of their own, inside an inner block, so that it is gone before the directory
 * is removed.
 */
#include "client/foundation/tarvosk_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "client/foundation/json_helpers.h"
#include "platform/engine/engine.h"
#include "platform/engine/preferences.h"
#include "platform/engine/resources.h"

namespace ht {
namespace {

using std::chrono::milliseconds;
using TU = TarvoskUtils;

// Works on the system clock's day count without a time zone, so expected texts do not depend on
// the machine's local time.
TU::DateTime Date(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  using namespace std::chrono;
  return time_point_cast<milliseconds>(sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} +
                                       seconds{s} + milliseconds{ms});
}

TEST(TarvoskUtils, FormatTimeRows) {
  // Smaller units are dropped, not rounded: 89,940,000 ms is 24 h 59 min and reads 24h. Days
  // appear only after 25 hours: 90,000,000 ms is exactly 25 h and reads 25h, while 91,800,000 ms
  // is 25.5 h and reads 1d 1h.
  struct Case {
    int64_t ms;
    const char* text;
  } cases[] = {
      {59'900, "59s"},          {60'000, "1m 0s"},       {3'600'000, "1h 0m"},
      {86'400'000, "24h"},      {89'940'000, "24h"},     {91'800'000, "1d 1h"},
      {-5'000, "-5s"},          {3'599'000, "59m 59s"},  {90'000'000, "25h"},
  };
  for (const auto& c : cases) EXPECT_EQ(TU::FormatTime(milliseconds(c.ms)), c.text) << c.ms;
}

TEST(TarvoskUtils, DateTexts) {
  auto date = Date(2024, 3, 7, 5, 4, 9, 12);
  EXPECT_EQ(TU::ToDateString(date), "2024-03-07 05:04:09");
  EXPECT_EQ(TU::ToDateTimeString(date), "2024-03-07 05:04:09.012");
  EXPECT_EQ(TU::ToStringDate(date), "2024 - 03 - 07 05: 04:09");
  EXPECT_EQ(TU::DateToInt(date), 20240307);
  TU::DateTime parsed;
  ASSERT_TRUE(TU::TryParseDateString("2024-03-07 05:04:09", parsed));
  EXPECT_EQ(TU::ToDateString(parsed), "2024-03-07 05:04:09");
  // In turn: a day that does not exist, a T instead of the space, no text at all, and an hour past
  // 23.
  for (auto bad : {"2024-02-30 00:00:00", "2024-03-07T05:04:09", "", "2024-03-07 24:00:00"})
    EXPECT_FALSE(TU::TryParseDateString(bad, parsed)) << bad;
  // March 2024: the first Monday is the 4th; 7 March is day 67 of the year.
  EXPECT_EQ(TU::GetYearWeek(date), (67 - 4) / 7);
  EXPECT_EQ(TU::CalculateGemCost(milliseconds(61 * 60'000)), 7);
}

TEST(TarvoskUtils, ColoursAndRichText) {
  EXPECT_EQ(TU::GetStringWithColor("x", Color{1, 0, 0, 1}), "<color=#FF0000>x</color>");
  // Alpha is left out of the tag, so a fully transparent red gives the same text as an opaque one.
  EXPECT_EQ(TU::GetStringWithColor("x", Color{1, 0, 0, 0}), "<color=#FF0000>x</color>");
  EXPECT_EQ(TU::GetStringWithColor("x", "#ff2e90"), "<color=#ff2e90>x</color>");
  // Channels are clamped before conversion: 2 becomes FF and -1 becomes 00, while 0.5 * 255 =
  // 127.5 ends as 128, or 80 in hex.
  EXPECT_EQ(TU::RGBToHex(Color{2, -1, 0.5f, 1}), "FF0080");
  EXPECT_EQ(TU::HexToColor("#FF0000"), (Color{1, 0, 0, 1}));
  // Text that is no colour gives transparent black instead of an exception.
  EXPECT_EQ(TU::HexToColor("nope"), (Color{0, 0, 0, 0}));
  EXPECT_EQ(TU::GetHex(11), "B");
  EXPECT_EQ(TU::GetStringBold("b"), "<b>b</b>");
}

TEST(TarvoskUtils, TextFilters) {
  // Accented and Japanese letters stay, as do the listed symbols; the space, the dot and the emoji
  // are dropped.
  EXPECT_EQ(TU::RemoveAllSpecialCharacters("Jöse_Ñú-日本@#$%&()*+ x.y🎃"), "Jöse_Ñú-日本@#$%&()*+xy");
  EXPECT_EQ(TU::RemoveAllSpecialCharacters("plain"), "plain");
  EXPECT_EQ(TU::MyEscapeURL("a b&c"), "a%20b%26c");
  // A comma is accepted as the decimal separator.
  EXPECT_FLOAT_EQ(TU::StringToFloat("1,5"), 1.5f);
  EXPECT_THROW(TU::StringToFloat("x"), std::invalid_argument);
  EXPECT_EQ(TU::FloatToString(2.5f), "2.5");
  EXPECT_EQ(TU::StringToVector2("(1.5, 2)"), (Vector2{1.5f, 2}));
  EXPECT_EQ(TU::GenerateRandomWord(9).size(), 9u);
}

// First every backslash-u escape becomes its character, then the remaining escapes are
// resolved, so an escaped backslash starts a second escape.
TEST(TarvoskUtils, DecodeStringResolvesUnicodeEscapesFirst) {
  // Raw string literals keep the backslashes in the inputs. In the fourth row the unicode escape
  // yields a backslash, which joins the following n and becomes a line break in the second pass.
  const std::pair<std::string, std::string> decoded[] = {
      {R"(caf\u00E9 \n)", "caf\u00E9 \n"},
      {R"(\x41\x62)", "Ab"},
      {R"(a\bc)", "a\bc"},
      {R"(\u005Cn)", "\n"},
      {R"(\u005cx41)", "A"},
      {R"(\uD83D\uDE00)", "\U0001F600"},  // a surrogate pair is one character
      {R"(\101\0)", std::string("A\0", 2)},
      {R"(\cA\t\.\*)", "\x01\t.*"},
      {R"(\\)", "\\"},
  };
  for (const auto& [in, out] : decoded) EXPECT_EQ(TU::DecodeString(in), out) << in;
  // Malformed input throws instead of passing through: cut-off hex digits, unknown letters, 9 as
  // an octal digit, a lone backslash at the end, and a control escape without a letter. The last
  // input becomes a backslash followed by A after the first pass, and that is no known escape.
  for (const char* bad : {R"(bad\u12)", R"(\x4)", R"(\q)", R"(\9)", "end\\", R"(\c1)",
                          R"(\\u0041)"})  // the unicode escape is read first, leaving an unknown escape
    EXPECT_THROW(TU::DecodeString(bad), std::invalid_argument) << bad;
}

TEST(TarvoskUtils, NumbersAndAngles) {
  // The result takes the sign of the divisor, unlike the % operator, which gives -1 here.
  EXPECT_EQ(TU::MathMod(-1, 5), 4);
  EXPECT_EQ(TU::MathMod(7, 5), 2);
  EXPECT_EQ(TU::SimplifyAngle(FP(190)), FP(-170));
  EXPECT_EQ(TU::SimplifyAngle(FP(-190)), FP(170));
  // 180 itself is left as it is, so the upper end belongs to the range.
  EXPECT_EQ(TU::SimplifyAngle(FP(180)), FP(180));
  // 170 -> -170 passes through 180: the halfway point is 180 (or -180), never 0.
  FP mid = TU::SimplifyAngle(TU::Lerp180(FP(170), FP(-170), FP::FromRatio(1, 2)));
  EXPECT_EQ(FPMath::Abs(mid), FP(180));
  // The sign follows the shorter way round: from 350 to 10 is +20 degrees, not -340.
  EXPECT_EQ(TU::GetRotateDirection(350, 10), 1);
  EXPECT_EQ(TU::GetRotateDirection(10, 350), -1);
  EXPECT_EQ(TU::GetRotateDirection(5, 5), 0);
  // The factor 100 keeps two decimals, and the rest is cut off: 123.9 becomes 123, not 124.
  EXPECT_FLOAT_EQ(TU::RoundFloatDecimals(1.239f, 100), 1.23f);
  // Ties go to the even neighbour, so 2.5 falls to 2 and 3.5 rises to 4.
  EXPECT_EQ(TU::RoundVector({2.5f, 3.5f}), (Vector2{2, 4}));
}

GameInfoData::Item CatalogueItem(int32_t id, GameInfoData::Rarity rarity, GameInfoData::ItemType type) {
  GameInfoData::Item item;
  item.idItem = id;
  item.rarity = rarity;
  item.type = type;
  return item;
}

std::vector<int32_t> Ids(const std::vector<GameInfoData::Item>& items) {
  std::vector<int32_t> ids;
  for (const auto& i : items) ids.push_back(i.idItem);
  return ids;
}

TEST(TarvoskUtils, SortByOrderKeepsEqualKeysInInputOrder) {
  using R = GameInfoData::Rarity;
  using T = GameInfoData::ItemType;
  // The ids rise in input order, so a swapped pair of equal keys shows up in the result: 10 and 12
  // are both Epic, 10 and 13 both Kid.
  const std::vector<GameInfoData::Item> items{CatalogueItem(10, R::Epic, T::Kid), CatalogueItem(11, R::Rare, T::Banner),
                                              CatalogueItem(12, R::Epic, T::None), CatalogueItem(13, R::Common, T::Kid)};
  EXPECT_EQ(Ids(TU::SortByOrder(items, OrderType::Rarity)), (std::vector<int32_t>{13, 11, 10, 12}));
  // None (-1) sorts before every real type.
  EXPECT_EQ(Ids(TU::SortByOrder(items, OrderType::Type)), (std::vector<int32_t>{12, 10, 13, 11}));
  EXPECT_EQ(Ids(TU::SortByOrder(items, OrderType::Date)), (std::vector<int32_t>{10, 11, 12, 13}));
  // A value outside the known orders gives an empty list, not the unsorted input.
  EXPECT_TRUE(TU::SortByOrder(items, static_cast<OrderType>(9)).empty());
  EXPECT_TRUE(TU::SortByOrder({}, OrderType::Type).empty());
}

TEST(TarvoskUtils, PreferenceFlagsAndDeviceId) {
  // The process id in the name keeps test runs at the same time from sharing a directory.
  auto dir = std::filesystem::temp_directory_path() / ("ht_utils_" + std::to_string(::getpid()));
  {
    EngineSettings settings;
    settings.userDataDir = dir;
    Engine engine(settings);
    EXPECT_FALSE(TU::GetBool("FLAG"));
    EXPECT_TRUE(TU::GetBool("FLAG", true));
    TU::SetBool("FLAG", true);
    EXPECT_TRUE(TU::GetBool("FLAG", false));
    // The flag is an ordinary integer preference, so code that reads it with GetInt sees 1.
    EXPECT_EQ(PlayerPrefs::GetInt("FLAG"), 1);
    auto id = TU::GetDeviceID();
    EXPECT_EQ(id.size(), 32u);
    // The id has to stay the same from one call to the next.
    EXPECT_EQ(TU::GetDeviceID(), id);
  }
  std::filesystem::remove_all(dir);
}

TEST(TarvoskUtils, TrajectoriesAndGeometry) {
  // A 45-degree launch over level ground 10 m away: v^2 = d * g, so the flight lands there.
  const Vector3 v = TU::CalculateVelocityToPosition({0, 0, 0}, {10, 0, 0}, 3.14159265f / 4);
  // With d = 10 the speed is the root of 98.1, about 9.905, and each component is about 7.004.
  EXPECT_NEAR(v.x, std::sqrt(9.81f * 10) / std::sqrt(2.0f), 1e-3);
  EXPECT_NEAR(v.y, v.x, 1e-3);
  // Rise and fall take equally long, so the flight lasts twice v.y / g, about 1.43 s, and 7.004 *
  // 1.43 leads back to 10.
  const float flight = 2 * v.y / 9.81f;
  const Vector3 landing = TU::CalculatePositionAtTime(v, flight);
  EXPECT_NEAR(landing.x, 10, 1e-3);
  EXPECT_NEAR(landing.y, 0, 1e-3);
  // A target above the launch line cannot be reached: speed 0, not NaN.
  EXPECT_EQ(TU::CalculateVelocityToPosition({0, 0, 0}, {1, 50, 0}, 0.1f), Vector3::Zero());
  // The angle is in degrees and turns in the x-y plane: at 90 degrees the radius of 2 goes wholly
  // into y, giving 2 + 2 = 4, and z is carried over.
  const Vector3 p = TU::FindPointInRadius({1, 2, 3}, 90, 2);
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 4, 1e-5);
  EXPECT_EQ(p.z, 3);
  // A unit square of two triangles and a right triangle of legs 2 and 3.
  EXPECT_FLOAT_EQ(TU::CalculateSurfaceArea({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}), 1);
  EXPECT_FLOAT_EQ(TU::CalculateSurfaceArea({{0, 0, 0}, {2, 0, 0}, {0, 0, 3}}, {0, 1, 2}), 3);
  // Index 1 points past the single vertex, which has to throw rather than read out of bounds.
  EXPECT_THROW(TU::CalculateSurfaceArea({{0, 0, 0}}, {0, 0, 1}), std::invalid_argument);
  // 2 by 3 image (rows 0 1 / 2 3 / 4 5) turned each way.
  const std::vector<uint32_t> image{0, 1, 2, 3, 4, 5};
  // The result is 3 wide and 2 high. With the first row on top, false turns clockwise, giving 4 2
  // 0 / 5 3 1, and true turns the other way.
  EXPECT_EQ(TU::rotateTextureGrid(image, 2, 3, false), (std::vector<uint32_t>{4, 2, 0, 5, 3, 1}));
  EXPECT_EQ(TU::rotateTextureGrid(image, 2, 3, true), (std::vector<uint32_t>{1, 3, 5, 0, 2, 4}));
  // Clamped Euler angles: 350 reads as -10 and is clamped to -5.
  EXPECT_EQ(TU::ClampRotation({350, 20, 0}, {5, 90, 0}), Quaternion::Euler(-5, 20, 0));
  EXPECT_EQ(TU::MathMod(-70000, 70000), 0);  // the product does not overflow
}

namespace test_records {
struct Saved {
  int32_t id = 0;
  std::string name;
};
// These are the fields the round trip below carries through the bytes.
HT_JSON_RECORD(Saved, id, name)
}  // namespace test_records

TEST(TarvoskUtils, ListsBytesDigestsAndTextLines) {
  using test_records::Saved;
  EXPECT_EQ(TU::ToList(std::array<int, 3>{3, 1, 2}), (std::vector<int>{3, 1, 2}));
  const Saved saved{7, "Ann"};
  const auto bytes = TU::ToByteArray(&saved);
  const auto back = TU::FromByteArray<Saved>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id, 7);
  EXPECT_EQ(back->name, "Ann");
  // Null becomes an empty array and an empty array becomes no value, so the absence of an object
  // survives both directions without an exception.
  EXPECT_TRUE(TU::ToByteArray<Saved>(nullptr).empty());
  EXPECT_FALSE(TU::FromByteArray<Saved>({}));
  // Valid JSON, but the id is fractional and the name is absent, so it must throw rather than
  // return a half-filled record.
  const std::string garbage = "{\"id\": 1.5}";
  EXPECT_THROW(TU::FromByteArray<Saved>(std::span(reinterpret_cast<const uint8_t*>(garbage.data()), garbage.size())),
               nlohmann::json::exception);

  Md5 md5;
  EXPECT_EQ(TU::GetMd5Hash(md5, "hello"), "5d41402abc4b2a76b9719d911017c592");
  EXPECT_EQ(TU::GetMd5Hash(md5, "hello"), TU::Md5Sum("hello"));  // the object is reusable
  EXPECT_EQ(TU::GetMd5Hash(md5, ""), "d41d8cd98f00b204e9800998ecf8427e");

  auto dir = std::filesystem::temp_directory_path() / ("ht_utils_lines_" + std::to_string(::getpid()));
  {
    EngineSettings settings;
    settings.userDataDir = dir;
    Engine engine(settings);
    // Only a carriage return with a line feed separates lines. The lone line feed stays inside "Bo
    // b\nC", and the empty pieces in the middle and at the end are dropped.
    engine.resources().RegisterData("Texts/names", TextAsset{"Ann\r\n\r\nBo b\nC\r\nDee\r\n"});
    EXPECT_EQ(TU::GetLinesFromFile("Texts/names"), (std::vector<std::string>{"Ann", "Bo b\nC", "Dee"}));
    EXPECT_THROW(TU::GetLinesFromFile("Texts/missing"), std::invalid_argument);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ht
