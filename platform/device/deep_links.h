// Deep links as the platform reports them: an address that opened (or was passed to) the
// app, with its raw query text and its query parameters, to every subscriber; and the
// address parser (libcurl's URL API) the game checks links with.
//
//   DeepLinkService::Shared().Subscribe([](const DeepLinkActivation& link) { ... });
//   DeepLinkService::Shared().Activate("https://hollowtide.game/invite/friend/?tag=ABC");
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ht {

struct DeepLinkActivation {
  std::string Uri;             // the whole address
  std::string RawQueryString;  // the text after '?', as it came
  std::map<std::string, std::string> QueryString;  // decoded; a repeated name keeps its last value
};

// An address taken apart by libcurl; empty when it is not a valid absolute URL.
struct ParsedUrl {
  std::string scheme, user, host, port, path, query, fragment;
  // Each "name=value" of the query in order, decoded (a repeated name stays repeated).
  std::vector<std::pair<std::string, std::string>> parameters;
};
std::optional<ParsedUrl> ParseUrl(const std::string& address);

class DeepLinkService {
 public:
  using Listener = std::function<void(const DeepLinkActivation&)>;
  static DeepLinkService& Shared();

  int Subscribe(Listener listener);
  void Unsubscribe(int id);
  // The platform reports a link: every subscriber hears it at once.
  void Activate(const std::string& address);
  const std::vector<DeepLinkActivation>& activated() const { return history; }
  void Reset() { *this = DeepLinkService{}; }

 private:
  std::vector<std::pair<int, Listener>> listeners;
  std::vector<DeepLinkActivation> history;
  int next = 1;
};

}  // namespace ht
