// A child process driven by lines on its input and read by lines from its output, for
// the tests that run several clients (and services) as separate processes on loopback,
// and a free loopback UDP port for a service.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ht::test {

using Clock = std::chrono::steady_clock;

class Process {
 public:
  // With `errFile`, the program's stderr (a service's log) goes to that file.
  Process(std::vector<std::string> args, bool endsWhenInputCloses, const std::string& errFile = {})
      : endsOnEof(endsWhenInputCloses) {
    int toChild[2], fromChild[2];
    // Close-on-exec, so no other child holds a copy that keeps a peer's input open.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    if (!errFile.empty())
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    input = toChild[1];
    output = fromChild[0];
    fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);
  }
  ~Process() { Stop(SIGTERM); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Closing its input lets a peer end by itself (and clean up); what is still running
  // after a moment gets the signal.
  void Stop(int signalNumber) {
    if (input >= 0) close(input);
    input = -1;
    if (pid > 0 && endsOnEof && signalNumber != SIGKILL) {
      const auto until = Clock::now() + std::chrono::seconds(2);
      while (pid > 0 && Clock::now() < until) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) pid = -1;
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    if (pid > 0) {
      kill(pid, signalNumber);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    if (input >= 0) close(input);
    if (output >= 0) close(output);
    input = output = -1;
  }

  void Send(const std::string& command) {
    const std::string line = command + "\n";
    ASSERT_EQ(write(input, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }

  void Read() {
    if (output < 0) return;
    char chunk[4096];
    ssize_t got;
    while ((got = read(output, chunk, sizeof chunk)) > 0) {
      partial.append(chunk, static_cast<size_t>(got));
      for (size_t cut; (cut = partial.find('\n')) != std::string::npos;) {
        lines.push_back(partial.substr(0, cut));
        partial.erase(0, cut + 1);
      }
    }
  }

  // The index of the first line from `from` on that contains `text`, or -1.
  int Find(const std::string& text, size_t from = 0) {
    Read();
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }
  int Count(const std::string& text) {
    Read();
    int count = 0;
    for (const auto& line : lines) count += line.find(text) != std::string::npos;
    return count;
  }
  // Waits for a line holding `text` (from line `from` on); returns its index or -1.
  int WaitFor(const std::string& text, size_t from = 0, int timeoutMs = 8000) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < until) {
      const int at = Find(text, from);
      if (at >= 0) return at;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
  }
  // Sends a command and waits until the peer has run it.
  void Do(const std::string& command) {
    const size_t mark = lines.size();
    Send(command);
    const std::string word = command.substr(0, command.find(' '));
    ASSERT_GE(WaitFor("done " + word, mark), 0) << command;
  }
  std::string Dump() {
    Read();
    std::string all;
    for (const auto& line : lines) all += "  " + line + "\n";
    return all;
  }

  std::vector<std::string> lines;

 private:
  bool endsOnEof;
  pid_t pid = -1;
  int input = -1, output = -1;
  std::string partial;
};

inline uint16_t FreeUdpPort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

}  // namespace ht::test
