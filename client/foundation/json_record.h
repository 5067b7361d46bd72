// The declarations a record that goes to and from JSON needs in its own header, without
// the JSON library itself (only its forward declarations):
//
//   HT_JSON_RECORD_DECLARE(Type)   declares Type's to_json/from_json, in Type's namespace
//   OrderedJson                    the JSON tree whose objects keep their keys' order
//   JsonText / JsonRead            declared here, defined in json_helpers.h
//
// The field list and the bodies go in one .cpp file with HT_JSON_RECORD(Type, field, ...)
// from json_helpers.h, so that only the files that serialise parse the whole library.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace ht {

using OrderedJson = nlohmann::ordered_json;

template <class T>
std::string JsonText(const T& record);
template <class T>
T JsonRead(std::string_view text);

}  // namespace ht

#define HT_JSON_RECORD_DECLARE(Type)                  \
  void to_json(::ht::OrderedJson& j, const Type& r); \
  void from_json(const ::ht::OrderedJson& j, Type& r);
