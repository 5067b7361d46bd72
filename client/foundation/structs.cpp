/*
 * Turns the shared enumerations into text and defines the one shared colour. Each ToString
 * overload passes its value and a list of names to NameOf, which uses the number as an index. The
 * lists repeat the enumerators by hand, so a value added or moved in the header needs the same
 * change here.
 */
#include "client/foundation/structs.h"

#include <initializer_list>
#include <string_view>

namespace ht {

// The literal has to stay parseable, because the result is dereferenced without a check while
// static objects are being initialised.
const Color Structs::colorButtonGame = *Color::ParseHtml("#ff2e90");

namespace {
// Names must stand in value order from 0 without gaps. WeaponRarities 2 gives Epic; 7 is past the
// four names and gives the text 7. The test for a negative number comes before the cast to size_t,
// which would turn -1 into a huge index.
template <class E>
std::string NameOf(E value, std::initializer_list<std::string_view> names) {
  auto n = static_cast<int32_t>(value);
  if (n >= 0 && static_cast<size_t>(n) < names.size()) return std::string(names.begin()[n]);
  return std::to_string(n);
}
}  // namespace

std::string ToString(Structs::AtlasTypes v) { return NameOf(v, {"UI"}); }
std::string ToString(Structs::MeleeWeaponNames v) { return NameOf(v, {"Bat"}); }
std::string ToString(Structs::RangedWeaponNames v) {
  return NameOf(v, {"Shotgun", "MachineGun", "Slingshot", "HandGun"});
}
std::string ToString(Structs::WeaponRarities v) { return NameOf(v, {"Common", "Rare", "Epic", "Legendary"}); }
std::string ToString(Structs::Zones v) {
  return NameOf(v, {"Outside", "School", "Laberynth", "Church", "Cementery", "GreenHouse"});
}
std::string ToString(Structs::LootType v) { return NameOf(v, {"Map", "Chest", "Player", "Wardrobe", "Locker"}); }
std::string ToString(Structs::ItemType v) {
  return NameOf(v, {"Weapon", "Chest", "POC", "AppleHeal", "Heal", "Ammunition"});
}
std::string ToString(Structs::LinkButtonType v) {
  return NameOf(v, {"Feedback", "Twitter", "Discord", "Tiktok", "Facebook", "Youtube", "Instagram", "GooglePlay",
                    "AppleStore", "Web"});
}
std::string ToString(Structs::CustomizeState v) { return NameOf(v, {"Categories", "Customizables"}); }
std::string ToString(Structs::PushNotificationType v) { return NameOf(v, {"Kill", "Disconnect", "PickUpItem"}); }
std::string ToString(Structs::OrderType v) { return NameOf(v, {"Date", "Rarity", "Alphabetic", "Type"}); }
std::string ToString(Structs::PopUpTurn v) {
  return NameOf(v, {"SpecialOffer", "HorrorPass", "VideoPanel", "EventOffer", "SkinsPack", "SoulPointsOffer",
                    "ExclusiveOffer"});
}
std::string ToString(Structs::PlayerSocialType v) {
  return NameOf(v, {"Friend", "Suggested", "Invites", "PendingFriend", "FriendParty"});
}
std::string ToString(Structs::ResourcesAnimated v) {
  return NameOf(v, {"CoinsBurst", "GemsBurst", "ExpBurst", "SoulsBurst"});
}
std::string ToString(Structs::ResourcesAnimation v) { return NameOf(v, {"Linear", "Curve"}); }
std::string ToString(Structs::Difficulty v) { return NameOf(v, {"Easy", "Medium", "Hard"}); }

}  // namespace ht
