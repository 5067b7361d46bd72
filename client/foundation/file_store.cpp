/*
 * Keeps one string, int32_t or bool per file, as a tag byte and payload turned into Base64 text.
 * Saving goes through ToBytes and SerializeToString into a temporary file that is renamed into
 * place; reading runs the chain backwards, and the typed readers finally check the type in
 * ReadTyped. SetPersistentDataPath has to come first, because the folder is shared static state
 * behind each file path, and while it is unset the paths are relative to the working directory.
 */
#include "client/foundation/file_store.h"

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "platform/crypto/crypt_manager.h"
#include "client/foundation/tarvosk_utils.h"

namespace ht {

std::filesystem::path SerializationManager::folder;

void SerializationManager::SetPersistentDataPath(std::filesystem::path path) {
  folder = std::move(path);
}

const std::filesystem::path& SerializationManager::PersistentDataPath() { return folder; }

std::filesystem::path SerializationManager::FilePath(std::string_view file) {
  return folder / (std::string(file) + ".dat");
}

// The tag makes the stored type recoverable. An int is written low byte first by shifting, so the
// form does not depend on the machine's byte order: 300 becomes 'I', 44, 1, 0, 0, and true becomes
// 'B', 1.
std::vector<uint8_t> SerializationManager::ToBytes(const Value& value) {
  std::vector<uint8_t> bytes;
  if (const auto* text = std::get_if<std::string>(&value)) {
    bytes.push_back('S');
    bytes.insert(bytes.end(), text->begin(), text->end());
  } else if (const auto* number = std::get_if<int32_t>(&value)) {
    bytes.push_back('I');
    auto u = static_cast<uint32_t>(*number);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
  } else {
    bytes.push_back('B');
    bytes.push_back(std::get<bool>(value) ? 1 : 0);
  }
  return bytes;
}

std::string SerializationManager::SerializeToString(const Value& value) { return Base64Encode(ToBytes(value)); }

std::stringstream SerializationManager::SerializeToStream(const Value& value) {
  const std::vector<uint8_t> bytes = ToBytes(value);
  std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
  stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return stream;
}

SerializationManager::Value SerializationManager::DeserializeFromStream(std::istream& stream) {
  // A failed state left by an earlier read would make seekg do nothing, so it is cleared first.
  // The stream must be seekable.
  stream.clear();
  stream.seekg(0);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  return FromBytes(bytes);
}

SerializationManager::Value SerializationManager::DeserializeFromString(std::string_view text) {
  std::vector<uint8_t> bytes;
  try {
    bytes = Base64Decode(text);
  } catch (const CryptError&) {
    throw FileStoreError("stored value is not Base64 text");
  }
  return FromBytes(bytes);
}

SerializationManager::Value SerializationManager::FromBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) throw FileStoreError("stored value is empty");
  switch (bytes[0]) {
    case 'S': return std::string(bytes.begin() + 1, bytes.end());
    case 'I':
      if (bytes.size() == 5) {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= uint32_t{bytes[1 + i]} << (8 * i);
        return static_cast<int32_t>(u);
      }
      break;
    case 'B':
      // Length and value are both checked: 'B' followed by 2, or by two bytes, ends in the error
      // below instead of being read as true.
      if (bytes.size() == 2 && bytes[1] <= 1) return bytes[1] == 1;
      break;
  }
  throw FileStoreError("stored value has an unknown form");
}

void SerializationManager::SaveFile(std::string_view file, const Value& info) {
  auto path = FilePath(file);
  auto temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << SerializeToString(info);
    out.flush();
    // Thrown when opening, writing or flushing failed, before the rename, so an earlier .dat file
    // keeps its value.
    if (!out) throw FileStoreError("cannot write " + path.string());
  }
  // Replace in one step so a crash mid-write never leaves half a value behind.
  std::filesystem::rename(temporary, path);
}

SerializationManager::Value SerializationManager::ReadFileObject(std::string_view file,
                                                                 const Value& dafaultValue) {
  auto path = FilePath(file);
  // The default stands in for a missing file only. A file that exists but cannot be decoded
  // throws, so damage is not mistaken for a value never saved.
  if (!std::filesystem::exists(path)) return dafaultValue;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return DeserializeFromString(text.str());
}

namespace {
// There is no conversion between types: a file saved as int 1 and read with ReadFileBool throws
// instead of giving true. The default has type T, so a missing file passes the check.
template <class T>
T ReadTyped(std::string_view file, const T& defaultValue) {
  auto value = SerializationManager::ReadFileObject(file, defaultValue);
  if (const auto* typed = std::get_if<T>(&value)) return *typed;
  throw FileStoreError("stored value has another type");
}
}  // namespace

std::string SerializationManager::ReadFileString(std::string_view file, std::string_view defaultValue) {
  return ReadTyped<std::string>(file, std::string(defaultValue));
}

int32_t SerializationManager::ReadFileInt(std::string_view file, int32_t defaultValue) {
  return ReadTyped<int32_t>(file, defaultValue);
}

bool SerializationManager::ReadFileBool(std::string_view file, bool defaultValue) {
  return ReadTyped<bool>(file, defaultValue);
}

std::string SerializationManager::Md5Encrypter(std::string_view strToEncrypt) {
  return EasyMD5::Hash(strToEncrypt);
}

// The same random word as the utilities give; one generator serves both.
std::string SerializationManager::GenerateRandomWord(int length) {
  return TarvoskUtils::GenerateRandomWord(length);
}

}  // namespace ht
