// The text form of the game's chat messages: the type number, then its fields, joined by
// "|"; a type without fields is the number and one "|" ("6|"). The separator is never
// escaped, so Build strips it from every field (a nickname "a|b" travels as "ab") and a
// receiver reads a message only when its field count and number fields are exactly those
// of its type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

enum class ChatMessageType : int32_t {
  PrivateMsg = 0,
  InviteFriend = 1,
  AcceptInviteFriend = 2,
  CancelInviteFriend = 3,
  DeleteFriend = 4,
  DuoSendInvite = 5,
  DuoAcceptInvite = 6,
  DuoCancelInvite = 7,
  DuoCancelGroup = 8,
  DuoSendReady = 9,
  DuoPlay = 10,
  DuoUpdateFriend = 11,
  MaintenanceInfo = 12,
  MaintenanceExit = 13,
};

struct ChatMessage {
  static constexpr char kDelimiter = '|';

  ChatMessageType type = ChatMessageType::PrivateMsg;
  std::vector<std::string> fields;

  // The wire text of a message; "|" is removed from each field.
  static std::string Build(ChatMessageType type, const std::vector<std::string>& fields = {});

  // The message a text holds, or why it does not read (see ParsedChatMessage).
  static struct ParsedChatMessage Parse(std::string_view text);

  // How many fields a type carries; -1 for a type outside 1 to 13.
  static int FieldCount(ChatMessageType type);
  // A field as a decimal int32 (the whole field), or none.
  static std::optional<int32_t> ReadInt(std::string_view field);
};

// Empty pieces are dropped, as the sender's join of an empty field leaves none.
struct ParsedChatMessage {
  std::optional<ChatMessage> message;
  int32_t type = 0;  // as read (0 when the first piece is no number)
  std::string problem;
};

}  // namespace ht
