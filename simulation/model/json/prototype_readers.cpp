/*
 * Turns the JSON of a component into its authoring form. Add registers one callback per form type;
 * it creates the form and hands it to ReadForm, which lets the form's Fields call a FieldReader
 * with each field's name and a reference to it. FieldReader looks the name up in the JSON and
 * picks a Read overload by the field's C++ type; lists, dictionary entries and records come back
 * through the same overloads. Errors go to the shared read context under a path such as
 * slots[1].count, and reading then carries on, so one pass can report several problems.
 */
#include "simulation/model/json/prototype_readers.h"

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>
#include <nlohmann/json.hpp>

#include "simulation/model/abilities.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"
#include "simulation/model/tutorial_components.h"
#include "simulation/model/weapons.h"

namespace ht {
namespace {

using nlohmann::json;

// Declared ahead so that lists, dictionaries and records can nest each other.
template <class P>
void ReadForm(const json& j, const std::string& what, PrototypeReadContext& ctx, P& form);
// Calls to Read inside the templates find the overloads declared above them; argument-dependent
// lookup does not reach into an unnamed namespace. A new overload for another field type therefore
// has to be declared before the templates that call it.
template <class T>
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, std::vector<T>& out);
template <class K, class V>
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, DictEntry<K, V>& out);
// The constraint keeps this overload to record forms. A type with no nested Record fails it
// quietly and is left to the other overloads.
template <class P>
  requires std::is_base_of_v<RecordPrototypeOf<P, typename P::Record>, P>
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, P& out);

// Bounds are inclusive, and out is written only on success. The callers copy it only when this
// returns true, so a bad value leaves the form's default in place.
bool ReadInteger(const json& v, const std::string& what, PrototypeReadContext& ctx, int64_t lo,
                 int64_t hi, int64_t& out) {
  // A number written with a decimal point, such as 3.0, is stored as floating point by the JSON
  // library and is refused here.
  if (!v.is_number_integer()) {
    ctx.Error(what + ": expected a whole number");
    return false;
  }
  // An unsigned value above INT64_MAX would turn negative when read as int64_t:
  // 18446744073709551615 would become -1 and pass an int32_t range check. Capping it at INT64_MAX
  // makes it fail the check instead.
  int64_t i = v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)
                  ? INT64_MAX
                  : v.get<int64_t>();
  if (i < lo || i > hi) {
    ctx.Error(what + ": " + std::to_string(i) + " is out of range");
    return false;
  }
  out = i;
  return true;
}

void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, int32_t& out) {
  int64_t i;
  if (ReadInteger(v, what, ctx, INT32_MIN, INT32_MAX, i)) out = int32_t(i);
}
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, int16_t& out) {
  int64_t i;
  if (ReadInteger(v, what, ctx, INT16_MIN, INT16_MAX, i)) out = int16_t(i);
}
// Negative numbers are refused, so a file cannot give a player as -1.
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, PlayerRef& out) {
  int64_t i;
  if (ReadInteger(v, what, ctx, 0, INT32_MAX, i)) out = PlayerRef{int32_t(i)};
}
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, QBoolean& out) {
  if (v.is_boolean()) {
    out = v.get<bool>();
  } else if (v.is_number_integer() && (v.get<int64_t>() == 0 || v.get<int64_t>() == 1)) {
    out = v.get<int64_t>() == 1;
  } else {
    ctx.Error(what + ": expected true or false");
  }
}
// Parses into a local, so that a failed parse cannot leave the field half changed.
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, FP& out) {
  FP x;
  if (ctx.ParseFP(v, what, x)) out = x;
}
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, FPVector3& out) {
  FPVector3 x;
  if (ctx.ParseVector3(v, what, x)) out = x;
}
// Takes [x, y] or an object with exactly x and y. The field changes only if both parts parse, and
// a bad x stops the read before y is looked at.
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, FPVector2& out) {
  FPVector2 x;
  if (v.is_array() && v.size() == 2) {
    if (ctx.ParseFP(v[0], what + "[0]", x.X) && ctx.ParseFP(v[1], what + "[1]", x.Y)) out = x;
  } else if (v.is_object() && v.contains("x") && v.contains("y") && v.size() == 2) {
    // Indexing a const JSON object with a missing key is undefined, so the contains checks above
    // have to come first.
    if (ctx.ParseFP(v["x"], what + ".x", x.X) && ctx.ParseFP(v["y"], what + ".y", x.Y)) out = x;
  } else {
    ctx.Error(what + ": expected [x, y]");
  }
}
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, std::string& out) {
  if (v.is_string()) {
    out = v.get<std::string>();
  } else {
    ctx.Error(what + ": expected a text");
  }
}
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, MapEntityId& out) {
  // The engine reads entity ids as fields of an object; wrap the value as one.
  json holder = json::object();
  // The full path serves as the key, which gives the engine the same name that the other readers
  // put in their errors.
  holder[what] = v;
  out = ctx.ReadEntityId(holder, what.c_str());
}
// The array replaces the form's default list as a whole, so [] empties it. A bad element is
// reported and stays as a default item at its index, which keeps the later elements in their
// places.
template <class T>
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, std::vector<T>& out) {
  if (!v.is_array()) {
    ctx.Error(what + ": expected an array");
    return;
  }
  std::vector<T> items(v.size());
  for (size_t i = 0; i < v.size(); ++i) Read(v[i], what + "[" + std::to_string(i) + "]", ctx, items[i]);
  out = std::move(items);
}
template <class K, class V>
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, DictEntry<K, V>& out) {
  // With both keys present, a size of 2 rules out a third one, and the lookups below can rely on
  // key and value being there.
  if (!v.is_object() || !v.contains("key") || !v.contains("value") || v.size() != 2) {
    ctx.Error(what + ": expected {\"key\": .., \"value\": ..}");
    return;
  }
  Read(v["key"], what + ".key", ctx, out.key);
  Read(v["value"], what + ".value", ctx, out.value);
}
template <class P>
  requires std::is_base_of_v<RecordPrototypeOf<P, typename P::Record>, P>
void Read(const json& v, const std::string& what, PrototypeReadContext& ctx, P& out) {
  ReadForm(v, what, ctx, out);
}

// Matches by prefix for the numbered fields, so colliderIndex and colliderIndex2 both count, but
// by the whole name for colliderExtraIndex.
bool IsStaticColliderField(std::string_view name) {
  return name.starts_with("colliderIndex") || name == "colliderExtraIndex";
}

// Lives for one ReadForm call and borrows that call's object, path and context. The list of known
// names grows as the form visits its fields.
struct FieldReader {
  const json& j;
  const std::string& prefix;
  PrototypeReadContext& ctx;
  std::vector<std::string> known;

  template <class T, class M>
  void operator()(const char* name, T& field, M) {
    // ReadForm later compares the object's keys with these names; a field not recorded here would
    // be reported as unknown.
    known.emplace_back(name);
    auto it = j.find(name);
    // Absence keeps the default. A JSON null is a present value and goes on to be read like any
    // other.
    if (it == j.end()) return;
    std::string what = prefix.empty() ? std::string(name) : prefix + "." + name;
    // The collider lookup applies to direct int32_t fields. Numbers inside a list go through the
    // plain int32_t overload, which takes no collider names.
    if constexpr (std::is_same_v<T, int32_t>) {
      if (IsStaticColliderField(name)) {
        json holder = json::object();
        holder[what] = *it;
        field = ctx.ReadStaticColliderIndex(holder, what.c_str());
        return;
      }
    }
    Read(*it, what, ctx, field);
  }
};

// Runs in two passes: the form pulls the fields it knows, then the leftover keys are reported.
template <class P>
void ReadForm(const json& j, const std::string& what, PrototypeReadContext& ctx, P& form) {
  if (!j.is_object()) {
    ctx.Error((what.empty() ? std::string("component") : what) + ": expected an object");
    return;
  }
  FieldReader reader{j, what, ctx, {}};
  form.Fields(reader);
  // Has to follow Fields: before that call the known list is empty, and each key would be reported
  // as unknown.
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool found = false;
    for (const auto& k : reader.known) found = found || k == it.key();
    if (!found)
      ctx.Error("unknown field \"" + (what.empty() ? it.key() : what + "." + it.key()) + "\"");
  }
}

// The form is returned even when some of its fields had errors, so a non-null result does not mean
// a clean read; the context holds the errors.
template <class P>
void Add(PrototypeReaderRegistry& registry) {
  registry.Register(P::kComponentName,
                    [](const json& j, PrototypeReadContext& ctx) -> std::shared_ptr<const ComponentPrototype> {
                      if (!j.is_object()) {
                        ctx.Error("expected an object");
                        return nullptr;
                      }
                      auto form = std::make_shared<P>();
                      // The empty path makes top-level errors start with the field's own name.
                      ReadForm(j, std::string(), ctx, *form);
                      return form;
                    });
}

}  // namespace

// A component type gets its reader from its line here, so a new form has to be added to this list
// before files can use it.
void RegisterPrototypeReaders(PrototypeReaderRegistry& registry) {
  Add<AbilityAutoRegeneration_Prototype>(registry);
  Add<AbilityByLegs_Prototype>(registry);
  Add<AbilityCanOnlyBeOne_Prototype>(registry);
  Add<AbilityDailyFruit_Prototype>(registry);
  Add<AbilityDevilPact_Prototype>(registry);
  Add<AbilityFirstTimes_Prototype>(registry);
  Add<AbilityLetsLowerTheTemperature_Prototype>(registry);
  Add<AbilityLetsLowerTheTemperatureOnKid_Prototype>(registry);
  Add<AbilityLookingForSacrifices_Prototype>(registry);
  Add<AbilityMadeInChina_Prototype>(registry);
  Add<AbilityMasterAmmo_Prototype>(registry);
  Add<AbilityMasterGunsmith_Prototype>(registry);
  Add<AbilityParkour_Prototype>(registry);
  Add<AbilitySlippery_Prototype>(registry);
  Add<AbilitySurviveInstint_Prototype>(registry);
  Add<AmmunitionFields_Prototype>(registry);
  Add<AppleHealFields_Prototype>(registry);
  Add<AutoDestructItCanOnlyBeOne_Prototype>(registry);
  Add<AutoInteract_Prototype>(registry);
  Add<CharacterFields_Prototype>(registry);
  Add<Collectable_Prototype>(registry);
  Add<CollectableAmmoInWeapon_Prototype>(registry);
  Add<ControllableWall_Prototype>(registry);
  Add<EnviromentZone_Prototype>(registry);
  Add<HealFields_Prototype>(registry);
  Add<IAAgent_Prototype>(registry);
  Add<IABehaviour_Prototype>(registry);
  Add<InteractCollider_Prototype>(registry);
  Add<InteractColliderDouble_Prototype>(registry);
  Add<InteractableAutoOpenDoor_Prototype>(registry);
  Add<InteractableChest_Prototype>(registry);
  Add<InteractableDoorFields_Prototype>(registry);
  Add<InteractableDoubleDoorFields_Prototype>(registry);
  Add<InteractableFields_Prototype>(registry);
  Add<InteractableHideoutFields_Prototype>(registry);
  Add<InteractableKey_Prototype>(registry);
  Add<InteractableObstacleFields_Prototype>(registry);
  Add<InteractablePX_Prototype>(registry);
  Add<InteractablePoc_Prototype>(registry);
  Add<InteractablePocSpecial_Prototype>(registry);
  Add<InteractablePortalFields_Prototype>(registry);
  Add<KeyPorter_Prototype>(registry);
  Add<LootArea_Prototype>(registry);
  Add<LootAreaGenerator_Prototype>(registry);
  Add<Parkour_Prototype>(registry);
  Add<PortalHunter_Prototype>(registry);
  Add<ProjectileFields_Prototype>(registry);
  Add<SingletonChestSetup_Prototype>(registry);
  Add<SingletonGameController_Prototype>(registry);
  Add<SingletonPortal_Prototype>(registry);
  Add<SingletonTeams_Prototype>(registry);
  Add<SingletonTracker_Prototype>(registry);
  Add<SpawnComponent_Prototype>(registry);
  Add<SpawnPortalComponent_Prototype>(registry);
  Add<TutorialPosition_Prototype>(registry);
  Add<TutorialTrigger_Prototype>(registry);
  Add<VfxFields_Prototype>(registry);
  Add<VfxTrigger_Prototype>(registry);
  Add<WeaponFields_Prototype>(registry);
}

const PrototypeReaderRegistry& GameReaders() {
  // Built on the first call, which C++ makes safe across threads, and const from then on. The
  // reference stays valid until static objects are destroyed at exit.
  static const PrototypeReaderRegistry readers = [] {
    PrototypeReaderRegistry r;
    RegisterEngineReaders(r);
    RegisterPrototypeReaders(r);
    return r;
  }();
  return readers;
}

}  // namespace ht
