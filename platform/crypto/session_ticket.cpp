/*
 * Issues and checks session tickets, signed tokens that carry a user's guid and rights. Fields of
 * the result are filled only after the signature, expiry and guid have passed, so callers must
 * look at ok first.
 */
#include "platform/crypto/session_ticket.h"

#include <chrono>

#include "platform/crypto/signed_token.h"

namespace ht {

// Compares whole words: "chat,operator" holds "operator" but not "oper". Spaces are not trimmed,
// and empty rights hold nothing.
bool SessionCheck::HasRight(std::string_view right) const {
  std::string_view rest = rights;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    if (rest.substr(0, comma) == right) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

std::string IssueSessionTicket(std::string_view key, std::string_view guid, std::string_view rights,
                               int64_t expiresAtUnix) {
  std::string payload(guid);
  payload += '|';
  payload += rights;
  return SignToken(key, kSessionPurpose, payload, expiresAtUnix);
}

SessionCheck CheckSessionTicket(std::string_view key, std::string_view ticket, int64_t nowUnix) {
  SessionCheck check;
  const TokenCheck token =
      VerifyTokenNamed(key, kSessionPurpose, ticket, kMaxSessionTicketBytes, nowUnix, "session ticket");
  if (!token.ok) {
    check.error = token.error;
    return check;
  }
  const auto bar = token.payload.find('|');
  // A guid is required but rights are not: "g|" passes with empty rights, while "|operator" is
  // refused.
  if (bar == std::string::npos || bar == 0) {
    check.error = "the session ticket names no user";
    return check;
  }
  check.ok = true;
  check.guid = token.payload.substr(0, bar);
  check.rights = token.payload.substr(bar + 1);
  check.expiresAt = token.expiresAt;
  return check;
}

// Reads the payload without the key, so the result is for display only; text that doesn't decode
// gives empty rights.
std::string SessionTicketRightsUnchecked(std::string_view ticket) {
  const std::string payload = TokenPayloadUnchecked(ticket);
  const auto bar = payload.find('|');
  return bar == std::string::npos ? std::string() : payload.substr(bar + 1);
}

int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace ht
