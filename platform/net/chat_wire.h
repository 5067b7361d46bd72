// The chat service's wire form, shared by the client layer and the service: one ENet
// packet is one frame, an operation byte followed by its fields. Texts are a 32-bit
// length and that many bytes; lists are a 32-bit count and that many texts; numbers are
// 32-bit little-endian. A reader never reads past its frame: a short or oversized field
// marks it failed, and every field read after that is empty.
//
// Field order per operation (C = client to service, S = service to client):
//   C Hello            appId, appVersion, userId, session ticket
//   S Welcome          userId (as the service took it)
//   S Refused          cause
//   C Subscribe        historyLength, channels
//   S Subscribed       channel, subscribers
//   C Unsubscribe      channels
//   S Unsubscribed     channel
//   S UserSubscribed   channel, user
//   S UserUnsubscribed channel, user
//   C Publish          channel, text
//   S ChannelMessage   channel, sender, text
//   C SendPrivate      target, text
//   S PrivateMessage   sender, target, text
//   C SetStatus        status, hasMessage (0/1), message
//   S StatusUpdate     user, status, hasMessage (0/1), message
//   C AddFriends       users
//   C RemoveFriends    users
//   S Error            operation that failed, reason
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ht::chatwire {

enum class Op : uint8_t {
  Hello = 1,
  Welcome,
  Refused,
  Subscribe,
  Subscribed,
  Unsubscribe,
  Unsubscribed,
  UserSubscribed,
  UserUnsubscribed,
  Publish,
  ChannelMessage,
  SendPrivate,
  PrivateMessage,
  SetStatus,
  StatusUpdate,
  AddFriends,
  RemoveFriends,
  Error,
};

// What the service accepts; larger fields make a frame unreadable.
inline constexpr size_t kMaxIdBytes = 64;       // user ids, channel names, app id and version
inline constexpr size_t kMaxTextBytes = 4096;   // message texts and status messages
inline constexpr size_t kMaxListEntries = 512;  // channels, friends, subscribers per frame
// Above any frame the service can read (a full list of the longest ids, or the longest
// text with its ids): the service's connection refuses larger packets before they are
// put together, so a client cannot make it hold megabytes of one frame.
inline constexpr size_t kMaxFrameBytes = 64 * 1024;
static_assert(kMaxFrameBytes > 16 + kMaxListEntries * (kMaxIdBytes + 8) && kMaxFrameBytes > 16 + kMaxTextBytes + 4 * (kMaxIdBytes + 8));
// What one connection may have sent and the service not yet read.
inline constexpr size_t kMaxWaitingBytesPerConnection = 16 * kMaxFrameBytes;

// The ENet disconnect data the service sends with a disconnect it starts; a disconnect
// with data 0 is a time-out.
enum class DropReason : uint32_t { TimedOut = 0, ServerLogic = 1, Refused = 2, ServerShutdown = 3 };

class Writer {
 public:
  explicit Writer(Op op) { bytes.push_back(static_cast<uint8_t>(op)); }
  Writer& Int(int32_t value);
  Writer& Text(std::string_view text);
  Writer& List(const std::vector<std::string>& texts);
  const std::vector<uint8_t>& data() const { return bytes; }

 private:
  std::vector<uint8_t> bytes;
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : cursor(data), end(data + size) {}
  // The operation byte; fails on an empty frame or an unknown operation.
  Op ReadOp();
  int32_t Int();
  std::string Text(size_t maxBytes = kMaxTextBytes);
  std::vector<std::string> List(size_t maxEntryBytes = kMaxIdBytes);
  // True while every read so far fitted; Done() also wants the whole frame read.
  bool ok() const { return !failed; }
  bool Done() const { return !failed && cursor == end; }

 private:
  bool Take(size_t count, const uint8_t** out);
  const uint8_t* cursor;
  const uint8_t* end;
  bool failed = false;
};

}  // namespace ht::chatwire
