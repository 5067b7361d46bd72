// The engine's own diagnostic log (stderr). Tests read the recent lines and the error
// and warning counts to check that a failure was reported.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace ht {

class EngineLog {
 public:
  enum class Level { Info, Warning, Error };
  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static int64_t errorCount();
  static int64_t warningCount();
  static const std::deque<std::string>& recent();  // last 64 lines, oldest first
  static void SetEcho(bool toStderr);              // on by default
};

}  // namespace ht
