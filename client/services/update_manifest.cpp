/*
 * Swaps the application id inside the Android manifest for the one in the ads settings, by plain
 * text search. EditManifest drives the run: it checks the manifest, restores it from the template
 * when the recorded id is not in it, replaces that id wherever it occurs and then records the new
 * one. The recorded id must match the text on disk, so it changes after a successful save.
 */
#include "client/services/update_manifest.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "client/foundation/file_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"

namespace ht {

namespace {
constexpr const char* kLastAppIdFile = "manifest_lastAppId";
}

std::string UpdateManifest::lastAppId() { return SerializationManager::ReadFileString(kLastAppIdFile, placeholder); }

void UpdateManifest::lastAppId(const std::string& id) {
  try {
    SerializationManager::SaveFile(kLastAppIdFile, id);
  } catch (const FileStoreError& e) {
    EngineLog::Error(std::string("the manifest's application id could not be kept: ") + e.what());
  }
}

std::string UpdateManifest::ReadFile() {
  std::ifstream in(manifestPath, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool UpdateManifest::SaveFile(const std::string& text) {
  std::error_code ec;
  if (manifestPath.has_parent_path()) std::filesystem::create_directories(manifestPath.parent_path(), ec);
  std::ofstream out(manifestPath, std::ios::binary | std::ios::trunc);
  if (!out) {
    EngineLog::Error("the manifest cannot be written: " + manifestPath.string());
    return false;
  }
  out << text;
  return static_cast<bool>(out);
}

void UpdateManifest::CheckManifest() {
  std::error_code ec;
  // A missing manifest is not restored; EditManifest then reads empty text and stops.
  if (!std::filesystem::exists(manifestPath, ec)) return;
  if (ReadFile().find(lastAppId()) == std::string::npos) RepairManifest();
}

void UpdateManifest::RepairManifest() {
  const TextAsset* backup = Resources::Load<TextAsset>("BaseManifestBackup");
  if (backup == nullptr) {
    EngineLog::Error("the manifest template \"BaseManifestBackup\" is missing");
    return;
  }
  // The template holds the placeholder, so that becomes the id to look for next.
  if (SaveFile(backup->text)) lastAppId(placeholder);
}

void UpdateManifest::EditManifest() {
  CheckManifest();
  std::string text = ReadFile();
  if (text.empty()) return;
  const AdsSettingsInfo* settings = Resources::Load<AdsSettingsInfo>("AdsSettings");
  if (settings == nullptr) return;
  const std::string from = lastAppId();
  if (from.empty()) return;
  // The search resumes behind the inserted id, so a new id that contains the old one is not
  // matched again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + settings->androidAppId.size()))
    text.replace(at, from.size(), settings->androidAppId);
  if (!SaveFile(text)) return;
  lastAppId(settings->androidAppId);
  EngineLog::Info("Manifest modified");
}

}  // namespace ht
