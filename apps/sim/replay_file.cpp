/*
 * Writes a run's match settings and per-tick inputs as a binary record stream, and parses such a
 * stream back into memory. The writer goes through Open, one AddTick per tick, then Finish; output
 * stays under a temporary name until Finish has closed it without error. Writing and parsing
 * mirror each other field by field, so a change to WriteBlob, WritePlayer or the match block needs
 * the same change in ReadBlob, ReadPlayer or ParseReplay. Parsing works on a byte span, and
 * ReadReplayFile only loads the file and puts its path before the error.
 */
#include "apps/sim/replay_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include <fmt/format.h>

#include "platform/simengine/byte_stream.h"

namespace ht::sim {

namespace {

// Eight separate characters with no terminating zero, so sizeof kMagic is exactly the eight bytes
// written and compared.
constexpr char kMagic[8] = {'H', 'T', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr uint32_t kVersion = 2;  // 1: the match block without botBand and randomSpawns
constexpr uint8_t kTickRecord = 1;
constexpr uint8_t kEndRecord = 2;
// A mode's position is the number stored in the file ("private" is 2), so reordering these names
// would change what existing replays mean.
constexpr std::array<const char*, 4> kModes = {"solo", "duos", "private", "tutorial"};

void WriteBlob(ByteWriter& w, const std::vector<uint8_t>& bytes) {
  w.Write(uint32_t(bytes.size()));
  w.WriteBytes(bytes.data(), bytes.size());
}

bool ReadBlob(ByteReader& r, std::vector<uint8_t>& out) {
  const auto size = r.Read<uint32_t>();
  // Checked against what is left before anything is allocated.
  if (!r.Ok() || size > r.Remaining()) return false;
  out.resize(size);
  return r.ReadBytes(out.data(), size);
}

// The player's number is not stored: the order of the records within a tick gives it.
void WritePlayer(ByteWriter& w, const PlayerTickInput& p) {
  w.Write(uint8_t(p.connected ? 1 : 0));
  w.Write(p.flags);
  w.Write(p.inputSize);
  // The minimum keeps the copy inside the fixed input array; ReadPlayer refuses a size larger than
  // that array.
  w.WriteBytes(p.input.data(), std::min<size_t>(p.inputSize, p.input.size()));
  WriteBlob(w, p.command);
  WriteBlob(w, p.playerData);
}

// False with `why` for a record that is cut short or holds a bad value.
bool ReadPlayer(ByteReader& r, PlayerTickInput& p, std::string& why) {
  const auto connected = r.Read<uint8_t>();
  p.flags = r.Read<uint8_t>();
  p.inputSize = r.Read<uint8_t>();
  // Leaves `why` empty, which ParseReplay takes to mean a record cut short rather than a bad
  // value.
  if (!r.Ok()) return false;
  if (connected > 1) {
    why = fmt::format("connection flag {}", connected);
    return false;
  }
  p.connected = connected == 1;
  if (p.inputSize > p.input.size()) {
    why = fmt::format("input record of {} bytes (at most {})", p.inputSize, p.input.size());
    return false;
  }
  return r.ReadBytes(p.input.data(), p.inputSize) && ReadBlob(r, p.command) &&
         ReadBlob(r, p.playerData);
}

}  // namespace

bool ReplayWriter::Open(const std::string& path, const ReplayMatch& match, std::string& error) {
  // Looked up before the file is opened, so an unknown mode neither creates nor truncates a file.
  const auto mode = std::find(kModes.begin(), kModes.end(), match.mode);
  if (mode == kModes.end()) {
    error = "replay: unknown mode " + match.mode;
    return false;
  }
  path_ = path;
  out_.open(path + ".part", std::ios::binary | std::ios::trunc);
  if (!out_) {
    error = "cannot write the replay file " + path + ".part";
    return false;
  }
  ByteWriter w;
  w.WriteBytes(kMagic, sizeof kMagic);
  w.Write(kVersion);
  w.Write(match.map);
  w.Write(uint8_t(mode - kModes.begin()));
  w.Write(uint8_t(match.players));
  w.Write(match.seed);
  w.Write(match.tickRate);
  // These two fields come last because version 1's block ends before them; a reader can then take
  // the shared fields the same way for both versions.
  w.Write(match.botBand);
  w.Write(uint8_t(match.randomSpawns ? 1 : 0));
  // The result is not tested here: a failed stream stays failed, so Finish sees an error from this
  // write or from one in AddTick.
  out_.write(reinterpret_cast<const char*>(w.Bytes().data()), std::streamsize(w.Bytes().size()));
  players_ = match.players;
  ticks_ = 0;
  return true;
}

void ReplayWriter::AddTick(const TickInput& input) {
  if (!out_.is_open()) return;
  ByteWriter w;
  w.Write(kTickRecord);
  // The number comes from the writer's own count, not from input.tick, so records run 1, 2, 3 in
  // the order of the calls.
  w.Write(int32_t(++ticks_));
  for (int p = 0; p < players_; ++p) WritePlayer(w, input.players[size_t(p)]);
  out_.write(reinterpret_cast<const char*>(w.Bytes().data()), std::streamsize(w.Bytes().size()));
}

bool ReplayWriter::Finish(int32_t lastTick, uint64_t checksum, std::string& error) {
  // A writer that was never opened has nothing to finish, which counts as success.
  if (!out_.is_open()) return true;
  const std::string temp = path_ + ".part";
  // lastTick may be short of the recorded ticks when the session failed:
  // the end record names the state the checksum is of.
  ByteWriter w;
  w.Write(kEndRecord);
  w.Write(lastTick);
  w.Write(checksum);
  out_.write(reinterpret_cast<const char*>(w.Bytes().data()), std::streamsize(w.Bytes().size()));
  // Closing flushes what is still buffered and can fail itself, so the stream is tested only
  // afterwards, and the rename waits for both.
  out_.close();
  if (!out_) {
    error = "cannot write the replay file " + temp;
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path_.c_str()) != 0) {
    error = "cannot write the replay file " + path_;
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool ParseReplay(std::span<const uint8_t> bytes, ReplayFile& out, std::string& error) {
  ByteReader r(bytes);
  char magic[sizeof kMagic];
  // The read is tested first, so input shorter than the magic is refused without comparing an
  // unfilled array.
  if (!r.ReadBytes(magic, sizeof magic) || !std::equal(magic, magic + sizeof magic, kMagic)) {
    error = "not a hollowtide-sim replay file";
    return false;
  }
  const auto version = r.Read<uint32_t>();
  if (!r.Ok() || version < 1 || version > kVersion) {
    error = fmt::format("replay file version {} (this program reads 1 to {})", version, kVersion);
    return false;
  }
  // Clears ticks left from an earlier use of `out`, which would otherwise upset the tick numbering
  // check below. It also sets the bot band of 0 that a version 1 file keeps.
  out = ReplayFile{};
  out.match.map = r.Read<int32_t>();
  const auto mode = r.Read<uint8_t>();
  const auto players = r.Read<uint8_t>();
  out.match.seed = r.Read<uint64_t>();
  out.match.tickRate = r.Read<int32_t>();
  uint8_t randomSpawns = 1;
  if (version >= 2) {
    out.match.botBand = r.Read<int32_t>();
    randomSpawns = r.Read<uint8_t>();
  }
  if (!r.Ok()) {
    error = "the replay file is cut short in its match block";
    return false;
  }
  if (mode >= kModes.size()) {
    error = fmt::format("replay: unknown mode number {}", mode);
    return false;
  }
  out.match.mode = kModes[mode];
  // At least one player is also what makes the input loop below run, and with it the check that
  // notices a tick cut short.
  if (players < 1 || players > kMaxPlayers) {
    error = fmt::format("replay: {} players (1 to {})", players, kMaxPlayers);
    return false;
  }
  out.match.players = players;
  if (randomSpawns > 1 || out.match.botBand < 0) {
    error = fmt::format("replay: bot band {} with spawn flag {} is not a match", out.match.botBand, randomSpawns);
    return false;
  }
  out.match.randomSpawns = randomSpawns == 1;
  if (out.match.map < 0 || out.match.tickRate < 1 || out.match.tickRate > 1000) {
    error = fmt::format("replay: map {} at {} ticks a second is not a match", out.match.map,
                        out.match.tickRate);
    return false;
  }
  // The loop ends only by returning: true after a valid end record that closes the file, false at
  // the first thing wrong.
  while (true) {
    const auto tag = r.Read<uint8_t>();
    if (!r.Ok()) {
      error = fmt::format("the replay file is cut short after tick {}: no end record",
                          out.ticks.size());
      return false;
    }
    if (tag == kEndRecord) {
      out.lastTick = r.Read<int32_t>();
      out.checksum = r.Read<uint64_t>();
      if (!r.Ok()) {
        error = "the replay file is cut short in its end record";
        return false;
      }
      // With 10 ticks held, a last tick of 7 is accepted and 11 is refused. The sign is tested
      // first because the cast would turn a negative number into a huge one.
      if (out.lastTick < 0 || size_t(out.lastTick) > out.ticks.size()) {
        error = fmt::format("replay: the end record names tick {} but the file holds {} ticks",
                            out.lastTick, out.ticks.size());
        return false;
      }
      if (!r.AtEnd()) {
        error = fmt::format("replay: {} bytes after the end record", r.Remaining());
        return false;
      }
      return true;
    }
    if (tag != kTickRecord) {
      error = fmt::format("replay: unknown record {} after tick {}", tag, out.ticks.size());
      return false;
    }
    const auto tick = r.Read<int32_t>();
    // After two held ticks only number 3 passes; a negative number becomes huge in the cast and
    // fails too. A failed read skips this test, so that it is reported as a cut-short tick below
    // instead of a wrong number.
    if (r.Ok() && size_t(tick) != out.ticks.size() + 1) {
      error = fmt::format("replay: tick {} follows tick {}", tick, out.ticks.size());
      return false;
    }
    std::vector<PlayerTickInput> inputs(size_t(out.match.players));
    std::string why;
    for (PlayerTickInput& p : inputs) {
      if (!ReadPlayer(r, p, why)) {
        error = why.empty() ? fmt::format("the replay file is cut short in tick {}", tick)
                            : fmt::format("replay: tick {}: {}", tick, why);
        return false;
      }
    }
    out.ticks.push_back(std::move(inputs));
  }
}

bool ReadReplayFile(const std::string& path, ReplayFile& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the replay file " + path;
    return false;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. Stream buffer iterators take every byte, white space included.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!ParseReplay(bytes, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace ht::sim
