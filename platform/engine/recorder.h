// What the renderer, the particle systems and the sound engine are told. There is no
// renderer or mixer here: every call is recorded by name with its values, in order, so
// tests can assert what the game asked for.
//
// The recorder is bounded, as a long match makes calls every frame: it keeps the last
// kKeptCalls calls (calls and Find read those, oldest first) and counts every call since
// the last Clear by channel and call name, and by first value (Count). Once warm,
// recording allocates nothing: the kept calls' storage is written over in turn, each
// slot keeping its text's room (a call's values share one string), and room for the
// usual names is taken when a slot is first made. The counts' names (never removed but by
// Clear) are laid end to end in blocks of their own, so a name first counted in the middle
// of a match (a locker's sound) seldom takes the heap.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/particle_system.h"  // ParticleSystem once lived here
#include "platform/engine/shader.h"  // Shader once lived here

namespace ht {

class GameObject;

struct RecordedCall {
  std::string channel;  // "sound", "renderer", "particles"
  std::string target;   // object name; empty for global calls
  std::string call;     // e.g. "PostEvent", "SetGlobalFloat", "Play"
  std::vector<std::string> values;
};

class PlatformRecorder {
 public:
  static constexpr size_t kKeptCalls = 4096;
  // Counts by first value are kept for this many different (channel, call, first value)
  // names; past it a new name's count is taken from the kept calls only.
  static constexpr size_t kCountedNames = 4096;

  void Record(std::string_view channel, std::string_view target, std::string_view call,
              std::initializer_list<std::string_view> values = {});
  // The same with `number` after the values, as FormatValue writes it: the text is made
  // when the call is read (a parameter the sound engine hears every few frames).
  void Record(std::string_view channel, std::string_view target, std::string_view call,
              std::initializer_list<std::string_view> values, float number);
  // The kept calls, oldest first.
  std::vector<RecordedCall> calls() const;
  // Kept calls of a channel, optionally of one call name, oldest first.
  std::vector<RecordedCall> Find(std::string_view channel, std::string_view call = {}) const;
  // Every call of that channel and name since the last Clear (kept or not), optionally
  // only those whose first value is firstValue.
  int Count(std::string_view channel, std::string_view call, std::string_view firstValue = {}) const;
  int64_t recordedCount() const { return recorded; }  // every call since the last Clear
  void Clear();

 private:
  // One kept call: its values end to end in `valueText`, the i-th ending at valueEnds[i],
  // then, with `hasNumber`, `number` as one more value (kept as it is until read).
  struct Slot {
    std::string channel, target, call, valueText;
    std::vector<uint32_t> valueEnds;
    float number = 0;
    bool hasNumber = false;
    size_t ValueCount() const { return valueEnds.size() + (hasNumber ? 1 : 0); }
    std::string_view Value(size_t i) const {  // one of the text values
      const size_t begin = i == 0 ? 0 : valueEnds[i - 1];
      return std::string_view(valueText).substr(begin, valueEnds[i] - begin);
    }
    RecordedCall ToCall() const;
  };
  Slot& Write(std::string_view channel, std::string_view target, std::string_view call,
              std::initializer_list<std::string_view> values);
  void CountCall(std::string_view channel, std::string_view call, const std::string_view* first);
  template <class Visit>
  void EachKept(Visit visit) const;
  const std::string& CountKey(std::string_view channel, std::string_view call, const std::string_view* first) const;

  std::vector<Slot> kept;  // a ring once full: `next` is the oldest
  size_t next = 0;
  int64_t recorded = 0;
  int& CountUp(std::string_view name);  // the count, after one more
  std::pmr::monotonic_buffer_resource countRoom{64 * 1024};  // the counts' nodes and names
  std::pmr::map<std::pmr::string, int, std::less<>> counts{&countRoom};
  mutable std::string key;  // the count's name being looked up, in kept storage
  // The counts of the last few (channel, call, first value) recorded, found without making
  // their names or searching the map: a frame records the same few calls again and again.
  // The map's entries stay where they are until Clear, which forgets these.
  struct CountMemo {
    static constexpr size_t kRoom = 64;
    char text[kRoom];  // channel, call and first value end to end
    uint8_t channelSize = 0, callSize = 0, firstSize = 0;
    bool hasFirst = false;
    int* whole = nullptr;    // nullptr: an unused memo
    int* byFirst = nullptr;  // nullptr with hasFirst: not counted (the names were full)
    bool Holds(std::string_view channel, std::string_view call, const std::string_view* first) const;
  };
  static constexpr size_t kCountMemos = 8;
  CountMemo countMemos[kCountMemos];
  size_t nextCountMemo = 0;
};

// The event-based sound engine: events, states and parameters posted by name.
class SoundEngine {
 public:
  static void PostEvent(std::string_view eventName, const GameObject* on = nullptr);
  static void SetState(std::string_view group, std::string_view state);
  static void SetRtpcValue(std::string_view parameter, float value, const GameObject* on = nullptr);
  static void Suspend();
  static void WakeUp();
};


std::string FormatValue(float value);

}  // namespace ht
