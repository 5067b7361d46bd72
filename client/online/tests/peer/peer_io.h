// The line protocol of the headless peer programs: commands arrive on stdin, one per
// line, and every report is one line on stdout, flushed at once.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace ht::peer {

inline void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Hands every whole line that has arrived to `handle`, without waiting; false once the
// driver closed stdin.
template <class Handle>
bool ReadCommands(std::string& pending, Handle&& handle) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0) return true;
  char buffer[4096];
  const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
  if (got <= 0) return false;
  pending.append(buffer, static_cast<size_t>(got));
  for (size_t cut; (cut = pending.find('\n')) != std::string::npos;) {
    const std::string line = pending.substr(0, cut);
    pending.erase(0, cut + 1);
    if (!line.empty()) handle(line);
  }
  return true;
}

}  // namespace ht::peer
