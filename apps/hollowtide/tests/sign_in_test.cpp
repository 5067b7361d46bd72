/*
 * Runs the client's start-up against a scripted sign-in platform and checks what the sign-in
 * leaves in the preferences and in GameServicesManager. Each test queues the platform's answer
 * first, then launches until start-up is past its sign-in step, and later forces further attempts
 * through Authenticate. The platform object is shared by the whole process, so the fixture resets
 * it around each test. The preferences carry over from one launch to the next within a test, which
 * is what lets a second start remember the first one's answer.
 */
#include <gtest/gtest.h>

#include "apps/hollowtide/tests/client_fixture.h"
#include "client/foundation/crypt_manager.h"
#include "client/online/flow/splash_director.h"
#include "client/profile/player_manager.h"
#include "client/services/game_services_manager.h"
#include "platform/crypto/signed_token.h"
#include "platform/device/game_services.h"
#include "platform/engine/preferences.h"

namespace ht::test {
namespace {

class SignInTest : public ClientTest {
 protected:
  // The key file is set after the reset and lies in the test's own folder; the first test reads
  // the same file to verify the proof.
  SignInTest() {
    GameServicesPlatform::Shared().Reset();
    GameServicesPlatform::Shared().keyFile = (dir / "services.key").string();
  }
  ~SignInTest() override { GameServicesPlatform::Shared().Reset(); }
  // Until the sign-in has finished (before the profile loads and takes the account over).
  void StartUpPastSignIn() {
    ClientOptions o;
    o.autoplay = true;
    Launch(o);
    // The director does not exist in the first frames, hence the null check, and a frame may carry
    // start-up past step 6, hence >= and not ==.
    ASSERT_TRUE(RunUntil([] { return SplashDirector::instance != nullptr && SplashDirector::instance->stepReached() >= 6; }));
  }
  static std::string StoredAccount() {
    return PlayerPrefs::HasKey("ACCOUNTPLAYER") ? CryptManager::DecryptString(PlayerPrefs::GetString("ACCOUNTPLAYER", ""))
                                                : std::string();
  }
};

TEST_F(SignInTest, ACancelledFirstSignInIsNotRetriedAndTheSettingsSignInLinksAProvenId) {
  StartBackend();
  GameServicesPlatform& platform = GameServicesPlatform::Shared();
  // Queued before the launch, because the sign-in takes its answer during start-up.
  platform.script.push_back({GameServicesPlatform::Status::Canceled, {}, {}});
  StartUpPastSignIn();
  EXPECT_EQ(platform.signInCount, 1);
  // The default of 1 is what a missing key would read as, so 0 shows that the start-up wrote it.
  EXPECT_EQ(PlayerPrefs::GetInt("WANTPLAYERSERVICES", 1), 0) << "asked once, even when cancelled";
  EXPECT_EQ(StoredAccount(), "");
  EXPECT_FALSE(GameServicesManager::instance().IsConnected());
  EXPECT_EQ(GameServicesManager::instance().PlayerProof(), "");

  // The next start does not ask again, whatever the platform would answer.
  platform.script.push_back({GameServicesPlatform::Status::Success, "pl-7", "A display name of twenty"});
  StartUpPastSignIn();
  // Still 1, so the queued success was not used up: the forced sign-in below is the one that
  // receives it.
  EXPECT_EQ(platform.signInCount, 1);
  EXPECT_EQ(GameServicesManager::instance().state(), GameServicesManager::StateConnection::None);
  EXPECT_EQ(StoredAccount(), "");

  // The settings button forces it.
  bool called = false;
  GameServicesManager::instance().Authenticate(true, [&] { called = true; });
  // No frame runs in between, so the callback has to come before Authenticate returns.
  EXPECT_TRUE(called);
  EXPECT_TRUE(GameServicesManager::instance().IsConnected());
  EXPECT_EQ(GameServicesManager::instance().PlayerID(), "pl-7");
  // The name is cut to its first 15 characters, the trailing space included.
  EXPECT_EQ(GameServicesManager::instance().PlayerName(), "A display name ");
  const std::string key = LoadOrCreateKeyFile(platform.keyFile);
  // The proof is checked with the key from the platform's file and for its own kind of token; the
  // payload is the player id.
  const TokenCheck proof = VerifyToken(key, "platform-signin", GameServicesManager::instance().PlayerProof(),
                                       std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::system_clock::now().time_since_epoch()).count());
  ASSERT_TRUE(proof.ok) << proof.error;
  EXPECT_EQ(proof.payload, "pl-7");
  EXPECT_FALSE(VerifyToken(key, "session", GameServicesManager::instance().PlayerProof(), 0).ok)
      << "a sign-in proof is no other token";

  // Signing out forgets the linked account.
  PlayerPrefs::SetString("ACCOUNTPLAYER", CryptManager::EncryptString("pl-7"));
  GameServicesManager::instance().Logout();
  // The key was stored just before Logout, so its absence here is Logout's doing.
  EXPECT_FALSE(PlayerPrefs::HasKey("ACCOUNTPLAYER"));
  EXPECT_FALSE(GameServicesManager::instance().IsConnected());
}

TEST_F(SignInTest, ASuccessfulFirstSignInNamesThePlayerAndStoresTheAccount) {
  StartBackend();
  GameServicesPlatform& platform = GameServicesPlatform::Shared();
  platform.script.push_back({GameServicesPlatform::Status::Success, "pl-42", "Mira"});
  StartUpPastSignIn();
  EXPECT_EQ(PlayerPrefs::GetInt("WANTPLAYERSERVICES", 1), 0);
  EXPECT_EQ(StoredAccount(), "pl-42");
  EXPECT_TRUE(GameServicesManager::instance().IsConnected());

  // A failed platform answer leaves the state finished and nobody connected on a forced try.
  platform.SignOut();
  // The manager still holds the first sign-in's player here, so the checks below also show that a
  // failed try clears the earlier connection and name.
  platform.script.push_back({GameServicesPlatform::Status::InternalError, {}, {}});
  int calls = 0;
  GameServicesManager::instance().Authenticate(true, [&] { ++calls; });
  // Counted rather than flagged, so a callback run twice would fail too.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(GameServicesManager::instance().state(), GameServicesManager::StateConnection::Finished);
  EXPECT_FALSE(GameServicesManager::instance().IsConnected());
  EXPECT_EQ(GameServicesManager::instance().PlayerName(), "");
}

}  // namespace
}  // namespace ht::test
