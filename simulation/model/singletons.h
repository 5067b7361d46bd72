// Components of the match as a whole: the match controller, the teams, the
// portal's timers, a character's portal state, and the chest set-up and
// tracker singletons that a map may carry, with their authoring forms.
// Teams own their member lists; the controller's winner is a copy of a team
// record naming the same member list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "platform/simengine/tick_heap.h"
#include "simulation/model/authoring.h"
#include "simulation/model/state_record.h"
#include "simulation/model/qstring.h"
#include "simulation/model/team.h"

namespace ht {

// The match controller state (singleton).
struct SingletonGameController {
  // The members are laid out in a different order from the Stream walk below. Code that goes
  // through Stream, such as the state printer, sees the Stream order, so printed state starts with
  // aiDefeateds and not with started.
  QBoolean started;
  QBoolean ended;
  Team winner;  // copy of the winning team's record; its member list is the team's own
  FP timeToStart;  // seconds waited since the simulation started
  // The counters are signed 16-bit values, so they hold at most 32767.
  int16_t playersConnected = 0;
  int16_t aiInGame = 0;
  int16_t aiDefeateds = 0;
  // Named padding: with the three counters it makes 4 x 2 = 8 bytes. It is set to zero and left
  // out of Stream, so it does not show up in printed state.
  int16_t _pad0 = 0;

  // V is any visitor that HT_FIELD can hand a name and a field to; the Printer in state_print.cpp
  // is one. A new field that is not listed here stays invisible to such visitors.
  template <class V>
  void Stream(V& v) {
    HT_FIELD(aiDefeateds);
    HT_FIELD(aiInGame);
    HT_FIELD(playersConnected);
    HT_FIELD(ended);
    HT_FIELD(started);
    HT_FIELD(timeToStart);
    HT_FIELD(winner);
  }
  HT_STATE_RECORD(SingletonGameController, 757);
};

// The teams of the match (singleton).
struct SingletonTeams {
  // This is a handle, not the elements. Copying the record copies the handle, so both copies name
  // the same list, and the state printer shows the handle's number instead of the teams.
  ListHandle<Team> teams;  // every team, in order of creation

  template <class V>
  void Stream(V& v) {
    HT_FIELD(teams);
  }
  HT_STATE_RECORD(SingletonTeams, 761);
};

// The portal's timers and state (singleton). Times in seconds.
struct SingletonPortal {
  EntityRef portal;
  // The current timers pair up by suffix with the portalTimeTo values below: Init, Notification,
  // Appear, End and Escape. currentTotalTimer has no such partner. A new stage needs a field in
  // both groups, in Stream and in the authoring form.
  FP currentTimerToInit;
  FP currentTimerToNotification;
  FP currentTimerToAppear;
  FP currentTimerToEnd;
  FP currentTimerToEscape;
  FP currentTotalTimer;
  FP portalTimeToInit;
  FP portalTimeToNotification;
  FP portalTimeToAppear;
  FP portalTimeToEnd;
  FP portalTimeToEscape;
  // Three independent flags, not one state value, so the type itself does not rule out
  // combinations such as opened and ended together.
  QBoolean portalActive;
  QBoolean portalOpened;
  QBoolean portalEnd;
  QString24 teamId;  // team of the hunters inside; empty when nobody is inside
  int16_t amountPlayers = 0;
  // Fills amountPlayers up to 4 bytes, so the field that follows starts on a 4-byte step.
  int16_t _pad0 = 0;
  QBoolean ready;
  int32_t _pad1 = 0;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(amountPlayers);
    HT_FIELD(portalActive);
    HT_FIELD(portalEnd);
    HT_FIELD(portalOpened);
    HT_FIELD(ready);
    HT_FIELD(portal);
    HT_FIELD(currentTimerToAppear);
    HT_FIELD(currentTimerToEnd);
    HT_FIELD(currentTimerToEscape);
    HT_FIELD(currentTimerToInit);
    HT_FIELD(currentTimerToNotification);
    HT_FIELD(currentTotalTimer);
    HT_FIELD(portalTimeToAppear);
    HT_FIELD(portalTimeToEnd);
    HT_FIELD(portalTimeToEscape);
    HT_FIELD(portalTimeToInit);
    HT_FIELD(portalTimeToNotification);
    HT_FIELD(teamId);
  }
  HT_STATE_RECORD(SingletonPortal, 769);
};

// A character's state towards the portal.
struct PortalHunter {
  // Separate flags: the record can hold a character who is inside but not stopped, and the
  // reverse.
  QBoolean inPortal;
  QBoolean stopped;
  FP factorEscape;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(inPortal);
    HT_FIELD(stopped);
    HT_FIELD(factorEscape);
  }
  HT_STATE_RECORD(PortalHunter, 773);
};

// A chest zone of a map's chest set-up.
struct Zone {
  int32_t index = 0;
  // Brings index to 4 + 4 = 8 bytes ahead of the fixed-point fields.
  int32_t _pad0 = 0;
  FP chestPercent;
  FP customePercent;
  // A stored number, separate from the length of the chests list below. Nothing in this record
  // keeps the two equal.
  int32_t amountOfChests = 0;
  int32_t amountOfPocs = 0;
  ListHandle<EntityRef> chests;
  int32_t _pad1 = 0;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(amountOfChests);
    HT_FIELD(amountOfPocs);
    HT_FIELD(index);
    HT_FIELD(chests);
    HT_FIELD(chestPercent);
    HT_FIELD(customePercent);
  }
  HT_STATE_RECORD(Zone, 787);
};

// A chest set-up a map may carry (singleton); no rule uses it.
struct SingletonChestSetup {
  FP pocsByPlayerInGame;
  // The number appears twice, as the dictionary key and as Zone::index inside the value. This
  // record does not tie them together, so code that fills it has to set both.
  DictHandle<int32_t, Zone> zones;  // the map's chest zones by zone number
  int32_t _pad0 = 0;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(zones);
    HT_FIELD(pocsByPlayerInGame);
  }
  HT_STATE_RECORD(SingletonChestSetup, 797);
};

// A trail record of the tracker.
struct Track {
  // An entity reference can be empty, in which case the state printer writes null.
  EntityRef character;
  FPVector3 position;
  QBoolean isCrouch;
  QBoolean isHide;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(isCrouch);
    HT_FIELD(isHide);
    HT_FIELD(character);
    HT_FIELD(position);
  }
  HT_STATE_RECORD(Track, 809);
};

// A tracker state a map may carry (singleton); no rule uses it.
struct SingletonTracker {
  EntityRef boss;
  FPVector3 bossPosition;
  QBoolean bossInGame;
  // Holds Track records through a handle, so each sample's position and flags live outside this
  // component.
  ListHandle<Track> trackData;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(bossInGame);
    HT_FIELD(trackData);
    HT_FIELD(boss);
    HT_FIELD(bossPosition);
  }
  HT_STATE_RECORD(SingletonTracker, 811);
};


// ---- authoring forms ----------------------------------------------------------

struct SingletonGameController_Prototype : ComponentPrototypeOf<SingletonGameController_Prototype, SingletonGameController> {
  // Names the component in text form, and it matches the struct's name. The authoring forms repeat
  // the fields of the state records but leave out the padding, which has no meaning to an author.
  static constexpr const char* kComponentName = "SingletonGameController";
  QBoolean started;
  QBoolean ended;
  // A nested record uses its own authoring form here, where the state holds a Team.
  Team_Prototype winner;
  FP timeToStart;
  int16_t playersConnected = 0;
  int16_t aiInGame = 0;
  int16_t aiDefeateds = 0;

  // Pairs a field of the form with the state field of the same name, so renaming a field in the
  // state record means renaming it here too.
  template <class V>
  void Fields(V& v) {
    HT_FORM(SingletonGameController, started);
    HT_FORM(SingletonGameController, ended);
    HT_FORM(SingletonGameController, winner);
    HT_FORM(SingletonGameController, timeToStart);
    HT_FORM(SingletonGameController, playersConnected);
    HT_FORM(SingletonGameController, aiInGame);
    HT_FORM(SingletonGameController, aiDefeateds);
  }
};

struct SingletonTeams_Prototype : ComponentPrototypeOf<SingletonTeams_Prototype, SingletonTeams> {
  static constexpr const char* kComponentName = "SingletonTeams";
  // The form owns its teams in an ordinary vector, as it exists apart from any frame; the state
  // holds a list handle in the same place.
  std::vector<Team_Prototype> teams;

  template <class V>
  void Fields(V& v) {
    HT_FORM(SingletonTeams, teams);
  }
};

struct SingletonPortal_Prototype : ComponentPrototypeOf<SingletonPortal_Prototype, SingletonPortal> {
  static constexpr const char* kComponentName = "SingletonPortal";
  // A map-level id stands in for the EntityRef of the state, since entity references belong to a
  // running frame.
  MapEntityId portal;
  FP currentTimerToInit;
  FP currentTimerToNotification;
  FP currentTimerToAppear;
  FP currentTimerToEnd;
  FP currentTimerToEscape;
  FP currentTotalTimer;
  FP portalTimeToInit;
  FP portalTimeToNotification;
  FP portalTimeToAppear;
  FP portalTimeToEnd;
  FP portalTimeToEscape;
  QBoolean portalActive;
  QBoolean portalOpened;
  QBoolean portalEnd;
  // The length is not limited here, but the state field is a QString24 with a fixed capacity.
  std::string teamId;
  int16_t amountPlayers = 0;
  QBoolean ready;

  template <class V>
  void Fields(V& v) {
    HT_FORM(SingletonPortal, portal);
    HT_FORM(SingletonPortal, currentTimerToInit);
    HT_FORM(SingletonPortal, currentTimerToNotification);
    HT_FORM(SingletonPortal, currentTimerToAppear);
    HT_FORM(SingletonPortal, currentTimerToEnd);
    HT_FORM(SingletonPortal, currentTimerToEscape);
    HT_FORM(SingletonPortal, currentTotalTimer);
    HT_FORM(SingletonPortal, portalTimeToInit);
    HT_FORM(SingletonPortal, portalTimeToNotification);
    HT_FORM(SingletonPortal, portalTimeToAppear);
    HT_FORM(SingletonPortal, portalTimeToEnd);
    HT_FORM(SingletonPortal, portalTimeToEscape);
    HT_FORM(SingletonPortal, portalActive);
    HT_FORM(SingletonPortal, portalOpened);
    HT_FORM(SingletonPortal, portalEnd);
    HT_FORM(SingletonPortal, teamId);
    HT_FORM(SingletonPortal, amountPlayers);
    HT_FORM(SingletonPortal, ready);
  }
};

struct PortalHunter_Prototype : ComponentPrototypeOf<PortalHunter_Prototype, PortalHunter> {
  static constexpr const char* kComponentName = "PortalHunter";
  QBoolean inPortal;
  QBoolean stopped;
  FP factorEscape;

  template <class V>
  void Fields(V& v) {
    HT_FORM(PortalHunter, inPortal);
    HT_FORM(PortalHunter, stopped);
    HT_FORM(PortalHunter, factorEscape);
  }
};

// Derives from the record base and has no kComponentName, because a zone is not a component: it
// appears as a value inside SingletonChestSetup. Track_Prototype follows the same pattern.
struct Zone_Prototype : RecordPrototypeOf<Zone_Prototype, Zone> {
  int32_t index = 0;
  FP chestPercent;
  FP customePercent;
  int32_t amountOfChests = 0;
  int32_t amountOfPocs = 0;
  // Map ids again, one for a chest placed in the map, where the state list holds entity
  // references.
  std::vector<MapEntityId> chests;

  template <class V>
  void Fields(V& v) {
    HT_FORM(Zone, index);
    HT_FORM(Zone, chestPercent);
    HT_FORM(Zone, customePercent);
    HT_FORM(Zone, amountOfChests);
    HT_FORM(Zone, amountOfPocs);
    HT_FORM(Zone, chests);
  }
};

struct SingletonChestSetup_Prototype : ComponentPrototypeOf<SingletonChestSetup_Prototype, SingletonChestSetup> {
  static constexpr const char* kComponentName = "SingletonChestSetup";
  FP pocsByPlayerInGame;
  // Dictionary content is written as a list of key and value entries. Unlike the dictionary, a
  // vector can hold the same key twice, so the type does not enforce unique zone numbers.
  std::vector<DictEntry<int32_t, Zone_Prototype>> zones;

  template <class V>
  void Fields(V& v) {
    HT_FORM(SingletonChestSetup, pocsByPlayerInGame);
    HT_FORM(SingletonChestSetup, zones);
  }
};

struct Track_Prototype : RecordPrototypeOf<Track_Prototype, Track> {
  MapEntityId character;
  FPVector3 position;
  QBoolean isCrouch;
  QBoolean isHide;

  template <class V>
  void Fields(V& v) {
    HT_FORM(Track, character);
    HT_FORM(Track, position);
    HT_FORM(Track, isCrouch);
    HT_FORM(Track, isHide);
  }
};

struct SingletonTracker_Prototype : ComponentPrototypeOf<SingletonTracker_Prototype, SingletonTracker> {
  static constexpr const char* kComponentName = "SingletonTracker";
  MapEntityId boss;
  FPVector3 bossPosition;
  QBoolean bossInGame;
  // The elements are record forms, so a trail entry's character is also given as a map id.
  std::vector<Track_Prototype> trackData;

  template <class V>
  void Fields(V& v) {
    HT_FORM(SingletonTracker, boss);
    HT_FORM(SingletonTracker, bossPosition);
    HT_FORM(SingletonTracker, bossInGame);
    HT_FORM(SingletonTracker, trackData);
  }
};

}  // namespace ht
