// The world's entity views: which map entities get which view object in a running match
// (doors, double doors, chests, hideouts, pick-ups, experience pick-ups, the portal), and
// the templates those objects are made from. The character views' rules come first, so a
// character is never taken for a map object.
//
//   RegisterWorldTemplates(engine.resources());   // once, with the character templates
//   AddCharacterViews(runner.views);
//   AddWorldViews(runner.views);
#pragma once

namespace ht {

class EntityViewBinding;
class ResourceRegistry;

inline constexpr const char* kDoorTemplate = "World/Door";
inline constexpr const char* kDoubleDoorTemplate = "World/DoubleDoor";
inline constexpr const char* kChestTemplate = "World/Chest";
inline constexpr const char* kHideoutTemplate = "World/Hideout";
inline constexpr const char* kPickupTemplate = "World/Pickup";
inline constexpr const char* kExperienceTemplate = "World/Experience";
inline constexpr const char* kPortalTemplate = "World/Portal";

void RegisterWorldTemplates(ResourceRegistry& into);
void AddWorldViews(EntityViewBinding& binding);

}  // namespace ht
