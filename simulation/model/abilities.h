// Ability components: a kid's abilities (tuning numbers and running
// values) and the horror's, with their authoring forms. Presence of a
// component switches its rule on; its numbers tune it.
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

// An ability's tuning numbers.
struct ParamAbilities {
  // The same three slots serve each ability struct below that has a parameters member, so a number
  // here can be read only together with the type of the component that holds it.
  FP Param1;
  FP Param2;
  // Because this slot can change during play, the record is not constant data. Each component
  // holds its own copy by value, and one copy must not be shared between entities.
  FP Param3;  // several abilities keep a running timer or an on/off flag here

  // The visitor sees just the fields listed here. A new field therefore needs a line here as well
  // as in ParamAbilities_Prototype and its Fields, or it stays out of streaming or authoring
  // without a compile error.
  template <class V>
  void Stream(V& v) {
    HT_FIELD(Param1);
    HT_FIELD(Param2);
    HT_FIELD(Param3);
  }
  HT_STATE_RECORD(ParamAbilities, 653);
};

// An ability's running values.
struct InternalParams {
  // Same layout as ParamAbilities but a separate type, so the compiler rejects tuning numbers
  // assigned where running values belong.
  FP Param1;
  FP Param2;
  FP Param3;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(Param1);
    HT_FIELD(Param2);
    HT_FIELD(Param3);
  }
  HT_STATE_RECORD(InternalParams, 659);
};

// Pattern for the kid abilities down to AbilityByLegs: one block of tuning numbers and one of
// running values. The layouts are identical, and the type alone tells the abilities apart when a
// component is set on an entity, so they cannot be merged into one struct.
struct AbilityParkour {
  ParamAbilities parameters;
  InternalParams internalParameters;

  template <class V>
  void Stream(V& v) {
    // Visits internalParameters first although parameters is declared first. A visitor whose
    // result depends on order, such as one that writes a sequence, gives a different result if
    // these lines are swapped.
    HT_FIELD(internalParameters);
    HT_FIELD(parameters);
  }
  // No two records in this header pass the same number here; a struct pasted from this one would
  // repeat it.
  HT_STATE_RECORD(AbilityParkour, 661);
};

// The type name is spelled Instint, and the authoring form's component name uses the same
// spelling.
struct AbilitySurviveInstint {
  ParamAbilities parameters;
  InternalParams internalParameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(internalParameters);
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilitySurviveInstint, 667);
};

struct AbilityMasterAmmo {
  ParamAbilities parameters;
  InternalParams internalParameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(internalParameters);
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilityMasterAmmo, 673);
};

// Holds nothing but fixed-point numbers, with no entity references or frame-allocated lists, so a
// plain copy of the component carries its whole state.
struct AbilityMasterGunsmith {
  ParamAbilities parameters;
  InternalParams internalParameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(internalParameters);
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilityMasterGunsmith, 679);
};

struct AbilitySlippery {
  ParamAbilities parameters;
  InternalParams internalParameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(internalParameters);
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilitySlippery, 685);
};

// An entity can carry this beside other abilities but holds at most one of it: setting it again
// replaces the earlier one, running values included.
struct AbilityDailyFruit {
  ParamAbilities parameters;
  InternalParams internalParameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(internalParameters);
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilityDailyFruit, 691);
};

struct AbilityCanOnlyBeOne {
  ParamAbilities parameters;
  InternalParams internalParameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(internalParameters);
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilityCanOnlyBeOne, 697);
};

struct AbilityDevilPact {
  ParamAbilities parameters;
  InternalParams internalParameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(internalParameters);
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilityDevilPact, 703);
};

struct AbilityMadeInChina {
  ParamAbilities parameters;
  InternalParams internalParameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(internalParameters);
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilityMadeInChina, 709);
};

struct AbilityFirstTimes {
  ParamAbilities parameters;
  InternalParams internalParameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(internalParameters);
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilityFirstTimes, 715);
};

struct AbilityAutoRegeneration {
  ParamAbilities parameters;
  InternalParams internalParameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(internalParameters);
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilityAutoRegeneration, 721);
};

struct AbilityByLegs {
  ParamAbilities parameters;
  InternalParams internalParameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(internalParameters);
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilityByLegs, 727);
};

// Horror ability.
struct AbilityLookingForSacrifices {
  // There is no InternalParams block here, so a value that changes during play can be kept only in
  // these parameters, overwriting what was authored.
  ParamAbilities parameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilityLookingForSacrifices, 739);
};

// Horror ability.
struct AbilityLetsLowerTheTemperature {
  // The numbers stay with the horror. The matching tag on the kid has none, so the strength of the
  // slowdown cannot be read from the kid's component.
  ParamAbilities parameters;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(parameters);
  }
  HT_STATE_RECORD(AbilityLetsLowerTheTemperature, 743);
};

// Tag: slowed by a horror's AbilityLetsLowerTheTemperature.
struct AbilityLetsLowerTheTemperatureOnKid {
  int32_t _pad = 0;  // a tag still needs a byte pattern of its own

  // Visits nothing, because _pad is not a game value: the presence of the tag is the whole
  // information.
  template <class V>
  void Stream(V&) {}
  HT_STATE_RECORD(AbilityLetsLowerTheTemperatureOnKid, 751);
};


// ---- authoring forms ----------------------------------------------------------

struct ParamAbilities_Prototype : RecordPrototypeOf<ParamAbilities_Prototype, ParamAbilities> {
  // Form and state both use FP, so these values are copied as they are, with no unit conversion or
  // rounding.
  FP Param1;
  FP Param2;
  FP Param3;

  template <class V>
  void Fields(V& v) {
    // HT_FORM turns the member name into the text handed to the visitor. Renaming a member
    // therefore also changes the name that the map file readers look for.
    HT_FORM(ParamAbilities, Param1);
    HT_FORM(ParamAbilities, Param2);
    HT_FORM(ParamAbilities, Param3);
  }
};

// A record form can be materialised but not added to an entity by itself: it has no component name
// and no AddToEntity, and works only nested in a component's form.
struct InternalParams_Prototype : RecordPrototypeOf<InternalParams_Prototype, InternalParams> {
  FP Param1;
  FP Param2;
  FP Param3;

  template <class V>
  void Fields(V& v) {
    HT_FORM(InternalParams, Param1);
    HT_FORM(InternalParams, Param2);
    HT_FORM(InternalParams, Param3);
  }
};

// AddToEntity on the base calls Materialize, which runs Fields with a Materializer. Each nested
// form is then materialised in turn and the finished component is set on the entity. With
// parameters.Param1 authored as 2, the entity ends up with AbilityParkour.parameters.Param1 equal
// to 2.
struct AbilityParkour_Prototype : ComponentPrototypeOf<AbilityParkour_Prototype, AbilityParkour> {
  // The base class returns this text from ComponentName(), so a component form has to define it to
  // compile.
  static constexpr const char* kComponentName = "AbilityParkour";
  ParamAbilities_Prototype parameters;
  // Running values can be authored too, so a map can start an ability partway through instead of
  // from its defaults.
  InternalParams_Prototype internalParameters;

  template <class V>
  void Fields(V& v) {
    // Authoring order follows the declaration, unlike Stream. The two blocks do not depend on each
    // other, so the materialised component is the same in either order.
    HT_FORM(AbilityParkour, parameters);
    HT_FORM(AbilityParkour, internalParameters);
  }
};

struct AbilitySurviveInstint_Prototype : ComponentPrototypeOf<AbilitySurviveInstint_Prototype, AbilitySurviveInstint> {
  static constexpr const char* kComponentName = "AbilitySurviveInstint";
  ParamAbilities_Prototype parameters;
  InternalParams_Prototype internalParameters;

  template <class V>
  void Fields(V& v) {
    HT_FORM(AbilitySurviveInstint, parameters);
    HT_FORM(AbilitySurviveInstint, internalParameters);
  }
};

struct AbilityMasterAmmo_Prototype : ComponentPrototypeOf<AbilityMasterAmmo_Prototype, AbilityMasterAmmo> {
  static constexpr const char* kComponentName = "AbilityMasterAmmo";
  ParamAbilities_Prototype parameters;
  InternalParams_Prototype internalParameters;

  template <class V>
  void Fields(V& v) {
    HT_FORM(AbilityMasterAmmo, parameters);
    HT_FORM(AbilityMasterAmmo, internalParameters);
  }
};

struct AbilityMasterGunsmith_Prototype : ComponentPrototypeOf<AbilityMasterGunsmith_Prototype, AbilityMasterGunsmith> {
  static constexpr const char* kComponentName = "AbilityMasterGunsmith";
  ParamAbilities_Prototype parameters;
  InternalParams_Prototype internalParameters;

  template <class V>
  void Fields(V& v) {
    HT_FORM(AbilityMasterGunsmith, parameters);
    HT_FORM(AbilityMasterGunsmith, internalParameters);
  }
};

// If the target entity does not exist, the base returns EntityNotFound before converting any
// field.
struct AbilitySlippery_Prototype : ComponentPrototypeOf<AbilitySlippery_Prototype, AbilitySlippery> {
  static constexpr const char* kComponentName = "AbilitySlippery";
  ParamAbilities_Prototype parameters;
  InternalParams_Prototype internalParameters;

  template <class V>
  void Fields(V& v) {
    HT_FORM(AbilitySlippery, parameters);
    HT_FORM(AbilitySlippery, internalParameters);
  }
};

struct AbilityDailyFruit_Prototype : ComponentPrototypeOf<AbilityDailyFruit_Prototype, AbilityDailyFruit> {
  static constexpr const char* kComponentName = "AbilityDailyFruit";
  ParamAbilities_Prototype parameters;
  InternalParams_Prototype internalParameters;

  template <class V>
  void Fields(V& v) {
    HT_FORM(AbilityDailyFruit, parameters);
    HT_FORM(AbilityDailyFruit, internalParameters);
  }
};

struct AbilityCanOnlyBeOne_Prototype : ComponentPrototypeOf<AbilityCanOnlyBeOne_Prototype, AbilityCanOnlyBeOne> {
  static constexpr const char* kComponentName = "AbilityCanOnlyBeOne";
  ParamAbilities_Prototype parameters;
  InternalParams_Prototype internalParameters;

  template <class V>
  void Fields(V& v) {
    HT_FORM(AbilityCanOnlyBeOne, parameters);
    HT_FORM(AbilityCanOnlyBeOne, internalParameters);
  }
};

struct AbilityDevilPact_Prototype : ComponentPrototypeOf<AbilityDevilPact_Prototype, AbilityDevilPact> {
  static constexpr const char* kComponentName = "AbilityDevilPact";
  ParamAbilities_Prototype parameters;
  InternalParams_Prototype internalParameters;

  // Fields is not const because the same list also serves readers that fill the form. Materialize
  // casts const away to call it, yet takes each form value by const reference and leaves the form
  // unchanged.
  template <class V>
  void Fields(V& v) {
    HT_FORM(AbilityDevilPact, parameters);
    HT_FORM(AbilityDevilPact, internalParameters);
  }
};

struct AbilityMadeInChina_Prototype : ComponentPrototypeOf<AbilityMadeInChina_Prototype, AbilityMadeInChina> {
  static constexpr const char* kComponentName = "AbilityMadeInChina";
  ParamAbilities_Prototype parameters;
  InternalParams_Prototype internalParameters;

  template <class V>
  void Fields(V& v) {
    HT_FORM(AbilityMadeInChina, parameters);
    HT_FORM(AbilityMadeInChina, internalParameters);
  }
};

struct AbilityFirstTimes_Prototype : ComponentPrototypeOf<AbilityFirstTimes_Prototype, AbilityFirstTimes> {
  static constexpr const char* kComponentName = "AbilityFirstTimes";
  ParamAbilities_Prototype parameters;
  InternalParams_Prototype internalParameters;

  template <class V>
  void Fields(V& v) {
    // A member left out of this list still compiles, but its state value keeps the default from
    // the value-initialised component, whatever was authored.
    HT_FORM(AbilityFirstTimes, parameters);
    HT_FORM(AbilityFirstTimes, internalParameters);
  }
};

struct AbilityAutoRegeneration_Prototype : ComponentPrototypeOf<AbilityAutoRegeneration_Prototype, AbilityAutoRegeneration> {
  static constexpr const char* kComponentName = "AbilityAutoRegeneration";
  ParamAbilities_Prototype parameters;
  InternalParams_Prototype internalParameters;

  template <class V>
  void Fields(V& v) {
    HT_FORM(AbilityAutoRegeneration, parameters);
    HT_FORM(AbilityAutoRegeneration, internalParameters);
  }
};

struct AbilityByLegs_Prototype : ComponentPrototypeOf<AbilityByLegs_Prototype, AbilityByLegs> {
  static constexpr const char* kComponentName = "AbilityByLegs";
  ParamAbilities_Prototype parameters;
  InternalParams_Prototype internalParameters;

  template <class V>
  void Fields(V& v) {
    HT_FORM(AbilityByLegs, parameters);
    HT_FORM(AbilityByLegs, internalParameters);
  }
};

// With no internalParameters member, there is no place to author running values for this ability.
struct AbilityLookingForSacrifices_Prototype : ComponentPrototypeOf<AbilityLookingForSacrifices_Prototype, AbilityLookingForSacrifices> {
  static constexpr const char* kComponentName = "AbilityLookingForSacrifices";
  ParamAbilities_Prototype parameters;

  template <class V>
  void Fields(V& v) {
    HT_FORM(AbilityLookingForSacrifices, parameters);
  }
};

struct AbilityLetsLowerTheTemperature_Prototype : ComponentPrototypeOf<AbilityLetsLowerTheTemperature_Prototype, AbilityLetsLowerTheTemperature> {
  static constexpr const char* kComponentName = "AbilityLetsLowerTheTemperature";
  ParamAbilities_Prototype parameters;

  template <class V>
  void Fields(V& v) {
    HT_FORM(AbilityLetsLowerTheTemperature, parameters);
  }
};

// The inherited Fields is empty, so materialising gives a value-initialised tag with _pad at 0.
// Authoring it on a kid states presence only.
struct AbilityLetsLowerTheTemperatureOnKid_Prototype : TagPrototypeOf<AbilityLetsLowerTheTemperatureOnKid_Prototype, AbilityLetsLowerTheTemperatureOnKid> {
  static constexpr const char* kComponentName = "AbilityLetsLowerTheTemperatureOnKid";
};

}  // namespace ht
