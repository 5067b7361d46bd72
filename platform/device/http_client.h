// HttpClient: POST requests with a text body, one "Content-Type" header and a timeout,
// and GET downloads (extra header lines such as "Range: bytes=N-", a stall limit instead
// of a total time, a cap on the body's size), on libcurl's multi interface. Nothing runs in the background: Poll() moves every
// transfer as far as it can without blocking and is called once per frame (the online
// layer hooks it into the frame loop). A request is finished when isDone() is true.
//
//   auto request = HttpClient::Shared().Post(url, body, "application/json", 30);
//   ... each frame: HttpClient::Shared().Poll(); if (request->isDone()) ...
//
// Dropping the last reference to a request aborts it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ht {

class HttpClient;

class HttpRequest {
 public:
  // ConnectionError: no HTTP reply (refused, reset, timed out, bad address).
  // ProtocolError: a reply with an HTTP error status (400 and above).
  enum class Result { InProgress, Success, ConnectionError, ProtocolError };

  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  bool isDone() const { return status != Result::InProgress; }
  Result result() const { return status; }
  long responseCode() const { return code; }
  // The body so far: it grows while the transfer runs, and what came before a broken
  // connection stays.
  const std::string& downloadText() const { return received; }
  std::string takeDownload() { return std::move(received); }
  const std::string& error() const { return errorText; }  // never holds body data

 private:
  friend class HttpClient;
  HttpRequest() = default;
  static size_t Write(char* data, size_t size, size_t count, void* self);

  void* easy = nullptr;
  void* headers = nullptr;
  HttpClient* owner = nullptr;
  std::string body;
  std::string received;
  size_t maxBytes = 0;  // 0: no cap
  std::string errorText;
  Result status = Result::InProgress;
  long code = 0;
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  static HttpClient& Shared();

  // The request is started at the next Poll. A timeout of 0 or less means none.
  std::shared_ptr<HttpRequest> Post(const std::string& url, std::string body,
                                    const std::string& contentType, double timeoutSeconds);
  // A GET; `headerLines` are whole header lines. The transfer is dropped when no byte
  // arrives for `stallSeconds` (0: never) or the body would exceed `maxBytes` (0: no cap).
  std::shared_ptr<HttpRequest> Get(const std::string& url, const std::vector<std::string>& headerLines,
                                   double stallSeconds, size_t maxBytes);
  void Poll();
  size_t activeCount() const { return active.size(); }
  // Moves the open transfers (Poll) until none is left or `seconds` of real time have
  // passed, sleeping on their sockets in between: a frame loop whose own clock runs
  // ahead of the wall gives replies their real time this way, and a reply that comes
  // at once costs no wait. Returns at once when none is open.
  void WaitForTransfers(double seconds);

 private:
  friend class HttpRequest;
  void Remove(HttpRequest* request);
  std::shared_ptr<HttpRequest> NewRequest();
  std::shared_ptr<HttpRequest> Start(std::shared_ptr<HttpRequest> request);
  void* multi = nullptr;
  std::unordered_map<void*, HttpRequest*> active;
};

}  // namespace ht
