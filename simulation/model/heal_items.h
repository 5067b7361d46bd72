// Heal items: the Heal record (held by a pickup or an inventory slot), the
// heal pickup component and the apple tag, with their authoring forms.
#pragma once

#include <cstdint>

#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "simulation/model/authoring.h"
#include "simulation/model/state_record.h"

namespace ht {

// One kind of heal item and how many uses of it are held.
struct Heal {
  int32_t healId = 0;  // position in the catalogue's listHealItems: 0 heal kit, 1 apple
  int32_t healMode = 0;
  FP recover;  // share of maximum health one use restores
  FP time;     // seconds one use takes
  FP timer;    // seconds left of the use in progress, 0 when none
  int32_t amount = 0;
  int32_t maxAmount = 0;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(amount);
    HT_FIELD(healId);
    HT_FIELD(healMode);
    HT_FIELD(maxAmount);
    HT_FIELD(recover);
    HT_FIELD(time);
    HT_FIELD(timer);
  }
  HT_STATE_RECORD(Heal, 401);
};

// A heal pickup lying on the map.
struct HealFields {
  Heal healData;
  QBoolean auto_;  // "auto": the current pick-up is automatic, not a button press
  int32_t _pad = 0;

  template <class V>
  void Stream(V& v) {
    v("auto", auto_);
    HT_FIELD(healData);
  }
  HT_STATE_RECORD(HealFields, 409);
};

// Tag: the heal pickup is an apple.
struct AppleHealFields {
  int32_t _pad = 0;  // a tag still needs a byte pattern of its own

  template <class V>
  void Stream(V&) {}
  HT_STATE_RECORD(AppleHealFields, 419);
};

struct Heal_Prototype : RecordPrototypeOf<Heal_Prototype, Heal> {
  int32_t healId = 0;
  int32_t healMode = 0;
  FP recover;
  FP time;
  FP timer;
  int32_t amount = 0;
  int32_t maxAmount = 0;

  template <class V>
  void Fields(V& v) {
    HT_FORM(Heal, healId);
    HT_FORM(Heal, healMode);
    HT_FORM(Heal, recover);
    HT_FORM(Heal, time);
    HT_FORM(Heal, timer);
    HT_FORM(Heal, amount);
    HT_FORM(Heal, maxAmount);
  }
};

struct HealFields_Prototype : ComponentPrototypeOf<HealFields_Prototype, HealFields> {
  static constexpr const char* kComponentName = "HealFields";
  Heal_Prototype healData;
  QBoolean auto_;

  template <class V>
  void Fields(V& v) {
    HT_FORM(HealFields, healData);
    v("auto", auto_, &HealFields::auto_);
  }
};

struct AppleHealFields_Prototype : TagPrototypeOf<AppleHealFields_Prototype, AppleHealFields> {
  static constexpr const char* kComponentName = "AppleHealFields";
};

}  // namespace ht
