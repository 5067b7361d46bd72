// The command line as every service program reads it: "--name value" pairs of the
// names it takes, "--help" (or "-h") for its usage on stdout and exit status 0, and for
// an unknown option, a missing value or a value out of range a line naming the fault,
// then the usage, on stderr and exit status 2.
//
//   const ht::ProgramUsage usage{"hollowtide-chat", kUsage};
//   std::vector<ht::ProgramOption> options;
//   if (int status = ht::ReadProgramOptions(usage, argc, argv, {"--port"}, options); status >= 0) return status;
//   for (const auto& [name, value] : options) { ... return usage.Refuse("--port needs ..."); }
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ht {

struct ProgramUsage {
  const char* program;  // the name its lines begin with
  const char* text;     // the usage: its synopsis and one line or more per option

  int Help() const;                          // the usage on stdout; returns 0
  int Refuse(const std::string& why) const;  // "program: why" and the usage on stderr; returns 2
};

using ProgramOption = std::pair<std::string, std::string>;  // name (with its dashes), value

// Reads argv's options into `options`, in their order. Returns -1 when every one is a
// name of `names` followed by a value; otherwise what the program exits with (0 after
// the usage for --help, 2 after naming the fault).
int ReadProgramOptions(const ProgramUsage& usage, int argc, char** argv, std::initializer_list<const char*> names,
                       std::vector<ProgramOption>& options);

// A whole decimal integer from low to high; false for anything else (empty, a sign or
// letters after the digits, out of range).
bool ParseInteger(const std::string& text, long long low, long long high, long long& value);

}  // namespace ht
