// Every program a user runs answers --help with its options and names a bad option; the
// programs that read the game's content find it from their own place when started in
// another folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
  int status = -1;  // the exit status, -1 when the program did not exit
  std::string out, err;
};

// A program started in `folder` with no HT_DATA_DIR, its stdout and stderr on pipes.
struct StartedProgram {
  pid_t pid = -1;
  int out = -1, err = -1;
};

StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& folder) {
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0) return {};
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    if (chdir(folder.c_str()) != 0) _exit(127);
    unsetenv("HT_DATA_DIR");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  return {pid, outPipe[0], errPipe[0]};
}

// Runs a program in `folder` to its end and keeps both outputs.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& folder) {
  const StartedProgram started = StartProgram(program, args, folder);
  if (started.pid < 0) return {};
  ProgramRun run;
  std::array<int, 2> fds{started.out, started.err};
  std::array<std::string*, 2> into{&run.out, &run.err};
  for (int i = 0; i < 2; ++i) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[i], buffer, sizeof buffer)) > 0) into[i]->append(buffer, size_t(n));
    close(fds[i]);
  }
  int status = 0;
  waitpid(started.pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

struct Program {
  const char* name;
  const char* path;
  const char* option;  // one option its help must list
};

const Program kPrograms[] = {
    {"hollowtide", HT_CLIENT_PROGRAM, "--user-data"},
    {"hollowtide-sim", HT_SIM_PROGRAM, "--from-replay"},
    {"hollowtide-backend", HT_BACKEND_PROGRAM, "--db"},
    {"hollowtide-multiplayer", HT_MP_SERVER, "--relay-rate"},
    {"hollowtide-chat", HT_CHAT_PROGRAM, "--app-id"},
    {"hollowtide-packs", HT_PACKS_PROGRAM, "--faults"},
    {"hollowtide-mp-client", HT_MP_CLIENT, "--ticket"},
};

TEST(Programs, AnswerHelpWithTheirOptionsAndNameABadOption) {
  const auto here = std::filesystem::temp_directory_path();
  for (const auto& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const ProgramRun help = RunProgram(p.path, {"--help"}, here);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(p.option), std::string::npos) << help.out;
    const ProgramRun bad = RunProgram(p.path, {"--no-such-option", "1"}, here);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--no-such-option"), std::string::npos) << bad.err;
  }
}

TEST(Programs, FindTheirContentWhenStartedInAnotherFolder) {
  // The simulation program plays a short match on the checkout's content from /tmp.
  const ProgramRun sim = RunProgram(HT_SIM_PROGRAM, {"--ticks", "30", "--json"}, std::filesystem::temp_directory_path());
  EXPECT_EQ(sim.status, 0) << sim.err;
  EXPECT_NE(sim.out.find("\"checksum\""), std::string::npos) << sim.out;
}

TEST(Programs, TheBackendStartsOnItsContentFromAnotherFolder) {
  const auto folder = std::filesystem::temp_directory_path() / ("ht-programs-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const StartedProgram backend = StartProgram(
      HT_BACKEND_PROGRAM, {"--port", "0", "--db", "b.db", "--key-file", "k.key"}, folder);
  ASSERT_GT(backend.pid, 0);
  // The first line says whether it serves (the content loaded) or why not.
  std::string line;
  char c;
  while (read(backend.err, &c, 1) == 1 && c != '\n') line += c;
  kill(backend.pid, SIGTERM);
  int status = 0;
  waitpid(backend.pid, &status, 0);
  close(backend.out);
  close(backend.err);
  std::filesystem::remove_all(folder);
  EXPECT_NE(line.find("serving on"), std::string::npos) << line;
}

}  // namespace
