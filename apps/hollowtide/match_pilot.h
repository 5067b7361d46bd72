// MatchPilot: the autoplay's match player. It plays as a person holding the phone would,
// only by touching what the match screen shows: a thumb on the movement stick (held,
// turning slowly between headings), a finger dragging the camera pad now and then, and
// taps on the buttons (melee held for a moment, aim on and off, crouch, a weapon slot),
// each finger through the event system (down, moves, up) at the controls' on-screen
// places. Like a player it looks at the screen: it walks the maze with a hand on the
// wall, dragging the camera a quarter turn left now and then and a quarter right when
// the view stops moving (it walked into something). Its touches follow from the frames since
// the controls appeared and what the screen showed, so the same match gets the same
// touches.
#pragma once

#include <cstdint>
#include <string>

namespace ht {

class MatchPilot {
 public:
  // One frame of play; does nothing while the controls are hidden.
  void Frame();
  void Reset();

 private:
  void Press(int32_t finger, const std::string& control);
  void Lift(int32_t finger);
  int64_t frame = 0;
  bool thumbDown = false;
  int32_t heldFinger = -1;
  float heldX = 0, heldY = 0;
  double padX = 0, padY = 0;
  bool padDown = false;
  double targetYaw = 0;
  int stuckTurns = 0;
  bool probing = false;
  int64_t settledAt = 0;
  int walkedSeconds = 0;
  float lastSeenX = 0, lastSeenZ = 0;
};

}  // namespace ht
