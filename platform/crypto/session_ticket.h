// Session tickets: the backend hands one out with the profile, and the
// multiplayer and chat services take a user's identity and rights from it
// instead of from what the user names. A ticket is a signed token of purpose
// "session" whose payload is "guid|rights" (rights: comma-separated words,
// "operator" the only one read today).
//
//   std::string t = IssueSessionTicket(key, guid, "", now + 3600);
//   SessionCheck c = CheckSessionTicket(key, t, now);  // c.ok, c.guid, c.rights
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ht {

inline constexpr std::string_view kSessionPurpose = "session";
inline constexpr std::string_view kOperatorRight = "operator";
// The longest ticket the services read (a guid of up to 64 bytes and a few
// rights make one of well under this).
inline constexpr size_t kMaxSessionTicketBytes = 512;

struct SessionCheck {
  bool ok = false;
  std::string guid, rights;
  int64_t expiresAt = 0;
  std::string error;  // why it was refused (never the ticket itself)
  bool HasRight(std::string_view right) const;
};

std::string IssueSessionTicket(std::string_view key, std::string_view guid, std::string_view rights,
                               int64_t expiresAtUnix);
SessionCheck CheckSessionTicket(std::string_view key, std::string_view ticket, int64_t nowUnix);
// The rights a ticket names, unchecked: what a client may show of its own ticket
// (the services check the ticket before they act on its rights).
std::string SessionTicketRightsUnchecked(std::string_view ticket);
// The wall clock in Unix seconds, which ticket expiries are counted in.
int64_t UnixNow();

}  // namespace ht
