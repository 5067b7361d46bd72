// Content files are outside input: a number that does not fit, a float where a whole
// number goes, a wrong type or a document nested too deeply is an error naming the file,
// the element and the fault, never a crash or a silently truncated value.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/simengine/io/map_loader.h"
#include "simulation/game/component_registration.h"
#include "simulation/model/json/game_info_json.h"
#include "simulation/model/json/prototype_readers.h"

namespace ht {
namespace {

std::string Nested(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }

bool AnyContains(const std::vector<std::string>& errors, const std::string& part) {
  for (const auto& e : errors)
    if (e.find(part) != std::string::npos) return true;
  return false;
}

TEST(OutsideNumbersTest, CatalogueRefusesNumbersThatDoNotFitOrAreNotWhole) {
  struct Case {
    std::string json;
    std::string expected;  // part of the error
  };
  const Case cases[] = {
      {R"({"gameplay": {"gravity": {"RawValue": 1e99999}}})", "t.json"},
      {R"({"gameplay": {"gravity": {"RawValue": 1.5}}})", "gameplay.gravity.RawValue"},
      {R"({"listMaps": [{"idMap": 2147483648}]})", "out of range"},
      {R"({"listMaps": [{"idMap": "three"}]})", "expected an integer"},
      {R"({"listMaps": )" + Nested(200) + "}", "nested too deeply"},
  };
  for (const Case& c : cases) {
    GameInfoData info;
    std::string error;
    EXPECT_FALSE(ReadGameInfoJson(c.json, "t.json", info, error)) << c.json.substr(0, 60);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST(OutsideNumbersTest, PrototypeAndMapFilesReportTheFaultInsteadOfThrowing) {
  RegisterGameComponents();
  struct Case {
    std::string json;
    std::string expected;
  };
  const Case prototypes[] = {
      {R"({"name": "p", "components": {"Transform3D": {"position": [1e99999, 0, 0]}}})", "not valid JSON"},
      {R"({"name": "p", "components": {"Transform3D": {"position": [140737488355328, 0, 0]}}})", "out of range"},
      {R"({"name": "p", "components": {"Transform3D": {"position": [18446744073709551615, 0, 0]}}})",
       "out of range"},
      {R"({"name": "p", "components": )" + Nested(100) + "}", "nested too deeply"},
  };
  for (const Case& c : prototypes) {
    const PrototypeLoadResult r = LoadEntityPrototypeJson(c.json, "proto.json", GameReaders());
    EXPECT_EQ(r.prototype, nullptr) << c.json;
    EXPECT_TRUE(AnyContains(r.errors, c.expected)) << c.json << "\n" << (r.errors.empty() ? "" : r.errors[0]);
    EXPECT_TRUE(AnyContains(r.errors, "proto.json")) << c.json;
  }
  const MapLoadResult map = LoadMapJson(R"({"name": "m", "cellSize": 1e99999})", "m.map.json", ".", GameReaders());
  EXPECT_FALSE(map.Ok());
  EXPECT_TRUE(AnyContains(map.errors, "m.map.json"));
}

}  // namespace
}  // namespace ht
