// A team of the match: its id, its member characters and whether it takes
// further members. Held in the teams singleton's list, copied as the winner
// into the game controller and carried whole by the end-of-match events.
#pragma once

#include <string>
#include <vector>

#include "platform/simengine/entity.h"
#include "platform/simengine/tick_heap.h"
#include "simulation/model/authoring.h"
#include "simulation/model/qstring.h"
#include "simulation/model/state_record.h"

namespace ht {

struct Team {
  QString24 teamId;
  ListHandle<EntityRef> listPlayers;  // member characters on the tick heap (0 = none)
  QBoolean closed;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(closed);
    HT_FIELD(listPlayers);
    HT_FIELD(teamId);
  }
  HT_STATE_RECORD(Team, 1009);
};
static_assert(PlainStateData<Team>);

struct Team_Prototype : RecordPrototypeOf<Team_Prototype, Team> {
  std::string teamId;
  std::vector<MapEntityId> listPlayers;
  QBoolean closed;

  template <class V>
  void Fields(V& v) {
    HT_FORM(Team, teamId);
    HT_FORM(Team, listPlayers);
    HT_FORM(Team, closed);
  }
};

}  // namespace ht
