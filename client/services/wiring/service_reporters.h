// The platform services wired to the game: the analytics manager's hooks (the loaded
// profile, the app object's progress markers, the terms screen's consent, the server's
// time), the match's and the profile's analytics reporters over it, the analytics file,
// and the installation's pseudonym key. The client program installs them once at boot.
//
//   InstallServiceReporters({userData / "analytics.jsonl", userData / "analytics.key"});
//
// The match reporter reads what an event concerns from the running match (verified frame;
// positions from the predicted frame, as the character is seen), always through const.
#pragma once

#include <filesystem>
#include <string>

#include "platform/simengine/entity.h"

namespace ht {

class Frame;
struct MatchPlace;

struct ServiceReporterSettings {
  std::filesystem::path analyticsFile;  // the JSON-lines sink; empty: events stay in memory
  std::filesystem::path pseudonymKeyFile;  // made with a random key when missing; empty: no identifiers
};

// False with the reason when the analytics file or the key cannot be used (the game goes
// on: without a key no identifier is sent, without a file events stay in memory).
bool InstallServiceReporters(const ServiceReporterSettings& settings, std::string* why = nullptr);
void UninstallServiceReporters();

// Where a character is for a match event, read from the frames (exposed for tests): the
// match time value, the zone's name and each coordinate rounded to the nearest whole unit
// (the map's cell), ties to even.
MatchPlace PlaceOf(const Frame& verified, const Frame* predicted, EntityRef character, double matchTime);
// The name of the character's selected weapon and of its rarity ("Bat", "Slingshot",
// "Epic"; a number without a name as its decimal text).
std::string WeaponNameOf(const Frame& frame, EntityRef character);
std::string WeaponRarityOf(const Frame& frame, EntityRef character);
// Rounds a 16.16 fixed-point value to the nearest whole number, ties to even.
int32_t RoundToCell(int64_t raw);

}  // namespace ht
