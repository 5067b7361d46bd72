// AnalyticsService: the device's analytics service as a headless device has it. An
// event is a name and its parameters in the order they were added, each value a text,
// a 32-bit integer, a boolean or a 64-bit float. The last kKeptEvents events are kept in
// order (tests read them back; a whole session stayed in memory before, growing with
// every match) and, once a sink file is open, every event is written to it as one JSON
// object per line -- "event" first, then each parameter by name with its own JSON type --
// and flushed at once, so a run that stops loses nothing it reported.
//
// A kept event's storage is used again: the oldest one's once all are kept, before that
// the room MakeRoom made (a match makes it as it loads), so an event a reporter composes in
// storage of its own (the second Send) takes nothing from the heap once warm.
//
//   AnalyticsService::Shared().OpenSink("user/analytics.jsonl");
//   AnalyticsService::Shared().Send({"first_open", {{"days_since_install", 0}}});
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ht {

using AnalyticsValue = std::variant<std::string, int32_t, bool, double>;

class AnalyticsService {
 public:
  using Parameter = std::pair<std::string, AnalyticsValue>;
  struct Event {
    std::string name;
    std::vector<Parameter> parameters;
    // The parameter's value (null when the event has none of that name).
    const AnalyticsValue* Find(std::string_view parameter) const;
    // The value as text ("" when absent): texts as they are, numbers in decimal,
    // booleans "true"/"false".
    std::string Text(std::string_view parameter) const;
  };

  static AnalyticsService& Shared();
  ~AnalyticsService();

  // Appends every later event to `file` (made with its folder when missing). False, with
  // the reason, when it cannot be opened; events are still kept in memory then.
  bool OpenSink(const std::filesystem::path& file, std::string* why = nullptr);
  void CloseSink();
  const std::filesystem::path& SinkPath() const { return sinkPath; }

  // As many as a start-up, a tutorial and a match or two report.
  static constexpr size_t kKeptEvents = 256;

  void Send(Event event);
  // The same event from its parts, copied into kept room.
  void Send(std::string_view name, std::span<const Parameter> parameters);
  // Room for `events` more events of up to `parameters` parameters each, their names and
  // texts as long as most are (a 64-digit pseudonym among them).
  void MakeRoom(size_t events, size_t parameters);
  const std::vector<Event>& Events() const { return events; }  // the kept ones, oldest first
  int Count(const std::string& name) const;                      // among the kept ones
  void Clear() { events.clear(); }

  // One event as its JSON line (without the line break).
  static std::string JsonLine(const Event& event);

 private:
  // In place of line's text.
  static void WriteJsonLine(std::string_view name, std::span<const Parameter> parameters, std::string& line);
  void WriteToSink(std::string_view name, std::span<const Parameter> parameters);
  // The slot the next event is kept in: the oldest one's once all are kept (moved last),
  // else a spare with room, else a new one.
  Event& NextSlot();

  std::vector<Event> events;
  std::vector<Event> spareEvents;          // with room for their parameters
  std::vector<Parameter> spareParameters;  // with room for their name and text
  std::FILE* sink = nullptr;
  std::filesystem::path sinkPath;
  std::string sinkLine;  // the last line written to the sink: the next one is written in its room
};

}  // namespace ht
