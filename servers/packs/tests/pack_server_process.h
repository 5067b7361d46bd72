// The pack service as a separate process for the tests: hollowtide-packs on a free
// loopback port, with the data folder, throttle and fault script a test gives it, stopped
// (SIGTERM, then waited for) when the object goes. It dies with the test's process too:
// a test that crashes would otherwise leave it running, holding the test runner's output
// pipe, and the runner would wait for it and report a time-out instead of the crash. Its
// output goes to a log file that has no name on disk (made and unlinked at once, read
// through the descriptor this object keeps), never to the test's: nothing is left behind
// however the test's process ends.
//
//   PackServerProcess packs({"--faults", "item:503"});
//   ASSERT_TRUE(packs.ok()) << packs.log();
//   client.serverUrl = packs.url();
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace ht::test {

class PackServerProcess {
 public:
  explicit PackServerProcess(std::vector<std::string> extra = {}, std::string dataDir = HT_SOURCE_DIR "/data") {
    std::string name =
        (std::filesystem::temp_directory_path() / ("ht-packs-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    logFd = ::mkostemp(name.data(), O_CLOEXEC);
    if (logFd < 0) return;
    ::unlink(name.c_str());
    std::vector<std::string> args = {HT_PACKS_PROGRAM, "--port", "0", "--data", dataDir};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0) {
      // Only calls that are safe between fork and exec in a process with threads.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);  // the test died before the line above
      // The copies dup2 makes stay open across exec (the descriptor itself does not).
      ::dup2(logFd, STDOUT_FILENO);
      ::dup2(logFd, STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::regex line(R"(127\.0\.0\.1:(\d+))");
    while (pid > 0 && port_ == 0 && std::chrono::steady_clock::now() < deadline) {
      std::smatch m;
      const std::string text = log();
      if (std::regex_search(text, m, line)) port_ = std::stoi(m[1]);
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
      int status = 0;
      if (port_ == 0 && ::waitpid(pid, &status, WNOHANG) == pid) pid = -1;
    }
  }
  ~PackServerProcess() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
    if (logFd >= 0) ::close(logFd);
  }
  PackServerProcess(const PackServerProcess&) = delete;
  PackServerProcess& operator=(const PackServerProcess&) = delete;

  bool ok() const { return pid > 0 && port_ > 0; }
  int port() const { return port_; }
  pid_t processId() const { return pid; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // What the service has written so far (read from the start, the service's own write
  // position untouched).
  std::string log() const {
    std::string text;
    if (logFd < 0) return text;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(logFd, buffer, sizeof buffer, at);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
      at += n;
    }
    return text;
  }

 private:
  pid_t pid = -1;
  int port_ = 0;
  int logFd = -1;
};

}  // namespace ht::test
