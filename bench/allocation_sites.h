// Where a benchmark's heap allocations come from: while recording, every allocation's
// call stack is kept (in storage reserved up front, so recording allocates nothing), and
// Report() prints the stacks seen most, each frame as function and source line (through
// addr2line). For finding what allocates in a loop that should not; include after
// allocation_count.h.
//
//   bench::AllocationSites sites;
//   sites.Start();  ... the work ...  sites.Stop();
//   sites.Report(stderr, 20);
#pragma once

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/allocation_count.h"

namespace ht::bench {

class AllocationSites {
 public:
  static constexpr int kDepth = 14;
  using Stack = std::array<void*, kDepth>;

  explicit AllocationSites(size_t capacity = 1 << 18) {
    stacks_.reserve(capacity);
    void* warm[kDepth];
    backtrace(warm, kDepth);  // its first call loads the unwinder, which allocates
  }

  void Start() {
    active_ = this;
    allocationHook = [] { active_->Record(); };
  }
  void Stop() {
    allocationHook = nullptr;
    active_ = nullptr;
  }

  // The `top` stacks seen most, with how many allocations each made.
  void Report(FILE* out, size_t top) const {
    std::map<Stack, long> counts;
    for (const Stack& s : stacks_) ++counts[s];
    std::vector<std::pair<long, Stack>> byCount;
    for (const auto& [s, n] : counts) byCount.emplace_back(n, s);
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::fprintf(out, "%zu allocations recorded%s\n", stacks_.size(), dropped_ ? " (storage full: some dropped)" : "");
    for (size_t i = 0; i < std::min(top, byCount.size()); ++i) {
      std::fprintf(out, "--- %ld allocations\n", byCount[i].first);
      for (void* frame : byCount[i].second)
        if (frame != nullptr) std::fprintf(out, "    %s\n", Describe(frame).c_str());
    }
  }

 private:
  void Record() {
    if (inside_) return;
    inside_ = true;
    if (stacks_.size() < stacks_.capacity()) {
      Stack s{};
      void* frames[kDepth + 2];
      const int n = backtrace(frames, kDepth + 2);
      // Frame 0 is this; the hook leaves no frame of its own (it is inlined into
      // operator new), so frame 1 is operator new and 2 what called it: from 1 on.
      for (int i = 1; i < n && i - 1 < kDepth; ++i) s[i - 1] = frames[i];
      stacks_.push_back(s);
    } else {
      dropped_ = true;
    }
    inside_ = false;
  }

  static std::string Describe(void* frame) {
    Dl_info info{};
    if (dladdr(frame, &info) == 0 || info.dli_fname == nullptr) return "?";
    // A return address points after its call: step back into the call's line.
    const auto offset = reinterpret_cast<char*>(frame) - reinterpret_cast<char*>(info.dli_fbase) - 1;
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(offset));
    const std::string command = "addr2line -i -f -C -s -e '" + std::string(info.dli_fname) + "' 0x" + hex;
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string l = line;
        if (!l.empty() && l.back() == '\n') l.pop_back();
        if (l.size() > 140) l = l.substr(0, 140) + "...";
        text += (text.empty() ? "" : "  @ ") + l;
      }
      pclose(p);
    }
    return text.empty() ? "?" : text;
  }

  static inline AllocationSites* active_ = nullptr;
  std::vector<Stack> stacks_;
  bool inside_ = false;
  bool dropped_ = false;
};

}  // namespace ht::bench
