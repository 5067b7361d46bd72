// Interactable components: the common interaction state of everything a
// character can use, the kinds of usable things (doors, hideouts, obstacles,
// chests, keys, the special coin, costume pieces, the portal's trigger),
// automatic pick-up and one-of-a-group tags, switchable walls and extra
// colliders, with their authoring forms. Static colliders are addressed by
// a 32-bit index; a negative index means none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "platform/simengine/tick_heap.h"
#include "simulation/model/authoring.h"
#include "simulation/model/state_record.h"
#include "simulation/model/obstacle_dimensions.h"

namespace ht {

// Common state of every usable thing.
struct InteractableFields {
  int32_t colliderIndex = 0;  // the static collider that stands for this entity; negative for none
  int32_t colliderExtraIndex = 0;  // a second static collider of the same object
  FP RangeToInteract;  // length of the line check towards the object
  FP Duration;  // seconds an interaction takes
  QBoolean IsReusable;
  EntityRef Character;  // who does the current interaction
  int32_t _pad0 = 0;
  FP ActionTimer;  // countdown of the current interaction
  QBoolean CanInteract;
  QBoolean InAction;
  QBoolean IsUsed;
  QBoolean Unreachable;  // a bot's path search to it failed
  int32_t Amount = 0;  // bullets carried by a pickup
  int32_t lootType = 0;  // 0 map, 1 chest, 2 dropped, 3 wardrobe, 4 locker
  EntityRef originChest;
  FPVector3 originPos;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(Amount);
    HT_FIELD(colliderExtraIndex);
    HT_FIELD(colliderIndex);
    HT_FIELD(lootType);
    HT_FIELD(CanInteract);
    HT_FIELD(InAction);
    HT_FIELD(IsReusable);
    HT_FIELD(IsUsed);
    HT_FIELD(Unreachable);
    HT_FIELD(Character);
    HT_FIELD(originChest);
    HT_FIELD(ActionTimer);
    HT_FIELD(Duration);
    HT_FIELD(RangeToInteract);
    HT_FIELD(originPos);
  }
  HT_STATE_RECORD(InteractableFields, 467);
};

// A single door that swings by 90 degrees about the vertical axis.
struct InteractableDoorFields {
  int32_t colliderIndexClosed = 0;
  int32_t colliderIndexOpenIn = 0;
  int32_t colliderIndexOpenOut = 0;
  QBoolean isOpen;
  QBoolean inverse;  // the last user stood in front of the door
  int32_t _pad0 = 0;
  FPQuaternion initialRotation;  // the closed rotation
  FPQuaternion targetRotation;
  QBoolean isLocked;
  int32_t colorId = 0;  // colour of the key that unlocks it

  template <class V>
  void Stream(V& v) {
    HT_FIELD(colliderIndexClosed);
    HT_FIELD(colliderIndexOpenIn);
    HT_FIELD(colliderIndexOpenOut);
    HT_FIELD(colorId);
    HT_FIELD(inverse);
    HT_FIELD(isLocked);
    HT_FIELD(isOpen);
    HT_FIELD(initialRotation);
    HT_FIELD(targetRotation);
  }
  HT_STATE_RECORD(InteractableDoorFields, 479);
};

// A door with two leaves A and B that swing in opposite senses.
struct InteractableDoubleDoorFields {
  int32_t colliderIndexClosed = 0;
  int32_t colliderIndexOpenInA = 0;
  int32_t colliderIndexOpenOutA = 0;
  int32_t colliderIndexOpenInB = 0;
  int32_t colliderIndexOpenOutB = 0;
  QBoolean isOpen;
  QBoolean inverse;
  int32_t _pad0 = 0;
  FPQuaternion initialRotationA;
  FPQuaternion initialRotationB;
  FPQuaternion targetRotationA;
  FPQuaternion targetRotationB;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(colliderIndexClosed);
    HT_FIELD(colliderIndexOpenInA);
    HT_FIELD(colliderIndexOpenInB);
    HT_FIELD(colliderIndexOpenOutA);
    HT_FIELD(colliderIndexOpenOutB);
    HT_FIELD(inverse);
    HT_FIELD(isOpen);
    HT_FIELD(initialRotationA);
    HT_FIELD(initialRotationB);
    HT_FIELD(targetRotationA);
    HT_FIELD(targetRotationB);
  }
  HT_STATE_RECORD(InteractableDoubleDoorFields, 487);
};

// A trigger in front of a door that opens it for characters with automatic doors.
struct InteractableAutoOpenDoor {
  int32_t colliderIndex = 0;
  EntityRef doorEntity;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(colliderIndex);
    HT_FIELD(doorEntity);
  }
  HT_STATE_RECORD(InteractableAutoOpenDoor, 491);
};

// A closet or locker to hide in, holding loot once.
struct InteractableHideoutFields {
  FP availableTimer;  // cool-down after an interaction starts
  QBoolean isOpen;
  QBoolean isLooted;
  QBoolean isOccupied;
  EntityRef characterHided;
  int32_t _pad0 = 0;
  FP offset;  // distance in front of the point a character walks to
  FP toPointSpeed;
  QBoolean isLocker;
  QBoolean isLootAction;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(isLocker);
    HT_FIELD(isLootAction);
    HT_FIELD(isLooted);
    HT_FIELD(isOccupied);
    HT_FIELD(isOpen);
    HT_FIELD(characterHided);
    HT_FIELD(availableTimer);
    HT_FIELD(offset);
    HT_FIELD(toPointSpeed);
  }
  HT_STATE_RECORD(InteractableHideoutFields, 499);
};

// A low obstacle that characters jump over.
struct InteractableObstacleFields {
  FP offset;
  FP toPointSpeed;
  FP toPointAnimSpeed;
  QBoolean TargetInitialized;
  int32_t _pad0 = 0;
  ObstacleDimensions obstacleDimensions;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(TargetInitialized);
    HT_FIELD(offset);
    HT_FIELD(toPointAnimSpeed);
    HT_FIELD(toPointSpeed);
    HT_FIELD(obstacleDimensions);
  }
  HT_STATE_RECORD(InteractableObstacleFields, 503);
};

// A chest; closets and lockers carry it too.
struct InteractableChest {
  int32_t zone = 0;
  QBoolean isCloset;
  QBoolean containPoc;
  QBoolean mustBeDestroyed;
  EntityRef iaPos;  // where a bot stands to open it

  template <class V>
  void Stream(V& v) {
    HT_FIELD(zone);
    HT_FIELD(containPoc);
    HT_FIELD(isCloset);
    HT_FIELD(mustBeDestroyed);
    HT_FIELD(iaPos);
  }
  HT_STATE_RECORD(InteractableChest, 509);
};

// A coloured key on the map.
struct InteractableKey {
  int32_t colorId = 0;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(colorId);
  }
  HT_STATE_RECORD(InteractableKey, 521);
};

// The key a character carries.
struct KeyPorter {
  int32_t colorId = 0;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(colorId);
  }
  HT_STATE_RECORD(KeyPorter, 523);
};

// The special coin.
struct InteractablePX {
  ListHandle<EntityRef> pickeds;  // the characters that have taken it

  template <class V>
  void Stream(V& v) {
    HT_FIELD(pickeds);
  }
  HT_STATE_RECORD(InteractablePX, 541);
};

// Tag: a costume-piece pickup.
struct InteractablePoc {
  int32_t _pad = 0;  // a tag still needs a byte pattern of its own

  template <class V>
  void Stream(V&) {}
  HT_STATE_RECORD(InteractablePoc, 547);
};

// Tag: a special costume piece.
struct InteractablePocSpecial {
  int32_t _pad = 0;  // a tag still needs a byte pattern of its own

  template <class V>
  void Stream(V&) {}
  HT_STATE_RECORD(InteractablePocSpecial, 557);
};

// Tag: the portal's trigger entity.
struct InteractablePortalFields {
  int32_t _pad = 0;  // a tag still needs a byte pattern of its own

  template <class V>
  void Stream(V&) {}
  HT_STATE_RECORD(InteractablePortalFields, 563);
};

// Tag: picked up on contact by characters with automatic equip.
struct AutoInteract {
  int32_t _pad = 0;  // a tag still needs a byte pattern of its own

  template <class V>
  void Stream(V&) {}
  HT_STATE_RECORD(AutoInteract, 569);
};

// Tag: one of a group of which only one may be taken.
struct AutoDestructItCanOnlyBeOne {
  int32_t _pad = 0;  // a tag still needs a byte pattern of its own

  template <class V>
  void Stream(V&) {}
  HT_STATE_RECORD(AutoDestructItCanOnlyBeOne, 571);
};

// A wall that a command switches.
struct ControllableWall {
  QBoolean active;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(active);
  }
  HT_STATE_RECORD(ControllableWall, 577);
};

// An extra interaction collider (map data only).
struct InteractCollider {
  EntityRef colliderEntity;
  FPVector3 extents;
  FPVector3 offset;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(colliderEntity);
    HT_FIELD(extents);
    HT_FIELD(offset);
  }
  HT_STATE_RECORD(InteractCollider, 587);
};

// Extra interaction colliders of a double door (map data only).
struct InteractColliderDouble {
  EntityRef colliderEntityA;
  EntityRef colliderEntityB;
  FPVector3 extentsA;
  FPVector3 extentsB;
  FPVector3 offsetA;
  FPVector3 offsetB;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(colliderEntityA);
    HT_FIELD(colliderEntityB);
    HT_FIELD(extentsA);
    HT_FIELD(extentsB);
    HT_FIELD(offsetA);
    HT_FIELD(offsetB);
  }
  HT_STATE_RECORD(InteractColliderDouble, 593);
};


// ---- authoring forms ----------------------------------------------------------

struct InteractableFields_Prototype : ComponentPrototypeOf<InteractableFields_Prototype, InteractableFields> {
  static constexpr const char* kComponentName = "InteractableFields";
  int32_t colliderIndex = 0;
  int32_t colliderExtraIndex = 0;
  FP RangeToInteract;
  FP Duration;
  QBoolean IsReusable;
  MapEntityId Character;
  FP ActionTimer;
  QBoolean CanInteract;
  QBoolean InAction;
  QBoolean IsUsed;
  QBoolean Unreachable;
  int32_t Amount = 0;
  int32_t lootType = 0;
  MapEntityId originChest;
  FPVector3 originPos;

  template <class V>
  void Fields(V& v) {
    HT_FORM(InteractableFields, colliderIndex);
    HT_FORM(InteractableFields, colliderExtraIndex);
    HT_FORM(InteractableFields, RangeToInteract);
    HT_FORM(InteractableFields, Duration);
    HT_FORM(InteractableFields, IsReusable);
    HT_FORM(InteractableFields, Character);
    HT_FORM(InteractableFields, ActionTimer);
    HT_FORM(InteractableFields, CanInteract);
    HT_FORM(InteractableFields, InAction);
    HT_FORM(InteractableFields, IsUsed);
    HT_FORM(InteractableFields, Unreachable);
    HT_FORM(InteractableFields, Amount);
    HT_FORM(InteractableFields, lootType);
    HT_FORM(InteractableFields, originChest);
    HT_FORM(InteractableFields, originPos);
  }
};

struct InteractableDoorFields_Prototype : ComponentPrototypeOf<InteractableDoorFields_Prototype, InteractableDoorFields> {
  static constexpr const char* kComponentName = "InteractableDoorFields";
  int32_t colliderIndexClosed = 0;
  int32_t colliderIndexOpenIn = 0;
  int32_t colliderIndexOpenOut = 0;
  QBoolean isOpen;
  QBoolean inverse;
  FPVector3 initialRotation;
  FPVector3 targetRotation;
  QBoolean isLocked;
  int32_t colorId = 0;

  template <class V>
  void Fields(V& v) {
    HT_FORM(InteractableDoorFields, colliderIndexClosed);
    HT_FORM(InteractableDoorFields, colliderIndexOpenIn);
    HT_FORM(InteractableDoorFields, colliderIndexOpenOut);
    HT_FORM(InteractableDoorFields, isOpen);
    HT_FORM(InteractableDoorFields, inverse);
    HT_FORM(InteractableDoorFields, initialRotation);
    HT_FORM(InteractableDoorFields, targetRotation);
    HT_FORM(InteractableDoorFields, isLocked);
    HT_FORM(InteractableDoorFields, colorId);
  }
};

struct InteractableDoubleDoorFields_Prototype : ComponentPrototypeOf<InteractableDoubleDoorFields_Prototype, InteractableDoubleDoorFields> {
  static constexpr const char* kComponentName = "InteractableDoubleDoorFields";
  int32_t colliderIndexClosed = 0;
  int32_t colliderIndexOpenInA = 0;
  int32_t colliderIndexOpenOutA = 0;
  int32_t colliderIndexOpenInB = 0;
  int32_t colliderIndexOpenOutB = 0;
  QBoolean isOpen;
  QBoolean inverse;
  FPVector3 initialRotationA;
  FPVector3 initialRotationB;
  FPVector3 targetRotationA;
  FPVector3 targetRotationB;

  template <class V>
  void Fields(V& v) {
    HT_FORM(InteractableDoubleDoorFields, colliderIndexClosed);
    HT_FORM(InteractableDoubleDoorFields, colliderIndexOpenInA);
    HT_FORM(InteractableDoubleDoorFields, colliderIndexOpenOutA);
    HT_FORM(InteractableDoubleDoorFields, colliderIndexOpenInB);
    HT_FORM(InteractableDoubleDoorFields, colliderIndexOpenOutB);
    HT_FORM(InteractableDoubleDoorFields, isOpen);
    HT_FORM(InteractableDoubleDoorFields, inverse);
    HT_FORM(InteractableDoubleDoorFields, initialRotationA);
    HT_FORM(InteractableDoubleDoorFields, initialRotationB);
    HT_FORM(InteractableDoubleDoorFields, targetRotationA);
    HT_FORM(InteractableDoubleDoorFields, targetRotationB);
  }
};

struct InteractableAutoOpenDoor_Prototype : ComponentPrototypeOf<InteractableAutoOpenDoor_Prototype, InteractableAutoOpenDoor> {
  static constexpr const char* kComponentName = "InteractableAutoOpenDoor";
  int32_t colliderIndex = 0;
  MapEntityId doorEntity;

  template <class V>
  void Fields(V& v) {
    HT_FORM(InteractableAutoOpenDoor, colliderIndex);
    HT_FORM(InteractableAutoOpenDoor, doorEntity);
  }
};

struct InteractableHideoutFields_Prototype : ComponentPrototypeOf<InteractableHideoutFields_Prototype, InteractableHideoutFields> {
  static constexpr const char* kComponentName = "InteractableHideoutFields";
  FP availableTimer;
  QBoolean isOpen;
  QBoolean isLooted;
  QBoolean isOccupied;
  MapEntityId characterHided;
  FP offset;
  FP toPointSpeed;
  QBoolean isLocker;
  QBoolean isLootAction;

  template <class V>
  void Fields(V& v) {
    HT_FORM(InteractableHideoutFields, availableTimer);
    HT_FORM(InteractableHideoutFields, isOpen);
    HT_FORM(InteractableHideoutFields, isLooted);
    HT_FORM(InteractableHideoutFields, isOccupied);
    HT_FORM(InteractableHideoutFields, characterHided);
    HT_FORM(InteractableHideoutFields, offset);
    HT_FORM(InteractableHideoutFields, toPointSpeed);
    HT_FORM(InteractableHideoutFields, isLocker);
    HT_FORM(InteractableHideoutFields, isLootAction);
  }
};

struct InteractableObstacleFields_Prototype : ComponentPrototypeOf<InteractableObstacleFields_Prototype, InteractableObstacleFields> {
  static constexpr const char* kComponentName = "InteractableObstacleFields";
  FP offset;
  FP toPointSpeed;
  FP toPointAnimSpeed;
  QBoolean TargetInitialized;
  ObstacleDimensions_Prototype obstacleDimensions;

  template <class V>
  void Fields(V& v) {
    HT_FORM(InteractableObstacleFields, offset);
    HT_FORM(InteractableObstacleFields, toPointSpeed);
    HT_FORM(InteractableObstacleFields, toPointAnimSpeed);
    HT_FORM(InteractableObstacleFields, TargetInitialized);
    HT_FORM(InteractableObstacleFields, obstacleDimensions);
  }
};

struct InteractableChest_Prototype : ComponentPrototypeOf<InteractableChest_Prototype, InteractableChest> {
  static constexpr const char* kComponentName = "InteractableChest";
  int32_t zone = 0;
  QBoolean isCloset;
  QBoolean containPoc;
  QBoolean mustBeDestroyed;
  MapEntityId iaPos;

  template <class V>
  void Fields(V& v) {
    HT_FORM(InteractableChest, zone);
    HT_FORM(InteractableChest, isCloset);
    HT_FORM(InteractableChest, containPoc);
    HT_FORM(InteractableChest, mustBeDestroyed);
    HT_FORM(InteractableChest, iaPos);
  }
};

struct InteractableKey_Prototype : ComponentPrototypeOf<InteractableKey_Prototype, InteractableKey> {
  static constexpr const char* kComponentName = "InteractableKey";
  int32_t colorId = 0;

  template <class V>
  void Fields(V& v) {
    HT_FORM(InteractableKey, colorId);
  }
};

struct KeyPorter_Prototype : ComponentPrototypeOf<KeyPorter_Prototype, KeyPorter> {
  static constexpr const char* kComponentName = "KeyPorter";
  int32_t colorId = 0;

  template <class V>
  void Fields(V& v) {
    HT_FORM(KeyPorter, colorId);
  }
};

struct InteractablePX_Prototype : ComponentPrototypeOf<InteractablePX_Prototype, InteractablePX> {
  static constexpr const char* kComponentName = "InteractablePX";
  std::vector<MapEntityId> pickeds;

  template <class V>
  void Fields(V& v) {
    HT_FORM(InteractablePX, pickeds);
  }
};

struct InteractablePoc_Prototype : TagPrototypeOf<InteractablePoc_Prototype, InteractablePoc> {
  static constexpr const char* kComponentName = "InteractablePoc";
};

struct InteractablePocSpecial_Prototype : TagPrototypeOf<InteractablePocSpecial_Prototype, InteractablePocSpecial> {
  static constexpr const char* kComponentName = "InteractablePocSpecial";
};

struct InteractablePortalFields_Prototype : TagPrototypeOf<InteractablePortalFields_Prototype, InteractablePortalFields> {
  static constexpr const char* kComponentName = "InteractablePortalFields";
};

struct AutoInteract_Prototype : TagPrototypeOf<AutoInteract_Prototype, AutoInteract> {
  static constexpr const char* kComponentName = "AutoInteract";
};

struct AutoDestructItCanOnlyBeOne_Prototype : TagPrototypeOf<AutoDestructItCanOnlyBeOne_Prototype, AutoDestructItCanOnlyBeOne> {
  static constexpr const char* kComponentName = "AutoDestructItCanOnlyBeOne";
};

struct ControllableWall_Prototype : ComponentPrototypeOf<ControllableWall_Prototype, ControllableWall> {
  static constexpr const char* kComponentName = "ControllableWall";
  QBoolean active;

  template <class V>
  void Fields(V& v) {
    HT_FORM(ControllableWall, active);
  }
};

struct InteractCollider_Prototype : ComponentPrototypeOf<InteractCollider_Prototype, InteractCollider> {
  static constexpr const char* kComponentName = "InteractCollider";
  MapEntityId colliderEntity;
  FPVector3 extents;
  FPVector3 offset;

  template <class V>
  void Fields(V& v) {
    HT_FORM(InteractCollider, colliderEntity);
    HT_FORM(InteractCollider, extents);
    HT_FORM(InteractCollider, offset);
  }
};

struct InteractColliderDouble_Prototype : ComponentPrototypeOf<InteractColliderDouble_Prototype, InteractColliderDouble> {
  static constexpr const char* kComponentName = "InteractColliderDouble";
  MapEntityId colliderEntityA;
  MapEntityId colliderEntityB;
  FPVector3 extentsA;
  FPVector3 extentsB;
  FPVector3 offsetA;
  FPVector3 offsetB;

  template <class V>
  void Fields(V& v) {
    HT_FORM(InteractColliderDouble, colliderEntityA);
    HT_FORM(InteractColliderDouble, colliderEntityB);
    HT_FORM(InteractColliderDouble, extentsA);
    HT_FORM(InteractColliderDouble, extentsB);
    HT_FORM(InteractColliderDouble, offsetA);
    HT_FORM(InteractColliderDouble, offsetB);
  }
};

}  // namespace ht
