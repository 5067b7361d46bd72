/*
 * Runs HttpClient against a real HTTP server on the loopback address, so the outcomes come from
 * actual connections. The server answers on its own threads, while the test's thread drives the
 * client by calling Poll until a request reports done.
 */
#include "platform/device/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

namespace ht {
namespace {

// A loopback server on its own threads; the client side stays on the test's thread.
class LoopbackServer {
 public:
  LoopbackServer() {
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    server.Post("/fail", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server.Post("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      res.set_content("late", "text/plain");
    });
    // Binding before the thread starts settles the port that Url reads, and the wait below keeps a
    // test from posting before the server runs.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    // Ends listen_after_bind, which join would otherwise wait on forever.
    server.stop();
    thread.join();
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

 private:
  httplib::Server server;
  std::thread thread;
  int port = 0;
};

// Gives up silently after 10 seconds, so a stuck request fails the caller's expectations instead
// of hanging the run.
void PollUntilDone(HttpClient& client, const HttpRequest& request) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!request.isDone() && std::chrono::steady_clock::now() < deadline) {
    client.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(HttpClient, OutcomesOfAPost) {
  LoopbackServer server;
  HttpClient client;
  std::string big(5000, 'b');  // larger bodies must not stall on 100-continue
  auto ok = client.Post(server.Url("/echo"), big, "application/json", 30);
  auto fail = client.Post(server.Url("/fail"), "x", "application/json", 30);
  auto refused = client.Post("http://127.0.0.1:1/none", "x", "application/json", 30);
  // The handler sleeps 1500 ms, so 0.3 seconds run out first and the request must end as
  // ConnectionError, with no reply to report.
  auto slow = client.Post(server.Url("/slow"), "x", "application/json", 0.3);
  EXPECT_FALSE(ok->isDone());
  PollUntilDone(client, *ok);
  PollUntilDone(client, *fail);
  PollUntilDone(client, *refused);
  PollUntilDone(client, *slow);
  EXPECT_EQ(ok->result(), HttpRequest::Result::Success);
  EXPECT_EQ(ok->downloadText(), "application/json|" + big);
  EXPECT_EQ(fail->result(), HttpRequest::Result::ProtocolError);
  EXPECT_EQ(fail->responseCode(), 500);
  EXPECT_EQ(refused->result(), HttpRequest::Result::ConnectionError);
  EXPECT_EQ(slow->result(), HttpRequest::Result::ConnectionError);
  EXPECT_EQ(client.activeCount(), 0u);
}

TEST(HttpClient, DroppingARequestAbortsIt) {
  LoopbackServer server;
  HttpClient client;
  auto slow = client.Post(server.Url("/slow"), "x", "text/plain", 30);
  client.Poll();
  EXPECT_EQ(client.activeCount(), 1u);
  // This was the test's only handle: the count must drop at once, without a Poll, and the Poll
  // after it must cope with the request being gone.
  slow.reset();
  EXPECT_EQ(client.activeCount(), 0u);
  client.Poll();
}

}  // namespace
}  // namespace ht
