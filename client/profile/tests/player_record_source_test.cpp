// The player record's values as the live profile gives them: the party's
// team id, the selected kid's level and allowance, equipped looks, totals.
#include <gtest/gtest.h>

#include "client/profile/player_record_source.h"
#include "client/profile/tests/profile_fixture.h"

namespace ht::test {
namespace {

class PlayerRecordSourceTest : public ProfileTest {};

TEST_F(PlayerRecordSourceTest, TheRecordTakesTheProfileThePartyAndTheSelectedKid) {
  PlayerDataBase& p = player->data;
  p.guid = "guid-a";
  p.nickName = "Ana";
  p.kidSelected = 2;
  p.horrorSelected = 1;
  p.coinsRemainDay = 70;
  p.expRemainDay = 300;
  p.matchsRemainExp = 3;
  p.totalGames = 12;
  p.charactersManager.listKids = {{1, 3, 0, 9, 0, 5, 0}, {2, 6, 0, 44, 0, 20, 0}};
  p.friendsManager.TeamId.clear();
  p.friendsManager.friendDuo.linked = false;

  InstallProfilePlayerRecord();
  const auto v = MyCustomCallbacks::profileValues();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->teamId, "guid-a");  // no party: the own guid
  EXPECT_FALSE(v->hasTeam);
  EXPECT_EQ(v->levelKid, 6);
  EXPECT_EQ(v->pointsRemainDay, 44);
  EXPECT_EQ(v->idKid, 2);
  EXPECT_EQ(v->idHorror, 1);
  EXPECT_EQ(v->coinsRemainDay, 70);
  EXPECT_EQ(v->expRemainDay, 300);
  EXPECT_EQ(v->matchsRemainExp, 3);
  EXPECT_EQ(v->totalGames, 12);
  EXPECT_EQ(v->totalTrophies, 25);
  EXPECT_EQ(v->idSkinWeapons.size(), 6u);

  // An accepted duo invitation: the leader's team id and a team.
  p.friendsManager.TeamId = "guid-leader";
  p.friendsManager.friendDuo.linked = true;
  const auto duo = MyCustomCallbacks::profileValues();
  EXPECT_EQ(duo->teamId, "guid-leader");
  EXPECT_TRUE(duo->hasTeam);
  MyCustomCallbacks::profileValues = nullptr;
}

}  // namespace
}  // namespace ht::test
