// WebrequestManager: the one road to the game's servers. A caller passes an address, a
// method and its already enciphered data; the request waits for the single slot, goes out
// as an enciphered envelope by HTTP POST, and the deciphered reply envelope reaches the
// caller's callback. Failures (connection error, HTTP error status, no finished reply
// within 30 s of game time) are sent again one second later while the shared failure
// counter is at most Structs::trysWS; after that the request is given up, with the
// connection error box when the caller asked for it. The callback runs only for a reply;
// `onGivenUp`, when given, runs when the request is given up, and `OnGivenUp` tells
// every listener which method was given up and whether the error box was shown (a caller
// that cannot go on without the reply, such as start-up, shows it when it was not).
//
// Every request carries a request id in its envelope, the same in each repeat, so the
// backend can tell a repeat of a request it already carried out (whose reply was lost)
// from a new one.
//
//   StartSequence(WebrequestManager::instance->SendRequest(url, "player_load", data,
//                                                          true, true, callback));
//
// Every envelope also carries the account's device secret (`deviceSecret`).
//
// Nothing here logs request data, replies, the device secret or the pass phrase.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/foundation/json_record.h"
#include "platform/engine/component.h"
#include "platform/engine/signal.h"

namespace ht {

class HttpClient;

class WebrequestManager final : public Component {
 public:
  enum class CodeErrors : int32_t {
    NoError = 0,
    Error = 1,
    ValidatePending = 2,
    FriendInviteNoExist = 100,
    FriendInviteLimit = 101,
    FriendLimit = 102,
    FriendNoAllowInvite = 103,
  };
  struct WebData {
    std::string method;
    std::string data;
    std::string requestId;  // the same in every repeat of one request
    std::string deviceSecret;  // the account's own secret: the guid alone is no credential
  };
  struct Response {
    CodeErrors code = CodeErrors::NoError;
    std::string data;
  };
  using ResponseDelegate = std::function<void(bool val1, const Response& val2)>;

  static constexpr double REQUEST_TIMEOUT = 30;
  static inline WebrequestManager* instance = nullptr;
  // (method, error box shown) for every request given up without a reply.
  static inline Signal<const std::string&, bool> OnGivenUp;

  int numTrys = 0;
  bool runningWebRequest = false;

  void Awake() override;
  void OnDestroy() override;

  // One request as a timed sequence; nothing is sent before it first runs.
  Sequence SendRequest(std::string requestURL, std::string method, std::string data, bool reconnectWithError,
                       bool restartAfterTrys, ResponseDelegate responseAction,
                       std::function<void()> onGivenUp = {}, std::string requestId = {});
  void CreateAlertDisconnect();

  // The envelope as it goes on the wire, and a reply body read back (throws on a body
  // that does not decipher or parse). Shared with the local backend.
  static std::string EncodeRequest(const std::string& method, const std::string& data,
                                   const std::string& requestId = {});
  // A fresh request id: 16 random hexadecimal digits.
  static std::string NewRequestId();
  static Response DecodeReply(const std::string& body);

  // The device secret the backend gave this player's account; every envelope carries it
  // (empty before the account exists). Never logged.
  static inline std::string deviceSecret;

  // Test hook: the HTTP client the transport uses (the process's shared one by default).
  static inline HttpClient* httpClient = nullptr;

 private:
  ListenerId pollHook = 0;
  bool ownsPollHook = false;
};

HT_JSON_RECORD_DECLARE(WebrequestManager::WebData)
HT_JSON_RECORD_DECLARE(WebrequestManager::Response)

}  // namespace ht
