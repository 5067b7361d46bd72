/*
 * Turns each call into two records: a slot in a ring of recent calls and counts in a map that
 * outlasts the ring. Record writes the slot through Write, then CountCall raises the counts, by
 * way of a few memos that point straight at map entries. Find and calls rebuild text from the
 * slots, while Count reads the map and falls back on the ring. The SoundEngine calls all end in
 * Record on the current engine's recorder.
 */
#include "platform/engine/recorder.h"

#include <fmt/core.h>

#include <cstring>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace ht {

std::string FormatValue(float value) { return fmt::format("{}", value); }

void PlatformRecorder::Record(std::string_view channel, std::string_view target, std::string_view call,
                              std::initializer_list<std::string_view> values) {
  Write(channel, target, call, values);
  CountCall(channel, call, values.size() > 0 ? values.begin() : nullptr);
}

void PlatformRecorder::Record(std::string_view channel, std::string_view target, std::string_view call,
                              std::initializer_list<std::string_view> values, float number) {
  Slot& slot = Write(channel, target, call, values);
  slot.number = number;
  slot.hasNumber = true;
  // Counted by its first value, which is the number's only for a call with no other.
  if (values.size() > 0) {
    CountCall(channel, call, values.begin());
  } else {
    // text must live until CountCall returns, as first only views it.
    const std::string text = FormatValue(number);
    const std::string_view first = text;
    CountCall(channel, call, &first);
  }
}

// The returned slot is good only until the next Write, which may grow kept and move its slots or
// write over this one.
PlatformRecorder::Slot& PlatformRecorder::Write(std::string_view channel, std::string_view target,
                                                std::string_view call, std::initializer_list<std::string_view> values) {
  Slot* written;
  if (kept.size() < kKeptCalls) {
    written = &kept.emplace_back();
    // Room for the names and values most calls have, so the ring's first turn takes it.
    written->target.reserve(32);
    written->call.reserve(24);
    written->valueText.reserve(48);
    written->valueEnds.reserve(4);
  } else {
    written = &kept[next];  // the oldest goes
    // next stays 0 while the ring fills: call 4097 overwrites slot 0 and leaves next at 1, now the
    // oldest.
    next = (next + 1) % kKeptCalls;
  }
  Slot& slot = *written;
  // Assigned, not rebuilt: a slot written over keeps its strings' storage.
  slot.channel.assign(channel);
  slot.target.assign(target);
  slot.call.assign(call);
  slot.valueText.clear();
  slot.valueEnds.clear();
  for (std::string_view v : values) {
    // Values "ab" and "c" become "abc" with ends 2 and 3, from which Value(1) cuts "c".
    slot.valueText += v;
    slot.valueEnds.push_back(uint32_t(slot.valueText.size()));
  }
  slot.hasNumber = false;
  ++recorded;
  return slot;
}

// Inline in CountCall's search, which its sizes mostly end.
[[gnu::always_inline]] inline bool PlatformRecorder::CountMemo::Holds(std::string_view channel, std::string_view call,
                                                                  const std::string_view* first) const {
  // Sizes must match before any memcmp, so no comparison reads past an argument's end.
  if (whole == nullptr || channel.size() != channelSize || call.size() != callSize || hasFirst != (first != nullptr))
    return false;
  if (first != nullptr && first->size() != firstSize) return false;
  const char* at = text;
  if (std::memcmp(at, channel.data(), channelSize) != 0) return false;
  at += channelSize;
  if (std::memcmp(at, call.data(), callSize) != 0) return false;
  at += callSize;
  return first == nullptr || std::memcmp(at, first->data(), firstSize) == 0;
}

void PlatformRecorder::CountCall(std::string_view channel, std::string_view call, const std::string_view* first) {
  for (CountMemo& memo : countMemos)
    if (memo.Holds(channel, call, first)) {
      ++*memo.whole;
      if (memo.byFirst != nullptr) ++*memo.byFirst;
      return;
    }
  // Map nodes do not move on insertion, so this pointer stays good through the emplace below and
  // inside a memo.
  int* whole = &CountUp(CountKey(channel, call, nullptr));
  int* byFirst = nullptr;
  if (first != nullptr) {
    const std::string_view named = CountKey(channel, call, first);
    // Whole-call names and first-value names share this map and its limit of 8192 entries.
    // Whole-call names are added even beyond it; a new first value then leaves byFirst null, and
    // the memo raises the whole count alone.
    if (auto it = counts.find(named); it != counts.end())
      byFirst = &++it->second;
    else if (counts.size() < 2 * kCountedNames)
      byFirst = &counts.emplace(named, 1).first->second;
  }
  const size_t firstSize = first != nullptr ? first->size() : 0;
  // The 64-byte limit also keeps each size within uint8_t. "sound" and "PostEvent" take 14 bytes,
  // which leaves 50 for the first value.
  if (channel.size() + call.size() + firstSize > CountMemo::kRoom) return;  // too long to keep
  CountMemo& memo = countMemos[nextCountMemo];
  nextCountMemo = (nextCountMemo + 1) % kCountMemos;
  memo.channelSize = uint8_t(channel.size());
  memo.callSize = uint8_t(call.size());
  memo.firstSize = uint8_t(firstSize);
  memo.hasFirst = first != nullptr;
  char* at = memo.text;
  std::memcpy(at, channel.data(), channel.size());
  at += channel.size();
  std::memcpy(at, call.data(), call.size());
  at += call.size();
  if (first != nullptr) std::memcpy(at, first->data(), firstSize);
  memo.whole = whole;
  memo.byFirst = byFirst;
}

int& PlatformRecorder::CountUp(std::string_view name) {
  if (auto it = counts.find(name); it != counts.end()) return ++it->second;
  return counts.emplace(name, 1).first->second;
}

// A count's name: channel, call and (when given) the first value, each ended by a byte
// no name holds, so "ab"+"c" and "a"+"bc" differ, as do a call counted whole and by value.
const std::string& PlatformRecorder::CountKey(std::string_view channel, std::string_view call,
                                              const std::string_view* first) const {
  // "sound" with "PostEvent" gives sound, 1f, PostEvent, 1f, and a first value adds 1e and its
  // text. The result is one shared buffer that the next CountKey overwrites, so callers use it up
  // before asking again.
  key.assign(channel);
  key += '\x1f';
  key += call;
  key += '\x1f';
  if (first != nullptr) {
    key += '\x1e';
    key += *first;
  }
  return key;
}

template <class Visit>
void PlatformRecorder::EachKept(Visit visit) const {
  // With a full ring and next at 1 the order is slots 1 to 4095, then 0. An empty ring never
  // reaches the modulo.
  for (size_t n = 0; n < kept.size(); ++n) visit(kept[(next + n) % kept.size()]);
}

RecordedCall PlatformRecorder::Slot::ToCall() const {
  RecordedCall c{channel, target, call, {}};
  c.values.reserve(ValueCount());
  for (size_t i = 0; i < valueEnds.size(); ++i) c.values.emplace_back(Value(i));
  if (hasNumber) c.values.push_back(FormatValue(number));
  return c;
}

std::vector<RecordedCall> PlatformRecorder::calls() const {
  std::vector<RecordedCall> out;
  out.reserve(kept.size());
  EachKept([&](const Slot& s) { out.push_back(s.ToCall()); });
  return out;
}

std::vector<RecordedCall> PlatformRecorder::Find(std::string_view channel, std::string_view call) const {
  std::vector<RecordedCall> out;
  EachKept([&](const Slot& s) {
    if (s.channel == channel && (call.empty() || s.call == call)) out.push_back(s.ToCall());
  });
  return out;
}

int PlatformRecorder::Count(std::string_view channel, std::string_view call, std::string_view firstValue) const {
  auto it = counts.find(std::string_view(CountKey(channel, call, firstValue.empty() ? nullptr : &firstValue)));
  if (it != counts.end()) return it->second;
  // Entries go only in Clear, so a map still under the limit has never turned a name away and a
  // missing one means zero calls.
  if (firstValue.empty() || counts.size() < 2 * kCountedNames) return 0;
  // A first value first seen once the names were full: counted among the kept calls.
  int n = 0;
  EachKept([&](const Slot& s) {
    if (s.channel != channel || s.call != call) return;
    if (!s.valueEnds.empty() ? s.Value(0) == firstValue : s.hasNumber && FormatValue(s.number) == firstValue) ++n;
  });
  return n;
}

void PlatformRecorder::Clear() {
  kept.clear();
  next = 0;
  recorded = 0;
  // Must come before the release below, since the map's nodes and names live in that buffer.
  counts.clear();
  countRoom.release();  // nothing is left in it
  // Holds tests whole first, so null alone retires a memo whose pointers led into the cleared map.
  for (CountMemo& memo : countMemos) memo.whole = nullptr;
}

namespace {
PlatformRecorder& Rec() { return Engine::Current().recorder(); }
}  // namespace

void SoundEngine::PostEvent(std::string_view eventName, const GameObject* on) {
  Rec().Record("sound", on != nullptr ? std::string_view(on->name) : std::string_view(), "PostEvent", {eventName});
}
void SoundEngine::SetState(std::string_view group, std::string_view state) {
  // Counted by group alone: the state is only in the kept calls.
  Rec().Record("sound", "", "SetState", {group, state});
}
void SoundEngine::SetRtpcValue(std::string_view parameter, float value, const GameObject* on) {
  Rec().Record("sound", on != nullptr ? std::string_view(on->name) : std::string_view(), "SetRtpcValue", {parameter},
               value);
}
void SoundEngine::Suspend() { Rec().Record("sound", "", "Suspend"); }
void SoundEngine::WakeUp() { Rec().Record("sound", "", "WakeUp"); }

}  // namespace ht
