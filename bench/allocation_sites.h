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
#include <cstdlib>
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

  // The `top` stacks seen most, with how many allocations each made. What the report
  // itself allocates is left out of Allocations(), so a benchmark that reports inside
  // its counted work counts the same with and without it.
  void Report(FILE* out, size_t top) const {
    const long counted = Allocations();
    std::map<Stack, long> counts;
    for (const Stack& s : stacks_) ++counts[s];
    std::vector<std::pair<long, Stack>> byCount;
    for (const auto& [s, n] : counts) byCount.emplace_back(n, s);
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    byCount.resize(std::min(top, byCount.size()));
    std::vector<void*> frames;
    for (const auto& [n, s] : byCount)
      for (void* frame : s)
        if (frame != nullptr) frames.push_back(frame);
    const std::map<void*, std::string> described = Describe(frames);
    std::fprintf(out, "%zu allocations recorded%s\n", stacks_.size(), dropped_ ? " (storage full: some dropped)" : "");
    for (const auto& [n, s] : byCount) {
      std::fprintf(out, "--- %ld allocations\n", n);
      for (void* frame : s)
        if (frame != nullptr) std::fprintf(out, "    %s\n", described.at(frame).c_str());
    }
    allocationCount.store(counted, std::memory_order_relaxed);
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

  // Each frame as its function and source line, inlined calls joined by " @ ": one
  // addr2line run for each binary (a run for each frame took seconds a stack with
  // a large binary's compressed debug information).
  static std::map<void*, std::string> Describe(const std::vector<void*>& frames) {
    std::map<void*, std::string> text;
    std::map<std::string, std::vector<std::pair<void*, unsigned long long>>> byBinary;
    for (void* frame : frames) {
      if (text.count(frame) != 0) continue;
      text[frame] = "?";
      Dl_info info{};
      if (dladdr(frame, &info) == 0 || info.dli_fname == nullptr) continue;
      // A return address points after its call: step back into the call's line.
      const auto offset = reinterpret_cast<char*>(frame) - reinterpret_cast<char*>(info.dli_fbase) - 1;
      byBinary[info.dli_fname].emplace_back(frame, static_cast<unsigned long long>(offset));
    }
    for (const auto& [binary, offsets] : byBinary) {
      // -a prints each address before what it names, which splits the inlined chains.
      std::string command = "addr2line -a -i -f -C -s -e '" + binary + "'";
      std::map<unsigned long long, void*> frameAt;
      for (const auto& [frame, offset] : offsets) {
        char hex[32];
        std::snprintf(hex, sizeof hex, " 0x%llx", offset);
        command += hex;
        frameAt[offset] = frame;
      }
      FILE* p = popen(command.c_str(), "r");
      if (p == nullptr) continue;
      std::string* current = nullptr;
      char line[512];
      while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string l = line;
        if (!l.empty() && l.back() == '\n') l.pop_back();
        if (l.rfind("0x", 0) == 0) {
          const auto it = frameAt.find(std::strtoull(l.c_str(), nullptr, 16));
          current = it != frameAt.end() ? &text[it->second] : nullptr;
          if (current != nullptr) current->clear();
          continue;
        }
        if (current == nullptr) continue;
        if (l.size() > 140) l = l.substr(0, 140) + "...";
        *current += (current->empty() ? "" : "  @ ") + l;
      }
      pclose(p);
    }
    return text;
  }

  static inline AllocationSites* active_ = nullptr;
  std::vector<Stack> stacks_;
  bool inside_ = false;
  bool dropped_ = false;
};

}  // namespace ht::bench
