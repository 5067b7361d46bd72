// PlayerManager: claims of gifts and rewards, the mailbox, the platform account link,
// the kills lootbox and the video gift box.
#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "client/foundation/events_manager.h"
#include "client/foundation/json_helpers.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "platform/crypto/crypt_manager.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace ht {

namespace {

using RewardType = GameInfoData::RewardType;

// The backend's code for a platform account that already holds another profile.
constexpr int kAccountElsewhere = 6;

// Replaces the first occurrence only; text without the key comes back unchanged.
std::string Replace(std::string text, const std::string& key, const std::string& value) {
  if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
  return text;
}

// The kills lootbox's answer, read for both the opening and the refresh; false (logged)
// when it cannot be read.
bool ReadLootboxKills(const WebrequestManager::Response& response, PlayerRequests::ResponseLootboxKills& answer) {
  // The assignment happens only after a complete read, so on failure the caller's answer keeps its
  // earlier contents.
  try {
    answer = JsonRead<PlayerRequests::ResponseLootboxKills>(response.data);
    return true;
  } catch (const std::exception&) {
    EngineLog::Warning("the kills lootbox answer could not be read");
    return false;
  }
}

}  // namespace

// Runs the callback only after a confirmed and readable answer; a refusal or an unreadable answer
// ends without it.
void PlayerManager::ClaimRewardRateus(Callback callback) {
  const PlayerRequests::RequestPlayer request{data.guid};
  Send("player_claimrateus", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_claimrateus")) return;
         try {
           // The answer is read as a whole profile, but only its gems are taken over. Reading
           // comes before both assignments, so a failure leaves the gems and the claimed mark
           // untouched.
           const auto answer = JsonRead<PlayerDataBase>(response.data);
           data.gems = answer.gems;
           data.claimRateus = true;
         } catch (const std::exception&) {
           EngineLog::Warning("the rate-us answer could not be read");
           return;
         }
         EventsManager::CastChangeGems(data.gems);
         if (callback) callback();
       },
       true, false);
}

void PlayerManager::ClaimRewardBarAd(Callback callback) {
  const PlayerRequests::RequestPlayer request{data.guid};
  Send("player_claimbarad", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         // A refused claim gives nothing and marks nothing.
         if (!Succeeded(response, "player_claimbarad")) return;
         ProfileAnalytics::Get().SetSource("adsGifts");
         GetRewards(response.data, true, true);
         // The answer is not asked which entry was claimed: the first unclaimed one is marked, so
         // the list's order matters. If the first of three is claimed, the second is marked and
         // the third waits for another claim. With none left, nothing is marked and the callback
         // still runs.
         for (auto& entry : data.barAdsRewards.listRewards)
           if (!entry.claimed) {
             entry.claimed = true;
             break;
           }
         if (callback) callback();
       },
       true, true);
}

// indexReward is a position in dailyRewardsManager.listRewards, counted from 0, and goes to the
// backend as it is.
void PlayerManager::ClaimDailyReward(int32_t indexReward, Callback callback) {
  const PlayerRequests::RequestDailyReward request{data.guid, indexReward};
  Send("player_claimdailyreward", JsonText(request),
       [this, indexReward, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_claimdailyreward")) return;
         // The rewards are applied before the local checks, since the backend has already accepted
         // the claim. Those checks guard the day marks, the popup, the event and the callback,
         // none of which happen for an index out of range or a day that is not CanClaim.
         GetRewards(response.data, false, false);
         auto& days = data.dailyRewardsManager.listRewards;
         if (indexReward < 0 || static_cast<size_t>(indexReward) >= days.size()) return;
         auto& day = days[static_cast<size_t>(indexReward)];
         if (day.claimState != DailyRewardsManager::ClaimState::CanClaim) return;
         day.claimState = DailyRewardsManager::ClaimState::Claimed;
         // The last day has no successor: with 7 days and index 6, 7 < 7 is false. The following
         // day becomes NextReward, not CanClaim, so the check above still turns it away until its
         // state changes elsewhere.
         if (static_cast<size_t>(indexReward) + 1 < days.size())
           days[static_cast<size_t>(indexReward) + 1].claimState = DailyRewardsManager::ClaimState::NextReward;
         // Only items carry an id; other types pass -1. The popup gets no callback of its own, so
         // the caller's runs below without waiting for it to close.
         ProfileScreens::Get().ShowRewards({{day.type, day.amount, day.type == RewardType::Item ? day.idType : -1}}, {});
         EventsManager::CastChangeDailyRewards();
         if (callback) callback();
       },
       true, true);
}

// Sends the task's id in the index field of the daily reward request. In the task itself,
// dificulty holds the reward's type, exp its amount, and withBattlePass marks it as claimed.
void PlayerManager::ClaimTaskReward(int32_t idTask, Callback callback) {
  const PlayerRequests::RequestDailyReward request{data.guid, idTask};
  Send("player_claimtaskreward", JsonText(request),
       [this, idTask, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_claimtaskreward")) return;
         auto& tasks = data.taskManager.listChallenges;
         auto task = std::find_if(tasks.begin(), tasks.end(), [&](const auto& t) { return t.id == idTask; });
         // Worked out before GetRewards because it is passed to it. The iterator is used again
         // afterwards, so GetRewards must leave the elements of listChallenges in place.
         const bool soul = task != tasks.end() && task->dificulty == static_cast<int32_t>(RewardType::GenericSoulPoints);
         GetRewards(response.data, false, soul);
         // An unknown task or one already marked gets no popup and no callback, though the
         // answer's rewards have been applied.
         if (task == tasks.end() || task->withBattlePass) return;
         task->withBattlePass = true;
         // Soul points skip the popup here and run the callback at once; for other types the
         // callback is handed to ShowRewards.
         if (soul) {
           if (callback) callback();
           return;
         }
         ProfileScreens::Get().ShowRewards({{static_cast<RewardType>(task->dificulty), task->exp, -1}}, callback);
       },
       true, true);
}

// The character's id matters only to the request; what the player receives is read from the answer
// by GetRewards.
void PlayerManager::ClaimSoulPoints(int32_t idCharacter, Callback callback) {
  const PlayerRequests::RequestSelectedCharacter request{data.guid, true, idCharacter};
  Send("player_claimsoulpoints", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_claimsoulpoints")) return;
         GetRewards(response.data, false, true);
         if (callback) callback();
       },
       true, true);
}

// ---- the mailbox ---------------------------------------------------------------------------

void PlayerManager::ClaimMail(int32_t idMail, ScreenPoint, Callback callback) {
  // The screen point is unnamed and has no effect on the claim.
  const PlayerRequests::RequestMail request{data.guid, idMail};
  Send("player_claimmail", JsonText(request),
       [this, idMail, callback = std::move(callback)](const Response& response) {
         // A refused claim leaves the mail unclaimed, its rewards still to take.
         if (!Succeeded(response, "player_claimmail")) return;
         GetRewards(response.data, false, false);
         auto& mails = data.mailsManager.listMails;
         auto mail = std::find_if(mails.begin(), mails.end(), [&](const auto& m) { return m.idMail == idMail; });
         // If the mail has left the list since the request, its rewards stand, but there is no
         // popup and the callback does not run.
         if (mail == mails.end()) return;
         std::vector<RewardEntry> gains;
         // The popup lists the rewards held in the local mail, not those in the answer that
         // GetRewards has just applied.
         for (const auto& r : mail->listRewards) gains.push_back({r.type, r.amount, r.type == RewardType::Item ? r.idType : -1});
         // The mail is marked claimed and viewed in the popup's callback, not when the answer
         // arrives. It is looked up again by id because the list may have changed in the meantime,
         // for instance through RemoveMail, which would leave the iterator above invalid.
         ProfileScreens::Get().ShowRewards(gains, [this, idMail, callback] {
           ProfileAnalytics::Get().SetSource("inbox");
           for (auto& m : data.mailsManager.listMails)
             if (m.idMail == idMail) m.claimed = m.viewed = true;
           if (callback) callback();
         });
       },
       true, true);
}

void PlayerManager::ViewMail(int32_t idMail, Callback callback) {
  const PlayerRequests::RequestMail request{data.guid, idMail};
  Send("player_viewmail", JsonText(request),
       [this, idMail, callback = std::move(callback)](const Response& response) {
         // The mail stays unviewed locally until the backend confirms, and on failure the callback
         // is not run.
         if (!Succeeded(response, "player_viewmail")) return;
         for (auto& m : data.mailsManager.listMails)
           if (m.idMail == idMail) m.viewed = true;
         if (callback) callback();
       },
       false, true);
}

void PlayerManager::RemoveMail(int32_t idMail, Callback callback) {
  const PlayerRequests::RequestMail request{data.guid, idMail};
  Send("player_removemail", JsonText(request),
       [this, idMail, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_removemail")) return;
         auto& mails = data.mailsManager.listMails;
         // remove_if moves the kept mails forward and erase cuts off the rest. An id that is not
         // in the list removes nothing, and the callback runs all the same.
         mails.erase(std::remove_if(mails.begin(), mails.end(), [&](const auto& m) { return m.idMail == idMail; }),
                     mails.end());
         if (callback) callback();
       },
       false, true);
}

// ---- the platform account ------------------------------------------------------------------

void PlayerManager::SecureAccount(const std::string& account, const std::string& proof, Callback callback) {
  // There are three outcomes: the link is accepted and stored, the account turns out to hold
  // another profile and the player chooses between the two, or the request is refused and nothing
  // changes. The refusal does not run the callback.
  PlayerRequests::RequestDataPlayer request{data.guid, account, proof};
  Send("player_secureAccount", JsonText(request),
       [this, account, callback = std::move(callback)](const Response& response) {
         // The code is examined directly, not through Succeeded, because one of the error codes
         // carries an answer that is needed below.
         if (response.code == WebrequestManager::CodeErrors::NoError) {
           PlayerPrefs::SetString("ACCOUNTPLAYER", CryptManager::EncryptString(account));
           data.account = account;
           if (callback) callback();
           return;
         }
         if (static_cast<int>(response.code) != kAccountElsewhere) {
           Succeeded(response, "player_secureAccount");  // refused (a proof that does not check): logged, nothing
           return;
         }
         PlayerRequests::ResponsePlayerAccount other;
         // Without a readable description of the other profile there is nothing to offer: no alert
         // appears, the stored account stays and the callback is not run.
         try {
           other = JsonRead<PlayerRequests::ResponsePlayerAccount>(response.data);
         } catch (const std::exception&) {
           EngineLog::Warning("the account answer could not be read");
           return;
         }
         auto& terms = Localisation::Current();
         std::string text = terms.GetTerm("OptionsAccountRecover");
         text = Replace(text, "{1}", other.nickName);
         text = Replace(text, "{2}", std::to_string(other.items));
         text = Replace(text, "{3}", other.seasonLevel);
         text = Replace(text, "{4}", other.seasonNumber);
         // The backend acts for that profile only with a device secret of its own.
         const auto card = nlohmann::json::parse(response.data, nullptr, false);
         // A missing or non-string deviceSecret leaves this empty, and the alert is shown
         // regardless.
         const std::string secret =
             card.is_object() && card.contains("deviceSecret") && card["deviceSecret"].is_string()
                 ? card["deviceSecret"].get<std::string>()
                 : std::string();
         // The first action moves this device to the other profile, the second keeps the current
         // one. Both capture copies, since the player may answer long after the response is gone.
         // Only the second runs the callback; the first ends in switchProfile.
         ProfileScreens::Get().ShowAlert(
             terms.GetTerm("GameMessageWarningTitle"), text,
             [account, guid = other.guid, secret] {
               // Profile id, secret and account belong together, so all three are stored before
               // switchProfile runs. The profile in memory is not altered here.
               PlayerPrefs::SetString("GUIDPLAYER", CryptManager::EncryptString(guid));
               PlayerPrefs::SetString("SECRETPLAYER", CryptManager::EncryptString(secret));
               PlayerPrefs::SetString("ACCOUNTPLAYER", CryptManager::EncryptString(account));
               if (switchProfile) switchProfile();
             },
             [this, callback] {
               // Keeping the current profile leaves it without a linked account, both in the
               // preferences and in memory.
               PlayerPrefs::DeleteKey("ACCOUNTPLAYER");
               data.account.clear();
               if (callback) callback();
             });
       },
       true, true);
}

// The linked account is sent along from data.account, and the local copies are removed only after
// the backend agrees, so a failed request leaves the link intact.
void PlayerManager::UnsecureAccount(Callback callback) {
  const PlayerRequests::RequestDataPlayer request{data.guid, data.account, ""};
  Send("player_unsecureAccount", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_unsecureAccount")) return;
         PlayerPrefs::DeleteKey("ACCOUNTPLAYER");
         data.account.clear();
         if (callback) callback();
       },
       true, true);
}

// ---- the kills lootbox ---------------------------------------------------------------------

void PlayerManager::OpenLootboxKills(Callback callback) {
  // The box goes round three states: opening it here sets Waiting, RefreshLootboxKills sets
  // Active, and SendFinishGameData sets Open once the kills suffice. The state is not checked
  // before sending, so refusing an early opening is up to the backend.
  const PlayerRequests::RequestPlayer request{data.guid};
  Send("player_openlootboxkills", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_openlootboxkills")) return;
         PlayerRequests::ResponseLootboxKills answer;
         // An unreadable answer leaves the old box as it is, kills included, and gives no
         // contents.
         if (!ReadLootboxKills(response, answer)) return;
         GetLootbox(answer.lootbox, true);
         auto& box = data.lootboxKillsManager;
         // The same answer brings the contents of this box and the kid, kill target and refresh
         // time of the next one. The count must restart here, as the refresh does not reset it.
         box.currentKills = 0;
         box.state = LootboxKillsManager::LootboxKillsState::Waiting;
         box.timeRefresh = answer.refreshTime;
         box.kid = static_cast<EnumsID::Kids>(answer.kid);
         box.maxKills = answer.maxKills;
         ProfileAnalytics::Get().NamedEvent("open_soulbox");
         ProfileScreens::Get().OpenLootbox(answer.lootbox);
         EventsManager::CastChangeLootboxKills();
         if (callback) callback();
       },
       true, true);
}

// Makes the box active again with the kid and times from the answer. currentKills and maxKills
// keep what the opening set.
void PlayerManager::RefreshLootboxKills(Callback callback) {
  const PlayerRequests::RequestPlayer request{data.guid};
  Send("player_refreshlootboxkills", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_refreshlootboxkills")) return;
         PlayerRequests::ResponseLootboxKills answer;
         if (!ReadLootboxKills(response, answer)) return;
         auto& box = data.lootboxKillsManager;
         box.state = LootboxKillsManager::LootboxKillsState::Active;
         box.timeRefresh = answer.refreshTime;
         box.kid = static_cast<EnumsID::Kids>(answer.kid);
         // Both refresh counters are taken from the answer, not counted locally, so they follow
         // the backend.
         box.amountKidRefresh = answer.amountKidRefresh;
         box.amountRefresh = answer.amountRefresh;
         EventsManager::CastChangeLootboxKills();
         if (callback) callback();
       },
       true, true);
}

// ---- the video gift box --------------------------------------------------------------------

void PlayerManager::UpdateAdsAmount(int32_t) {
  // The parameter is ignored: the request asks the backend to count, and amountAds takes the
  // number it returns.
  const PlayerRequests::RequestPlayer request{data.guid};
  Send("player_addads", JsonText(request),
       [this](const Response& response) {
         if (!Succeeded(response, "player_addads")) return;
         try {
           data.amountAds = JsonRead<PlayerDataBase>(response.data).amountAds;
         } catch (const std::exception&) {
           // An unreadable answer keeps the old amount and skips the gift box's redraw, as nothing
           // has changed.
           return;
         }
         ProfileScreens::Get().RefreshGiftBox();
       },
       false, false);
}

// The callback is passed to LoadAllRewards, which decides when it runs; it is not called here. The
// seen mark and the redraw follow as soon as that call returns, so they do not wait for the
// callback.
void PlayerManager::ClaimPiggyBank(Callback callback) {
  const PlayerRequests::RequestPlayer request{data.guid};
  Send("player_claimboxad", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_claimboxad")) return;
         LoadAllRewards(response.data, {}, callback);
         data.seeBoxAds = true;
         ProfileAnalytics::Get().NamedEvent("open_adsbox");
         ProfileScreens::Get().RefreshGiftBox();
       },
       true, true);
}

}  // namespace ht
