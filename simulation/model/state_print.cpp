/*
 * Renders the simulation state as JSON-like text, one line for a live entity with its components
 * inside. RegisterStatePrinters stores a print function for a component type in the shared
 * ComponentRegistry, and PrintState later looks these up, so registration has to run first for
 * fields to appear. The print functions end in Value, which picks a format by type at compile
 * time. For records, Value passes a Printer to their Stream method, and the Printer calls Value
 * again for a field, so nested records come out as nested objects.
 */
#include "simulation/model/state_print.h"

#include <type_traits>

#include "platform/simengine/engine_components.h"
#include "simulation/model/abilities.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/end_game_type.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/input.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/qstring.h"
#include "simulation/model/singletons.h"
#include "simulation/model/tutorial_components.h"
#include "simulation/model/weapons.h"

namespace ht {

namespace {

std::string Quote(const std::string& text) {
  std::string out = "\"";
  // The loop variable is unsigned on purpose. With a signed char, the bytes of a multi-byte UTF-8
  // character would be negative, pass the test for control characters and index kHex below zero.
  // As it is, they are copied unchanged.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      static const char* kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// Joins the names of the set flags in the order of the list, not by bit value. If the list names
// bits 1 and 2 as A and B, a value of 67 gives "A|B|64", as 67 - 1 - 2 leaves 64 without a name.
template <class E>
std::string FlagNames(E value, std::initializer_list<std::pair<E, const char*>> names) {
  auto bits = static_cast<uint32_t>(value);
  if (bits == 0) return Quote("None");
  std::string out;
  for (auto [flag, name] : names) {
    if (bits & static_cast<uint32_t>(flag)) {
      if (!out.empty()) out += "|";
      out += name;
      // Clearing the bits that were named leaves just the unknown ones for the number added at the
      // end, so no set bit goes unreported.
      bits &= ~static_cast<uint32_t>(flag);
    }
  }
  if (bits) out += (out.empty() ? "" : "|") + std::to_string(bits);
  return Quote(out);
}

// Printer and Value need each other: Printer calls Value for a field, and Value builds a Printer
// for a record. Both are declared ahead of their definitions for that reason.
struct Printer;

template <class T>
std::string Value(const T& v);

// Collects one object. The opening brace is there from the start and Done adds the closing one to
// a copy, so a Printer that received no fields still gives {}.
struct Printer {
  std::string out = "{";
  bool first = true;
  template <class T>
  void operator()(const char* name, const T& field) {
    if (!first) out += ", ";
    first = false;
    out += Quote(name) + ": " + Value(field);
  }
  std::string Done() { return out + "}"; }
};

template <class T>
std::string Value(const T& v) {
  // The order of the branches matters, as the first match wins. Exact types come first, then the
  // general tests for enums, integers, handles, arrays and records; a specific enum placed after
  // the general enum test would print as a bare number.
  if constexpr (std::is_same_v<T, QBoolean>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_same_v<T, FP>) {
    return v.ToString();
  } else if constexpr (std::is_same_v<T, FPVector2>) {
    return "[" + v.X.ToString() + ", " + v.Y.ToString() + "]";
  } else if constexpr (std::is_same_v<T, FPVector3>) {
    return "[" + v.X.ToString() + ", " + v.Y.ToString() + ", " + v.Z.ToString() + "]";
  } else if constexpr (std::is_same_v<T, FPQuaternion>) {
    return "[" + v.X.ToString() + ", " + v.Y.ToString() + ", " + v.Z.ToString() + ", " +
           v.W.ToString() + "]";
  } else if constexpr (std::is_same_v<T, EntityRef>) {
    // The version is printed with the index to tell apart entities that used the same slot at
    // different times. Index 12 with version 3 gives "Entity:12:3".
    return v ? Quote("Entity:" + std::to_string(v.index) + ":" + std::to_string(v.version))
             : "null";
  } else if constexpr (std::is_same_v<T, PlayerRef>) {
    return std::to_string(v.value);
  } else if constexpr (std::is_same_v<T, QString24> || std::is_same_v<T, QString32>) {
    return Quote(v.ToString());
  } else if constexpr (std::is_same_v<T, EndGameType>) {
    return FlagNames(v, {{EndGameType::KillMe, "KillMe"},
                         {EndGameType::KillLast, "KillLast"},
                         {EndGameType::EnterPortal, "EnterPortal"},
                         {EndGameType::FinishTime, "FinishTime"}});
  } else if constexpr (std::is_same_v<T, PickItemType>) {
    return FlagNames(v, {{PickItemType::Weapon, "Weapon"},
                         {PickItemType::Chest, "Chest"},
                         {PickItemType::POC, "POC"},
                         {PickItemType::Apple, "Apple"},
                         {PickItemType::HealKit, "HealKit"},
                         {PickItemType::Ammo, "Ammo"}});
  } else if constexpr (std::is_same_v<T, InputButtons>) {
    return FlagNames(v, {{InputButtons::ButtonWeapon, "ButtonWeapon"},
                         {InputButtons::ButtonMelee, "ButtonMelee"},
                         {InputButtons::ButtonRanged, "ButtonRanged"},
                         {InputButtons::ButtonCrouch, "ButtonCrouch"},
                         {InputButtons::ButtonAim, "ButtonAim"},
                         {InputButtons::ButtonHorrorSummon, "ButtonHorrorSummon"},
                         {InputButtons::ButtonHorrorAbility, "ButtonHorrorAbility"},
                         {InputButtons::ButtonHealFriend, "ButtonHealFriend"}});
  } else if constexpr (std::is_same_v<T, InventoryType>) {
    // These values exclude one another, so this is a switch and not FlagNames. A value outside the
    // list falls through to the number below.
    switch (v) {
      case InventoryType::Weapon: return Quote("Weapon");
      case InventoryType::Heal: return Quote("Heal");
      case InventoryType::None: return Quote("None");
    }
    return std::to_string(static_cast<int>(v));
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<long long>(v));
  } else if constexpr (std::is_integral_v<T>) {
    // Small integer types print as numbers and not as characters. A plain bool would also land
    // here and print 1 or 0, unlike QBoolean, which prints true or false.
    return std::to_string(v);
  } else if constexpr (requires { v.handle; }) {
    // The content behind the handle is not printed: Value receives no frame through which it could
    // look the content up.
    return std::to_string(v.handle);  // list or dictionary handle
  } else if constexpr (requires { v.size(); v[0]; }) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + Value(v[i]);
    return out + "]";
  } else if constexpr (requires(Printer& p) { const_cast<T&>(v).Stream(p); }) {
    Printer p;
    // Stream is not const, so the cast is needed to call it on a const record. Printer takes its
    // fields by const reference and does not change them.
    const_cast<T&>(v).Stream(p);
    return p.Done();
  } else {
    // Keeps an unsupported field type compiling; it shows up as "?" in the output.
    return Quote("?");
  }
}

template <class T>
void SetPrinter() {
  // The lambda captures nothing, because T is fixed at compile time. Its cast relies on the
  // registry passing a pointer to a component with the id it was registered under.
  ComponentRegistry::Instance().SetPrinter(ComponentRegistry::IdOf<T>(), [](const void* c) {
    return Value(*static_cast<const T*>(c));
  });
}

struct TransformView {
  FPVector3 position;
  FPQuaternion rotation;
  template <class V>
  void Stream(V& v) {
    HT_FIELD(position);
    HT_FIELD(rotation);
  }
};

}  // namespace

void RegisterStatePrinters() {
  ComponentRegistry::Instance().SetPrinter(ComponentRegistry::IdOf<Transform3D>(), [](const void* c) {
    const auto* t = static_cast<const Transform3D*>(c);
    TransformView view{t->position, t->rotation};
    return Value(view);
  });
  // A component missing from this list is still shown by PrintState, but as its size in bytes
  // instead of its fields, so a new component needs a line here.
  SetPrinter<AbilityAutoRegeneration>();
  SetPrinter<AbilityByLegs>();
  SetPrinter<AbilityCanOnlyBeOne>();
  SetPrinter<AbilityDailyFruit>();
  SetPrinter<AbilityDevilPact>();
  SetPrinter<AbilityFirstTimes>();
  SetPrinter<AbilityLetsLowerTheTemperature>();
  SetPrinter<AbilityLetsLowerTheTemperatureOnKid>();
  SetPrinter<AbilityLookingForSacrifices>();
  SetPrinter<AbilityMadeInChina>();
  SetPrinter<AbilityMasterAmmo>();
  SetPrinter<AbilityMasterGunsmith>();
  SetPrinter<AbilityParkour>();
  SetPrinter<AbilitySlippery>();
  SetPrinter<AbilitySurviveInstint>();
  SetPrinter<AmmunitionFields>();
  SetPrinter<AppleHealFields>();
  SetPrinter<AutoDestructItCanOnlyBeOne>();
  SetPrinter<AutoInteract>();
  SetPrinter<CharacterFields>();
  SetPrinter<Collectable>();
  SetPrinter<CollectableAmmoInWeapon>();
  SetPrinter<ControllableWall>();
  SetPrinter<EnviromentZone>();
  SetPrinter<HealFields>();
  SetPrinter<IAAgent>();
  SetPrinter<IABehaviour>();
  SetPrinter<InteractCollider>();
  SetPrinter<InteractColliderDouble>();
  SetPrinter<InteractableAutoOpenDoor>();
  SetPrinter<InteractableChest>();
  SetPrinter<InteractableDoorFields>();
  SetPrinter<InteractableDoubleDoorFields>();
  SetPrinter<InteractableFields>();
  SetPrinter<InteractableHideoutFields>();
  SetPrinter<InteractableKey>();
  SetPrinter<InteractableObstacleFields>();
  SetPrinter<InteractablePX>();
  SetPrinter<InteractablePoc>();
  SetPrinter<InteractablePocSpecial>();
  SetPrinter<InteractablePortalFields>();
  SetPrinter<KeyPorter>();
  SetPrinter<LootArea>();
  SetPrinter<LootAreaGenerator>();
  SetPrinter<Parkour>();
  SetPrinter<PortalHunter>();
  SetPrinter<ProjectileFields>();
  SetPrinter<SingletonChestSetup>();
  SetPrinter<SingletonGameController>();
  SetPrinter<SingletonPortal>();
  SetPrinter<SingletonTeams>();
  SetPrinter<SingletonTracker>();
  SetPrinter<SpawnComponent>();
  SetPrinter<SpawnPortalComponent>();
  SetPrinter<TutorialPosition>();
  SetPrinter<TutorialTrigger>();
  SetPrinter<VfxFields>();
  SetPrinter<VfxTrigger>();
  SetPrinter<WeaponFields>();
}

std::string PrintState(const Frame& f) {
  const auto& registry = ComponentRegistry::Instance();
  std::string out;
  // Walks the slots in index order and the component types in id order, which gives two prints of
  // the same program a matching layout that can be compared line by line.
  for (int i = 0; i < f.EntityCapacity(); ++i) {
    EntityRef e = f.EntityAt(i);
    if (!e) continue;
    out += "{\"entity\": " + Value(e) + ", \"components\": {";
    bool first = true;
    for (int t = 0; t < registry.Count(); ++t) {
      // Null means the entity does not have this component. An entity with none at all prints an
      // empty components object.
      const void* c = f.RawGet(t, e);
      if (!c) continue;
      const auto& info = registry.Info(t);
      // The parentheses around both conditionals are required, since + binds tighter than ?:. A
      // type of 24 bytes without a printer gives {"bytes": 24}.
      out += (first ? "" : ", ") + Quote(info.name) + ": " +
             (info.print ? info.print(c) : "{\"bytes\": " + std::to_string(info.size) + "}");
      first = false;
    }
    out += "}}\n";
  }
  return out;
}

}  // namespace ht
