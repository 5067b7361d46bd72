/*
 * Builds animator controllers from JSON, turning names in the text into indices that can be used
 * without further lookup. LoadFolder collects files and calls Load on them, Load parses the text,
 * and Parse checks the result and fills a controller. Parse works in dependency order: clips and
 * parameters come before layers, because states and conditions are resolved against them. Faults
 * are thrown through a Reader, which carries the source name, so a caller gets a finished
 * controller or an exception.
 */
#include "platform/engine/animator_controller.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>

namespace ht {

// XOR comes before the multiply, as FNV-1a requires. Reading each char as unsigned keeps bytes
// from 0x80 up from being sign-extended into the high bits. Overflow wraps, as it is unsigned. An
// empty name gives the start value, -2128831035 once cast.
int32_t StringToHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 16777619u;
  }
  return static_cast<int32_t>(hash);
}

// Rebuilds both tables from scratch, so it can be called again after the parameters change. With
// too many parameters it leaves both tables empty. Since the count stays below kNoParameter, no
// stored place can be mistaken for an empty slot.
void AnimatorController::IndexParameters() {
  parameterSlots.clear();
  parameterAt.clear();
  if (parameters.size() >= kNoParameter) return;  // more than the places can name
  // Doubles until at least half the slots are free: 5 parameters need 10, so 8 becomes 16. The
  // free slots guarantee that the probe below ends, and the power of two lets it wrap with a mask.
  size_t slots = 8;
  while (slots < 2 * parameters.size()) slots *= 2;
  parameterSlots.assign(slots, kNoParameter);
  // Linear probing: returns the slot that already holds this id, or else the first empty one on
  // its path. In a table of 8, slot 7 is followed by (7 + 1) & 7 = 0. Slots store places, not ids,
  // so ids are compared through `parameters`.
  auto slotOf = [&](int32_t id) {
    size_t at = FirstSlot(id, slots);
    while (parameterSlots[at] != kNoParameter && parameters[parameterSlots[at]].id != id) at = (at + 1) & (slots - 1);
    return at;
  };
  // A repeated id lands in the slot it already has and overwrites the earlier place.
  for (size_t place = 0; place < parameters.size(); ++place) parameterSlots[slotOf(parameters[place].id)] = uint16_t(place);
  parameterAt.reserve(parameters.size());
  // Needs the finished table. With distinct ids entry i is simply i; if places 1 and 4 shared an
  // id, both entries would be 4.
  for (const auto& def : parameters) parameterAt.push_back(parameterSlots[slotOf(def.id)]);
}

// Compares names and does not use the id table, so Parse can call it while the parameter list is
// still growing.
int AnimatorController::FindParameter(std::string_view parameter) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameter) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindLayer(std::string_view layer) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == layer) return static_cast<int>(i);
  return -1;
}

// An out-of-range layer gives -1, so the result of FindLayer can be passed in unchecked.
int AnimatorController::FindState(int layer, std::string_view state) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[layer].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == state) return static_cast<int>(i);
  return -1;
}

namespace {

using nlohmann::json;

// Typed access to JSON fields. The getters with a fallback use it only when the key is absent; a
// key that is present with the wrong type, null included, throws.
class Reader {
 public:
  explicit Reader(std::string file) : source(std::move(file)) {}

  // Being noreturn, it lets callers use the checked value straight after the test, with no else
  // branch.
  [[noreturn]] void Fail(const std::string& where, const std::string& fault) const {
    throw AnimatorControllerError(fmt::format("{}: {}: {}", source, where, fault));
  }

  // The reference points into `object`, so it lasts only as long as that document does.
  const json& Require(const json& object, const char* key, const std::string& where) const {
    if (!object.is_object()) Fail(where, "expected an object");
    auto it = object.find(key);
    if (it == object.end()) Fail(where, fmt::format("missing \"{}\"", key));
    return *it;
  }
  std::string String(const json& object, const char* key, const std::string& where) const {
    const json& v = Require(object, key, where);
    if (!v.is_string() || v.get<std::string>().empty())
      Fail(where, fmt::format("\"{}\" must be a non-empty string", key));
    return v.get<std::string>();
  }
  float Number(const json& object, const char* key, float fallback, const std::string& where) const {
    if (!object.contains(key)) return fallback;
    const json& v = object.at(key);
    if (!v.is_number()) Fail(where, fmt::format("\"{}\" must be a number", key));
    return v.get<float>();
  }
  bool Bool(const json& object, const char* key, bool fallback, const std::string& where) const {
    if (!object.contains(key)) return fallback;
    const json& v = object.at(key);
    if (!v.is_boolean()) Fail(where, fmt::format("\"{}\" must be true or false", key));
    return v.get<bool>();
  }
  const json& Array(const json& object, const char* key, const std::string& where) const {
    // The result is a reference, so an absent key needs an empty list that outlives the call.
    // Callers then just loop zero times.
    static const json empty = json::array();
    if (!object.contains(key)) return empty;
    const json& v = object.at(key);
    if (!v.is_array()) Fail(where, fmt::format("\"{}\" must be a list", key));
    return v;
  }

  std::string source;
};

// The parameter's declared type decides which keys are allowed. For a float "vertical", "greater":
// 0.1 gives mode Greater and threshold 0.1. The parameters must already be in `c`.
AnimatorCondition ReadCondition(const Reader& r, const AnimatorController& c, const json& j,
                                const std::string& where) {
  std::string name = r.String(j, "parameter", where);
  int index = c.FindParameter(name);
  if (index < 0) r.Fail(where, fmt::format("unknown parameter \"{}\"", name));
  AnimatorCondition condition;
  condition.parameter = index;
  auto type = c.parameters[index].type;
  bool numeric = type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
  int modes = int(j.contains("is")) + int(j.contains("greater")) + int(j.contains("less"));
  if (modes > 1) r.Fail(where, "a condition takes one of \"is\", \"greater\", \"less\"");
  // Tested before the type branches, so a comparison on a trigger or bool is rejected here. A
  // number parameter that gets past this has no comparison and ends in the last branch.
  if (j.contains("greater") || j.contains("less")) {
    if (!numeric) r.Fail(where, fmt::format("\"{}\" is not a number parameter", name));
    bool greater = j.contains("greater");
    condition.mode = greater ? AnimatorConditionMode::Greater : AnimatorConditionMode::Less;
    condition.threshold = r.Number(j, greater ? "greater" : "less", 0, where);
  } else if (type == AnimatorParameterType::Trigger) {
    if (j.contains("is")) r.Fail(where, fmt::format("trigger \"{}\" takes no \"is\"", name));
    condition.mode = AnimatorConditionMode::If;
  } else if (type == AnimatorParameterType::Bool) {
    // Without "is", a bool condition means true.
    condition.mode = r.Bool(j, "is", true, where) ? AnimatorConditionMode::If : AnimatorConditionMode::IfNot;
  } else {
    r.Fail(where, fmt::format("number parameter \"{}\" needs \"greater\" or \"less\"", name));
  }
  return condition;
}

// Targets are looked up in the raw JSON list because the layer's own states are still being built.
// Parse adds one state per entry in the same order, so the position here equals the final index:
// with Idle then Jump, "Jump" gives 1.
std::vector<AnimatorTransitionDef> ReadTransitions(const Reader& r, const AnimatorController& c,
                                                   const json& list, const json& states,
                                                   const std::string& where) {
  std::vector<AnimatorTransitionDef> out;
  for (size_t t = 0; t < list.size(); ++t) {
    std::string at = fmt::format("{} transition {}", where, t);
    const json& j = list[t];
    std::string to = r.String(j, "to", at);
    auto target = std::find_if(states.begin(), states.end(), [&](const json& s) {
      return s.is_object() && s.value("name", std::string()) == to;
    });
    if (target == states.end()) r.Fail(at, fmt::format("unknown state \"{}\"", to));
    AnimatorTransitionDef transition;
    transition.toState = static_cast<int>(target - states.begin());
    // An absent exitTime stays an empty optional, which differs from 0. That is why a transition
    // with exitTime 0 and no conditions passes the check further down.
    if (j.contains("exitTime")) {
      float exit = r.Number(j, "exitTime", 0, at);
      if (exit < 0) r.Fail(at, "\"exitTime\" must not be negative");
      transition.exitTime = exit;
    }
    const json& when = r.Array(j, "when", at);
    for (size_t k = 0; k < when.size(); ++k)
      transition.conditions.push_back(ReadCondition(r, c, when[k], fmt::format("{} condition {}", at, k)));
    if (transition.conditions.empty() && !transition.exitTime)
      r.Fail(at, "a transition needs conditions or an exit time");
    out.push_back(std::move(transition));
  }
  return out;
}

}  // namespace

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const json& d, const std::string& source) {
  Reader r(source);
  auto c = std::make_shared<AnimatorController>();
  c->name = r.String(d, "controller", "controller");
  c->humanoid = r.Bool(d, "humanoid", false, "controller");
  if (d.contains("bones")) {
    if (!d["bones"].is_object()) r.Fail("bones", "expected an object of bone -> node name");
    for (auto& [bone, node] : d["bones"].items()) {
      if (!node.is_string()) r.Fail("bones", fmt::format("\"{}\" must name a node", bone));
      c->bones[bone] = node.get<std::string>();
    }
  }
  const json& clips = r.Require(d, "clips", "controller");
  if (!clips.is_object()) r.Fail("clips", "expected an object of clip -> length in seconds");
  for (auto& [clip, length] : clips.items()) {
    if (!length.is_number() || length.get<float>() <= 0)
      r.Fail("clips", fmt::format("clip \"{}\" needs a positive length", clip));
    c->clips[clip] = length.get<float>();
  }

  const json& parameters = r.Array(d, "parameters", "controller");
  for (size_t i = 0; i < parameters.size(); ++i) {
    std::string at = fmt::format("parameter {}", i);
    AnimatorParameterDef p;
    p.name = r.String(parameters[i], "name", at);
    if (c->FindParameter(p.name) >= 0) r.Fail(at, fmt::format("duplicate parameter \"{}\"", p.name));
    std::string type = r.String(parameters[i], "type", at);
    if (type == "float") p.type = AnimatorParameterType::Float;
    else if (type == "int") p.type = AnimatorParameterType::Int;
    else if (type == "bool") p.type = AnimatorParameterType::Bool;
    else if (type == "trigger") p.type = AnimatorParameterType::Trigger;
    else r.Fail(at, fmt::format("unknown type \"{}\" (float, int, bool or trigger)", type));
    // Defaults of all types are stored as a float, so true becomes 1. A trigger takes neither
    // branch and keeps 0.
    if (p.type == AnimatorParameterType::Bool)
      p.defaultValue = r.Bool(parameters[i], "default", false, at) ? 1.f : 0.f;
    else if (p.type != AnimatorParameterType::Trigger)
      p.defaultValue = r.Number(parameters[i], "default", 0, at);
    p.id = StringToHash(p.name);
    // Different names can still hash to one id, and a lookup by id could not tell them apart.
    for (const auto& other : c->parameters)
      if (other.id == p.id) r.Fail(at, fmt::format("\"{}\" and \"{}\" share an id", p.name, other.name));
    c->parameters.push_back(std::move(p));
  }
  // Runs once the list is complete, since the tables hold places in it.
  c->IndexParameters();

  const json& layers = r.Require(d, "layers", "controller");
  if (!layers.is_array() || layers.empty()) r.Fail("layers", "expected a non-empty list");
  for (size_t l = 0; l < layers.size(); ++l) {
    const json& lj = layers[l];
    std::string at = fmt::format("layer {}", l);
    AnimatorLayerDef layer;
    layer.name = r.String(lj, "name", at);
    at = fmt::format("layer \"{}\"", layer.name);
    if (c->FindLayer(layer.name) >= 0) r.Fail(at, "duplicate layer");
    layer.defaultWeight = r.Number(lj, "weight", 1, at);
    if (layer.defaultWeight < 0 || layer.defaultWeight > 1) r.Fail(at, "\"weight\" must be within 0..1");
    layer.ikPass = r.Bool(lj, "ikPass", false, at);
    const json& states = r.Require(lj, "states", at);
    if (!states.is_array() || states.empty()) r.Fail(at, "\"states\" must be a non-empty list");
    // Names first: transitions may point at states further down.
    std::set<std::string> names;
    // This pass also proves that each entry is an object with a non-empty name, which the next
    // loop relies on when it reads "name" directly.
    for (size_t s = 0; s < states.size(); ++s) {
      std::string name = r.String(states[s], "name", fmt::format("{} state {}", at, s));
      if (!names.insert(name).second) r.Fail(fmt::format("{} state \"{}\"", at, name), "duplicate state");
    }
    for (size_t s = 0; s < states.size(); ++s) {
      AnimatorStateDef state;
      state.name = states[s]["name"].get<std::string>();
      std::string sat = fmt::format("{} state \"{}\"", at, state.name);
      state.nameHash = StringToHash(state.name);
      state.clip = r.String(states[s], "clip", sat);
      if (!c->clips.count(state.clip)) r.Fail(sat, fmt::format("unknown clip \"{}\"", state.clip));
      state.speed = r.Number(states[s], "speed", 1, sat);
      if (state.speed < 0) r.Fail(sat, "\"speed\" must not be negative");
      state.loop = r.Bool(states[s], "loop", false, sat);
      // Each behaviour keeps its own copy of its JSON object, so the controller does not depend on
      // the parsed document staying alive.
      const json& behaviours = r.Array(states[s], "behaviours", sat);
      for (size_t b = 0; b < behaviours.size(); ++b)
        state.behaviours.push_back({r.String(behaviours[b], "kind", fmt::format("{} behaviour {}", sat, b)),
                                    std::make_shared<const json>(behaviours[b])});
      state.transitions = ReadTransitions(r, *c, r.Array(states[s], "transitions", sat), states, sat);
      layer.states.push_back(std::move(state));
    }
    std::string initial = r.String(lj, "defaultState", at);
    auto it = std::find_if(layer.states.begin(), layer.states.end(), [&](auto& s) { return s.name == initial; });
    if (it == layer.states.end()) r.Fail(at, fmt::format("unknown default state \"{}\"", initial));
    layer.defaultState = static_cast<int>(it - layer.states.begin());
    // Targets are states of this same layer, as for ordinary transitions.
    layer.fromAny = ReadTransitions(r, *c, r.Array(lj, "fromAny", at), states, at + " fromAny");
    c->layers.push_back(std::move(layer));
  }
  return c;
}

// Parser exceptions are rethrown as AnimatorControllerError with the file name. Parse runs outside
// the try block, as its own errors already carry that name.
std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw AnimatorControllerError(fmt::format("{}: cannot be read", file.string()));
  json description;
  try {
    description = json::parse(in);
  } catch (const json::exception& e) {
    throw AnimatorControllerError(fmt::format("{}: not valid JSON: {}", file.string(), e.what()));
  }
  return Parse(description, file.string());
}

// Looks only at the folder itself, not its subfolders, and the extension must match exactly. One
// bad file makes the whole call throw.
std::map<std::string, std::shared_ptr<const AnimatorController>> AnimatorController::LoadFolder(
    const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  // Directory order is unspecified. Sorting makes it repeatable which file is reported first, and
  // for a repeated controller name that is the later path.
  std::sort(files.begin(), files.end());
  std::map<std::string, std::shared_ptr<const AnimatorController>> out;
  for (const auto& file : files) {
    auto controller = Load(file);
    if (!out.emplace(controller->name, controller).second)
      throw AnimatorControllerError(
          fmt::format("{}: controller \"{}\" is defined twice", file.string(), controller->name));
  }
  return out;
}

}  // namespace ht
