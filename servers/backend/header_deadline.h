// HeaderDeadline: a total time for each connection's request header, however slowly it
// drips. The HTTP library times out each read on its own, so a sender that drips a line a
// second would hold its connection (and a worker) for ever; this watch starts a clock
// for each connection as it is accepted and shuts a connection whose header has not
// arrived by the deadline down (the library then fails its read and closes it), with one
// log line.
//
// The library hands out no accepted socket: Watch(), called on the accepting thread as
// each connection is handed to a worker, finds it as the connected socket of the
// server's port not yet watched; HeaderArrived() is called with the request's remote port
// once its header is read (the pre-routing handler); Done() when the worker is through.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace ht {

class HeaderDeadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit HeaderDeadline(std::chrono::milliseconds limit);
  ~HeaderDeadline();
  HeaderDeadline(const HeaderDeadline&) = delete;
  HeaderDeadline& operator=(const HeaderDeadline&) = delete;

  // The server's port, once bound (connections are found by it).
  void SetPort(int port);
  // The connection just accepted; its watch's id (0 when none was found).
  uint64_t Watch();
  void HeaderArrived(int remotePort);
  void Done(uint64_t id);

 private:
  struct Watched {
    int fd = -1;
    int remotePort = 0;
    Clock::time_point deadline;
    bool arrived = false, ended = false;
  };
  void Run();

  const std::chrono::milliseconds limit;
  std::mutex mutex;
  std::condition_variable wake;
  std::map<uint64_t, Watched> watched;
  uint64_t next = 1;
  int port = 0;
  bool stopping = false;
  std::thread watcher;
};

}  // namespace ht
