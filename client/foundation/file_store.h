// SerializationManager: single values kept as files "<folder>/<name>.dat" holding the
// Base64 text of a small tagged binary form (only this program reads them). The folder is
// the app's persistent data folder, set once at start-up.
//
// Utils: destroying engine objects at the end of the frame, ignoring missing ones.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"

namespace ht {

// A stored file that is not Base64 text of a value of the expected type.
class FileStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SerializationManager {
 public:
  using Value = std::variant<std::string, int32_t, bool>;

  static void SetPersistentDataPath(std::filesystem::path folder);
  static const std::filesystem::path& PersistentDataPath();
  static std::filesystem::path FilePath(std::string_view file);

  static void SaveFile(std::string_view file, const Value& info);
  static void SaveFile(std::string_view file, const char* info) { SaveFile(file, Value(std::string(info))); }
  static Value ReadFileObject(std::string_view file, const Value& dafaultValue);
  static std::string ReadFileString(std::string_view file, std::string_view defaultValue = "");
  static int32_t ReadFileInt(std::string_view file, int32_t defaultValue = 0);
  static bool ReadFileBool(std::string_view file, bool defaultValue = false);

  static std::string SerializeToString(const Value& value);
  static Value DeserializeFromString(std::string_view text);  // throws FileStoreError
  // The same binary form in a memory stream; reading starts at the stream's beginning.
  static std::stringstream SerializeToStream(const Value& value);
  static Value DeserializeFromStream(std::istream& stream);  // throws FileStoreError

  static std::string Md5Encrypter(std::string_view strToEncrypt);
  static std::string GenerateRandomWord(int length);

 private:
  static std::vector<uint8_t> ToBytes(const Value& value);
  static Value FromBytes(const std::vector<uint8_t>& bytes);
  static std::filesystem::path folder;
};

class Utils {
 public:
  // The engine keeps a destroyed object's memory to the end of the frame, which is the
  // deferred destruction callers rely on.
  static void SafeDestroy(Object* obj) {
    if (obj != nullptr) Object::Destroy(obj);
  }
  static void SafeDestroyGameObject(Component* component) {
    if (component != nullptr && !component->IsDestroyed()) SafeDestroy(component->gameObject());
  }
};

}  // namespace ht
