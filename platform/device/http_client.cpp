/*
 * Runs HTTP transfers on one curl multi handle without blocking the caller. Post and Get set up a
 * request and hand it to Start; Poll then moves the transfers on and writes each one's outcome
 * into its request. The caller owns the request, while `active` holds plain pointers, so a request
 * takes itself out when it is destroyed and the client detaches those that outlive it. Nothing
 * advances unless Poll or WaitForTransfers is called.
 */
#include "platform/device/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>

namespace ht {

namespace {
void GlobalInit() {
  static std::once_flag once;
  // curl's global set-up has to come before the first handle and is done once per process.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

size_t HttpRequest::Write(char* data, size_t size, size_t count, void* self) {
  auto* request = static_cast<HttpRequest*>(self);
  // Returning less than was offered makes curl break off the transfer, which Poll reports as a
  // ConnectionError. With a limit of 100 and 90 bytes held, a piece of 20 is refused whole and the
  // 90 stay. A limit of 0 means none.
  if (request->maxBytes != 0 && request->received.size() + size * count > request->maxBytes) return 0;
  request->received.append(data, size * count);
  return size * count;
}

// Dropping the last reference cancels a running transfer. The order matters: out of the multi
// handle first, then the easy handle, and last the header list, which curl uses without copying.
HttpRequest::~HttpRequest() {
  if (owner != nullptr) owner->Remove(this);
  if (easy != nullptr) curl_easy_cleanup(static_cast<CURL*>(easy));
  if (headers != nullptr) curl_slist_free_all(static_cast<curl_slist*>(headers));
}

HttpClient::HttpClient() {
  GlobalInit();
  multi = curl_multi_init();
  if (multi == nullptr) throw std::runtime_error("HTTP client unavailable");
}

HttpClient::~HttpClient() {
  for (auto& [easy, request] : active) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi), static_cast<CURL*>(easy));
    // Keeps a request destroyed later from calling Remove on a client that is gone; its easy
    // handle remains its own to free.
    request->owner = nullptr;
  }
  curl_multi_cleanup(static_cast<CURLM*>(multi));
}

HttpClient& HttpClient::Shared() {
  static HttpClient client;
  return client;
}

// A request with its own transfer handle, or one already failed when none can be made.
std::shared_ptr<HttpRequest> HttpClient::NewRequest() {
  std::shared_ptr<HttpRequest> request(new HttpRequest());
  request->easy = curl_easy_init();
  if (request->easy == nullptr) {
    request->status = HttpRequest::Result::ConnectionError;
    request->errorText = "cannot create a transfer";
  }
  return request;
}

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, std::string body,
                                              const std::string& contentType, double timeoutSeconds) {
  std::shared_ptr<HttpRequest> request = NewRequest();
  CURL* easy = static_cast<CURL*>(request->easy);
  if (easy == nullptr) return request;
  // curl keeps only a pointer to the body, so the request has to own it, and the pointer is taken
  // after the move.
  request->body = std::move(body);
  std::string header = "Content-Type: " + contentType;
  request->headers = curl_slist_append(nullptr, header.c_str());
  // No "Expect: 100-continue" round trip for larger bodies: the reply is what we wait for.
  request->headers = curl_slist_append(static_cast<curl_slist*>(request->headers), "Expect:");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->body.data());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body.size()));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(request->headers));
  // Limits the whole transfer, 1.5 giving 1500 ms; zero or less sets no limit.
  if (timeoutSeconds > 0)
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
  return Start(std::move(request));
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url, const std::vector<std::string>& headerLines,
                                             double stallSeconds, size_t maxBytes) {
  std::shared_ptr<HttpRequest> request = NewRequest();
  CURL* easy = static_cast<CURL*>(request->easy);
  if (easy == nullptr) return request;
  request->maxBytes = maxBytes;
  for (const auto& line : headerLines)
    request->headers = curl_slist_append(static_cast<curl_slist*>(request->headers), line.c_str());
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  if (request->headers != nullptr)
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(request->headers));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
  // There is no limit on the total time, so a large body may take as long as it keeps moving.
  // Under 1 byte a second for this long breaks it off; curl counts whole seconds, so 2.7 becomes 2
  // and 0.4 becomes 1.
  if (stallSeconds > 0) {
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1.0, stallSeconds)));
  }
  return Start(std::move(request));
}

std::shared_ptr<HttpRequest> HttpClient::Start(std::shared_ptr<HttpRequest> request) {
  CURL* easy = static_cast<CURL*>(request->easy);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::Write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  if (curl_multi_add_handle(static_cast<CURLM*>(multi), easy) != CURLM_OK) {
    request->status = HttpRequest::Result::ConnectionError;
    request->errorText = "cannot start the transfer";
    return request;
  }
  // Set only once the multi handle has the transfer, so a request that failed to start does not
  // call Remove when destroyed.
  request->owner = this;
  active[easy] = request.get();
  return request;
}

void HttpClient::Poll() {
  int running = 0;
  curl_multi_perform(static_cast<CURLM*>(multi), &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(multi), &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto it = active.find(message->easy_handle);
    // Handles not in `active` are passed over.
    if (it == active.end()) continue;
    HttpRequest* request = it->second;
    CURLcode outcome = message->data.result;
    curl_multi_remove_handle(static_cast<CURLM*>(multi), message->easy_handle);
    active.erase(it);
    request->owner = nullptr;
    // Read also when the transfer broke: a partial body's status says where it starts.
    curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &request->code);
    // Covers time-outs, stalls and bodies over the size limit as well as failed connections; bytes
    // received until then stay in the request.
    if (outcome != CURLE_OK) {
      request->status = HttpRequest::Result::ConnectionError;
      request->errorText = curl_easy_strerror(outcome);
      continue;
    }
    // Redirects are not followed, so a 302 ends as Success with its code for the caller to check.
    if (request->code >= 400) {
      request->status = HttpRequest::Result::ProtocolError;
      request->errorText = "HTTP status " + std::to_string(request->code);
    } else {
      request->status = HttpRequest::Result::Success;
    }
  }
}

void HttpClient::WaitForTransfers(double seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    // Polls before looking at the clock, so even 0 seconds moves the transfers on once.
    Poll();
    const Clock::time_point now = Clock::now();
    if (active.empty() || now >= until) return;
    // Clamped below to 1 to 1000 ms: a remainder under a millisecond, cut to 0, would otherwise
    // spin without waiting.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    // Wakes on the transfers' sockets or curl's own timers, whichever comes first.
    curl_multi_poll(static_cast<CURLM*>(multi), nullptr, 0, static_cast<int>(std::clamp<long long>(left, 1, 1000)),
                    nullptr);
  }
}

// Called by the request's destructor while its easy handle is still valid; curl wants the handle
// out of the multi before it is freed.
void HttpClient::Remove(HttpRequest* request) {
  if (request->easy == nullptr) return;
  curl_multi_remove_handle(static_cast<CURLM*>(multi), static_cast<CURL*>(request->easy));
  active.erase(request->easy);
  request->owner = nullptr;
}

}  // namespace ht
