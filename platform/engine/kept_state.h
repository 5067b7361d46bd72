// KeptState<T>: an engine state (Engine::State<T>'s kind: made on first use, kept until
// the engine goes) for the states asked for many times a frame. The engine's table is
// looked in once per engine; later asks read a kept pointer, which is let go when the
// engine's states are destroyed, so the next engine's state is made anew.
//
//   MatchViewHooks& MatchViewHooks::Current() { return KeptState<MatchViewHooks>::Current(); }
//
// A type asked for through KeptState is only ever asked for through it (it is held in
// the engine under a type of its own, not under T).
#pragma once

#include "platform/engine/engine.h"

namespace ht {

template <class T>
class KeptState {
 public:
  // Throws std::logic_error when no engine exists, as Engine::Current() does.
  static T& Current() {
    Engine& engine = Engine::Current();
    if (kept_ == nullptr) kept_ = &engine.State<Holder>().value;
    return *kept_;
  }

 private:
  struct Holder {
    T value;
    ~Holder() {
      if (kept_ == &value) kept_ = nullptr;
    }
  };
  // One engine exists at a time (Engine's constructor refuses a second), and this
  // points into the one that exists, or is null.
  static inline T* kept_ = nullptr;
};

}  // namespace ht
