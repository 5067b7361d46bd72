/*
 * Builds and parses chat frames byte by byte. Writer calls chain and append to one buffer, so call
 * order is field order. Reader calls all go through Take, which either advances the cursor or sets
 * the failed flag, so callers can check ok() or Done() once after a run of reads.
 */
#include "platform/net/chat_wire.h"

namespace ht::chatwire {

Writer& Writer::Int(int32_t value) {
  const auto raw = static_cast<uint32_t>(value);
  // Low byte first whatever the host's byte order: 258 goes out as 02 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(raw >> shift));
  return *this;
}

Writer& Writer::Text(std::string_view text) {
  Int(static_cast<int32_t>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  return *this;
}

Writer& Writer::List(const std::vector<std::string>& texts) {
  Int(static_cast<int32_t>(texts.size()));
  for (const auto& text : texts) Text(text);
  return *this;
}

bool Reader::Take(size_t count, const uint8_t** out) {
  // Compares with the bytes left instead of adding to cursor, so a huge count cannot overflow the
  // pointer.
  if (failed || static_cast<size_t>(end - cursor) < count) {
    failed = true;
    return false;
  }
  *out = cursor;
  cursor += count;
  return true;
}

Op Reader::ReadOp() {
  const uint8_t* at = nullptr;
  if (!Take(1, &at)) return Op::Error;
  if (*at < static_cast<uint8_t>(Op::Hello) || *at > static_cast<uint8_t>(Op::Error)) {
    failed = true;
    return Op::Error;
  }
  return static_cast<Op>(*at);
}

int32_t Reader::Int() {
  const uint8_t* at = nullptr;
  if (!Take(4, &at)) return 0;
  uint32_t raw = 0;
  for (int i = 0; i < 4; ++i) raw |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(raw);
}

std::string Reader::Text(size_t maxBytes) {
  const int32_t length = Int();
  if (failed) return {};
  if (length < 0 || static_cast<size_t>(length) > maxBytes) {
    failed = true;
    return {};
  }
  const uint8_t* at = nullptr;
  if (!Take(static_cast<size_t>(length), &at)) return {};
  return std::string(reinterpret_cast<const char*>(at), static_cast<size_t>(length));
}

std::vector<std::string> Reader::List(size_t maxEntryBytes) {
  const int32_t count = Int();
  std::vector<std::string> texts;
  if (failed) return texts;
  if (count < 0 || static_cast<size_t>(count) > kMaxListEntries) {
    failed = true;
    return texts;
  }
  texts.reserve(static_cast<size_t>(count));
  // Stops at the first bad entry; the clear below then discards the partial list.
  for (int32_t i = 0; i < count && !failed; ++i) texts.push_back(Text(maxEntryBytes));
  if (failed) texts.clear();
  return texts;
}

}  // namespace ht::chatwire
