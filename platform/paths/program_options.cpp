/*
 * Reads a command line as strict name and value pairs and parses bounded integers. Reading stops
 * at the first help request or fault with the exit status from Help or Refuse; pairs read before
 * it stay in options.
 */
#include "platform/paths/program_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ht {

int ProgramUsage::Help() const {
  std::fputs(text, stdout);
  return 0;
}

int ProgramUsage::Refuse(const std::string& why) const {
  std::fprintf(stderr, "%s: %s\n%s", program, why.c_str(), text);
  return 2;
}

int ReadProgramOptions(const ProgramUsage& usage, int argc, char** argv, std::initializer_list<const char*> names,
                       std::vector<ProgramOption>& options) {
  options.clear();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return usage.Help();
    bool known = false;
    for (const char* name : names) known = known || arg == name;
    if (!known) return usage.Refuse("unknown option " + arg);
    if (i + 1 >= argc) return usage.Refuse(arg + " needs a value");
    // The value is taken unexamined, so "--help" right after a known name is stored as its value.
    options.emplace_back(arg, argv[++i]);
  }
  return -1;
}

bool ParseInteger(const std::string& text, long long low, long long high, long long& value) {
  // strtoll would skip leading blanks and accept "+", so the first character is checked here. A
  // lone "-" passes but fails the end test below.
  if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) return false;
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE || end != text.c_str() + text.size() || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

}  // namespace ht
