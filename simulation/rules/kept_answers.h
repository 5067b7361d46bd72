// KeptAnswers<Key, Answer, Depth>: the last answers a rule worked out in each
// entity slot, each kept with the whole key it was worked out from, for rules
// whose answer is a pure function of a few values that often come back: a
// bot that has turned to face a standing enemy turns no further, and a
// rollback asks again what the ticks it simulates again asked the first time.
//
//   if (const Answer* kept = answers.Find(slot, key)) use(*kept);
//   else answers.Keep(slot, key, WorkOut(key));
//
// (or FindAt and KeepAt with the tick, for a rule that asks each slot once a
// tick: a rollback's ticks then find theirs first.)
//
// An entry answers only a key equal to its own, byte for byte (a hash of the
// key only picks the older entries worth comparing), so what is kept never
// changes an answer:
// not another frame, a rollback or another entity in the slot. The Depth last
// answers of a slot are kept, the oldest written over first. Not match state.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace ht {

// A key's 64-bit hash, over its bytes as words: a key has no padding, so
// equal keys are equal bytes and hash alike. It only picks the entries worth
// comparing in full, so each word is just turned by its own amount and added
// (no chain from word to word, which the look-up would wait on).
template <class Key>
uint64_t HashOfKey(const Key& key) {
  static_assert(std::has_unique_object_representations_v<Key> && sizeof(Key) % 8 == 0,
                "a key is whole words with no padding");
  std::array<uint64_t, sizeof(Key) / 8> words;
  std::memcpy(words.data(), &key, sizeof key);
  uint64_t h = 0;
  for (size_t i = 0; i < words.size(); ++i) h += std::rotl(words[i], int(i * 23 % 64));
  return h;
}

template <class Key, class Answer, size_t Depth>
class KeptAnswers {
 public:
  // The kept answer of `slot` for `key`, or null.
  const Answer* Find(int32_t slot, const Key& key) const {
    if (slot < 0 || size_t(slot) >= slots_.size()) return nullptr;
    const Slot& s = slots_[size_t(slot)];
    const int i = IndexOf(s, key);
    return i < 0 ? nullptr : &s.entries[size_t(i)].answer;
  }
  void Keep(int32_t slot, const Key& key, const Answer& answer) { KeepIn(slot, key, answer); }
  // Room, the first time only, for the slots below `slots` (the entities a
  // match holds as its rule first runs, its characters among them), so that
  // a slot first kept in the middle of the match takes none; the slots are
  // made only as they are kept. Called again it does nothing: a slot past
  // the room grows the list as keeping it would.
  void MakeRoom(size_t slots) {
    if (slots_.capacity() == 0) slots_.reserve(std::min(slots, size_t(kMaxSlots)));
  }

  // The same for a rule that asks each slot once a tick, at tick `tick`: a
  // rollback asks again, tick by tick, what the ticks it simulates again
  // asked the first time, which is seldom the newest entry. The entry that
  // answered or was kept at the same tick (modulo Depth) is compared first,
  // then the others as Find does.
  const Answer* FindAt(int32_t slot, int32_t tick, const Key& key) {
    if (slot < 0 || size_t(slot) >= slots_.size()) return nullptr;
    Slot& s = slots_[size_t(slot)];
    uint8_t& hint = s.byTick[uint32_t(tick) % Depth];
    if (hint < s.filled && Same(s.entries[hint].key, key)) return &s.entries[hint].answer;
    const int i = IndexOf(s, key);
    if (i < 0) return nullptr;
    hint = uint8_t(i);
    return &s.entries[size_t(i)].answer;
  }
  void KeepAt(int32_t slot, int32_t tick, const Key& key, const Answer& answer) {
    if (Slot* s = KeepIn(slot, key, answer)) s->byTick[uint32_t(tick) % Depth] = uint8_t(Before(s->next));
  }

 private:
  struct Slot;
  // The entry of `s` whose key is `key`, or -1.
  static int IndexOf(const Slot& s, const Key& key) {
    if (s.filled == 0) return -1;
    // The newest first, with no hash: a turn that stays the same from tick to
    // tick is the last one kept.
    size_t i = Before(s.next);
    if (Same(s.entries[i].key, key)) return int(i);
    const uint64_t hash = HashOfKey(key);
    for (size_t n = 1; n < s.filled; ++n) {
      i = Before(i);
      if (s.hashes[i] == hash && Same(s.entries[i].key, key)) return int(i);
    }
    return -1;
  }
  Slot* KeepIn(int32_t slot, const Key& key, const Answer& answer) {
    if (slot < 0 || slot >= kMaxSlots) return nullptr;
    if (size_t(slot) >= slots_.size()) slots_.resize(size_t(slot) + 1);
    Slot& s = slots_[size_t(slot)];
    s.hashes[s.next] = HashOfKey(key);
    s.entries[s.next] = {key, answer};
    s.next = uint8_t((s.next + 1) % Depth);
    if (s.filled < Depth) ++s.filled;
    return &s;
  }
  static_assert(Depth >= 1 && Depth < 256);
  // Entities past this index (far more than a match's characters) are not kept.
  static constexpr int32_t kMaxSlots = 4096;
  static size_t Before(size_t i) { return i == 0 ? Depth - 1 : i - 1; }
  static bool Same(const Key& a, const Key& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  struct Entry {
    Key key;
    Answer answer;
  };
  static constexpr std::array<uint8_t, Depth> FilledWith(uint8_t v) {
    std::array<uint8_t, Depth> a{};
    a.fill(v);
    return a;
  }
  // The hashes apart from the entries, so a look-up reads one or two cache
  // lines until a hash matches.
  struct Slot {
    std::array<uint64_t, Depth> hashes{};
    std::array<Entry, Depth> entries{};
    uint8_t next = 0;
    uint8_t filled = 0;
    // FindAt's and KeepAt's: by tick modulo Depth, the entry last found or
    // kept at such a tick (Depth: none yet).
    std::array<uint8_t, Depth> byTick = FilledWith(uint8_t(Depth));
  };
  std::vector<Slot> slots_;
};

}  // namespace ht
