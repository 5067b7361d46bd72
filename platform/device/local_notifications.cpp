/*
 * Keeps channels, pending and delivered notifications in memory and mirrors them to a JSON file.
 * Time takes effect only when Poll runs: it compares fire times with Now(), moves due entries from
 * pending to delivered, saves, then calls the listeners; Pending and Find run it first.
 * Registering, scheduling and cancelling change the lists and then Save, which does nothing until
 * Open has set a file. Open reads that file back through Deserialise, which fills local lists and
 * moves them in only after the whole text has passed. Nothing here locks, so calls from several
 * threads need ordering outside.
 */
#include "platform/device/local_notifications.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/device/json_depth.h"

namespace ht {

namespace {

constexpr int kFormatVersion = 1;
constexpr size_t kMaxStateBytes = 1 << 20;
constexpr size_t kMaxEntries = 4096;
constexpr size_t kMaxText = 4096;

// Drops the part below a millisecond: a fire time 1500.7 ms after 1970 is stored as 1500, so after
// a reload it can fall due slightly earlier.
int64_t ToMillis(LocalNotificationCenter::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A missing key, a non-string and a text over 4096 bytes all throw; the catch in Deserialise turns
// that into a refusal of the whole state.
std::string Text(const nlohmann::json& o, const char* name) {
  const auto it = o.find(name);
  if (it == o.end() || !it->is_string()) throw std::runtime_error(std::string("\"") + name + "\" is not a text");
  std::string value = it->get<std::string>();
  if (value.size() > kMaxText) throw std::runtime_error(std::string("\"") + name + "\" is too long");
  return value;
}

// Both bounds are inclusive. 2.0 is refused because the parser keeps it as a floating-point
// number. Callers rely on the range when they narrow the result to int32_t.
int64_t Whole(const nlohmann::json& o, const char* name, int64_t low, int64_t high) {
  const auto it = o.find(name);
  if (it == o.end() || !it->is_number_integer()) throw std::runtime_error(std::string("\"") + name + "\" is not a whole number");
  const int64_t value = it->get<int64_t>();
  if (value < low || value > high) throw std::runtime_error(std::string("\"") + name + "\" is out of range");
  return value;
}

}  // namespace

LocalNotificationCenter& LocalNotificationCenter::Shared() {
  static LocalNotificationCenter center;
  return center;
}

LocalNotificationCenter::TimePoint LocalNotificationCenter::Now() const {
  return clock ? clock() : std::chrono::system_clock::now();
}

bool LocalNotificationCenter::Open(const std::filesystem::path& stateFile, Clock deviceClock, std::string* why) {
  // Clear resets `file` and `clock`, so it must come before both are assigned. It leaves the
  // listeners registered.
  Clear();
  clock = std::move(deviceClock);
  file = stateFile;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return true;
  std::ifstream in(file, std::ios::binary);
  std::string text;
  if (in) {
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
  }
  if (!in || !Deserialise(text, why)) {
    if (why != nullptr) *why = file.string() + ": " + *why;
    // A failed Deserialise changes no member, so the lists are still empty from Clear and this
    // writes an empty state with nextId 1.
    Save();
    return false;
  }
  return true;
}

// Does not save: the file on disk keeps its last state, whereas CancelAll writes the emptied
// lists.
void LocalNotificationCenter::Clear() {
  channels.clear();
  pending.clear();
  delivered.clear();
  nextId = 1;
  file.clear();
  clock = {};
}

void LocalNotificationCenter::RegisterChannel(Channel channel) {
  auto it = std::find_if(channels.begin(), channels.end(), [&](const Channel& c) { return c.id == channel.id; });
  // A known id is replaced in place, so the channel keeps its position in the list.
  if (it != channels.end()) *it = std::move(channel);
  else channels.push_back(std::move(channel));
  Save();
}

int32_t LocalNotificationCenter::Schedule(Scheduled notification) {
  // Overwrites whatever id the caller set. The counter moves on before Save, so the file's nextId
  // is above the new id, as Deserialise demands.
  notification.id = nextId++;
  pending.push_back(std::move(notification));
  Save();
  return pending.back().id;
}

bool LocalNotificationCenter::Cancel(int32_t id) {
  if (id <= 0) return false;
  const size_t before = pending.size() + delivered.size();
  std::erase_if(pending, [id](const Scheduled& s) { return s.id == id; });
  std::erase_if(delivered, [id](const Scheduled& s) { return s.id == id; });
  const bool found = pending.size() + delivered.size() != before;
  if (found) Save();
  return found;
}

void LocalNotificationCenter::CancelAll() {
  pending.clear();
  delivered.clear();
  Save();
}

void LocalNotificationCenter::Poll() {
  const TimePoint now = Now();
  std::vector<Scheduled> due;
  for (auto it = pending.begin(); it != pending.end();) {
    // A fire time equal to `now` is due, and one already past when scheduled goes out at the next
    // Poll.
    if (it->fireAt <= now) {
      due.push_back(std::move(*it));
      it = pending.erase(it);
    } else {
      ++it;
    }
  }
  if (due.empty()) return;
  for (const Scheduled& s : due) delivered.push_back(s);
  // The lists are settled and saved before a listener runs. One that calls Pending or Find
  // re-enters Poll and finds these entries already moved, so they are not reported twice.
  Save();
  // Listeners may cancel what arrived; they get copies, and the list may change under them.
  const auto heard = listeners;
  // Goes in pending-list order, not by fire time. A listener removed during this round is still
  // called in it; one added now hears from the next Poll on.
  for (const Scheduled& s : due)
    for (const auto& [handle, listener] : heard) listener(s);
}

const std::vector<LocalNotificationCenter::Scheduled>& LocalNotificationCenter::Pending() {
  Poll();
  return pending;
}

// The pointer leads into the live pending list: use it before the next Poll, Schedule or Cancel,
// which may move or erase the entry. A delivered notification gives null.
const LocalNotificationCenter::Scheduled* LocalNotificationCenter::Find(int32_t id) {
  Poll();
  auto it = std::find_if(pending.begin(), pending.end(), [id](const Scheduled& s) { return s.id == id; });
  return it == pending.end() ? nullptr : &*it;
}

int32_t LocalNotificationCenter::AddArrivalListener(Listener listener) {
  listeners.emplace_back(nextListener, std::move(listener));
  return nextListener++;
}

void LocalNotificationCenter::RemoveArrivalListener(int32_t handle) {
  std::erase_if(listeners, [handle](const auto& l) { return l.first == handle; });
}

std::string LocalNotificationCenter::Serialise() const {
  nlohmann::json state = {{"version", kFormatVersion}, {"nextId", nextId}};
  state["channels"] = nlohmann::json::array();
  for (const Channel& c : channels)
    state["channels"].push_back(
        {{"id", c.id}, {"name", c.name}, {"description", c.description}, {"importance", c.importance}});
  auto list = [](const std::vector<Scheduled>& from) {
    nlohmann::json out = nlohmann::json::array();
    for (const Scheduled& s : from)
      out.push_back({{"id", s.id},
                     {"title", s.title},
                     {"text", s.text},
                     {"smallIcon", s.smallIcon},
                     {"largeIcon", s.largeIcon},
                     {"channel", s.channel},
                     {"fireAtMs", ToMillis(s.fireAt)}});
    return out;
  };
  state["pending"] = list(pending);
  state["delivered"] = list(delivered);
  // `replace` writes a substitute character for bytes that are not valid UTF-8; the default
  // handler would throw, and the exception would leave Save.
  return state.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool LocalNotificationCenter::Deserialise(std::string_view text, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  if (text.size() > kMaxStateBytes) return fail("the notification state is too large");
  // Three is exactly what Serialise writes: the state object, a list in it, an entry in the list.
  if (!JsonNestingAtMost(text, 3)) return fail("the notification state is nested too deeply");
  try {
    const nlohmann::json state = nlohmann::json::parse(text);
    if (!state.is_object()) return fail("the notification state is not an object");
    if (Whole(state, "version", 0, 1000) != kFormatVersion) return fail("the notification state is of another version");
    const int64_t next = Whole(state, "nextId", 1, INT32_MAX);
    std::vector<Channel> readChannels;
    std::vector<Scheduled> readPending, readDelivered;
    auto entries = [&](const char* name) -> const nlohmann::json& {
      const auto it = state.find(name);
      if (it == state.end() || !it->is_array()) throw std::runtime_error(std::string("\"") + name + "\" is not a list");
      if (it->size() > kMaxEntries) throw std::runtime_error(std::string("\"") + name + "\" has too many entries");
      return *it;
    };
    for (const auto& c : entries("channels")) {
      if (!c.is_object()) return fail("a channel is not an object");
      readChannels.push_back({Text(c, "id"), Text(c, "name"), Text(c, "description"),
                              static_cast<int32_t>(Whole(c, "importance", -1000, 1000))});
    }
    auto readList = [&](const char* name, std::vector<Scheduled>& into) {
      for (const auto& s : entries(name)) {
        if (!s.is_object()) throw std::runtime_error("a notification is not an object");
        Scheduled n;
        // Ids must lie below nextId, or Schedule could hand one out again. With nextId 5, ids 1 to
        // 4 pass; with nextId 1 the range is empty and any entry is refused.
        n.id = static_cast<int32_t>(Whole(s, "id", 1, next - 1));
        n.title = Text(s, "title");
        n.text = Text(s, "text");
        n.smallIcon = Text(s, "smallIcon");
        n.largeIcon = Text(s, "largeIcon");
        n.channel = Text(s, "channel");
        // Within about 290 thousand years of 1970 either way: the clock's range.
        constexpr int64_t kFar = int64_t{9} * 1000 * 1000 * 1000 * 1000 * 1000;
        n.fireAt = TimePoint(std::chrono::milliseconds(Whole(s, "fireAtMs", -kFar, kFar)));
        into.push_back(std::move(n));
      }
    };
    readList("pending", readPending);
    readList("delivered", readDelivered);
    // Members are first touched here, after the last check, so a refusal above leaves the old
    // state whole.
    channels = std::move(readChannels);
    pending = std::move(readPending);
    delivered = std::move(readDelivered);
    nextId = static_cast<int32_t>(next);
    return true;
  } catch (const std::exception& e) {
    return fail(std::string("the notification state does not read: ") + e.what());
  }
}

void LocalNotificationCenter::Save() const {
  if (file.empty()) return;
  // Whole or not at all: a new file renamed over the old one.
  const std::filesystem::path part = file.string() + ".part";
  {
    // The inner block closes the stream, which flushes it, before the rename below.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << Serialise();
    if (!out) return;
  }
  std::error_code ec;
  // An error is ignored: the state in memory stands, and the next Save writes all of it again.
  std::filesystem::rename(part, file, ec);
}

}  // namespace ht
