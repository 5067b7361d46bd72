// A program started for a test with its stdout on a pipe the test reads (and, when
// given, its stderr into a file): the processes of the multiplayer tests. A child dies
// with the test's process, so a test that crashes leaves no service running.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct PipedChild {
  pid_t pid = -1;
  FILE* out = nullptr;
};

inline PipedChild SpawnPiped(const std::vector<std::string>& args, const std::filesystem::path& errFile = {}) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(fds[1], 1);
    if (!errFile.empty())
      if (FILE* err = std::fopen(errFile.c_str(), "w")) dup2(fileno(err), 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  return {pid, fdopen(fds[0], "r")};
}
