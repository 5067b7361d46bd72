/*
 * Parses addresses with libcurl and passes opened links on to subscribers. Activate runs ParseUrl,
 * records the link in the history and then calls the listeners on the caller's thread, before it
 * returns.
 */
#include "platform/device/deep_links.h"

#include <curl/curl.h>

#include <memory>

namespace ht {

namespace {

// An absent part reads as "". libcurl allocates the text, so it is copied and freed here.
std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) return "";
  std::string out(value);
  curl_free(value);
  return out;
}

std::string Decode(const std::string& text) {
  // '+' is a blank in a query.
  std::string plus = text;
  // Done before the percent codes are decoded, so an encoded plus survives: "a+b%2Bc" gives "a
  // b+c".
  for (char& c : plus)
    if (c == '+') c = ' ';
  int length = 0;
  char* decoded = curl_easy_unescape(nullptr, plus.c_str(), static_cast<int>(plus.size()), &length);
  if (decoded == nullptr) return "";
  std::string out(decoded, static_cast<size_t>(length));
  curl_free(decoded);
  return out;
}

}  // namespace

std::optional<ParsedUrl> ParseUrl(const std::string& address) {
  if (address.size() > 2048) return std::nullopt;
  std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return std::nullopt;
  ParsedUrl parsed;
  parsed.scheme = Part(url.get(), CURLUPART_SCHEME);
  parsed.user = Part(url.get(), CURLUPART_USER);
  parsed.host = Part(url.get(), CURLUPART_HOST);
  parsed.port = Part(url.get(), CURLUPART_PORT);
  parsed.path = Part(url.get(), CURLUPART_PATH);
  parsed.query = Part(url.get(), CURLUPART_QUERY);
  parsed.fragment = Part(url.get(), CURLUPART_FRAGMENT);
  size_t start = 0;
  while (!parsed.query.empty() && start <= parsed.query.size()) {
    size_t end = parsed.query.find('&', start);
    if (end == std::string::npos) end = parsed.query.size();
    // Split before decoding, so "%26" inside a value does not end it. "tag=A&&x" gives ("tag",
    // "A") and ("x", ""); "a=b=c" gives "a" with "b=c".
    const std::string item = parsed.query.substr(start, end - start);
    if (!item.empty()) {
      const size_t equals = item.find('=');
      parsed.parameters.emplace_back(Decode(item.substr(0, equals)),
                                     equals == std::string::npos ? "" : Decode(item.substr(equals + 1)));
    }
    start = end + 1;
  }
  return parsed;
}

DeepLinkService& DeepLinkService::Shared() {
  static DeepLinkService service;
  return service;
}

int DeepLinkService::Subscribe(Listener listener) {
  listeners.emplace_back(next, std::move(listener));
  return next++;
}

void DeepLinkService::Unsubscribe(int id) {
  for (auto it = listeners.begin(); it != listeners.end(); ++it)
    if (it->first == id) {
      listeners.erase(it);
      return;
    }
}

// An address that does not parse is still recorded and reported, with its query fields empty.
void DeepLinkService::Activate(const std::string& address) {
  DeepLinkActivation link;
  link.Uri = address;
  if (const auto parsed = ParseUrl(address)) {
    link.RawQueryString = parsed->query;
    for (const auto& [name, value] : parsed->parameters) link.QueryString[name] = value;
  }
  history.push_back(link);
  // A listener removed during this loop still hears this link, and one added hears only later
  // ones.
  const auto current = listeners;  // a listener may subscribe or leave while it hears
  for (const auto& [id, listener] : current) listener(link);
}

}  // namespace ht
