/*
 * Runs one watcher thread that shuts down connections whose header is late. Watch() enters a
 * socket into a map under an id, HeaderArrived() marks the entry by remote port and Done() erases
 * it, while Run() sweeps the map for passed deadlines. One mutex guards the map, the port and the
 * stop flag.
 */
#include "servers/backend/header_deadline.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace ht {

namespace {
int PortOf(const sockaddr_in& address) { return ntohs(address.sin_port); }
}  // namespace

// The thread starts last because watcher is the class's last member, so the mutex and map Run()
// uses already exist.
HeaderDeadline::HeaderDeadline(std::chrono::milliseconds headerLimit)
    : limit(headerLimit), watcher([this] { Run(); }) {}

HeaderDeadline::~HeaderDeadline() {
  {
    // The lock must be released before join(), since Run() needs the mutex to leave its wait.
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  watcher.join();
}

void HeaderDeadline::SetPort(int boundPort) {
  std::lock_guard lock(mutex);
  port = boundPort;
}

uint64_t HeaderDeadline::Watch() {
  std::lock_guard lock(mutex);
  // Ids start at 1, so Done(0) erases nothing.
  if (port <= 0) return 0;
  std::set<int> known;
  for (const auto& [id, w] : watched) known.insert(w.fd);
  // A connected socket of our port that no watch holds: the one just accepted.
  int found = -1, remote = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    if (fd < 3 || known.count(fd) != 0) continue;
    sockaddr_in local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 || local.sin_family != AF_INET ||
        PortOf(local) != port)
      continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;  // the listening socket
    if (fd > found) {
      found = fd;
      remote = PortOf(peer);
    }
  }
  if (found < 0) return 0;
  const uint64_t id = next++;
  watched[id] = Watched{found, remote, Clock::now() + limit};
  // The new deadline may come before the time the watcher sleeps until.
  wake.notify_all();
  return id;
}

void HeaderDeadline::HeaderArrived(int remotePort) {
  std::lock_guard lock(mutex);
  for (auto& [id, w] : watched)
    if (w.remotePort == remotePort && !w.ended) w.arrived = true;
}

void HeaderDeadline::Done(uint64_t id) {
  std::lock_guard lock(mutex);
  watched.erase(id);
}

void HeaderDeadline::Run() {
  std::unique_lock lock(mutex);
  while (!stopping) {
    const auto now = Clock::now();
    auto soonest = now + std::chrono::seconds(1);
    for (auto& [id, w] : watched) {
      if (w.arrived || w.ended) continue;
      if (w.deadline <= now) {
        // Shut down, not closed: the worker still owns the socket and closes it itself.
        shutdown(w.fd, SHUT_RDWR);
        // The entry stays until Done(), so Watch() still skips this descriptor and later sweeps
        // neither shut it down nor log it again.
        w.ended = true;
        std::fprintf(stderr, "backend: request: the request header did not arrive within %lld ms; the connection is closed\n",
                     static_cast<long long>(limit.count()));
      } else {
        soonest = std::min(soonest, w.deadline);
      }
    }
    wake.wait_until(lock, soonest);
  }
}

}  // namespace ht
