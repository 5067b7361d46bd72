#include "platform/engine/recorder.h"

#include <fmt/core.h>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace ht {

std::string FormatValue(float value) { return fmt::format("{}", value); }

void PlatformRecorder::Record(std::string_view channel, std::string_view target, std::string_view call,
                              std::initializer_list<std::string_view> values) {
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
    slot.valueText += v;
    slot.valueEnds.push_back(uint32_t(slot.valueText.size()));
  }
  ++recorded;
  CountUp(CountKey(channel, call, nullptr));
  if (values.size() > 0) {
    const std::string_view named = CountKey(channel, call, values.begin());
    if (auto it = counts.find(named); it != counts.end())
      ++it->second;
    else if (counts.size() < 2 * kCountedNames)
      counts.emplace(named, 1);
  }
}

void PlatformRecorder::CountUp(std::string_view name) {
  if (auto it = counts.find(name); it != counts.end()) ++it->second;
  else counts.emplace(name, 1);
}

// A count's name: channel, call and (when given) the first value, each ended by a byte
// no name holds, so "ab"+"c" and "a"+"bc" differ, as do a call counted whole and by value.
const std::string& PlatformRecorder::CountKey(std::string_view channel, std::string_view call,
                                              const std::string_view* first) const {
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
  for (size_t n = 0; n < kept.size(); ++n) visit(kept[(next + n) % kept.size()]);
}

RecordedCall PlatformRecorder::Slot::ToCall() const {
  RecordedCall c{channel, target, call, {}};
  c.values.reserve(valueEnds.size());
  for (size_t i = 0; i < valueEnds.size(); ++i) c.values.emplace_back(Value(i));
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
  if (firstValue.empty() || counts.size() < 2 * kCountedNames) return 0;
  // A first value first seen once the names were full: counted among the kept calls.
  int n = 0;
  EachKept([&](const Slot& s) {
    if (s.channel == channel && s.call == call && !s.valueEnds.empty() && s.Value(0) == firstValue) ++n;
  });
  return n;
}

void PlatformRecorder::Clear() {
  kept.clear();
  next = 0;
  recorded = 0;
  counts.clear();
  countRoom.release();  // nothing is left in it
}

namespace {
PlatformRecorder& Rec() { return Engine::Current().recorder(); }
}  // namespace

void SoundEngine::PostEvent(std::string_view eventName, const GameObject* on) {
  Rec().Record("sound", on != nullptr ? std::string_view(on->name) : std::string_view(), "PostEvent", {eventName});
}
void SoundEngine::SetState(std::string_view group, std::string_view state) {
  Rec().Record("sound", "", "SetState", {group, state});
}
void SoundEngine::SetRtpcValue(std::string_view parameter, float value, const GameObject* on) {
  Rec().Record("sound", on != nullptr ? std::string_view(on->name) : std::string_view(), "SetRtpcValue",
               {parameter, FormatValue(value)});
}
void SoundEngine::Suspend() { Rec().Record("sound", "", "Suspend"); }
void SoundEngine::WakeUp() { Rec().Record("sound", "", "WakeUp"); }

}  // namespace ht
