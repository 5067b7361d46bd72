#include "platform/device/analytics_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace ht {

namespace {

// JSON string escaping; bytes that are not valid UTF-8 become U+FFFD so a line is always
// valid JSON whatever a caller passed (a nickname, a server's message).
void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    size_t length = 0;
    uint32_t lowest = 0;
    if ((c & 0xE0) == 0xC0) length = 2, lowest = 0x80;
    else if ((c & 0xF0) == 0xE0) length = 3, lowest = 0x800;
    else if ((c & 0xF8) == 0xF0) length = 4, lowest = 0x10000;
    uint32_t code = length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = length != 0 && i + length <= text.size();
    for (size_t k = 1; ok && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    ok = ok && code >= lowest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (ok) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  out += '"';
}

std::string NumberText(double value) {
  if (!std::isfinite(value)) return "null";  // JSON has no infinities
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  // The shortest text that reads back as the same value.
  for (int precision = 1; precision < 17; ++precision) {
    char shorter[40];
    std::snprintf(shorter, sizeof shorter, "%.*g", precision, value);
    if (std::strtod(shorter, nullptr) == value) {
      std::snprintf(buffer, sizeof buffer, "%s", shorter);
      break;
    }
  }
  std::string text = buffer;
  // A float stays a float for the reader: 2 is written 2.0.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

AnalyticsService& AnalyticsService::Shared() {
  static AnalyticsService service;
  return service;
}

AnalyticsService::~AnalyticsService() { CloseSink(); }

const AnalyticsValue* AnalyticsService::Event::Find(std::string_view parameter) const {
  for (const auto& [key, value] : parameters)
    if (key == parameter) return &value;
  return nullptr;
}

std::string AnalyticsService::Event::Text(std::string_view parameter) const {
  const AnalyticsValue* value = Find(parameter);
  if (value == nullptr) return {};
  if (const auto* s = std::get_if<std::string>(value)) return *s;
  if (const auto* i = std::get_if<int32_t>(value)) return std::to_string(*i);
  if (const auto* b = std::get_if<bool>(value)) return *b ? "true" : "false";
  return NumberText(std::get<double>(*value));
}

bool AnalyticsService::OpenSink(const std::filesystem::path& file, std::string* why) {
  CloseSink();
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  sink = std::fopen(file.c_str(), "ab");
  if (sink == nullptr) {
    if (why != nullptr) *why = "the analytics file " + file.string() + " cannot be opened for writing";
    return false;
  }
  sinkPath = file;
  return true;
}

void AnalyticsService::CloseSink() {
  if (sink != nullptr) std::fclose(sink);
  sink = nullptr;
  sinkPath.clear();
}

std::string AnalyticsService::JsonLine(const Event& event) {
  std::string line;
  WriteJsonLine(event.name, event.parameters, line);
  return line;
}

void AnalyticsService::WriteJsonLine(std::string_view name, std::span<const Parameter> parameters,
                                     std::string& line) {
  line.assign("{\"event\":");
  AppendJsonString(line, name);
  for (const auto& [key, value] : parameters) {
    line += ',';
    AppendJsonString(line, key);
    line += ':';
    if (const auto* s = std::get_if<std::string>(&value)) AppendJsonString(line, *s);
    else if (const auto* i = std::get_if<int32_t>(&value)) line += std::to_string(*i);
    else if (const auto* b = std::get_if<bool>(&value)) line += *b ? "true" : "false";
    else line += NumberText(std::get<double>(value));
  }
  line += '}';
}

void AnalyticsService::WriteToSink(std::string_view name, std::span<const Parameter> parameters) {
  if (sink == nullptr) return;
  WriteJsonLine(name, parameters, sinkLine);
  sinkLine += '\n';
  // Written and flushed per event: a crash or a kill later keeps every line before it.
  if (std::fwrite(sinkLine.data(), 1, sinkLine.size(), sink) != sinkLine.size() || std::fflush(sink) != 0) {
    std::fclose(sink);
    sink = nullptr;  // a full disk stops the file, never the game
  }
}

AnalyticsService::Event& AnalyticsService::NextSlot() {
  // The room for all of them at once, so that keeping one never takes the heap for the list.
  if (events.capacity() < kKeptEvents) events.reserve(kKeptEvents);
  if (events.size() == kKeptEvents) {
    std::rotate(events.begin(), events.begin() + 1, events.end());
    return events.back();
  }
  if (!spareEvents.empty()) {
    events.push_back(std::move(spareEvents.back()));
    spareEvents.pop_back();
    return events.back();
  }
  return events.emplace_back();
}

void AnalyticsService::Send(Event event) {
  WriteToSink(event.name, event.parameters);
  NextSlot() = std::move(event);
}

void AnalyticsService::Send(std::string_view name, std::span<const Parameter> parameters) {
  WriteToSink(name, parameters);
  Event& slot = NextSlot();
  slot.name.assign(name);
  std::vector<Parameter>& kept = slot.parameters;
  // What the slot holds beyond this event's parameters goes back to the spares with its room.
  while (kept.size() > parameters.size()) {
    if (spareParameters.size() < spareParameters.capacity()) spareParameters.push_back(std::move(kept.back()));
    kept.pop_back();
  }
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (i == kept.size()) {
      if (spareParameters.empty()) {
        kept.push_back(parameters[i]);
        continue;
      }
      kept.push_back(std::move(spareParameters.back()));
      spareParameters.pop_back();
    }
    auto& [key, value] = kept[i];
    key.assign(parameters[i].first);
    // A text goes into the text already there (its room); other values have none to keep.
    const auto* text = std::get_if<std::string>(&parameters[i].second);
    auto* into = std::get_if<std::string>(&value);
    if (text != nullptr && into != nullptr) into->assign(*text);
    else value = parameters[i].second;
  }
}

void AnalyticsService::MakeRoom(size_t eventCount, size_t parameterCount) {
  // Most names and texts fit these (a pseudonym is 64 hexadecimal digits).
  constexpr size_t kNameRoom = 32, kTextRoom = 64;
  while (spareEvents.size() < eventCount) {
    Event& spare = spareEvents.emplace_back();
    spare.name.reserve(kNameRoom);
    spare.parameters.reserve(parameterCount);
  }
  const size_t parametersWanted = eventCount * parameterCount;
  if (spareParameters.capacity() < parametersWanted) spareParameters.reserve(parametersWanted);
  while (spareParameters.size() < parametersWanted) {
    auto& [key, value] = spareParameters.emplace_back();
    key.reserve(kNameRoom);
    value.emplace<std::string>().reserve(kTextRoom);
  }
  for (Event& spare : spareEvents)
    if (spare.parameters.capacity() < parameterCount) spare.parameters.reserve(parameterCount);
}

int AnalyticsService::Count(const std::string& name) const {
  int n = 0;
  for (const auto& e : events)
    if (e.name == name) ++n;
  return n;
}

}  // namespace ht
