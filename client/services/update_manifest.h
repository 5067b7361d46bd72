// The build step that writes the ad network's application id into the ad plugin's
// Android manifest, and the ads settings asset it reads. No caller in the running game.
//
// The id last written is kept in the serialized file store under "manifest_lastAppId"
// (default: the manifest template's placeholder). EditManifest first checks that the
// manifest still holds that id; one that does not is restored from the template (the text
// resource "BaseManifestBackup") before the new id replaces the placeholder.
//
// Settings: the manifest's path and the template's placeholder text.
#pragma once

#include <filesystem>
#include <string>

namespace ht {

// The ads settings asset (resource "AdsSettings").
struct AdsSettingsInfo {
  std::string androidAppId;
};

class UpdateManifest {
 public:
  static inline std::filesystem::path manifestPath = "Plugins/Android/AdsManifest/AndroidManifest.xml";
  static inline std::string placeholder = "ADS_APPLICATION_ID";

  static std::string lastAppId();
  static void lastAppId(const std::string& id);

  // The manifest's whole text; empty when the file is missing.
  static std::string ReadFile();
  // Creates or overwrites the manifest with the text's bytes; false when it cannot.
  static bool SaveFile(const std::string& text);
  static void CheckManifest();
  static void RepairManifest();
  static void EditManifest();
};
}  // namespace ht
