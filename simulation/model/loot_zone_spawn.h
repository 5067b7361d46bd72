// Map places and a character's scripted movement: loot areas and their
// generators, ambience zones, spawn points and portal positions, effect
// markers, and Parkour (walking to a hideout, jumping over an obstacle), with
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
#include "simulation/model/qstring.h"

namespace ht {

// On an interactable that can be looted from a distance.
struct LootAreaGenerator {
  EntityRef lootArea;  // the loot-area entity made for it at initialisation
  FP areaRadius;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(lootArea);
    HT_FIELD(areaRadius);
  }
  HT_STATE_RECORD(LootAreaGenerator, 601);
};

// The trigger entity made by a loot-area generator.
struct LootArea {
  EntityRef interactable;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(interactable);
  }
  HT_STATE_RECORD(LootArea, 607);
};

// An ambience zone trigger.
struct EnviromentZone {
  int16_t idMap = 0;
  int16_t idZone = 0;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(idMap);
    HT_FIELD(idZone);
  }
  HT_STATE_RECORD(EnviromentZone, 613);
};

// A spawn point.
struct SpawnComponent {
  QString24 teamID;  // the team that has claimed it; empty when free

  template <class V>
  void Stream(V& v) {
    HT_FIELD(teamID);
  }
  HT_STATE_RECORD(SpawnComponent, 617);
};

// Tag: a candidate position of the portal.
struct SpawnPortalComponent {
  int32_t _pad = 0;  // a tag still needs a byte pattern of its own

  template <class V>
  void Stream(V&) {}
  HT_STATE_RECORD(SpawnPortalComponent, 619);
};

// Tag: an effect marker (map data only).
struct VfxFields {
  int32_t _pad = 0;  // a tag still needs a byte pattern of its own

  template <class V>
  void Stream(V&) {}
  HT_STATE_RECORD(VfxFields, 631);
};

// An effect trigger marker (map data only).
struct VfxTrigger {
  int32_t index = 0;
  QBoolean inTrigger;
  QBoolean outTrigger;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(index);
    HT_FIELD(inTrigger);
    HT_FIELD(outTrigger);
  }
  HT_STATE_RECORD(VfxTrigger, 641);
};

// A character's scripted walk to a hideout or jump over an obstacle.
struct Parkour {
  QBoolean looting;
  QBoolean hiding;
  QBoolean jumping;
  QBoolean goingToThePoint;
  QBoolean goingToAnimEndPoint;
  int32_t _pad0 = 0;
  FP timeElapsed;  // seconds since the current leg began
  FP lerpDuration;
  FP lerpInAnimDuration;
  FPVector3 initPoint;
  FPVector3 endPoint;
  FPVector3 endAnimationPoint;
  FPQuaternion initRot;
  FPQuaternion endRot;
  FPVector3 initEuler;
  FPVector3 endEuler;
  EntityRef currentInteractable;
  FP jumpTimer;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(goingToAnimEndPoint);
    HT_FIELD(goingToThePoint);
    HT_FIELD(hiding);
    HT_FIELD(jumping);
    HT_FIELD(looting);
    HT_FIELD(currentInteractable);
    HT_FIELD(jumpTimer);
    HT_FIELD(lerpDuration);
    HT_FIELD(lerpInAnimDuration);
    HT_FIELD(timeElapsed);
    HT_FIELD(endAnimationPoint);
    HT_FIELD(endEuler);
    HT_FIELD(endPoint);
    HT_FIELD(initEuler);
    HT_FIELD(initPoint);
    HT_FIELD(endRot);
    HT_FIELD(initRot);
  }
  HT_STATE_RECORD(Parkour, 643);
};


// ---- authoring forms ----------------------------------------------------------

struct LootAreaGenerator_Prototype : ComponentPrototypeOf<LootAreaGenerator_Prototype, LootAreaGenerator> {
  static constexpr const char* kComponentName = "LootAreaGenerator";
  MapEntityId lootArea;
  FP areaRadius;

  template <class V>
  void Fields(V& v) {
    HT_FORM(LootAreaGenerator, lootArea);
    HT_FORM(LootAreaGenerator, areaRadius);
  }
};

struct LootArea_Prototype : ComponentPrototypeOf<LootArea_Prototype, LootArea> {
  static constexpr const char* kComponentName = "LootArea";
  MapEntityId interactable;

  template <class V>
  void Fields(V& v) {
    HT_FORM(LootArea, interactable);
  }
};

struct EnviromentZone_Prototype : ComponentPrototypeOf<EnviromentZone_Prototype, EnviromentZone> {
  static constexpr const char* kComponentName = "EnviromentZone";
  int16_t idMap = 0;
  int16_t idZone = 0;

  template <class V>
  void Fields(V& v) {
    HT_FORM(EnviromentZone, idMap);
    HT_FORM(EnviromentZone, idZone);
  }
};

struct SpawnComponent_Prototype : ComponentPrototypeOf<SpawnComponent_Prototype, SpawnComponent> {
  static constexpr const char* kComponentName = "SpawnComponent";
  std::string teamID;

  template <class V>
  void Fields(V& v) {
    HT_FORM(SpawnComponent, teamID);
  }
};

struct SpawnPortalComponent_Prototype : TagPrototypeOf<SpawnPortalComponent_Prototype, SpawnPortalComponent> {
  static constexpr const char* kComponentName = "SpawnPortalComponent";
};

struct VfxFields_Prototype : TagPrototypeOf<VfxFields_Prototype, VfxFields> {
  static constexpr const char* kComponentName = "VfxFields";
};

struct VfxTrigger_Prototype : ComponentPrototypeOf<VfxTrigger_Prototype, VfxTrigger> {
  static constexpr const char* kComponentName = "VfxTrigger";
  int32_t index = 0;
  QBoolean inTrigger;
  QBoolean outTrigger;

  template <class V>
  void Fields(V& v) {
    HT_FORM(VfxTrigger, index);
    HT_FORM(VfxTrigger, inTrigger);
    HT_FORM(VfxTrigger, outTrigger);
  }
};

struct Parkour_Prototype : ComponentPrototypeOf<Parkour_Prototype, Parkour> {
  static constexpr const char* kComponentName = "Parkour";
  QBoolean looting;
  QBoolean hiding;
  QBoolean jumping;
  QBoolean goingToThePoint;
  QBoolean goingToAnimEndPoint;
  FP timeElapsed;
  FP lerpDuration;
  FP lerpInAnimDuration;
  FPVector3 initPoint;
  FPVector3 endPoint;
  FPVector3 endAnimationPoint;
  FPVector3 initRot;
  FPVector3 endRot;
  FPVector3 initEuler;
  FPVector3 endEuler;
  MapEntityId currentInteractable;
  FP jumpTimer;

  template <class V>
  void Fields(V& v) {
    HT_FORM(Parkour, looting);
    HT_FORM(Parkour, hiding);
    HT_FORM(Parkour, jumping);
    HT_FORM(Parkour, goingToThePoint);
    HT_FORM(Parkour, goingToAnimEndPoint);
    HT_FORM(Parkour, timeElapsed);
    HT_FORM(Parkour, lerpDuration);
    HT_FORM(Parkour, lerpInAnimDuration);
    HT_FORM(Parkour, initPoint);
    HT_FORM(Parkour, endPoint);
    HT_FORM(Parkour, endAnimationPoint);
    HT_FORM(Parkour, initRot);
    HT_FORM(Parkour, endRot);
    HT_FORM(Parkour, initEuler);
    HT_FORM(Parkour, endEuler);
    HT_FORM(Parkour, currentInteractable);
    HT_FORM(Parkour, jumpTimer);
  }
};

}  // namespace ht
