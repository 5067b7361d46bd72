// Fixed-size UTF-16 texts that live inside the tick state (team ids and
// nicknames), and the bit-set names the model uses.
//
// The state may hold no heap text, so a text is a byte count and a fixed
// byte array. A text is always built into an all-zero record: the bytes past
// ByteCount are zero and take no part in comparisons or hashes.
//
// Building from a text that does not fit is a caller's mistake and throws
// std::invalid_argument. Texts that arrive from outside (a decoded player
// record, an authored map) go through the cutting forms instead, which keep
// the longest prefix that fits without splitting a surrogate pair, so every
// client cuts the same way.
#pragma once

#include <array>
#include <stdexcept>
#include <type_traits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/simengine/bit_set.h"
#include "platform/simengine/byte_stream.h"

namespace ht {

// UTF-8 <-> UTF-16 for the state's texts. Invalid UTF-8 sequences become
// U+FFFD; unpaired surrogates become U+FFFD on the way back.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// The first (at most) `maxUnits` units of Utf8ToUtf16(utf8) into `out`; returns how many.
size_t Utf8ToUtf16Prefix(std::string_view utf8, char16_t* out, size_t maxUnits);
// The longest prefix of at most `maxUnits` UTF-16 units that does not end in
// the first half of a surrogate pair.
std::u16string_view CutToUnits(std::u16string_view text, size_t maxUnits);

template <int TotalBytes>
struct QStringN {
  static constexpr int kByteCapacity = TotalBytes - 2;
  static constexpr int kUnitCapacity = kByteCapacity / 2;

  uint16_t ByteCount = 0;
  std::array<uint8_t, kByteCapacity> Bytes{};

  QStringN() = default;
  // Throws std::invalid_argument when the text has more than kUnitCapacity units.
  QStringN(std::u16string_view text) { Assign(text); }
  QStringN(const char16_t* text) : QStringN(text ? std::u16string_view(text) : std::u16string_view()) {}
  QStringN(std::string_view utf8) : QStringN(std::u16string_view(Utf8ToUtf16(utf8))) {}
  QStringN(const char* utf8) : QStringN(utf8 ? std::string_view(utf8) : std::string_view()) {}
  QStringN(const std::string& utf8) : QStringN(std::string_view(utf8)) {}

  // Cut to capacity instead of refusing (texts from outside the simulation).
  static QStringN Cut(std::u16string_view text) {
    QStringN t;
    t.SetUnits(CutToUnits(text, kUnitCapacity));
    return t;
  }
  // Decoded only as far as a cut looks (the room and one unit more), in place:
  // a whole decoded copy took heap room for every bot's nickname.
  static QStringN CutUtf8(std::string_view utf8) {
    std::array<char16_t, kUnitCapacity + 1> units;
    return Cut(std::u16string_view(units.data(), Utf8ToUtf16Prefix(utf8, units.data(), units.size())));
  }

  int Length() const { return ByteCount / 2; }
  bool IsEmpty() const { return ByteCount == 0; }
  std::u16string ToU16String() const {
    std::u16string s(size_t(Length()), u'\0');
    for (int i = 0; i < Length(); ++i)
      s[size_t(i)] = char16_t(Bytes[size_t(2 * i)] | (Bytes[size_t(2 * i + 1)] << 8));
    return s;
  }
  std::string ToString() const { return Utf16ToUtf8(ToU16String()); }
  operator std::u16string() const { return ToU16String(); }

  friend bool operator==(const QStringN& a, const QStringN& b) {
    if (a.ByteCount != b.ByteCount || a.ByteCount > kByteCapacity) return false;
    return SameBytes(a.Bytes.data(), b.Bytes.data(), size_t(a.ByteCount));
  }

  // ByteCount as 16 bits, then exactly ByteCount bytes. A count above the
  // capacity (or odd) is corrupt: writing throws std::runtime_error, reading
  // fails the reader and leaves this text empty.
  void Serialize(ByteWriter& out) const {
    if (!ValidCount(ByteCount)) throw std::runtime_error("text: corrupt byte count");
    out.Write(ByteCount);
    out.WriteBytes(Bytes.data(), ByteCount);
  }
  bool Deserialize(ByteReader& in) {
    *this = QStringN{};
    uint16_t count = in.Read<uint16_t>();
    if (!in.Ok()) return false;
    if (!ValidCount(count)) {
      in.Fail("text: byte count " + std::to_string(count) + " above capacity " +
              std::to_string(kByteCapacity));
      return false;
    }
    QStringN t;
    if (!in.ReadBytes(t.Bytes.data(), count)) return false;
    t.ByteCount = count;
    *this = t;
    return true;
  }
  // The count, then each used byte.
  uint32_t Hash() const {
    uint32_t h = uint32_t(TotalBytes) * 31u + ByteCount;
    int n = ByteCount <= kByteCapacity ? ByteCount : kByteCapacity;
    for (int i = 0; i < n; ++i) h = h * 31u + Bytes[size_t(i)];
    return h;
  }

 private:
  static bool ValidCount(uint16_t c) { return c <= kByteCapacity && c % 2 == 0; }
  static uint64_t Word(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  // The first n bytes alike. Team ids are compared many times a tick (every
  // team look-up walks the teams), so this compares whole words inline
  // rather than calling memcmp. The word that ends at byte n goes first:
  // ids made of a shared prefix and a number differ there. It also covers a
  // tail shorter than a word, overlapping the word before it.
  static bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    if (n < 8) {
      for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
      return true;
    }
    if (Word(a + n - 8) != Word(b + n - 8)) return false;
    for (size_t i = 0; i + 8 < n; i += 8)
      if (Word(a + i) != Word(b + i)) return false;
    return true;
  }
  void Assign(std::u16string_view text) {
    if (text.size() > size_t(kUnitCapacity))
      throw std::invalid_argument("text of " + std::to_string(text.size()) +
                                  " UTF-16 units does not fit " + std::to_string(kUnitCapacity));
    SetUnits(text);
  }
  void SetUnits(std::u16string_view text) {
    Bytes.fill(0);
    for (size_t i = 0; i < text.size(); ++i) {
      Bytes[2 * i] = uint8_t(text[i] & 0xFF);
      Bytes[2 * i + 1] = uint8_t(text[i] >> 8);
    }
    ByteCount = uint16_t(text.size() * 2);
  }
};

using QString24 = QStringN<24>;  // team ids: 11 UTF-16 units
using QString32 = QStringN<32>;  // nicknames: 15 UTF-16 units
static_assert(sizeof(QString24) == 24 && sizeof(QString32) == 32);
static_assert(std::has_unique_object_representations_v<QString24>);

// Authored text into a fixed-size text: keeps what fits, false when cut.
template <int N>
bool AssignAuthoredText(QStringN<N>& to, const std::string& utf8) {
  std::u16string units = Utf8ToUtf16(utf8);
  to = QStringN<N>::Cut(units);
  return units.size() <= size_t(QStringN<N>::kUnitCapacity);
}

}  // namespace ht
