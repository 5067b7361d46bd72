/*
 * Checks the binary form of RuntimePlayer by writing records with ToByteArray, reading them back
 * with FromByteArray and comparing the two. Further tests pin the bit layout, the cutting of long
 * texts to fixed-size strings, and the refusal of records or inputs that are too large, cut short
 * or followed by extra bytes. Each test builds its own records, so the tests can run in any order.
 */
#include "simulation/model/runtime_player.h"

#include <gtest/gtest.h>

#include <random>

namespace ht {
namespace {

// The single-number fields hold different values, so two of them swapped on the wire would break
// equality, and -6 shows that the sign survives.
RuntimePlayer Full() {
  RuntimePlayer p;
  p.teamId = "team-42";
  p.hasTeam = true;
  p.Nickname = "Zoë🎃";
  p.levelKid = 7;
  p.idKid = 3;
  p.idHorror = 1002;
  p.idSkinKid = 4;
  p.idSkinHorror = 5;
  p.idSkinBackpack = -6;
  p.autoFire = true;
  p.autoDoor = false;
  p.autoAim = true;
  p.autoEquip = true;
  p.coinsRemainDay = 100;
  p.pointsRemainDay = 200;
  p.expRemainDay = 300;
  p.expX2 = true;
  p.idSkinWeapons = std::vector<int32_t>{1, 2, 3, 4, 5, 6};
  p.idAvatar = 8;
  p.idBanner = 9;
  p.totalGames = 10;
  p.totalTrophies = 11;
  p.horrorPass = true;
  return p;
}

TEST(RuntimePlayerTest, RoundTripsEveryField) {
  RuntimePlayer p = Full();
  auto bytes = RuntimePlayer::ToByteArray(p);
  auto back = RuntimePlayer::FromByteArray(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
  EXPECT_EQ(back->totalTrophies, 11);

  RuntimePlayer empty;
  auto e = RuntimePlayer::FromByteArray(RuntimePlayer::ToByteArray(empty));
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, empty);
}

TEST(RuntimePlayerTest, AbsentAndEmptyStayApart) {
  RuntimePlayer p;
  p.teamId.reset();
  p.Nickname = "";
  p.idSkinWeapons = std::vector<int32_t>{};
  auto back = RuntimePlayer::FromByteArray(RuntimePlayer::ToByteArray(p));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->teamId.has_value());
  ASSERT_TRUE(back->Nickname.has_value());
  EXPECT_EQ(*back->Nickname, "");
  ASSERT_TRUE(back->idSkinWeapons.has_value());
  EXPECT_TRUE(back->idSkinWeapons->empty());
  EXPECT_TRUE(back->TeamIdText().IsEmpty());
  EXPECT_TRUE(back->NicknameText().IsEmpty());

  RuntimePlayer none;
  auto b2 = RuntimePlayer::FromByteArray(RuntimePlayer::ToByteArray(none));
  EXPECT_FALSE(b2->idSkinWeapons.has_value());
}

TEST(RuntimePlayerTest, WireStartsWithTheAbsentFlagAndALowByteFirstCount) {
  RuntimePlayer p;
  p.teamId = "ab";
  auto bytes = RuntimePlayer::ToByteArray(p);
  // bit 0: present (0); bits 1..16: count 2; then 'a' from bit 17.
  EXPECT_EQ(bytes[0], uint8_t(2 << 1));
  EXPECT_EQ(bytes[1], 0);
  // Bit 17 is bit 1 of byte 2, so the shift leaves the low seven bits of 'a', 0x61; its top bit
  // falls into byte 3.
  EXPECT_EQ(bytes[2] >> 1, 'a' & 0x7F);
}

TEST(RuntimePlayerTest, OverlongTextsAreCutForTheState) {
  RuntimePlayer p;
  p.Nickname = std::string(20, 'n');
  p.teamId = "0123456789🎃";  // the pair would straddle units 11 and 12
  EXPECT_EQ(p.NicknameText().Length(), 15);
  EXPECT_EQ(p.TeamIdText().ToString(), "0123456789");
}

TEST(RuntimePlayerTest, RecordsTooLargeAreRefusedLocally) {
  RuntimePlayer p;
  // 9000 still fits the 16-bit count, so a limit on size refuses it; 70000 is past what that count
  // can hold, 65535.
  p.Nickname = std::string(9000, 'x');
  EXPECT_THROW(RuntimePlayer::ToByteArray(p), std::invalid_argument);
  p.Nickname = std::string(70000, 'x');
  EXPECT_THROW(RuntimePlayer::ToByteArray(p), std::invalid_argument);
}

TEST(RuntimePlayerTest, TruncatedRandomAndTrailingBytesAreRefused) {
  auto bytes = RuntimePlayer::ToByteArray(Full());
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::string error;
    EXPECT_FALSE(RuntimePlayer::FromByteArray(std::span(bytes.data(), n), &error)) << n;
    EXPECT_FALSE(error.empty());
  }
  auto longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(RuntimePlayer::FromByteArray(longer));

  // A count claiming more than the input holds is refused.
  std::vector<uint8_t> huge{0xFE, 0xFF, 0x01};
  // The three bytes give flag 0 and then sixteen one bits, a count of 65535 with only seven bits
  // left to read.
  std::string error;
  EXPECT_FALSE(RuntimePlayer::FromByteArray(huge, &error));
  EXPECT_NE(error.find("player record"), std::string::npos);

  std::mt19937 rng(3);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> junk(rng() % 120);
    for (auto& b : junk) b = uint8_t(rng());
    auto r = RuntimePlayer::FromByteArray(junk);
    // Random bytes may happen to parse; then the record must survive another round trip unchanged.
    if (r) EXPECT_EQ(RuntimePlayer::FromByteArray(RuntimePlayer::ToByteArray(*r)), r);
  }
  std::vector<uint8_t> big(9000, 0);
  EXPECT_FALSE(RuntimePlayer::FromByteArray(big));
}

}  // namespace
}  // namespace ht
