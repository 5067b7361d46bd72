// MatchPilot: the autoplay's match player. It plays to win as a person holding the phone
// would, only by reading the match screen and touching it:
//   - it reads the HUD (which context buttons show and their icons, the loot list, the
//     weapon cells' icons and counts, the health bar, the help and horror buttons, the
//     oxygen bar) and the drawn world: the labels inside the picture (characters with
//     "kid", "horror", "out", "hidden", teammates' tags; doors, chests, closets, pick-ups,
//     the portal and its stage, the compass's "portal N m") and the map's walls it shows,
//     which it remembers (PilotMap) to find its way through the maze;
//   - it touches: a thumb on the movement stick (pushed the way it wants to go, relative
//     to where the view looks), a finger dragging the camera pad to turn the view, a third
//     finger tapping or holding buttons, loot rows, weapon cells, the emote wheel, and
//     dragging a cell onto the drop area.
// What it does, first things first: goes to a dying teammate it sees and holds HELP;
// leaves a closet when the danger has passed or the air runs low; hides in a nearby
// closet from a horror close by (and once in a match, to look out through the slats);
// heals when hurt, standing still; fights the nearest enemy in sight when it holds a
// loaded weapon (faces it and holds SHOOT, strikes when close; as the horror it hunts
// kids), and keeps away from armed ones with only a bat; goes to the portal once its
// stages begin (where the picture or the compass shows it) and stays inside to escape;
// loots chests and pick-ups it has seen; explores what it has not seen; gives up a goal
// it comes no nearer to. It opens shut doors on its way, jumps a fence it is stuck at,
// turns into the horror when the costume is full (not once the portal is coming: a horror
// cannot escape), and opens the emote wheel once (and
// sends an emote when a slot holds one).
// Its touches follow from the time since the controls appeared and what the screen
// showed, so the same match gets the same touches. Counters of what it did are kept for
// the run's summary.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "apps/hollowtide/pilot_map.h"
#include "platform/engine/math.h"

namespace ht {

struct Rect;

class MatchPilot {
 public:
  // One frame of play; does nothing while the controls are hidden.
  void Frame();
  void Reset();
  // What the pilot did through the screen: "use", "loot", "lootRow", "drop", "select",
  // "shoot", "melee", "help", "heal", "hide", "horror", "emote" taps, holds and drags.
  const std::map<std::string, int>& Done() const { return done; }

  // Something the picture shows, as the pilot remembers it.
  struct Thing {
    enum Kind { Character, Loot, Chest, Closet, Door, Portal } kind = Loot;
    Vector3 at;
    std::string text;
    bool out = false;       // a character defeated or hidden; a chest opened; a closet taken
    bool horror = false;    // a character that is the horror
    bool teammate = false;  // a character with a teammate's tag
    bool dying = false;     // a character down, to be helped up (a teammate) or let be
    bool locked = false;    // a door that needs a key
    int64_t seenAt = 0;     // the pilot's frame it was last seen
  };

 private:
  void TapAt(Vector2 point, int holdFrames = 4);
  void DragTo(Vector2 from, Vector2 to);
  bool Busy() const { return heldFinger >= 0 || dragging; }
  void StepFinger();
  void Look();
  void Remember(const Thing& seen);
  void Decide();
  void Explore();
  Vector3 Away(Vector3 danger) const;
  void Walk(Vector2 stick, const Rect& stickRect);
  void Turn();
  bool Buttons();

  // Sixtieths of a second since the controls appeared (see kFps).
  int64_t frame = 0;
  double startedAt = -1;
  int64_t nextMapAt = 0;
  // The fingers.
  bool thumbDown = false;
  int32_t heldFinger = -1;
  int64_t liftAt = 0;
  float heldX = 0, heldY = 0;
  bool dragging = false;
  float dragFromX = 0, dragFromY = 0, dragToX = 0, dragToY = 0;
  int dragStep = 0;
  double padX = 0, padY = 0;
  bool padDown = false;
  int64_t nextTapAt = 0;

  // What the screen shows now, and what the pilot remembers of it.
  Vector3 me;
  double viewYaw = 0;
  bool iAmHorror = false, hidden = false;
  float health = 1;
  std::vector<Thing> inSight;   // this frame's characters
  std::vector<Thing> known;     // chests, closets, pick-ups, the portal, seen so far
  bool portalOpen = false, portalKnown = false, portalAnnounced = false;
  Vector3 portalAt;
  bool compassShown = false;
  Vector3 compassGoal;
  PilotMap map;

  // What it is doing.
  enum class Aim { None, Portal, Fight, Flee, Hide, Loot, Explore, Help } aim = Aim::None;
  bool hasGoal = false;
  Vector3 goal;
  float goalReach = 0.8f;
  const Thing* enemy = nullptr;  // into inSight, this frame only
  std::vector<Vector3> way;
  int64_t plannedAt = -1000;
  Vector3 plannedGoal, plannedFrom;
  float plannedReach = 0;
  uint64_t plannedChanges = 0;
  double wantYaw = 0;       // where the view should look
  double walkYaw = 0;       // where the thumb pushes, in the world
  bool walking = false;
  Vector3 exploreGoal;
  bool exploring = false;
  int64_t exploreSince = 0;
  Vector3 lastPlace;
  int64_t lastPlaceAt = 0;
  int stuck = 0;
  int64_t detourUntil = 0;
  double detourYaw = 0;
  int64_t lootSince = -1, healUntil = 0, nextSummonAt = 0, thumbUpAt = 0, nextRoomAt = 0;
  int lootTries = 0;
  Vector3 progressGoal;
  float progressBest = 0;
  int64_t progressAt = 0;
  std::vector<Vector3> unreachable;  // goals given up
  Vector3 lootTriedAt;
  int64_t lootTriedSince = 0;
  int64_t hiddenSince = -1, lastHideAt = -100000, horrorSeenAt = -100000;
  bool hidOnce = false, emoted = false;
  int emoteStep = 0;
  int64_t emoteAt = 0;
  std::map<std::string, int> done;
};

}  // namespace ht
