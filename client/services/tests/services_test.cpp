/*
 * Walks the manifest step through its cases in one sequence: no manifest, a manifest with the
 * placeholder, and one that has lost the stored id. The template and the ad settings come from
 * registered resources, the last id from the persistent store, and each case builds on the state
 * the previous one left.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "client/foundation/events_manager.h"
#include "client/foundation/file_store.h"
#include "client/foundation/update_manager.h"
#include "client/services/asset_delivery_manager.h"
#include "client/services/update_manifest.h"
#include "platform/device/asset_pack_store.h"
#include "platform/device/local_notifications.h"
#include "platform/engine/game_object.h"
#include "platform/engine/resources.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

class ServicesTest : public EngineTest {
 protected:
  ServicesTest() {
    AssetPackStore::Shared().Reset();
    LocalNotificationCenter::Shared().Clear();
    root = GameObject::Create("App");
    root->AddComponent<UpdateManager>();
  }
  GameObject* root;
};

TEST_F(ServicesTest, TheManifestStepRestoresATemplateThatLostTheIdThenWritesTheNewId) {
  std::filesystem::create_directories(dataDir / "store");
  // Points the store at the test's own folder before the first edit, since the id written last is
  // kept between edits.
  SerializationManager::SetPersistentDataPath(dataDir / "store");
  UpdateManifest::manifestPath = dataDir / "android" / "AndroidManifest.xml";
  const std::string base = "<meta android:name=\"ads\" android:value=\"ADS_APPLICATION_ID\"/>";
  engine->resources().RegisterData("BaseManifestBackup", TextAsset{base});
  engine->resources().RegisterData("AdsSettings", AdsSettingsInfo{"ca-app-pub-123~456"});

  // The step edits an existing file and does not create one from the template.
  UpdateManifest::EditManifest();
  EXPECT_EQ(UpdateManifest::ReadFile(), "") << "no manifest: nothing to edit";

  ASSERT_TRUE(UpdateManifest::SaveFile(base));
  UpdateManifest::EditManifest();
  EXPECT_EQ(UpdateManifest::ReadFile(), "<meta android:name=\"ads\" android:value=\"ca-app-pub-123~456\"/>");
  EXPECT_EQ(UpdateManifest::lastAppId(), "ca-app-pub-123~456");

  // Someone edited the manifest by hand: the stored id is gone from it.
  ASSERT_TRUE(UpdateManifest::SaveFile("<meta android:name=\"ads\" android:value=\"hand-edited\"/>"));
  engine->resources().RegisterData("AdsSettings", AdsSettingsInfo{"ca-app-pub-789~000"});
  // The stored id ending in 456 is not in the file, so there is nothing to replace. The template
  // is put back first and the new id goes into its placeholder, which is why hand-edited is gone
  // from the result.
  UpdateManifest::EditManifest();
  EXPECT_EQ(UpdateManifest::ReadFile(), "<meta android:name=\"ads\" android:value=\"ca-app-pub-789~000\"/>");
  EXPECT_EQ(UpdateManifest::lastAppId(), "ca-app-pub-789~000");
}

}  // namespace
}  // namespace ht::test
