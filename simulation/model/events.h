// The simulation's events: what a tick tells the client. Ids 0 to 85 and
// the fields are what the client listens for, so they never change; types
// that are declared but never raised keep their ids.
//
// Systems raise an event with f.Events().Raise<EventX>(fields in declaration
// order). A synced event (kSynced) is raised on verified ticks only: on a
// predicted tick Raise returns null and records nothing. The identity hash
// starts from the (12 + id)-th prime and folds in every field in declaration
// order as hash * 31 + the field's hash, wrapping in 32 bits; the engine
// uses it to deliver an event raised again by a re-simulated tick only once.
//
// EventPreEventBase (61) is the abstract parent of 62 to 66; `entity` names
// the entity whose view is to handle the event (SetListener) and takes no
// part in the children's hashes. A listener of 61 receives every child,
// before the child's own listeners.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/simengine/entity.h"
#include "platform/simengine/event.h"
#include "platform/simengine/fixed_point.h"
#include "simulation/model/end_game_type.h"
#include "simulation/model/obstacle_dimensions.h"
#include "simulation/model/state_record.h"
#include "simulation/model/team.h"
#include "simulation/model/weapon_game_data.h"

namespace ht {

// Gives each event id a small class that carries its fields to the client and reports its id,
// synced flag and identity hash through an EventBase pointer. Raise takes the fields in the order
// of the constructor's parameters; the constructor stores them and Hash() folds the same fields in
// the same order. The static constants serve code that has only the type, the virtual methods code
// that has only an object, so the two must agree. Ids run from 0 without gaps, so this count is
// the last id plus one, 85 + 1 = 86. The type table leads from an id to the name, the flags and
// the factory.
inline constexpr int kEventTypeCount = 86;
// The five children return this from ParentId(). It states the number of EventPreEventBase::kId a
// second time, so both have to change together or the children would name the wrong parent.
inline constexpr int kPreEventBaseId = 61;

// The hash each event field contributes.
inline uint32_t EventFieldHash(const std::string& text) {
  // The fold starts at 0, so a text without bytes contributes 0. The text "ab" gives 0 * 31 + 97 =
  // 97 and then 97 * 31 + 98 = 3105.
  uint32_t h = 0;
  // Reading the bytes as unsigned char keeps values above 127 positive. With a plain char that is
  // signed, byte 200 would enter as -56, and the same text would hash differently from one
  // platform to another.
  for (unsigned char c : text) h = h * 31u + c;
  return h;
}
// Serves the field types other than std::string. For a std::string both overloads fit equally well
// and the language prefers the one that is not a template. A string literal would land here,
// because the template fits its type exactly, so text must be a std::string to be hashed byte by
// byte.
template <class T>
uint32_t EventFieldHash(const T& value) {
  // A new field type needs a state::FieldHash that accepts it; without one the Hash() of the event
  // that uses it does not compile.
  return state::FieldHash(value);
}

// What the client and the engine know about an event type.
struct EventTypeInfo {
  // -1 lies outside the valid ids, so an info that was never filled in cannot be mistaken for
  // EventLog, whose id is 0.
  int id = -1;
  // The info holds only the pointer and does not own the text, so the text has to outlive it, as a
  // string literal does.
  const char* name = "";
  // States the same fact as kSynced of the class, for code that knows an event only by number. The
  // two have to agree.
  bool synced = false;
  bool raised = false;  // false for the types that are declared but never raised
  // -1 stands for no parent, which cannot clash with a real id because those start at 0.
  int parentId = -1;
  // A plain function pointer, so it carries no state of its own. The caller owns the event it
  // returns and has to test the pointer before calling it: EventPreEventBase has a protected
  // constructor and cannot be made by itself.
  std::unique_ptr<EventBase> (*make)() = nullptr;  // null for the abstract parent
};

// Throws std::out_of_range naming "eventID" outside 0..85.
const EventTypeInfo& GetEventType(int eventID);
// 61 for 62..66, -1 for every other id.
int GetParentEventID(int eventID);
// The engine's table: entry 0 is the event base itself (id -1), entry
// id + 1 the type of that id.
const std::vector<const EventTypeInfo*>& EventTypeTable();

// Declares its text as std::string, so the field goes through the string overload of
// EventFieldHash and the identity depends on the bytes of msg and on their order.
class EventLog : public EventBase {
 public:
  // The event classes repeat these three constants under the same names, so a template can read
  // T::kId from the type without an object. An id must belong to one class only, since the number
  // is all that an id lookup has to go by.
  static constexpr int kId = 0;
  // False lets the event be raised on predicted ticks too. The listener may then hear it before
  // the tick is verified, and the identity hash is what keeps a re-simulated tick from delivering
  // it again.
  static constexpr bool kSynced = false;
  // 37 is the 12th prime, which fits id 0. The start sets types apart: for equal field
  // contributions the gap between two starts is multiplied by a power of 31, which is odd, so the
  // gap cannot wrap to 0 and the hashes differ.
  static constexpr uint32_t kHashStart = 37;
  std::string msg{};
  // Leaves the fields at their braced initial values, so an event can be created before its
  // contents are known.
  EventLog() = default;
  // The text is taken by value and moved into msg, so a temporary is not copied. The explicit
  // keyword keeps a bare string from turning into an event by implicit conversion.
  explicit EventLog(std::string msg_) : msg(std::move(msg_)) {}
  // Answers through an EventBase pointer, from which the constant of the concrete class cannot be
  // named.
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    // Multiplying before adding makes the order of the fields count. With msg "ab" the result is
    // 37 * 31 + 3105 = 4252. Larger values wrap silently, which is defined behaviour for unsigned
    // arithmetic.
    h = h * 31u + EventFieldHash(msg);
    return h;
  }
};

// Both fields have the same type, so swapped arguments still compile; start comes first in the
// constructor and in the hash. If they contribute s and e, the hash is 41 * 961 + 31 * s + e =
// 39401 + 31 * s + e.
class EventDebugRay : public EventBase {
 public:
  static constexpr int kId = 1;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 41;
  FPVector3 start{};
  FPVector3 end{};
  EventDebugRay() = default;
  EventDebugRay(FPVector3 start_, FPVector3 end_) : start(start_), end(end_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(start);
    h = h * 31u + EventFieldHash(end);
    return h;
  }
};

// Stores both counts as given, so keeping currentPlayers within totalPlayers is up to the system
// that raises the event. Two raises with the same pair of counts have the same hash.
class EventChangePlayersConnected : public EventBase {
 public:
  static constexpr int kId = 2;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 43;
  int32_t currentPlayers{};
  int32_t totalPlayers{};
  EventChangePlayersConnected() = default;
  EventChangePlayersConnected(int32_t currentPlayers_, int32_t totalPlayers_)
      : currentPlayers(currentPlayers_), totalPlayers(totalPlayers_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(currentPlayers);
    h = h * 31u + EventFieldHash(totalPlayers);
    return h;
  }
};

// Names the two entities by EntityRef and carries none of their data, so a listener that needs
// more has to look the entities up. The character comes before the chest, and the compiler cannot
// catch a swap.
class EventCharacterOpenChestAction : public EventBase {
 public:
  static constexpr int kId = 3;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 47;
  EntityRef character{};
  EntityRef chest{};
  EventCharacterOpenChestAction() = default;
  EventCharacterOpenChestAction(EntityRef character_, EntityRef chest_)
      : character(character_), chest(chest_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(chest);
    return h;
  }
};

// Shares its field layout with ids 5, 6 and 7, which also hold a character and a closet. A
// listener tells these four apart by type alone, as no field states which action took place.
class EventCharacterOpenClosetAction : public EventBase {
 public:
  static constexpr int kId = 4;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 53;
  EntityRef character{};
  EntityRef closet{};
  EventCharacterOpenClosetAction() = default;
  EventCharacterOpenClosetAction(EntityRef character_, EntityRef closet_)
      : character(character_), closet(closet_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(closet);
    return h;
  }
};

// Differs from id 4 only in its id and hash start. For the same character and closet the two
// hashes lie (59 - 53) * 961 = 5766 apart, so one is not taken for the other.
class EventCharacterHideInClosetAction : public EventBase {
 public:
  static constexpr int kId = 5;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 59;
  EntityRef character{};
  EntityRef closet{};
  EventCharacterHideInClosetAction() = default;
  EventCharacterHideInClosetAction(EntityRef character_, EntityRef closet_)
      : character(character_), closet(closet_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(closet);
    return h;
  }
};

// For the same pair of entities its hash lies (61 - 59) * 961 = 1922 above that of id 5, so both
// can be raised for one character and closet without sharing an identity.
class EventCharacterHideOutClosetAction : public EventBase {
 public:
  static constexpr int kId = 6;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 61;
  EntityRef character{};
  EntityRef closet{};
  EventCharacterHideOutClosetAction() = default;
  EventCharacterHideOutClosetAction(EntityRef character_, EntityRef closet_)
      : character(character_), closet(closet_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(closet);
    return h;
  }
};

// A separate type from id 6 with the same two fields. The reason for leaving is expressed by the
// type and not by a flag, so code that handles both exits has to listen for both ids.
class EventCharacterHideOutNoOxygenClosetAction : public EventBase {
 public:
  static constexpr int kId = 7;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 67;
  EntityRef character{};
  EntityRef closet{};
  EventCharacterHideOutNoOxygenClosetAction() = default;
  EventCharacterHideOutNoOxygenClosetAction(EntityRef character_, EntityRef closet_)
      : character(character_), closet(closet_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(closet);
    return h;
  }
};

// With one field the hash is 71 * 31 + c = 2201 + c, where c is what the character contributes.
// Two raises for the same character therefore have equal hashes.
class EventCharacterEndRecover : public EventBase {
 public:
  static constexpr int kId = 8;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 71;
  EntityRef character{};
  EventCharacterEndRecover() = default;
  explicit EventCharacterEndRecover(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Has the same single field as id 8 but starts from 73, which gives 2263 + c for a contribution c.
// For the same character the two types lie 62 apart.
class EventCharacterFinishFall : public EventBase {
 public:
  static constexpr int kId = 9;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 73;
  EntityRef character{};
  EventCharacterFinishFall() = default;
  explicit EventCharacterFinishFall(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Brings the obstacle's dimensions along by value and holds no reference to the obstacle itself,
// so a listener has to work from these numbers. It is synced, so a predicted tick records no jump
// and Raise returns null there.
class EventCharacterJumpAction : public EventBase {
 public:
  static constexpr int kId = 10;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 79;
  EntityRef character{};
  // A fixed-point number and not a float, so a re-simulated tick with equal inputs yields the same
  // value, and with it the same hash.
  FP finalRotation{};
  ObstacleDimensions obstacleDimensions{};
  EventCharacterJumpAction() = default;
  EventCharacterJumpAction(EntityRef character_, FP finalRotation_,
                           ObstacleDimensions obstacleDimensions_)
      : character(character_),
        finalRotation(finalRotation_),
        obstacleDimensions(obstacleDimensions_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    // The fold follows the declaration order: character, finalRotation, obstacleDimensions. Moving
    // a field in the class means moving it in the constructor and here too, or the hash no longer
    // follows the rule that the other events keep.
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(finalRotation);
    h = h * 31u + EventFieldHash(obstacleDimensions);
    return h;
  }
};

// Synced like ids 10 and 12, so the three jump events appear on verified ticks only and a listener
// does not see one of them predicted while the others are held back.
class EventCharacterInitJump : public EventBase {
 public:
  static constexpr int kId = 11;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 83;
  EntityRef character{};
  EventCharacterInitJump() = default;
  explicit EventCharacterInitJump(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Carries just the character. A listener that needs the rotation or the obstacle has to keep them
// from EventCharacterJumpAction, because they are not sent again here.
class EventCharacterEndJump : public EventBase {
 public:
  static constexpr int kId = 12;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 89;
  EntityRef character{};
  EventCharacterEndJump() = default;
  explicit EventCharacterEndJump(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Gives the rotation together with the character, while the matching exit event, id 14, has the
// character alone. Both are synced, so Raise returns null for both on a predicted tick.
class EventCharacterInitHide : public EventBase {
 public:
  static constexpr int kId = 13;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 97;
  EntityRef character{};
  FP finalRotation{};
  EventCharacterInitHide() = default;
  EventCharacterInitHide(EntityRef character_, FP finalRotation_)
      : character(character_), finalRotation(finalRotation_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(finalRotation);
    return h;
  }
};

// The explicit constructor matters for events with one field: without it an EntityRef could be
// passed where an event is expected and be converted without notice. Its hash is 101 * 31 + c =
// 3131 + c.
class EventCharacterExitHide : public EventBase {
 public:
  static constexpr int kId = 14;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 101;
  EntityRef character{};
  EventCharacterExitHide() = default;
  explicit EventCharacterExitHide(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Raised with the character alone; the flag, the attack mode and the item index travel in id 16.
// The two are separate types, so hearing this one tells a listener nothing about those values.
class EventCharacterInitTurnIntoBoss : public EventBase {
 public:
  static constexpr int kId = 15;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 103;
  EntityRef character{};
  EventCharacterInitTurnIntoBoss() = default;
  explicit EventCharacterInitTurnIntoBoss(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// The active flag lets one type report both a start and an end, so a listener has to read it
// before acting. The flag takes part in the hash, which is what can set the two reports apart for
// one character.
class EventCharacterTurnIntoBoss : public EventBase {
 public:
  static constexpr int kId = 16;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 107;
  EntityRef character{};
  QBoolean active{};
  // This and itemIndex are plain int32_t values that are stored without a range check. They stand
  // next to each other in the constructor, so a swap compiles and sends the wrong numbers.
  int32_t attackMode{};
  int32_t itemIndex{};
  EventCharacterTurnIntoBoss() = default;
  EventCharacterTurnIntoBoss(EntityRef character_, QBoolean active_, int32_t attackMode_,
                             int32_t itemIndex_)
      : character(character_), active(active_), attackMode(attackMode_), itemIndex(itemIndex_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(active);
    h = h * 31u + EventFieldHash(attackMode);
    h = h * 31u + EventFieldHash(itemIndex);
    return h;
  }
};

// Unsynced, so it may be raised on a predicted tick and heard before the verified result is known.
// The active flag is hashed, so a raise that switches it can be told from the one before.
class EventCharacterMeleeAttack : public EventBase {
 public:
  static constexpr int kId = 17;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 109;
  EntityRef character{};
  QBoolean active{};
  EventCharacterMeleeAttack() = default;
  EventCharacterMeleeAttack(EntityRef character_, QBoolean active_)
      : character(character_), active(active_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(active);
    return h;
  }
};

// Reports the attack and the state of the ammunition in one event, with two QBoolean values side
// by side. The constructor takes active first and noAmmo second, and nothing but the order tells
// them apart.
class EventCharacterRangedAttack : public EventBase {
 public:
  static constexpr int kId = 18;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 113;
  EntityRef character{};
  QBoolean active{};
  QBoolean noAmmo{};
  EventCharacterRangedAttack() = default;
  EventCharacterRangedAttack(EntityRef character_, QBoolean active_, QBoolean noAmmo_)
      : character(character_), active(active_), noAmmo(noAmmo_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(active);
    h = h * 31u + EventFieldHash(noAmmo);
    return h;
  }
};

// Has six fields, so the start is multiplied by 31 six times. 127 * 31^6 is about 1.1 * 10^11, far
// above 2^32, so this hash has wrapped whatever the fields hold and its size means nothing.
class EventCharacterPickItem : public EventBase {
 public:
  static constexpr int kId = 19;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 127;
  EntityRef character{};
  EntityRef interactable{};
  PickItemType pickId{};
  // weaponId, rarity and lootType follow one another as int32_t in the constructor, so their order
  // has to be checked by eye at the place that raises the event.
  int32_t weaponId{};
  int32_t rarity{};
  int32_t lootType{};
  EventCharacterPickItem() = default;
  EventCharacterPickItem(EntityRef character_, EntityRef interactable_, PickItemType pickId_,
                         int32_t weaponId_, int32_t rarity_, int32_t lootType_)
      : character(character_),
        interactable(interactable_),
        pickId(pickId_),
        weaponId(weaponId_),
        rarity(rarity_),
        lootType(lootType_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(interactable);
    h = h * 31u + EventFieldHash(pickId);
    h = h * 31u + EventFieldHash(weaponId);
    h = h * 31u + EventFieldHash(rarity);
    h = h * 31u + EventFieldHash(lootType);
    return h;
  }
};

// Synced, while EventCharacterRangedAttack is not. On a predicted tick a system can raise that one
// and get null for this one, so it must test the result before touching it and must not expect
// both together.
class EventCharacterRangedAttackTrigger : public EventBase {
 public:
  static constexpr int kId = 20;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 131;
  EntityRef character{};
  // Held by value, so the event has its own WeaponGameData, and the whole of it goes into the hash
  // as a single contribution.
  WeaponGameData weapon{};
  EventCharacterRangedAttackTrigger() = default;
  EventCharacterRangedAttackTrigger(EntityRef character_, WeaponGameData weapon_)
      : character(character_), weapon(weapon_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(weapon);
    return h;
  }
};

// Synced, although its fields match those of the unsynced EventCharacterAimState. A listener that
// shows both states may therefore hear of aiming from a predicted tick but of crouching from
// verified ticks only.
class EventCharacterCrouchState : public EventBase {
 public:
  static constexpr int kId = 21;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 137;
  EntityRef character{};
  QBoolean active{};
  EventCharacterCrouchState() = default;
  EventCharacterCrouchState(EntityRef character_, QBoolean active_)
      : character(character_), active(active_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(active);
    return h;
  }
};

// Says which character acted and nothing about amounts. The hash is 139 * 31 + c = 4309 + c, so
// two uses by the same character look alike to the hash.
class EventCharacterUsePOC : public EventBase {
 public:
  static constexpr int kId = 22;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 139;
  EntityRef character{};
  EventCharacterUsePOC() = default;
  explicit EventCharacterUsePOC(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// May be raised on predicted ticks, unlike id 21 with the same fields. If a re-simulated tick
// raises it with another value of active, that value enters the hash, and the event can count as a
// new one.
class EventCharacterAimState : public EventBase {
 public:
  static constexpr int kId = 23;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 149;
  EntityRef character{};
  QBoolean active{};
  EventCharacterAimState() = default;
  EventCharacterAimState(EntityRef character_, QBoolean active_)
      : character(character_), active(active_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(active);
    return h;
  }
};

// Describes the whole attack pose in one event, so a listener can set it without having kept
// earlier events. All six fields are hashed; a change in any single one, such as animSpeed, is
// able to change the identity.
class EventCharacterAttackState : public EventBase {
 public:
  static constexpr int kId = 24;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 151;
  EntityRef character{};
  // attackMode and weaponIndex are neighbours of the same type, and aimType is a third int32_t
  // further on. The class gives their values no meaning and passes them on unchecked.
  int32_t attackMode{};
  int32_t weaponIndex{};
  FP animSpeed{};
  int32_t aimType{};
  QBoolean force{};
  EventCharacterAttackState() = default;
  EventCharacterAttackState(EntityRef character_, int32_t attackMode_, int32_t weaponIndex_,
                            FP animSpeed_, int32_t aimType_, QBoolean force_)
      : character(character_),
        attackMode(attackMode_),
        weaponIndex(weaponIndex_),
        animSpeed(animSpeed_),
        aimType(aimType_),
        force(force_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(attackMode);
    h = h * 31u + EventFieldHash(weaponIndex);
    h = h * 31u + EventFieldHash(animSpeed);
    h = h * 31u + EventFieldHash(aimType);
    h = h * 31u + EventFieldHash(force);
    return h;
  }
};

// The slot comes before the weapon id in the constructor. Both are int32_t, so a swap compiles and
// would name a weapon as a slot.
class EventCharacterSelectWeapon : public EventBase {
 public:
  static constexpr int kId = 25;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 157;
  EntityRef character{};
  int32_t weaponSlot{};
  int32_t idWeapon{};
  EventCharacterSelectWeapon() = default;
  EventCharacterSelectWeapon(EntityRef character_, int32_t weaponSlot_, int32_t idWeapon_)
      : character(character_), weaponSlot(weaponSlot_), idWeapon(idWeapon_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(weaponSlot);
    h = h * 31u + EventFieldHash(idWeapon);
    return h;
  }
};

// The field is called character as in the other character events, so code that reads character and
// active looks the same for this type. Being synced, it is not recorded on predicted ticks.
class EventBossInShock : public EventBase {
 public:
  static constexpr int kId = 26;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 163;
  EntityRef character{};
  QBoolean active{};
  EventBossInShock() = default;
  EventBossInShock(EntityRef character_, QBoolean active_)
      : character(character_), active(active_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(active);
    return h;
  }
};

// Here active stands between the character and the index, so the flag is the second argument. The
// index is hashed last, which means that for one character two abilities can have different
// identities within the same tick.
class EventActiveAbility : public EventBase {
 public:
  static constexpr int kId = 27;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 167;
  EntityRef character{};
  QBoolean active{};
  int32_t abilityIndex{};
  EventActiveAbility() = default;
  EventActiveAbility(EntityRef character_, QBoolean active_, int32_t abilityIndex_)
      : character(character_), active(active_), abilityIndex(abilityIndex_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(active);
    h = h * 31u + EventFieldHash(abilityIndex);
    return h;
  }
};

// Has no fields and so no constructor besides the default one. A listener learns that the event
// took place but gets no character from it.
class EventCharacterSpirit : public EventBase {
 public:
  static constexpr int kId = 28;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 173;
  EventCharacterSpirit() = default;
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    // There is nothing to fold in, so the start is returned without a multiplication. Any two
    // objects of this type have the hash 173.
    uint32_t h = kHashStart;
    return h;
  }
};

// Names the source before the defeated player, and both are EntityRef, so a swap compiles and
// reverses the roles. It is synced, so the client is not told of a defeat that was only predicted.
class EventPlayerDefeated : public EventBase {
 public:
  static constexpr int kId = 29;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 179;
  EntityRef sourcePlayer{};
  EntityRef defeatedPlayer{};
  // countKillStat and killedByHorror are independent flags of one type, passed in this order. The
  // class ties neither to the other, so a listener has to read both.
  QBoolean countKillStat{};
  QBoolean killedByHorror{};
  EventPlayerDefeated() = default;
  EventPlayerDefeated(EntityRef sourcePlayer_, EntityRef defeatedPlayer_, QBoolean countKillStat_,
                      QBoolean killedByHorror_)
      : sourcePlayer(sourcePlayer_),
        defeatedPlayer(defeatedPlayer_),
        countKillStat(countKillStat_),
        killedByHorror(killedByHorror_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(sourcePlayer);
    h = h * 31u + EventFieldHash(defeatedPlayer);
    h = h * 31u + EventFieldHash(countKillStat);
    h = h * 31u + EventFieldHash(killedByHorror);
    return h;
  }
};

// Carries an index only, without an amount; amounts travel in EventCharacterDoHeal. The hash is
// 181 * 961 + 31 * c + i = 173941 + 31 * c + i for the contributions c and i of the two fields.
class EventCharacterSetHeal : public EventBase {
 public:
  static constexpr int kId = 30;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 181;
  EntityRef character{};
  int32_t healIndex{};
  EventCharacterSetHeal() = default;
  EventCharacterSetHeal(EntityRef character_, int32_t healIndex_)
      : character(character_), healIndex(healIndex_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(healIndex);
    return h;
  }
};

// Sends one healthPoints value and no old value beside it, so a listener that wants the change has
// to keep the last number itself. Raising it again with the same number gives the same hash.
class EventCharacterUpdateHp : public EventBase {
 public:
  static constexpr int kId = 31;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 191;
  EntityRef character{};
  FP healthPoints{};
  EventCharacterUpdateHp() = default;
  EventCharacterUpdateHp(EntityRef character_, FP healthPoints_)
      : character(character_), healthPoints(healthPoints_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(healthPoints);
    return h;
  }
};

// Has the same shape as EventCharacterSetHeal, a character and an index. The starts 181 and 193
// keep them apart: for equal contributions the hashes lie 12 * 961 = 11532 from each other.
class EventCharacterSetWeapon : public EventBase {
 public:
  static constexpr int kId = 32;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 193;
  EntityRef character{};
  int32_t weaponIndex{};
  EventCharacterSetWeapon() = default;
  EventCharacterSetWeapon(EntityRef character_, int32_t weaponIndex_)
      : character(character_), weaponIndex(weaponIndex_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(weaponIndex);
    return h;
  }
};

// The flag comes before the character here, in the fields, in the constructor and in the hash,
// while EventCharacterCrouchState and others put the character first. Keep this order at the place
// that raises it.
class EventCharacterDead : public EventBase {
 public:
  static constexpr int kId = 33;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 197;
  QBoolean forceDead{};
  EntityRef character{};
  EventCharacterDead() = default;
  EventCharacterDead(QBoolean forceDead_, EntityRef character_)
      : forceDead(forceDead_), character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    // forceDead is folded first and so is multiplied by 31 once more than character. Putting the
    // two in the usual order would change the identity of the event.
    h = h * 31u + EventFieldHash(forceDead);
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// The source comes before the target and both are EntityRef, so a swap compiles and blames the
// wrong side. It is synced, so a predicted hit does not reach the client through this event.
class EventCharacterDoDamage : public EventBase {
 public:
  static constexpr int kId = 34;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 199;
  EntityRef sourceCharacter{};
  EntityRef targetCharacter{};
  FP amount{};
  // Hashed together with the amount, so two hits in one tick between the same two characters can
  // still have different identities when they land at different points.
  FPVector3 hitPoint{};
  QBoolean headShot{};
  EventCharacterDoDamage() = default;
  EventCharacterDoDamage(EntityRef sourceCharacter_, EntityRef targetCharacter_, FP amount_,
                         FPVector3 hitPoint_, QBoolean headShot_)
      : sourceCharacter(sourceCharacter_),
        targetCharacter(targetCharacter_),
        amount(amount_),
        hitPoint(hitPoint_),
        headShot(headShot_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(sourceCharacter);
    h = h * 31u + EventFieldHash(targetCharacter);
    h = h * 31u + EventFieldHash(amount);
    h = h * 31u + EventFieldHash(hitPoint);
    h = h * 31u + EventFieldHash(headShot);
    return h;
  }
};

// One type serves the start, the end and the steps between: init and end are two separate flags,
// so a listener has to check both. Unlike EventCharacterDoDamage it is unsynced and may come from
// a predicted tick.
class EventCharacterDoHeal : public EventBase {
 public:
  static constexpr int kId = 35;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 211;
  EntityRef character{};
  FP amount{};
  // init and end share a type and stand side by side, as do slot and healId after them. Each pair
  // can be swapped without a compile error.
  QBoolean init{};
  QBoolean end{};
  int32_t slot{};
  int32_t healId{};
  EventCharacterDoHeal() = default;
  EventCharacterDoHeal(EntityRef character_, FP amount_, QBoolean init_, QBoolean end_,
                       int32_t slot_, int32_t healId_)
      : character(character_),
        amount(amount_),
        init(init_),
        end(end_),
        slot(slot_),
        healId(healId_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(amount);
    h = h * 31u + EventFieldHash(init);
    h = h * 31u + EventFieldHash(end);
    h = h * 31u + EventFieldHash(slot);
    h = h * 31u + EventFieldHash(healId);
    return h;
  }
};

// Gives the character but not the portal. The hash is 223 * 31 + c = 6913 + c, where c is the
// character's contribution.
class EventCharacterEnterPortal : public EventBase {
 public:
  static constexpr int kId = 36;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 223;
  EntityRef character{};
  EventCharacterEnterPortal() = default;
  explicit EventCharacterEnterPortal(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// The counterpart of id 36, also synced and also without the portal. For one character the two
// hashes lie (227 - 223) * 31 = 124 apart, so entering and leaving in one tick are two events.
class EventCharacterExitPortal : public EventBase {
 public:
  static constexpr int kId = 37;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 227;
  EntityRef character{};
  EventCharacterExitPortal() = default;
  explicit EventCharacterExitPortal(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// With nine fields this is the event with the longest hash chain here. It gives the path as
// numbers, so a listener can draw the shot from the event alone, and being unsynced it can do so
// as early as the predicted tick.
class EventShotProjectile : public EventBase {
 public:
  static constexpr int kId = 38;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 229;
  EntityRef source{};
  EntityRef projectile{};
  int32_t idWeapon{};
  // origin and impactPoint share a type, so their order is up to the caller; the start of the path
  // comes first.
  FPVector3 origin{};
  FPVector3 impactPoint{};
  // speed, distance, impactArea and gravity are four FP arguments in a row. The compiler accepts
  // them in any order, so check a raise against this sequence.
  FP speed{};
  FP distance{};
  FP impactArea{};
  FP gravity{};
  EventShotProjectile() = default;
  EventShotProjectile(EntityRef source_, EntityRef projectile_, int32_t idWeapon_,
                      FPVector3 origin_, FPVector3 impactPoint_, FP speed_, FP distance_,
                      FP impactArea_, FP gravity_)
      : source(source_),
        projectile(projectile_),
        idWeapon(idWeapon_),
        origin(origin_),
        impactPoint(impactPoint_),
        speed(speed_),
        distance(distance_),
        impactArea(impactArea_),
        gravity(gravity_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(source);
    h = h * 31u + EventFieldHash(projectile);
    h = h * 31u + EventFieldHash(idWeapon);
    h = h * 31u + EventFieldHash(origin);
    h = h * 31u + EventFieldHash(impactPoint);
    h = h * 31u + EventFieldHash(speed);
    h = h * 31u + EventFieldHash(distance);
    h = h * 31u + EventFieldHash(impactArea);
    h = h * 31u + EventFieldHash(gravity);
    return h;
  }
};

// Sends rarity and skin as numbers beside the entity, so a listener can choose the look without
// reading the entity first. Both are int32_t, with rarity before skin.
class EventCreateInteractableWeapon : public EventBase {
 public:
  static constexpr int kId = 39;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 233;
  EntityRef interactable{};
  int32_t rarity{};
  int32_t skin{};
  EventCreateInteractableWeapon() = default;
  EventCreateInteractableWeapon(EntityRef interactable_, int32_t rarity_, int32_t skin_)
      : interactable(interactable_), rarity(rarity_), skin(skin_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(interactable);
    h = h * 31u + EventFieldHash(rarity);
    h = h * 31u + EventFieldHash(skin);
    return h;
  }
};

// The killer comes first and the victim second, as in EventPlayerDefeated, and the same type hides
// a swap. The time is an FP, so it repeats exactly when the same inputs are simulated again.
class EventBossHitKill : public EventBase {
 public:
  static constexpr int kId = 40;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 239;
  EntityRef bossKiller{};
  EntityRef kidKilled{};
  FP time{};
  EventBossHitKill() = default;
  EventBossHitKill(EntityRef bossKiller_, EntityRef kidKilled_, FP time_)
      : bossKiller(bossKiller_), kidKilled(kidKilled_), time(time_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(bossKiller);
    h = h * 31u + EventFieldHash(kidKilled);
    h = h * 31u + EventFieldHash(time);
    return h;
  }
};

// The only one of the portal events 41 to 46 that is unsynced, so a predicted tick may report the
// portal while the other five wait for a verified tick. Its hash is 241 * 31 + p = 7471 + p.
class EventPortalCreated : public EventBase {
 public:
  static constexpr int kId = 41;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 241;
  EntityRef portal{};
  EventPortalCreated() = default;
  explicit EventPortalCreated(EntityRef portal_) : portal(portal_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(portal);
    return h;
  }
};

// Ids 42 to 45 share the same single field and the same synced flag. The stage of the portal is
// told by the type alone, so a listener has to subscribe to each stage that it shows.
class EventPortalNotify : public EventBase {
 public:
  static constexpr int kId = 42;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 251;
  EntityRef portal{};
  EventPortalNotify() = default;
  explicit EventPortalNotify(EntityRef portal_) : portal(portal_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(portal);
    return h;
  }
};

// For one portal its hash lies (257 - 251) * 31 = 186 above that of id 42. Two stages raised for
// the same portal in one tick thus remain two events.
class EventPortalPreAppear : public EventBase {
 public:
  static constexpr int kId = 43;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 257;
  EntityRef portal{};
  EventPortalPreAppear() = default;
  explicit EventPortalPreAppear(EntityRef portal_) : portal(portal_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(portal);
    return h;
  }
};

// Carries no timer or position. The timers of a portal travel in EventUpdatePortal, and the place
// has to be read from the entity that portal names.
class EventPortalAppear : public EventBase {
 public:
  static constexpr int kId = 44;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 263;
  EntityRef portal{};
  EventPortalAppear() = default;
  explicit EventPortalAppear(EntityRef portal_) : portal(portal_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(portal);
    return h;
  }
};

// Says that a stage was reached for this portal, but neither a winner nor a reason; those are
// fields of EventEndGame.
class EventPortalEndGame : public EventBase {
 public:
  static constexpr int kId = 45;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 269;
  EntityRef portal{};
  EventPortalEndGame() = default;
  explicit EventPortalEndGame(EntityRef portal_) : portal(portal_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(portal);
    return h;
  }
};

// Adds the team to the portal, which ids 41 to 45 lack. The team is hashed, so the same portal
// reported for two teams can have two identities.
class EventPortalOpened : public EventBase {
 public:
  static constexpr int kId = 46;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 271;
  EntityRef portal{};
  Team team{};
  EventPortalOpened() = default;
  // Team is taken by value and moved on, so a temporary need not be copied twice. Without
  // std::move the parameter would be copied into the field, since a named value is never moved
  // from by itself in an initializer.
  EventPortalOpened(EntityRef portal_, Team team_) : portal(portal_), team(std::move(team_)) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(portal);
    h = h * 31u + EventFieldHash(team);
    return h;
  }
};

// Holds no data, so the type is the whole message. It is synced, and a system that raises it on a
// predicted tick gets null and has to raise it again on the verified one.
class EventInitGame : public EventBase {
 public:
  static constexpr int kId = 47;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 277;
  EventInitGame() = default;
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    // Returned as it is, so the hash is 277 for any object of this type.
    uint32_t h = kHashStart;
    return h;
  }
};

// Gives the end type, the winner and both entities in one event, so a listener need not combine
// several. EventUpdateEndGame repeats these four fields in the same order but can be aimed at one
// entity's view.
class EventEndGame : public EventBase {
 public:
  static constexpr int kId = 48;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 281;
  EndGameType endGameType{};
  Team winner{};
  // killer comes before killed and both are EntityRef, so exchanged arguments compile. The class
  // does not tie them to endGameType, so which end types fill them is up to the raising system.
  EntityRef killer{};
  EntityRef killed{};
  EventEndGame() = default;
  EventEndGame(EndGameType endGameType_, Team winner_, EntityRef killer_, EntityRef killed_)
      : endGameType(endGameType_), winner(std::move(winner_)), killer(killer_), killed(killed_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(endGameType);
    h = h * 31u + EventFieldHash(winner);
    h = h * 31u + EventFieldHash(killer);
    h = h * 31u + EventFieldHash(killed);
    return h;
  }
};

// Names the chest first and the item second. The position is sent as well, so a listener can place
// the effect without asking either entity where it is.
class EventCreateItemByChest : public EventBase {
 public:
  static constexpr int kId = 49;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 283;
  EntityRef chest{};
  EntityRef item{};
  // Part of the hash like the two entities, so the same chest and item reported at another point
  // can count as another event.
  FPVector3 position{};
  EventCreateItemByChest() = default;
  EventCreateItemByChest(EntityRef chest_, EntityRef item_, FPVector3 position_)
      : chest(chest_), item(item_), position(position_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(chest);
    h = h * 31u + EventFieldHash(item);
    h = h * 31u + EventFieldHash(position);
    return h;
  }
};

// Starts with the flag, then the light, then the character. The flag makes this type serve for
// leaving as well as entering, so the name alone does not tell which of the two happened.
class EventEnterVfxLight : public EventBase {
 public:
  static constexpr int kId = 50;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 293;
  QBoolean active{};
  EntityRef light{};
  EntityRef character{};
  EventEnterVfxLight() = default;
  EventEnterVfxLight(QBoolean active_, EntityRef light_, EntityRef character_)
      : active(active_), light(light_), character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(active);
    h = h * 31u + EventFieldHash(light);
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Uses two flags for the two directions, where id 50 uses one. The class does not forbid both
// being true or both being false, so a listener should test each flag separately.
class EventTriggerVfx : public EventBase {
 public:
  static constexpr int kId = 51;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 307;
  EntityRef character{};
  QBoolean inTrigger{};
  QBoolean outTrigger{};
  EventTriggerVfx() = default;
  EventTriggerVfx(EntityRef character_, QBoolean inTrigger_, QBoolean outTrigger_)
      : character(character_), inTrigger(inTrigger_), outTrigger(outTrigger_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(inTrigger);
    h = h * 31u + EventFieldHash(outTrigger);
    return h;
  }
};

// The index is stored unchecked, so whoever uses it to pick from a list has to check its range
// there. Repeating the same emoji for the same character gives the same hash.
class EventEmojiAction : public EventBase {
 public:
  static constexpr int kId = 52;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 311;
  EntityRef character{};
  int32_t emojiIndex{};
  EventEmojiAction() = default;
  EventEmojiAction(EntityRef character_, int32_t emojiIndex_)
      : character(character_), emojiIndex(emojiIndex_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(emojiIndex);
    return h;
  }
};

// The surroundings come before the character, the reverse of the character-first order of ids 3 to
// 7. Both are EntityRef, so a raise that follows the other habit compiles and swaps them.
class EventCharacterEnterEnviroment : public EventBase {
 public:
  static constexpr int kId = 53;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 313;
  EntityRef enviroment{};
  EntityRef character{};
  EventCharacterEnterEnviroment() = default;
  EventCharacterEnterEnviroment(EntityRef enviroment_, EntityRef character_)
      : enviroment(enviroment_), character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(enviroment);
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Sends the target rotations and the duration, so a listener can play the whole movement from this
// event without following the door tick by tick. Seven fields in all take part in the hash.
class EventCharacterInteractWithDoor : public EventBase {
 public:
  static constexpr int kId = 54;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 317;
  EntityRef character{};
  EntityRef door{};
  QBoolean open{};
  // targetRotA and targetRotB are two values of one type that must be passed in this order. The
  // class does not say how they relate to open, so a listener gets them as they were given.
  FPQuaternion targetRotA{};
  FPQuaternion targetRotB{};
  FP duration{};
  // Sent along although character is given too, so a listener can tell the boss case from this
  // event without looking up the character.
  QBoolean characterIsBoss{};
  EventCharacterInteractWithDoor() = default;
  EventCharacterInteractWithDoor(EntityRef character_, EntityRef door_, QBoolean open_,
                                 FPQuaternion targetRotA_, FPQuaternion targetRotB_, FP duration_,
                                 QBoolean characterIsBoss_)
      : character(character_),
        door(door_),
        open(open_),
        targetRotA(targetRotA_),
        targetRotB(targetRotB_),
        duration(duration_),
        characterIsBoss(characterIsBoss_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(door);
    h = h * 31u + EventFieldHash(open);
    h = h * 31u + EventFieldHash(targetRotA);
    h = h * 31u + EventFieldHash(targetRotB);
    h = h * 31u + EventFieldHash(duration);
    h = h * 31u + EventFieldHash(characterIsBoss);
    return h;
  }
};

// Sends the current count and not the difference, so a listener that missed an earlier event is
// right again after the next one. It is synced, so the number comes from a verified tick.
class EventCharacterUpdateAmmo : public EventBase {
 public:
  static constexpr int kId = 55;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 331;
  EntityRef character{};
  // weaponIndex stands before currentAmmo and both are int32_t; swapped arguments compile and
  // would show an index as an ammunition count.
  int32_t weaponIndex{};
  int32_t currentAmmo{};
  EventCharacterUpdateAmmo() = default;
  EventCharacterUpdateAmmo(EntityRef character_, int32_t weaponIndex_, int32_t currentAmmo_)
      : character(character_), weaponIndex(weaponIndex_), currentAmmo(currentAmmo_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(weaponIndex);
    h = h * 31u + EventFieldHash(currentAmmo);
    return h;
  }
};

// Unsynced, in contrast to EventCharacterUpdateAmmo, and without a count. A listener may use it
// for quick feedback, while the number itself has to come from id 55.
class EventCharacterGetAmmoInWeapon : public EventBase {
 public:
  static constexpr int kId = 56;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 337;
  EntityRef character{};
  int32_t weaponId{};
  EventCharacterGetAmmoInWeapon() = default;
  EventCharacterGetAmmoInWeapon(EntityRef character_, int32_t weaponId_)
      : character(character_), weaponId(weaponId_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(weaponId);
    return h;
  }
};

// Holds the weapon id and the rarity but no slot or index. For contributions c, w and r the hash
// is ((347 * 31 + c) * 31 + w) * 31 + r.
class EventCharacterGetWeapon : public EventBase {
 public:
  static constexpr int kId = 57;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 347;
  EntityRef character{};
  int32_t weaponId{};
  int32_t rarity{};
  EventCharacterGetWeapon() = default;
  EventCharacterGetWeapon(EntityRef character_, int32_t weaponId_, int32_t rarity_)
      : character(character_), weaponId(weaponId_), rarity(rarity_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(weaponId);
    h = h * 31u + EventFieldHash(rarity);
    return h;
  }
};

// Starts with the PlayerRef and then names the entity. The two types differ, so the compiler
// refuses swapped arguments unless one type converts to the other.
class EventCharacterReconnect : public EventBase {
 public:
  static constexpr int kId = 58;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 349;
  PlayerRef player{};
  EntityRef character{};
  EventCharacterReconnect() = default;
  EventCharacterReconnect(PlayerRef player_, EntityRef character_)
      : player(player_), character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(player);
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Mirrors id 58 with the same two fields. For the same player and character the hashes lie (353 -
// 349) * 961 = 3844 apart, so leaving and coming back are not taken for one another.
class EventCharacterDisconnect : public EventBase {
 public:
  static constexpr int kId = 59;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 353;
  PlayerRef player{};
  EntityRef character{};
  EventCharacterDisconnect() = default;
  EventCharacterDisconnect(PlayerRef player_, EntityRef character_)
      : player(player_), character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(player);
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Gives the hit point, its normal and the position of the character, so a listener can place the
// mark without repeating the ray. It is unsynced, so this can happen on a predicted tick.
class EventSprayRay : public EventBase {
 public:
  static constexpr int kId = 60;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 359;
  EntityRef character{};
  // Point, normal and, at the end, characterPosition are all FPVector3, with the three numbers
  // between them. Point and normal are neighbours and can be swapped without a compile error.
  FPVector3 sprayHitPoint{};
  FPVector3 sprayHitNormal{};
  int32_t sprayHitLayer{};
  int32_t sprayIndex{};
  int32_t youtubeIndex{};
  FPVector3 characterPosition{};
  EventSprayRay() = default;
  EventSprayRay(EntityRef character_, FPVector3 sprayHitPoint_, FPVector3 sprayHitNormal_,
                int32_t sprayHitLayer_, int32_t sprayIndex_, int32_t youtubeIndex_,
                FPVector3 characterPosition_)
      : character(character_),
        sprayHitPoint(sprayHitPoint_),
        sprayHitNormal(sprayHitNormal_),
        sprayHitLayer(sprayHitLayer_),
        sprayIndex(sprayIndex_),
        youtubeIndex(youtubeIndex_),
        characterPosition(characterPosition_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(sprayHitPoint);
    h = h * 31u + EventFieldHash(sprayHitNormal);
    h = h * 31u + EventFieldHash(sprayHitLayer);
    h = h * 31u + EventFieldHash(sprayIndex);
    h = h * 31u + EventFieldHash(youtubeIndex);
    h = h * 31u + EventFieldHash(characterPosition);
    return h;
  }
};

// Holds the entity that its children share. A listener of this type gets the children as
// EventPreEventBase, so it has to use Id() or a cast to reach the fields of the concrete event.
class EventPreEventBase : public EventBase {
 public:
  static constexpr int kId = 61;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 367;
  // The children's constructors do not take it, so it is filled in after construction through
  // SetListener. Because no hash reads it, setting it late leaves the identity of the event as it
  // was.
  EntityRef entity;
  // A second call replaces the earlier entity, so an event is aimed at one entity at a time.
  void SetListener(EntityRef e) { entity = e; }
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  // Returns 367 without folding in entity. The children do not build on this value; they override
  // the method and begin with their own start.
  uint32_t Hash() const override { return kHashStart; }

 protected:
  // Protected, so code outside the hierarchy cannot create a bare parent object, while the
  // constructors of the children can still call it.
  EventPreEventBase() = default;
};

// Adds no fields to those of the parent, so entity is the only data it brings. A listener learns
// which chest to refresh from entity and has to read the new state elsewhere.
class EventUpdateChest : public EventPreEventBase {
 public:
  // Hides the parent's constant of the same name. Without this line kId would still compile for
  // this class and would quietly give 61, so a new child has to redeclare all three constants.
  static constexpr int kId = 62;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 373;
  EventUpdateChest() = default;
  // The override is needed although it reads just like the parent's. The parent's method uses the
  // kId of its own class, so without this one the object would report 61.
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  // Links the object to its parent by number, which matches parentId in the type information. A
  // new child needs this override as well, because EventPreEventBase does not supply one.
  int ParentId() const override { return kPreEventBaseId; }
  uint32_t Hash() const override {
    // The parent's entity is left out, so the result is 373 for any object of this type.
    uint32_t h = kHashStart;
    return h;
  }
};

// Built like EventUpdateChest and told from it by the type. A handler that receives both through
// the parent has to look at Id(), which is 62 there and 63 here.
class EventUpdateCloset : public EventPreEventBase {
 public:
  static constexpr int kId = 63;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 379;
  EventUpdateCloset() = default;
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  int ParentId() const override { return kPreEventBaseId; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    return h;
  }
};

// Carries the portal as a field of its own beside the parent's entity. The portal takes part in
// the hash and entity does not, so the portal must be passed to the constructor even when
// SetListener names the same entity.
class EventUpdatePortal : public EventPreEventBase {
 public:
  static constexpr int kId = 64;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 383;
  EntityRef portal{};
  // The four timers are FP values in a row, passed in the order init, notification, appear, end.
  // They are sent together, so a listener can set all stages at once from one event.
  FP currentTimerToInit{};
  FP currentTimerToNotification{};
  FP currentTimerToAppear{};
  FP currentTimerToEnd{};
  EventUpdatePortal() = default;
  EventUpdatePortal(EntityRef portal_, FP currentTimerToInit_, FP currentTimerToNotification_,
                    FP currentTimerToAppear_, FP currentTimerToEnd_)
      : portal(portal_),
        currentTimerToInit(currentTimerToInit_),
        currentTimerToNotification(currentTimerToNotification_),
        currentTimerToAppear(currentTimerToAppear_),
        currentTimerToEnd(currentTimerToEnd_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  int ParentId() const override { return kPreEventBaseId; }
  uint32_t Hash() const override {
    // After five fields the start alone has grown to 383 * 31^5, about 1.1 * 10^10, so the result
    // has wrapped past 2^32 before the fields are even counted.
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(portal);
    h = h * 31u + EventFieldHash(currentTimerToInit);
    h = h * 31u + EventFieldHash(currentTimerToNotification);
    h = h * 31u + EventFieldHash(currentTimerToAppear);
    h = h * 31u + EventFieldHash(currentTimerToEnd);
    return h;
  }
};

// Gives the state of a character as a whole, so a view that missed the single events can be set
// right from this one. It is unsynced, as its parent and the other children are.
class EventCharacterForceUpdateState : public EventPreEventBase {
 public:
  static constexpr int kId = 65;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 389;
  EntityRef character{};
  // isDead, isBoss, isCrouch and isAim are four QBoolean arguments in a row, followed by two
  // int32_t. Only their order tells them apart at the place that raises the event.
  QBoolean isDead{};
  QBoolean isBoss{};
  QBoolean isCrouch{};
  QBoolean isAim{};
  int32_t attackMode{};
  int32_t weaponIndex{};
  EventCharacterForceUpdateState() = default;
  EventCharacterForceUpdateState(EntityRef character_, QBoolean isDead_, QBoolean isBoss_,
                                 QBoolean isCrouch_, QBoolean isAim_, int32_t attackMode_,
                                 int32_t weaponIndex_)
      : character(character_),
        isDead(isDead_),
        isBoss(isBoss_),
        isCrouch(isCrouch_),
        isAim(isAim_),
        attackMode(attackMode_),
        weaponIndex(weaponIndex_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  int ParentId() const override { return kPreEventBaseId; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(isDead);
    h = h * 31u + EventFieldHash(isBoss);
    h = h * 31u + EventFieldHash(isCrouch);
    h = h * 31u + EventFieldHash(isAim);
    h = h * 31u + EventFieldHash(attackMode);
    h = h * 31u + EventFieldHash(weaponIndex);
    return h;
  }
};

// Has the fields of EventEndGame but is an unsynced child of 61, so it can also be raised on a
// predicted tick and be aimed at one entity's view. The different starts, 281 and 397, keep the
// two identities apart.
class EventUpdateEndGame : public EventPreEventBase {
 public:
  static constexpr int kId = 66;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 397;
  EndGameType endGameType{};
  Team winner{};
  EntityRef killer{};
  EntityRef killed{};
  EventUpdateEndGame() = default;
  // The winner is moved into its field as in EventEndGame. The parent's entity is not among the
  // parameters, so SetListener has to be called on the finished event.
  EventUpdateEndGame(EndGameType endGameType_, Team winner_, EntityRef killer_, EntityRef killed_)
      : endGameType(endGameType_), winner(std::move(winner_)), killer(killer_), killed(killed_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  int ParentId() const override { return kPreEventBaseId; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(endGameType);
    h = h * 31u + EventFieldHash(winner);
    h = h * 31u + EventFieldHash(killer);
    h = h * 31u + EventFieldHash(killed);
    return h;
  }
};

// Synced and with the character as its one field, so the hash is 401 * 31 + c = 12431 + c. No
// cause is given, and a listener that needs one has to get it elsewhere.
class EventCharacterExile : public EventBase {
 public:
  static constexpr int kId = 67;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 401;
  EntityRef character{};
  EventCharacterExile() = default;
  explicit EventCharacterExile(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Names the weapon by slot, while EventCharacterUpdateAmmo names it by index and
// EventCharacterGetWeapon by id. The three are all int32_t, so take care not to pass one for
// another.
class EventCharacterNoAmmo : public EventBase {
 public:
  static constexpr int kId = 68;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 409;
  EntityRef character{};
  int32_t weaponSlot{};
  EventCharacterNoAmmo() = default;
  EventCharacterNoAmmo(EntityRef character_, int32_t weaponSlot_)
      : character(character_), weaponSlot(weaponSlot_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(weaponSlot);
    return h;
  }
};

// Says which interactable is meant and not just whose. A listener can compare it with the one it
// shows and leave a newer one alone.
class EventCleanCurrentInteractable : public EventBase {
 public:
  static constexpr int kId = 69;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 419;
  EntityRef character{};
  EntityRef interactable{};
  EventCleanCurrentInteractable() = default;
  EventCleanCurrentInteractable(EntityRef character_, EntityRef interactable_)
      : character(character_), interactable(interactable_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(interactable);
    return h;
  }
};

// The trigger is a plain number and not an EntityRef, so it cannot be looked up as an entity; its
// meaning has to be agreed between the raising system and the listener.
class EventTutorialTriggerEnter : public EventBase {
 public:
  static constexpr int kId = 70;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 421;
  EntityRef character{};
  int32_t trigger{};
  EventTutorialTriggerEnter() = default;
  EventTutorialTriggerEnter(EntityRef character_, int32_t trigger_)
      : character(character_), trigger(trigger_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(trigger);
    return h;
  }
};

// Contains no text, only the character, so the wording is up to the listener. The hash is 431 * 31
// + c = 13361 + c.
class EventCharacterMsjFullHealth : public EventBase {
 public:
  static constexpr int kId = 71;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 431;
  EntityRef character{};
  EventCharacterMsjFullHealth() = default;
  explicit EventCharacterMsjFullHealth(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Adds a number to the character, and that number is hashed: 433 * 961 + 31 * c + n = 416113 + 31
// * c + n. The same message with another count can thus count as a new event.
class EventCharacterMsjNoPocs : public EventBase {
 public:
  static constexpr int kId = 72;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 433;
  EntityRef character{};
  int32_t pocs{};
  EventCharacterMsjNoPocs() = default;
  EventCharacterMsjNoPocs(EntityRef character_, int32_t pocs_)
      : character(character_), pocs(pocs_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(pocs);
    return h;
  }
};

// For one character its hash is 439 * 31 + c = 13609 + c, which is 248 above that of id 71. Both
// messages can therefore be raised for one character in the same tick.
class EventCharacterMsjOtherHorror : public EventBase {
 public:
  static constexpr int kId = 73;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 439;
  EntityRef character{};
  EventCharacterMsjOtherHorror() = default;
  explicit EventCharacterMsjOtherHorror(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Reports which character arrived but not where. The target is not among the fields, so a listener
// that follows several targets has to know which one was current.
class EventOnIATargetReached : public EventBase {
 public:
  static constexpr int kId = 74;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 443;
  EntityRef character{};
  EventOnIATargetReached() = default;
  explicit EventOnIATargetReached(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Refers to the picked entity without giving an amount. Both fields are EntityRef, with the
// character first, as in ids 69 and 82.
class EventOnGetPx : public EventBase {
 public:
  static constexpr int kId = 75;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 449;
  EntityRef character{};
  EntityRef interactable{};
  EventOnGetPx() = default;
  EventOnGetPx(EntityRef character_, EntityRef interactable_)
      : character(character_), interactable(interactable_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(interactable);
    return h;
  }
};

// Ties a player to a character and to the spawn point. It is synced, so a listener that builds a
// view from it does not have to undo one that was created for a predicted tick only.
class EventInstanceCharacter : public EventBase {
 public:
  static constexpr int kId = 76;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 457;
  PlayerRef player{};
  // character and spawnPoint share the type EntityRef and are neighbours, so they can be swapped
  // unnoticed; the PlayerRef before them has a type of its own.
  EntityRef character{};
  EntityRef spawnPoint{};
  EventInstanceCharacter() = default;
  EventInstanceCharacter(PlayerRef player_, EntityRef character_, EntityRef spawnPoint_)
      : player(player_), character(character_), spawnPoint(spawnPoint_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(player);
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(spawnPoint);
    return h;
  }
};

// Unsynced and without a player or spawn point, unlike id 76. A listener that needs these for the
// new view has to find them through the character.
class EventReInstanceCharacterAI : public EventBase {
 public:
  static constexpr int kId = 77;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 461;
  EntityRef character{};
  EventReInstanceCharacterAI() = default;
  explicit EventReInstanceCharacterAI(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Sends both sides of the change, so a listener can update the old and the new player from one
// event without having stored the earlier choice.
class EventSpectatingChange : public EventBase {
 public:
  static constexpr int kId = 78;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 463;
  EntityRef oldPlayer{};
  EntityRef newPlayer{};
  // The arguments are grouped by kind and not by player: both entities first, then both counts.
  // oldCount belongs with oldPlayer by name, but the two are not next to each other in the
  // constructor.
  int32_t oldCount{};
  int32_t newCount{};
  EventSpectatingChange() = default;
  EventSpectatingChange(EntityRef oldPlayer_, EntityRef newPlayer_, int32_t oldCount_,
                        int32_t newCount_)
      : oldPlayer(oldPlayer_), newPlayer(newPlayer_), oldCount(oldCount_), newCount(newCount_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(oldPlayer);
    h = h * 31u + EventFieldHash(newPlayer);
    h = h * 31u + EventFieldHash(oldCount);
    h = h * 31u + EventFieldHash(newCount);
    return h;
  }
};

// Tells of an attempt and carries no result, so it must not be read as a success. Being unsynced,
// it can also come from a predicted tick; the hash is 467 * 31 + c = 14477 + c.
class EventTryTransformInPortal : public EventBase {
 public:
  static constexpr int kId = 79;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 467;
  EntityRef character{};
  EventTryTransformInPortal() = default;
  explicit EventTryTransformInPortal(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

// Gives the wall and its new state, so a listener can set the view directly and does not have to
// toggle what it last showed. The hash is 479 * 961 + 31 * w + a = 460319 + 31 * w + a.
class EventOnControllableWallChangeState : public EventBase {
 public:
  static constexpr int kId = 80;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 479;
  EntityRef wall{};
  QBoolean active{};
  EventOnControllableWallChangeState() = default;
  EventOnControllableWallChangeState(EntityRef wall_, QBoolean active_)
      : wall(wall_), active(active_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(wall);
    h = h * 31u + EventFieldHash(active);
    return h;
  }
};

// Names the key by colorId and holds no entity for it, in contrast to id 82, which names an
// interactable. The number is not checked here, so a lookup by it has to check its range.
class EventOnGetKey : public EventBase {
 public:
  static constexpr int kId = 81;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 487;
  EntityRef character{};
  int32_t colorId{};
  EventOnGetKey() = default;
  EventOnGetKey(EntityRef character_, int32_t colorId_)
      : character(character_), colorId(colorId_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(colorId);
    return h;
  }
};

// Says who used a key and on what, but not which colour. A listener that shows the colour has to
// remember it from EventOnGetKey or read it from the interactable.
class EventOnUseKey : public EventBase {
 public:
  static constexpr int kId = 82;
  static constexpr bool kSynced = false;
  static constexpr uint32_t kHashStart = 491;
  EntityRef character{};
  EntityRef interactable{};
  EventOnUseKey() = default;
  EventOnUseKey(EntityRef character_, EntityRef interactable_)
      : character(character_), interactable(interactable_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    h = h * 31u + EventFieldHash(interactable);
    return h;
  }
};

// The active flag covers both entering and leaving the state, so a listener must not take the
// event itself as the start. The source comes first and the target second, both of one type.
class EventOnDyingState : public EventBase {
 public:
  static constexpr int kId = 83;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 499;
  EntityRef source{};
  EntityRef target{};
  QBoolean active{};
  // Follows active in the constructor and has the same type, so the two flags can be swapped
  // without a compile error.
  QBoolean countKillStat{};
  EventOnDyingState() = default;
  EventOnDyingState(EntityRef source_, EntityRef target_, QBoolean active_, QBoolean countKillStat_)
      : source(source_), target(target_), active(active_), countKillStat(countKillStat_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(source);
    h = h * 31u + EventFieldHash(target);
    h = h * 31u + EventFieldHash(active);
    h = h * 31u + EventFieldHash(countKillStat);
    return h;
  }
};

// One type covers the course of the help through three flags. The class does not make them exclude
// one another, so a listener should decide in which order it tests them.
class EventOnHelpingDying : public EventBase {
 public:
  static constexpr int kId = 84;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 503;
  EntityRef source{};
  EntityRef target{};
  // The flags are passed in the order init, cancel, finish. All three are hashed, so for the same
  // source and target the stages can have identities of their own.
  QBoolean init{};
  QBoolean cancel{};
  QBoolean finish{};
  EventOnHelpingDying() = default;
  EventOnHelpingDying(EntityRef source_, EntityRef target_, QBoolean init_, QBoolean cancel_,
                      QBoolean finish_)
      : source(source_), target(target_), init(init_), cancel(cancel_), finish(finish_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(source);
    h = h * 31u + EventFieldHash(target);
    h = h * 31u + EventFieldHash(init);
    h = h * 31u + EventFieldHash(cancel);
    h = h * 31u + EventFieldHash(finish);
    return h;
  }
};

// Holds the last id, 85, and so the start 509, which is the 97th prime as 12 + 85 asks. An event
// added after it would take id 86 and the next prime, 521, and kEventTypeCount would have to rise
// to 87.
class EventOnEndDropAll : public EventBase {
 public:
  static constexpr int kId = 85;
  static constexpr bool kSynced = true;
  static constexpr uint32_t kHashStart = 509;
  EntityRef character{};
  EventOnEndDropAll() = default;
  explicit EventOnEndDropAll(EntityRef character_) : character(character_) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override {
    uint32_t h = kHashStart;
    h = h * 31u + EventFieldHash(character);
    return h;
  }
};

}  // namespace ht
