/*
 * Turns chat messages into delimited text and back. Build does no checking of its own, while Parse
 * is strict: it splits the text, looks the type up through FieldCount, compares the count, and
 * tries the number fields with ReadInt. The first check that fails ends the parse with a reason in
 * `problem` and no message.
 */
#include "client/online/chat_message.h"

#include <charconv>

namespace ht {

std::string ChatMessage::Build(ChatMessageType type, const std::vector<std::string>& fields) {
  std::string text = std::to_string(static_cast<int32_t>(type));
  text += kDelimiter;
  for (size_t i = 0; i < fields.size(); ++i) {
    // The type number already brought its separator, so the first field adds none: type 5 with "x"
    // and "y" gives "5|x|y".
    if (i > 0) text += kDelimiter;
    for (char c : fields[i])
      if (c != kDelimiter) text += c;
  }
  return text;
}

// Parse refuses a type that gets -1 here as unknown, PrivateMsg included, so a new type needs its
// own case before it can be received.
int ChatMessage::FieldCount(ChatMessageType type) {
  switch (type) {
    case ChatMessageType::InviteFriend: return 4;
    case ChatMessageType::AcceptInviteFriend:
    case ChatMessageType::CancelInviteFriend:
    case ChatMessageType::DeleteFriend: return 1;
    case ChatMessageType::DuoSendInvite: return 2;
    case ChatMessageType::DuoAcceptInvite:
    case ChatMessageType::DuoCancelInvite:
    case ChatMessageType::DuoCancelGroup:
    case ChatMessageType::DuoSendReady:
    case ChatMessageType::DuoPlay: return 0;
    case ChatMessageType::DuoUpdateFriend: return 3;
    case ChatMessageType::MaintenanceInfo: return 1;
    case ChatMessageType::MaintenanceExit: return 0;
    default: return -1;
  }
}

std::optional<int32_t> ChatMessage::ReadInt(std::string_view field) {
  int32_t value = 0;
  const char* first = field.data();
  const char* last = field.data() + field.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // from_chars stops at the first character that is no digit, so "12a" reads 12 but leaves `ptr`
  // short of `last` and is refused; a value beyond int32 sets `ec`.
  if (field.empty() || ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

ParsedChatMessage ChatMessage::Parse(std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // `start` may equal the size after a closing separator: "6|" yields "6", then an empty rest that
  // adds no piece, and the missing separator ends the loop.
  while (start <= text.size()) {
    const size_t cut = text.find(kDelimiter, start);
    const size_t end = cut == std::string_view::npos ? text.size() : cut;
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  ParsedChatMessage parsed;
  if (pieces.empty()) {
    parsed.problem = "empty";
    return parsed;
  }
  // A first piece that is no number becomes 0, which the check below turns away.
  parsed.type = ReadInt(pieces[0]).value_or(0);
  const int wanted = FieldCount(static_cast<ChatMessageType>(parsed.type));
  if (parsed.type < 1 || wanted < 0) {
    parsed.problem = "unknown type";
    return parsed;
  }
  if (static_cast<int>(pieces.size()) - 1 != wanted) {
    parsed.problem = "field count " + std::to_string(pieces.size() - 1) + ", wanted " + std::to_string(wanted);
    return parsed;
  }
  ChatMessage message;
  message.type = static_cast<ChatMessageType>(parsed.type);
  message.fields.assign(pieces.begin() + 1, pieces.end());
  auto needInt = [&](size_t index) { return ReadInt(message.fields[index]).has_value(); };
  bool numbersRead = true;
  // The indexes are in range because the field count was matched above.
  if (message.type == ChatMessageType::InviteFriend) numbersRead = needInt(2) && needInt(3);
  if (message.type == ChatMessageType::DuoUpdateFriend) numbersRead = needInt(0) && needInt(1) && needInt(2);
  if (!numbersRead) {
    parsed.problem = "number field does not read";
    return parsed;
  }
  parsed.message = std::move(message);
  return parsed;
}

}  // namespace ht
