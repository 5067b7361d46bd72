#include "simulation/model/qstring.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ht {
namespace {

TEST(QStringTest, CapacityIsExactAndLongerTextIsRefused) {
  std::u16string fifteen(15, u'n');
  QString32 nick(fifteen);
  EXPECT_EQ(nick.ByteCount, 30);
  EXPECT_EQ(nick.ToU16String(), fifteen);
  EXPECT_THROW(QString32(std::u16string(16, u'n')), std::invalid_argument);

  QString24 team(std::u16string(11, u't'));
  EXPECT_EQ(team.Length(), 11);
  EXPECT_THROW(QString24(std::u16string(12, u't')), std::invalid_argument);
  EXPECT_NO_THROW(QString24("IA_0123456"));  // ten-character bot team ids fit
}

TEST(QStringTest, NullAndEmptyGiveTheAllZeroRecord) {
  unsigned char zero[sizeof(QString24)] = {};
  for (QString24 q : {QString24(static_cast<const char*>(nullptr)), QString24(""), QString24(u"")})
    EXPECT_EQ(std::memcmp(&q, zero, sizeof q), 0);
}

TEST(QStringTest, EqualityIgnoresBytesPastTheCount) {
  QString24 a("abc");
  QString24 b("abc");
  b.Bytes[10] = 0x7F;  // stale bytes beyond the count
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == QString24("abd"));
  EXPECT_FALSE(a == QString24("ab"));
}

// Equality goes by words with an overlapping tail: at every length a change
// in any used byte is seen, and bytes past the count never are.
TEST(QStringTest, EqualityAtEveryLengthSeesEachUsedByteOnly) {
  for (int units = 0; units <= QString32::kUnitCapacity; ++units) {
    const QString32 a(std::u16string(size_t(units), u'x'));
    for (int byte = 0; byte < QString32::kByteCapacity; ++byte) {
      QString32 b = a;
      b.Bytes[size_t(byte)] ^= 0x40;
      EXPECT_EQ(a == b, byte >= a.ByteCount) << units << " units, byte " << byte;
    }
  }
}

TEST(QStringTest, Utf8RoundTripsThroughUtf16Units) {
  QString32 q("Zoë🎃");  // the emoji is a surrogate pair
  EXPECT_EQ(q.Length(), 5);
  EXPECT_EQ(q.ToString(), "Zoë🎃");
}

TEST(QStringTest, CuttingNeverSplitsASurrogatePair) {
  std::u16string ten(10, u'a');
  auto q = QString24::Cut(ten + u"🎃");  // the pair would straddle units 11 and 12
  EXPECT_EQ(q.Length(), 10);
  EXPECT_EQ(QString24::Cut(std::u16string(20, u'b')).Length(), 11);
  QString24 authored;
  EXPECT_FALSE(AssignAuthoredText(authored, std::string(13, 'x')));
  EXPECT_EQ(authored.Length(), 11);
  EXPECT_TRUE(AssignAuthoredText(authored, "ok"));
}

// CutUtf8 decodes only the units a cut can keep: each text cuts as its whole
// decoded form does, at the room's edge, a pair across it, and bad sequences.
TEST(QStringTest, CuttingUtf8DecodesOnlyWhatTheCutKeepsAndAgreesWithTheWholeText) {
  const std::string ten(10, 'a');
  const std::string cases[] = {
      "",
      "Zoë",
      ten,                                // fits with room to spare
      ten + "b",                          // exactly the room
      ten + "bc",                         // one unit over
      ten + "🎃",                         // the pair would straddle units 11 and 12
      std::string(9, 'a') + "🎃z",        // the pair ends the room
      ten + "\xE2\x82",                   // a sequence cut short at the edge
      std::string(9, 'a') + "\xFF\xC0\x80",  // bad bytes become replacements
      std::string(40, 'x') + "ë",
  };
  for (const std::string& text : cases) {
    const QString24 cut = QString24::CutUtf8(text);
    const QString24 whole = QString24::Cut(Utf8ToUtf16(text));
    EXPECT_EQ(cut.ToU16String(), whole.ToU16String()) << text;
    EXPECT_EQ(cut.ByteCount, whole.ByteCount) << text;
  }
  char16_t units[3];
  EXPECT_EQ(Utf8ToUtf16Prefix("a🎃b", units, 2), 2u);  // the pair's first half, as the whole decode has it
  EXPECT_EQ(units[1], Utf8ToUtf16("a🎃b")[1]);
}

TEST(QStringTest, SerializesCountThenUsedBytesAndRefusesCorruptCounts) {
  ByteWriter w;
  QString24().Serialize(w);
  EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0, 0}));

  ByteWriter w2;
  QString24("hi").Serialize(w2);
  ASSERT_EQ(w2.Bytes().size(), 6u);
  ByteReader r(w2.Bytes());
  QString24 back;
  EXPECT_TRUE(back.Deserialize(r));
  EXPECT_TRUE(back == QString24("hi"));

  for (uint16_t bad : {uint16_t(24), uint16_t(3), uint16_t(0xFFFF)}) {
    std::vector<uint8_t> bytes(40, 0x41);
    std::memcpy(bytes.data(), &bad, 2);
    ByteReader rr(bytes);
    QString24 q("keep");
    EXPECT_FALSE(q.Deserialize(rr)) << bad;
    EXPECT_TRUE(q.IsEmpty());
  }
  std::vector<uint8_t> truncated{4, 0, 'a'};
  ByteReader rt(truncated);
  QString24 q;
  EXPECT_FALSE(q.Deserialize(rt));

  QString24 corrupt;
  corrupt.ByteCount = 30;
  ByteWriter w3;
  EXPECT_THROW(corrupt.Serialize(w3), std::runtime_error);
}

TEST(QStringTest, HashCoversCountAndUsedBytesOnly) {
  QString24 a("abc"), b("abc");
  b.Bytes[20] = 1;
  EXPECT_EQ(a.Hash(), b.Hash());
  EXPECT_NE(a.Hash(), QString24("abd").Hash());
}

}  // namespace
}  // namespace ht
