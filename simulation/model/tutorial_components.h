// Tutorial map markers: trigger areas that report a number when a
// character walks in, and numbered places the tutorial sends bots to, with
// their authoring forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "platform/simengine/tick_heap.h"
#include "simulation/model/authoring.h"
#include "simulation/model/state_record.h"


namespace ht {

// A tutorial trigger area.
struct TutorialTrigger {
  int32_t trigger = 0;  // 6 and 17 report once per match, 20 and above every time

  template <class V>
  void Stream(V& v) {
    HT_FIELD(trigger);
  }
  HT_STATE_RECORD(TutorialTrigger, 827);
};

// A numbered place the tutorial sends bots to.
struct TutorialPosition {
  int32_t idPosition = 0;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(idPosition);
  }
  HT_STATE_RECORD(TutorialPosition, 829);
};


// ---- authoring forms ----------------------------------------------------------

struct TutorialTrigger_Prototype : ComponentPrototypeOf<TutorialTrigger_Prototype, TutorialTrigger> {
  static constexpr const char* kComponentName = "TutorialTrigger";
  int32_t trigger = 0;

  template <class V>
  void Fields(V& v) {
    HT_FORM(TutorialTrigger, trigger);
  }
};

struct TutorialPosition_Prototype : ComponentPrototypeOf<TutorialPosition_Prototype, TutorialPosition> {
  static constexpr const char* kComponentName = "TutorialPosition";
  int32_t idPosition = 0;

  template <class V>
  void Fields(V& v) {
    HT_FORM(TutorialPosition, idPosition);
  }
};

}  // namespace ht
