/*
 * Each level function goes through one Write, which formats the line, echoes it to stderr and
 * keeps it; warnings and errors are counted before that, in process-wide totals.
 */
#include "platform/engine/log.h"

#include <cstdio>

namespace ht {

namespace {
std::deque<std::string> lines;
int64_t errors = 0;
int64_t warnings = 0;
bool echo = true;

void Write(const char* level, std::string_view message) {
  std::string line = std::string(level) + ": " + std::string(message);
  if (echo) std::fprintf(stderr, "[engine] %s\n", line.c_str());
  lines.push_back(std::move(line));
  // The 65th line drops the oldest; the counters still include dropped lines.
  if (lines.size() > 64) lines.pop_front();
}
}  // namespace

void EngineLog::Info(std::string_view message) { Write("info", message); }
void EngineLog::Warning(std::string_view message) {
  ++warnings;
  Write("warning", message);
}
void EngineLog::Error(std::string_view message) {
  ++errors;
  Write("error", message);
}
int64_t EngineLog::errorCount() { return errors; }
int64_t EngineLog::warningCount() { return warnings; }
const std::deque<std::string>& EngineLog::recent() { return lines; }
void EngineLog::SetEcho(bool toStderr) { echo = toStderr; }

}  // namespace ht
