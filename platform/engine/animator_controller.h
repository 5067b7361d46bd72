// Animator controllers as data: the state machines an Animator runs, with the lengths of
// the clips their states play. One JSON file per controller:
//
//   { "controller": "kid",
//     "humanoid": true, "bones": { "Head": "mixamorig:Head" },   // bone -> node name
//     "clips": { "idle": 2.0, "melee_swing": 0.6 },               // seconds
//     "parameters": [{ "name": "vertical", "type": "float", "default": 0 },
//                    { "name": "crouch", "type": "bool" }, { "name": "jump", "type": "trigger" }],
//     "layers": [{ "name": "Base Layer", "weight": 1, "defaultState": "Idle", "ikPass": true,
//                  "fromAny": [ <transition> ],
//                  "states": [{ "name": "Idle", "clip": "idle", "speed": 1, "loop": true,
//                               "behaviours": [{ "kind": "IsHidingBehaviour", "inHiding": true }],
//                               "transitions": [ <transition> ] }] }] }
//
//   <transition> = { "to": "Jump", "exitTime": 0.9,
//                    "when": [{ "parameter": "jump" },                 // trigger is set
//                             { "parameter": "crouch", "is": false },  // bool
//                             { "parameter": "vertical", "greater": 0.1 },
//                             { "parameter": "vertical", "less": 0.5 }] }
//
// A transition needs conditions, an exit time (normalised state time) or both. Parameter
// ids are StringToHash of the names. A malformed file throws AnimatorControllerError
// naming the file and the fault: unknown parameters, states or clips, a condition that
// does not fit its parameter's type, duplicate names, lengths that are not positive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ht {

struct AnimatorControllerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The numeric id of a parameter or state name (32-bit FNV-1a); compute it once and keep it.
int32_t StringToHash(std::string_view name);

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameterDef {
  std::string name;
  int32_t id = 0;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultValue = 0;  // bools and triggers: 0 or 1
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less };

struct AnimatorCondition {
  int parameter = 0;  // index into the controller's parameters
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0;
};

struct AnimatorTransitionDef {
  int toState = 0;  // index into the layer's states
  std::vector<AnimatorCondition> conditions;
  std::optional<float> exitTime;
};

struct AnimatorBehaviourDef {
  std::string kind;
  std::shared_ptr<const nlohmann::json> fields;  // the whole object, "kind" included; never null
};

struct AnimatorStateDef {
  std::string name;
  int32_t nameHash = 0;
  std::string clip;
  float speed = 1;
  bool loop = false;
  std::vector<AnimatorBehaviourDef> behaviours;
  std::vector<AnimatorTransitionDef> transitions;
};

struct AnimatorLayerDef {
  std::string name;
  float defaultWeight = 1;
  bool ikPass = false;  // the animator runs an IK pass for this layer after each update
  int defaultState = 0;
  std::vector<AnimatorStateDef> states;
  std::vector<AnimatorTransitionDef> fromAny;  // never back into the state already playing
};

struct AnimatorController {
  std::string name;
  bool humanoid = false;
  std::map<std::string, std::string> bones;  // humanoid bone name -> node name
  std::map<std::string, float, std::less<>> clips;
  std::vector<AnimatorParameterDef> parameters;
  std::vector<AnimatorLayerDef> layers;

  // The parameters by id, for the animators of this controller: an open-addressed table
  // of their places in `parameters` (a power of two of slots, at most half of them used,
  // kNoParameter for an empty one), and each parameter's place as found through it (of
  // two with one id, the later one's). Parse makes them; IndexParameters makes them again
  // after `parameters` changed.
  std::vector<uint16_t> parameterSlots;
  std::vector<uint16_t> parameterAt;
  static constexpr uint16_t kNoParameter = UINT16_MAX;
  // Where the search for `id` starts in a table of `slots`: the top bits of a
  // multiplicative hash, as the ids (name hashes) may share their low bits.
  static size_t FirstSlot(int32_t id, size_t slots) {
    const uint32_t spread = uint32_t(id) * 0x9E3779B1u;
    return size_t((uint64_t(spread) * slots) >> 32);
  }
  void IndexParameters();

  int FindParameter(std::string_view name) const;  // -1 when missing
  int FindLayer(std::string_view name) const;
  int FindState(int layer, std::string_view name) const;

  // `source` names the file in errors.
  static std::shared_ptr<const AnimatorController> Parse(const nlohmann::json& description,
                                                         const std::string& source);
  static std::shared_ptr<const AnimatorController> Load(const std::filesystem::path& file);
  // Every *.json file of a folder, by controller name; two files with one name are an error.
  static std::map<std::string, std::shared_ptr<const AnimatorController>> LoadFolder(
      const std::filesystem::path& folder);
};

}  // namespace ht
