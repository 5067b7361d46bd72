// VerifiedEnd: what one match's verified frames came to, the figure two members of a
// match compare to know they played the same match. Fed every verified frame, it keeps
// the first verified tick at which the match had ended and that frame's checksum (every
// member's verified frames pass through that tick, however long each stays after it);
// for a match left before its end, the last verified tick this client held. A frame
// older than the one kept starts a new match's record.
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace ht {

class Frame;

class VerifiedEnd {
 public:
  void Note(const Frame& verified);
  // {"tick", "checksum" (16 hex digits), "matchEnded"}; null before any verified tick.
  nlohmann::json ToJson() const;

 private:
  bool any_ = false, ended_ = false;
  int32_t tick_ = 0;
  uint64_t checksum_ = 0;
};

}  // namespace ht
