/*
 * Checks the two JSON readers and the small file store. The record reader is strict and throws on
 * a wrong type or range, while SuperJson keeps what it could read from broken text. The store
 * writes one typed value per file and throws when a file holds another type or cannot be decoded.
 * Its tests set the data path before the first read or write and delete the directory at the end.
 */
#include "client/foundation/json_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "client/foundation/file_store.h"

namespace ht {
namespace test_records {
struct Inner {
  int id = 0;
  std::string name;
};
HT_JSON_RECORD(Inner, id, name)
struct Outer {
  // The name zeta stands before alpha on purpose: output with sorted keys would not match the
  // expected text.
  std::string zeta = "z";
  int alpha = 7;
  bool flag = false;
  std::vector<Inner> items;
};
HT_JSON_RECORD(Outer, zeta, alpha, flag, items)
}  // namespace test_records

namespace {
using test_records::Inner;
using test_records::Outer;

TEST(JsonRecords, WriteInDeclarationOrderAndOverwriteByKey) {
  Outer o;
  o.items = {{1, "a"}, {2, ""}};
  EXPECT_EQ(JsonText(o), R"({"zeta":"z","alpha":7,"flag":false,"items":[{"id":1,"name":"a"},{"id":2,"name":""}]})");
  Outer target;
  target.zeta = "kept";
  // Overwriting touches only the keys that are present. The absent zeta keeps its value, and the
  // unknown key is ignored.
  JsonOverwrite(R"({"alpha":3,"unknown":1})", target);
  EXPECT_EQ(target.zeta, "kept");
  EXPECT_EQ(target.alpha, 3);
  EXPECT_THROW(JsonOverwrite("{not json", target), nlohmann::json::exception);
  // This text is valid JSON, but a record can only be read from an object.
  EXPECT_THROW(JsonOverwrite("[1,2]", target), nlohmann::json::exception);
}

// Replies and files are outside input: each of these is refused with an exception that
// names the field, and the record keeps its other fields (never a truncated number).
TEST(JsonRecords, ReadingIsStrictAboutNumbersTypesAndNesting) {
  struct Case {
    std::string json;
    std::string expected;  // part of the message
  };
  // The integer cases lie just outside the 32-bit range, 2147483648 being one above the maximum.
  // The value 1e99999 already fails in the parser, before a field is known, so its message speaks
  // of overflow. In the nested case the message names the inner field.
  const Case cases[] = {
      {R"({"alpha": 1.5})", "alpha"},
      {R"({"alpha": 1e30})", "alpha"},
      {R"({"alpha": 1e99999})", "number overflow"},
      {R"({"alpha": 2147483648})", "alpha"},
      {R"({"alpha": -2147483649})", "alpha"},
      {R"({"alpha": "7"})", "alpha"},
      {R"({"flag": 1})", "flag"},
      {R"({"zeta": 5})", "zeta"},
      {R"({"items": [{"id": 0.5}]})", "id"},
      {R"({"items": {"id": 1}})", "items"},
      {R"({"items": )" + std::string(100, '[') + std::string(100, ']') + "}", "nested too deeply"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh record, so nothing read earlier can affect it.
    Outer target;
    try {
      JsonOverwrite(c.json, target);
      // This line is reached only when nothing was thrown. The text is cut to 40 characters
      // because the nesting case is long.
      ADD_FAILURE() << "accepted " << c.json.substr(0, 40);
    } catch (const nlohmann::json::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  Outer fits;
  // The limits themselves are accepted, at the top level and inside a list.
  JsonOverwrite(R"({"alpha": -2147483648, "items": [{"id": 2147483647}]})", fits);
  EXPECT_EQ(fits.alpha, INT32_MIN);
  EXPECT_EQ(fits.items.at(0).id, INT32_MAX);
}

TEST(SuperJson, DeepNestingEndsTheReadingWithoutAFault) {
  size_t end = 0;
  // A reader that went one call deeper for each of the 100000 braces could exhaust the stack. This
  // one stops, reports the end of the text as its position and keeps the pair read before the
  // nesting.
  const std::string deep = R"({"a": "1", "b": )" + std::string(100000, '{');
  const auto dic = SuperJson::ParseJSON(deep, 0, end);
  ASSERT_FALSE(dic.empty());
  EXPECT_EQ(dic[0].first, "a");
  EXPECT_EQ(end, deep.size());
}

TEST(SuperJson, DictionariesToJson) {
  using D = SuperJson::Dictionary;
  // A null pointer and an empty dictionary both give empty text, not "{}".
  EXPECT_EQ(SuperJson::ToJson(nullptr), "");
  D empty;
  EXPECT_EQ(SuperJson::ToJson(&empty), "");
  // A dictionary whose keys count up from "0" is written as an array, and one with other keys as
  // an object. Values are held as text, so 5 comes out in quotes.
  D dic{{"n", "5"}, {"list", D{{"0", "a"}, {"1", D{{"k", "v"}}}}}, {"obj", D{{"x", "y"}}}};
  EXPECT_EQ(SuperJson::DictionaryToJson(dic), R"({"n":"5","list":["a",{"k":"v"}],"obj":{"x":"y"}})");
  EXPECT_EQ(SuperJson::ReadDic(empty), "{Dic vacio!}");
}

TEST(SuperJson, TolerantReader) {
  // Separators and brackets inside a quoted string are plain characters, and escapes are decoded.
  // Unquoted numbers and words are kept as text, so 12 reads as "12".
  auto dic = SuperJson::GetDictionaryFromJson(
      R"({ "name" : "a, b: {c} [d] \"q\" \u00e9", "nums": [1, 2], "nested": {"k": true}, "n": 12 })");
  ASSERT_EQ(dic.size(), 4u);
  EXPECT_EQ(dic[0].second.text(), "a, b: {c} [d] \"q\" é");
  ASSERT_EQ(dic[1].second.list().size(), 2u);
  EXPECT_EQ(dic[1].second.list()[1].text(), "2");
  EXPECT_EQ(SuperJson::Find(dic[2].second.dictionary(), "k")->text(), "true");
  EXPECT_EQ(dic[3].second.text(), "12");
  // Malformed input gives what was read so far, never a failure.
  size_t end = 0;
  auto partial = SuperJson::ParseJSON(R"({"a":"1","b":)", 0, end);
  EXPECT_EQ(SuperJson::Find(partial, "a")->text(), "1");
  // The text has 13 characters and stops after a colon, so the reported position must not pass its
  // end.
  EXPECT_LE(end, 13u);
  // Lists without a key are given names by position, from array0 upwards.
  auto arrays = SuperJson::GetDictionaryFromJson(R"({[1],[2]})");
  EXPECT_NE(SuperJson::Find(arrays, "array0"), nullptr);
  EXPECT_NE(SuperJson::Find(arrays, "array1"), nullptr);
}

TEST(SuperJson, BareListsThroughTheMapper) {
  EXPECT_EQ(SuperJson::ToJson(std::vector<Inner>{}), "[]");
  EXPECT_TRUE(SuperJson::GetListFromJson<Inner>("[]").empty());
  auto list = SuperJson::GetListFromJson<Inner>(R"([{"id":4,"name":"x"}])");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, 4);
  EXPECT_EQ(SuperJson::ToJson(list), R"([{"id":4,"name":"x"}])");
  // The mapper also builds a record straight from a dictionary, without JSON text in between.
  auto fromDic = SuperJson::GetObject<Inner>({{"name", "n"}});
  EXPECT_EQ(fromDic.name, "n");
  static_assert(IsGenericList<std::vector<int>>::value && !IsGenericList<int>::value);
}

TEST(SerializationManager, FilesHoldTypedValues) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  auto dir = std::filesystem::temp_directory_path() / ("ht_store_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  SerializationManager::SetPersistentDataPath(dir);
  // The default is returned only when there is no file. A file of another type throws instead, as
  // the read of "s" as an integer shows below.
  EXPECT_EQ(SerializationManager::ReadFileInt("never", 42), 42);
  SerializationManager::SaveFile("n", int32_t{-7});
  SerializationManager::SaveFile("s", "adAppId-ñ");
  SerializationManager::SaveFile("b", true);
  EXPECT_EQ(SerializationManager::ReadFileInt("n", 0), -7);
  EXPECT_EQ(SerializationManager::ReadFileString("s"), "adAppId-ñ");
  EXPECT_TRUE(SerializationManager::ReadFileBool("b"));
  EXPECT_THROW(SerializationManager::ReadFileInt("s", 0), FileStoreError);
  { std::ofstream(dir / "bad.dat") << "%%%"; }
  // The key "bad" maps to the file bad.dat, whose content does not decode.
  EXPECT_THROW(SerializationManager::ReadFileString("bad"), FileStoreError);
  // This is the well-known MD5 result for "abc", written as lower-case hex.
  EXPECT_EQ(SerializationManager::Md5Encrypter("abc"), "900150983cd24fb0d6963f7d28e17f72");
  auto word = SerializationManager::GenerateRandomWord(12);
  EXPECT_EQ(word.size(), 12u);
  std::filesystem::remove_all(dir);
}


TEST(SerializationManagerStreams, TheBinaryFormReadsBackFromTheStreamsBeginning) {
  // One value of each stored type goes through the round trip.
  for (const SerializationManager::Value& value :
       {SerializationManager::Value(std::string("text")), SerializationManager::Value(int32_t{-7}),
        SerializationManager::Value(true)}) {
    std::stringstream stream = SerializationManager::SerializeToStream(value);
    stream.seekg(0, std::ios::end);  // wherever the stream stands, reading starts at the beginning
    EXPECT_EQ(SerializationManager::DeserializeFromStream(stream), value);
  }
  std::stringstream garbage("I\x01");
  // Incomplete data and an empty stream both throw, so a caller never gets a default value in
  // place of a failed read.
  EXPECT_THROW(SerializationManager::DeserializeFromStream(garbage), FileStoreError);
  std::stringstream empty;
  EXPECT_THROW(SerializationManager::DeserializeFromStream(empty), FileStoreError);
}

}  // namespace
}  // namespace ht
