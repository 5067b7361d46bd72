// Structs: client-wide constants and the small enumerations several subsystems share.
// Many of these values are turned into text by the names of their values (analytics
// parameters, sprite lookup), so the value names are interface, spelling included.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/math.h"

namespace ht {

struct Structs {
  // How often a failed backend request is sent again before it is given up.
  static constexpr int32_t trysWS = 5;
  // Tint of the HUD's crouch and aim icons while those modes are on.
  static const Color colorButtonGame;

  enum class AtlasTypes : int32_t { UI = 0 };
  enum class MeleeWeaponNames : int32_t { Bat = 0 };
  enum class RangedWeaponNames : int32_t { Shotgun = 0, MachineGun = 1, Slingshot = 2, HandGun = 3 };
  enum class WeaponRarities : int32_t { Common = 0, Rare = 1, Epic = 2, Legendary = 3 };
  enum class Zones : int32_t { Outside = 0, School = 1, Laberynth = 2, Church = 3, Cementery = 4, GreenHouse = 5 };
  enum class LootType : int32_t { Map = 0, Chest = 1, Player = 2, Wardrobe = 3, Locker = 4 };
  enum class ItemType : int32_t { Weapon = 0, Chest = 1, POC = 2, AppleHeal = 3, Heal = 4, Ammunition = 5 };
  enum class LinkButtonType : int32_t {
    Feedback = 0, Twitter = 1, Discord = 2, Tiktok = 3, Facebook = 4, Youtube = 5, Instagram = 6,
    GooglePlay = 7, AppleStore = 8, Web = 9
  };
  enum class CustomizeState : int32_t { Categories = 0, Customizables = 1 };
  enum class PushNotificationType : int32_t { Kill = 0, Disconnect = 1, PickUpItem = 2 };
  enum class OrderType : int32_t { Date = 0, Rarity = 1, Alphabetic = 2, Type = 3 };
  enum class PopUpTurn : int32_t {
    SpecialOffer = 0, HorrorPass = 1, VideoPanel = 2, EventOffer = 3, SkinsPack = 4, SoulPointsOffer = 5,
    ExclusiveOffer = 6
  };
  enum class PlayerSocialType : int32_t { Friend = 0, Suggested = 1, Invites = 2, PendingFriend = 3, FriendParty = 4 };
  enum class ResourcesAnimated : int32_t { CoinsBurst = 0, GemsBurst = 1, ExpBurst = 2, SoulsBurst = 3 };
  enum class ResourcesAnimation : int32_t { Linear = 0, Curve = 1 };
  enum class Difficulty : int32_t { Easy = 0, Medium = 1, Hard = 2 };
};

// The name of a value; a number outside the enumeration gives its decimal digits.
std::string ToString(Structs::AtlasTypes value);
std::string ToString(Structs::MeleeWeaponNames value);
std::string ToString(Structs::RangedWeaponNames value);
std::string ToString(Structs::WeaponRarities value);
std::string ToString(Structs::Zones value);
std::string ToString(Structs::LootType value);
std::string ToString(Structs::ItemType value);
std::string ToString(Structs::LinkButtonType value);
std::string ToString(Structs::CustomizeState value);
std::string ToString(Structs::PushNotificationType value);
std::string ToString(Structs::OrderType value);
std::string ToString(Structs::PopUpTurn value);
std::string ToString(Structs::PlayerSocialType value);
std::string ToString(Structs::ResourcesAnimated value);
std::string ToString(Structs::ResourcesAnimation value);
std::string ToString(Structs::Difficulty value);

}  // namespace ht
