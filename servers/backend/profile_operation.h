// What one profile operation of the backend sees, and the method table the operations
// are registered in (profile_operations_selections.cpp, _claims.cpp, _friends.cpp).
//
// An operation reads its request record, changes the sender's profile (and, for the
// friend methods, other players' profiles fetched through the store) and answers with
// the values that changed, balances absolute. It runs inside the request's one
// transaction: a reply with a code other than 0 keeps nothing, and a repeat of an
// answered request id never reaches it.
//
// The backend decides: prices come from the offers file and the catalogue, never from
// the request; an id the catalogue or the profile does not hold is refused.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "servers/backend/profile_content.h"
#include "simulation/model/game_info_data.h"

namespace ht {

// Reply codes of the profile operations besides 0 (the friend methods keep the codes
// their screens know: 1 already sent, 100 no such player, 101 their list is full,
// 102 own list is full, 103 they take no requests).
namespace OperationCode {
inline constexpr int kOk = 0;
inline constexpr int kRefused = 1;         // the profile cannot do this now
inline constexpr int kNotEnough = 2;       // a balance is short of the price
inline constexpr int kAlreadyDone = 3;     // claimed, bought or used already
inline constexpr int kUnknownId = 4;       // an id the catalogue, offers or profile lacks
inline constexpr int kBadProof = 5;        // the platform sign-in proof does not check
inline constexpr int kAccountElsewhere = 6;  // that platform account holds another profile
inline constexpr int kStoreClosed = 20;    // paid with real money: the store takes those
inline constexpr int kFriendAlreadySent = 1;
inline constexpr int kFriendNoPlayer = 100;
inline constexpr int kFriendTheirListFull = 101;
inline constexpr int kFriendOwnListFull = 102;
inline constexpr int kFriendBlocked = 103;
}  // namespace OperationCode

using ProfileJson = nlohmann::ordered_json;

// The store seen from an operation, within the request's transaction.
class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  // Another player's profile; null when there is none. A profile fetched here is saved
  // with the sender's when the reply's code is 0.
  virtual ProfileJson* OtherPlayer(const std::string& guid) = 0;
  // Up to `limit` guids of the players who played last, the sender excluded.
  virtual std::vector<std::string> RecentPlayers(const std::string& except, int limit) = 0;
  // The guid of another profile linked to this platform account; "" when none.
  virtual std::string AccountHolder(const std::string& account, const std::string& except) = 0;
  // A further device secret of account `guid`, for a device that proved it owns the
  // account (its other devices keep theirs); kept whatever the reply's code.
  virtual std::string NewDeviceSecret(const std::string& guid) = 0;
  // Opens one lootbox of the catalogue onto `profile`: the box's record for the answer;
  // the changed items and kids are added to the two lists.
  virtual ProfileJson OpenLootbox(ProfileJson& profile, int32_t type, ProfileJson& changedItems,
                                  ProfileJson& changedKids) = 0;
};

struct OperationContext {
  ProfileJson& profile;
  const ProfileJson& request;
  const GameInfoData& catalogue;
  const ProfileContent& content;
  ProfileStore& store;
  std::string today;  // the server's day, "yyyy-MM-dd"
  int64_t now = 0;    // Unix seconds
  const std::string& signinKey;  // the services' shared key
  bool dayBegan = false;          // this request brought the profile to a new day
};

struct OperationReply {
  int code = OperationCode::kRefused;
  std::string data = "{}";
};
using OperationHandler = OperationReply (*)(OperationContext&);
using OperationTable = std::map<std::string, OperationHandler>;

// Every registered profile operation by method name.
const OperationTable& ProfileOperations();
void AddSelectionOperations(OperationTable& table);
void AddClaimOperations(OperationTable& table);
void AddFriendOperations(OperationTable& table);

// The day's content of a profile (daily offers, the login calendar, the video-gift bar,
// the gift box's count): brought to `today` when the day changed. Also what a new
// profile gets: every offer group, the tasks, the welcome mail, emote slots, the
// starter avatar and banner.
// True when the day changed.
bool RefreshProfileDay(ProfileJson& profile, const GameInfoData& catalogue, const ProfileContent& content,
                       const std::string& today);
void AddNewProfileContent(ProfileJson& profile, const GameInfoData& catalogue, const ProfileContent& content,
                          const std::string& today);

// An offer as a profile's group lists it, not bought yet.
ProfileJson OfferRecord(const ProfileContent::Offer& offer);

// ---- helpers the operations share --------------------------------------------------------------

// Profiles are ordered JSON: adding a key to an object moves its members, so code holds
// no reference to a member across an insertion into the same object.
// A member of an object; null (never inserted) when there is none.
const ProfileJson& Child(const ProfileJson& j, const char* key);
std::string JsonTextField(const ProfileJson& j, const char* key);
// False when the key is missing or not an integer of 32 bits.
bool JsonIntField(const ProfileJson& j, const char* key, int32_t& out);
bool JsonBoolField(const ProfileJson& j, const char* key, bool& out);
int32_t JsonInt(const ProfileJson& j, const char* key);
// "yyyy-MM-dd HH:mm:ss" of a Unix time, UTC.
std::string TimeText(int64_t unixSeconds);
ProfileJson* FindEntry(ProfileJson& list, const char* idKey, int32_t id);
// Whether the video a request pays with was watched. Taken on the client's word for now:
// the one place where the ad reward token that proves a watched video is to be checked
// once the ads service issues it.
bool VideoWatched(OperationContext& ctx);
// Takes a price of OfferCostType (Money 0, Gems 1, Coins 2, Videos 3, Free 4) from
// the profile; the refusal's code when it cannot be paid (real money is the store's).
int PayPrice(OperationContext& ctx, int32_t costType, int32_t price);
// A refusal with its reason (one log line naming the method and the reason only).
OperationReply Refusal(const char* method, int code, const std::string& why);

// What an answer carries after grants: the changed items and kids (absolute values) and
// the lootboxes opened.
struct Grants {
  ProfileJson items = ProfileJson::array();
  ProfileJson kids = ProfileJson::array();
  ProfileJson boxes = ProfileJson::array();
  void NoteItem(const ProfileJson& owned);
  void NoteKid(const ProfileJson& kid);
};
// Grants one reward of GameInfoData::RewardType; false (nothing granted) for an id or
// kind the catalogue does not know. Kid soul points go to `idType`'s kid, or the
// selected kid when idType is negative.
bool GrantReward(OperationContext& ctx, int32_t type, int32_t idType, int32_t amount, Grants& grants);
// Grants a whole item (every fragment it needs); false for an unknown item.
bool GrantWholeItem(OperationContext& ctx, int32_t idItem, Grants& grants);
// The season's experience with its level-ups.
void AddSeasonExp(const GameInfoData& catalogue, ProfileJson& season, int32_t exp);
// The reward answer: balances, the changed items and kids, the boxes, and the current
// season's values.
ProfileJson RewardAnswer(const ProfileJson& profile, const Grants& grants);

}  // namespace ht
