// VerifiedEnd: what one match's verified frames came to, the figure two members of a
// match compare to know they played the same match. Fed every verified frame, it keeps
// the first verified tick at which the match had ended and that frame's checksum (every
// member's verified frames pass through that tick, however long each stays after it);
// for a match left before its end, the last verified tick this client held. A frame
// older than the one kept starts a new match's record.
//
// The checksum of a tick the match had not ended at is taken only when asked, or by
// Seal() before that frame changes other than by its next verified tick or goes (a
// checksum a tick was a few percent of the client's frame): the frame Note was given
// stays held until then.
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace ht {

class Frame;

class VerifiedEnd {
 public:
  void Note(const Frame& verified);
  // Takes the held frame's checksum now (its frame is about to change or go).
  void Seal();
  // {"tick", "checksum" (16 hex digits), "matchEnded"}; null before any verified tick.
  nlohmann::json ToJson() const;

 private:
  bool any_ = false, ended_ = false;
  int32_t tick_ = 0;
  uint64_t checksum_ = 0;
  const Frame* held_ = nullptr;  // the last noted frame, while its checksum is not taken
};

}  // namespace ht
