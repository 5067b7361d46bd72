// The pack service as clients meet it: the program on a free loopback port, its
// manifest against the bytes it serves, ranges, and the faults of its script.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/crypto/signed_token.h"
#include "platform/device/http_client.h"
#include "platform/device/pack_archive.h"
#include "servers/packs/pack_server.h"
#include "servers/packs/tests/pack_server_process.h"

namespace ht::test {
namespace {

// Drives the client by hand: Poll runs about once a millisecond until the request is done. After
// 30 seconds it gives up and returns the request unfinished, so a hang shows up in the caller's
// check of the code, result or bytes. Each fetch ends before the next begins, which the fault
// script test needs, because faults are used up in request order.
std::shared_ptr<HttpRequest> Fetch(HttpClient& client, const std::string& url, std::vector<std::string> headers = {}) {
  auto request = client.Get(url, headers, 10, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!request->isDone() && std::chrono::steady_clock::now() < deadline) {
    client.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request;
}

TEST(PackServer, ServesTheSevenPacksItsManifestNamesByteForByteAndFromARange) {
  PackServerProcess server;
  ASSERT_TRUE(server.ok()) << server.log();
  HttpClient client;
  auto manifestReply = Fetch(client, server.url() + "manifest");
  std::vector<PackManifestEntry> manifest;
  std::string error;
  ASSERT_TRUE(ReadPackManifest(manifestReply->downloadText(), manifest, error)) << error;
  std::vector<std::string> names;
  for (const auto& e : manifest) names.push_back(e.name);
  // The order counts as well as the set: the fault script test below takes news by its index.
  EXPECT_EQ(names, (std::vector<std::string>{"item", "offers", "news", "youtubers", "lootboxes", "menumap", "levelmap"}));
  for (const auto& e : manifest) {
    auto pack = Fetch(client, server.url() + "packs/" + e.name);
    // An assertion rather than an expectation, so an error reply ends the test here and its body
    // is not compared as if it were a pack.
    ASSERT_EQ(pack->responseCode(), 200);
    EXPECT_EQ(pack->downloadText().size(), e.size);
    EXPECT_EQ(Sha256Hex(pack->downloadText()), e.sha256);
    std::vector<PackFile> files;
    EXPECT_TRUE(ReadPackArchive(pack->downloadText(), files, error)) << e.name << ": " << error;
    EXPECT_FALSE(files.empty());
  }
  auto whole = Fetch(client, server.url() + "packs/item");
  auto tail = Fetch(client, server.url() + "packs/item", {"Range: bytes=100-"});
  EXPECT_EQ(tail->responseCode(), 206);
  // Offsets count from zero, so "bytes=100-" skips bytes 0 to 99, just as substr(100) does. substr
  // would throw if the item pack were shorter than 100 bytes.
  EXPECT_EQ(tail->downloadText(), whole->downloadText().substr(100));
  // Offset 99999999 lies past the end only while the item pack holds fewer than 100,000,000 bytes;
  // a larger pack would need a larger number here.
  EXPECT_EQ(Fetch(client, server.url() + "packs/item", {"Range: bytes=99999999-"})->responseCode(), 416);
  EXPECT_EQ(Fetch(client, server.url() + "packs/nosuch")->responseCode(), 404);
}

TEST(PackServer, EachFaultOfTheScriptHitsTheRequestsItNamesAndThenTheyAreServedWhole) {
  // The script covers six requests: two 503s, then one each of reset, truncate, hash and slow. The
  // fetches below must keep that order, and an extra pack request in between would shift every
  // later check by one. The manifest fetch uses up no fault, since faults count pack requests.
  PackServerProcess server({"--slow-start", "200", "--faults", "news:503*2,news:reset,news:truncate,news:hash,news:slow"});
  ASSERT_TRUE(server.ok()) << server.log();
  HttpClient client;
  std::vector<PackManifestEntry> manifest;
  std::string error;
  ASSERT_TRUE(ReadPackManifest(Fetch(client, server.url() + "manifest")->downloadText(), manifest, error));
  const PackManifestEntry& news = manifest[2];
  const std::string url = server.url() + "packs/news";
  EXPECT_EQ(Fetch(client, url)->responseCode(), 503);
  EXPECT_EQ(Fetch(client, url)->responseCode(), 503);
  auto reset = Fetch(client, url);
  EXPECT_EQ(reset->result(), HttpRequest::Result::ConnectionError);
  // Less than the whole, not exactly half: how much of the sent half reaches the client before the
  // drop is not fixed.
  EXPECT_LT(reset->downloadText().size(), news.size);
  auto cut = Fetch(client, url);
  EXPECT_EQ(cut->result(), HttpRequest::Result::Success);
  // The halving is an integer division, so a pack of 101 bytes would arrive as 50. The request
  // itself succeeds; only the size or the hash tells the client that the pack is cut.
  EXPECT_EQ(cut->downloadText().size(), news.size / 2);
  auto wrong = Fetch(client, url);
  EXPECT_EQ(wrong->downloadText().size(), news.size);
  EXPECT_NE(Sha256Hex(wrong->downloadText()), news.sha256);
  // The clock spans the whole request, so it can only prove a lower bound, the 200 ms given to
  // --slow-start above.
  const auto before = std::chrono::steady_clock::now();
  auto slow = Fetch(client, url);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
  EXPECT_EQ(Sha256Hex(slow->downloadText()), news.sha256);
  EXPECT_EQ(Sha256Hex(Fetch(client, url)->downloadText()), news.sha256) << "the script is used up";
}

TEST(PackServer, FaultScriptsAreReadOrRefusedWithTheReason) {
  std::vector<PackFault> faults;
  std::string error;
  ASSERT_TRUE(ParsePackFaults("item:503,*:reset*3,news:hash*always", faults, error)) << error;
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[1].pack, "*");
  EXPECT_EQ(faults[1].remaining, 3);
  EXPECT_EQ(faults[2].remaining, -1);
  // In turn: no fault at all, an unknown fault, a pack name with a path in it, a count of zero,
  // and a count that is neither a number nor "always".
  for (const char* bad : {"item", "item:boom", "../x:503", "item:503*0", "item:503*x"})
    EXPECT_FALSE(ParsePackFaults(bad, faults, error)) << bad;
}

// A test that crashes with its pack service running: the service dies with it (it would
// otherwise serve on, an orphan), and it never held the test's output (here a pipe, as the
// test runner's is), so that output reaches its end at once and the runner reports the
// crash rather than waiting for the pipe to its time-out. Nor does its log file stay behind
// in the temporary folder.
TEST(PackServer, ItsProcessDiesWithATestThatCrashesAndLeavesNoLogFile) {
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  const pid_t test = ::fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(output[1], STDERR_FILENO);
    ::close(output[0]);
    ::close(output[1]);
    // Started only after the pipe has become this process's stdout and stderr and its own two
    // descriptors are closed. The service then inherits the pipe only as descriptors 1 and 2, the
    // two that PackServerProcess points at its log.
    PackServerProcess server;
    if (!server.ok()) ::_exit(3);
    const pid_t service = server.processId();
    // The process id travels as raw bytes, which works because both ends are the same program. So
    // short a write to a pipe is never split, and one read below gets all of it.
    if (::write(STDOUT_FILENO, &service, sizeof service) != sizeof service) ::_exit(4);
    ::abort();  // as a crash does: no destructor stops the service
  }
  ::close(output[1]);
  pid_t service = -1;
  // The parent's write end has to be closed by now. If the child exits with 3 before writing, this
  // read then returns 0 and the test fails, where an open write end would leave it waiting
  // forever.
  ASSERT_EQ(::read(output[0], &service, sizeof service), ssize_t(sizeof service));
  int status = 0;
  ASSERT_EQ(::waitpid(test, &status, 0), test);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "the test's process did not get as far as its crash";
  // Within seconds, not at the runner's time-out: the pipe ends and the service is gone
  // (or a zombie its new parent has not reaped yet).
  auto gone = [service] {
    // The line starts with the process id, the name in parentheses and the state letter, for
    // example "41 (x) S". Splitting at spaces relies on a program name without any. A file that
    // cannot be opened or read counts as gone.
    std::ifstream stat("/proc/" + std::to_string(service) + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z" || state == "X";
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool ended = false;
  while (!(ended && gone()) && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{output[0], POLLIN, 0};
    // Once the pipe has ended, poll would report the hang-up at once every time, so it is skipped
    // and the loop sleeps 10 ms between looks at the process.
    if (ended || ::poll(&fd, 1, 100) <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    char buffer[4096];
    // Only a read of 0 bytes is the end. Any output the crash wrote is read and dropped, and the
    // loop goes on.
    ended = ::read(output[0], buffer, sizeof buffer) == 0;
  }
  ::close(output[0]);
  EXPECT_TRUE(ended) << "a pack service holds the test's output";
  EXPECT_TRUE(gone()) << "the pack service outlived its test";
  if (!gone()) ::kill(service, SIGKILL);
  // PackServerProcess puts the id of the process that creates it into the file name, here the
  // forked child's. The closing dash keeps id 12 from matching a file of process 123.
  const std::string leftBehind = "ht-packs-" + std::to_string(test) + "-";
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(leftBehind)) << entry.path();
}

TEST(PackArchive, ReadsWhatItWritesAndRefusesPathsThatLeaveTheFolderAndSizesThatLie) {
  // The three zero bytes would be lost if either side treated contents as C strings.
  const std::vector<PackFile> files = {{"models/item/0001.json", "{}"}, {"maps/a/b.txt", std::string(3, '\0')}};
  std::vector<PackFile> read;
  std::string error;
  ASSERT_TRUE(ReadPackArchive(WritePackArchive(files), read, error)) << error;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].bytes, std::string(3, '\0'));
  // In turn: a parent path, an absolute path, a size of 2 with one byte left, one byte too many,
  // the same path twice though the sizes add up, another format number, and a file count with a
  // leading zero.
  for (const std::string& bad : {std::string("HTPACK 1\n1\n../x\t1\nx"), std::string("HTPACK 1\n1\n/etc/x\t1\nx"),
                                std::string("HTPACK 1\n1\na\t2\nx"), std::string("HTPACK 1\n1\na\t1\nxy"),
                                std::string("HTPACK 1\n2\na\t1\na\t1\nxy"), std::string("HTPACK 2\n0\n"),
                                std::string("HTPACK 1\n01\na\t1\nx")})
    EXPECT_FALSE(ReadPackArchive(bad, read, error)) << bad;
  std::vector<PackManifestEntry> manifest;
  EXPECT_FALSE(ReadPackManifest(R"({"packs":[{"name":"Item","size":1,"sha256":"00"}]})", manifest, error));
  // Balanced brackets, 100 deep and without a packs list: the reader must answer false for this
  // too.
  EXPECT_FALSE(ReadPackManifest(std::string(100, '[') + std::string(100, ']'), manifest, error));
}

}  // namespace
}  // namespace ht::test
