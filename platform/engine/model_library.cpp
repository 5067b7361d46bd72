/*
 * Turns JSON model descriptions into prefabs, materials and data assets in a ResourceRegistry.
 * Register reads the materials, adds those the registry already has for the same pack, then parses
 * each model into a NodeDesc tree, and only then starts registering. A registered prefab keeps its
 * tree and Fill builds objects from it on every instantiation, so the JSON is not read again.
 * Errors in a description leave as ModelDescriptionError with the source in the text.
 */
#include "platform/engine/model_library.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/kept_name.h"
#include "platform/engine/material.h"
#include "platform/engine/renderer.h"
#include "platform/engine/resources.h"
#include "platform/engine/shader.h"

namespace ht {
namespace {

using nlohmann::json;

// A node of a model as read from its description; instantiation copies it into objects.
struct NodeDesc {
  std::string name;
  int layer = 0;
  Vector3 position;
  Vector3 euler;
  Vector3 scale = Vector3::One();
  bool active = true;
  bool hasRenderer = false;
  // Read only when hasRenderer is set; it chooses between the skinned and the plain mesh renderer.
  bool skinned = true;
  std::string mesh;
  // Shared handles: all instances of the model show the same Material objects, so changing one of
  // them changes every instance.
  std::vector<MaterialRef> materials;
  std::vector<NodeDesc> children;
};

[[noreturn]] void Fail(const std::string& source, const std::string& what) {
  throw ModelDescriptionError(source + ": " + what);
}

// Only a missing key gives the fallback; a key that is present but null, of another length or with
// a non-number in it fails.
Vector3 ReadVector(const json& node, const char* key, Vector3 fallback, const std::string& source) {
  auto it = node.find(key);
  if (it == node.end()) return fallback;
  if (!it->is_array() || it->size() != 3 || !std::all_of(it->begin(), it->end(), [](const json& v) { return v.is_number(); }))
    Fail(source, std::string("'") + key + "' must be three numbers");
  return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

// Reads a node and, by recursion, its children. The material map must be complete before the call,
// since a name not found in it is an error.
NodeDesc ReadNode(const json& node, const std::map<std::string, MaterialRef, std::less<>>& materials,
                  const std::string& source) {
  if (!node.is_object() || !node.contains("name") || !node["name"].is_string())
    Fail(source, "every node needs a name");
  NodeDesc d;
  d.name = node["name"].get<std::string>();
  // From here on errors can name the node as well as the source.
  const std::string where = source + " node '" + d.name + "'";
  if (auto l = node.find("layer"); l != node.end()) {
    // Read as a whole number first: a huge or fractional one must not reach an int.
    if (!l->is_number_integer() || l->get<int64_t>() < 0 || l->get<int64_t>() > 31) Fail(where, "layer must be 0..31");
    d.layer = int(l->get<int64_t>());
  }
  d.position = ReadVector(node, "position", {}, where);
  d.euler = ReadVector(node, "rotation", {}, where);
  // Scale falls back to one, not zero, which would collapse the node and its children.
  d.scale = ReadVector(node, "scale", Vector3::One(), where);
  // A value of the wrong type makes value() throw a json exception, here and in the renderer's
  // fields; Register turns it into a ModelDescriptionError.
  d.active = node.value("active", true);
  if (auto r = node.find("renderer"); r != node.end()) {
    d.hasRenderer = true;
    const std::string kind = r->value("kind", "skinned");
    if (kind != "skinned" && kind != "mesh") Fail(where, "renderer kind must be 'skinned' or 'mesh'");
    d.skinned = kind == "skinned";
    d.mesh = r->value("mesh", "");
    for (const json& m : r->value("materials", json::array())) {
      if (!m.is_string()) Fail(where, "material names must be texts");
      auto found = materials.find(m.get<std::string>());
      if (found == materials.end()) Fail(where, "unknown material '" + m.get<std::string>() + "'");
      d.materials.push_back(found->second);
    }
  }
  for (const json& child : node.value("children", json::array())) d.children.push_back(ReadNode(child, materials, source));
  return d;
}

// Applies one description to an existing object, then creates and fills its children under it. The
// description is only read, so it serves any number of instances.
void Fill(GameObject& object, const NodeDesc& d) {
  object.layer = d.layer;
  Transform& t = object.transform();
  t.SetLocalPosition(d.position);
  t.SetLocalRotation(Quaternion::Euler(d.euler.x, d.euler.y, d.euler.z));
  t.SetLocalScale(d.scale);
  if (d.hasRenderer) {
    Renderer* r = nullptr;
    // A gone renderer's storage for a long name (a short one fits the string's own room)
    // and for the list.
    std::string mesh = d.mesh.size() > std::string().capacity() ? KeptName(d.mesh) : d.mesh;
    if (d.skinned) {
      auto* s = object.AddComponent<SkinnedMeshRenderer>();
      s->meshName = std::move(mesh);
      r = s;
    } else {
      auto* m = object.AddComponent<MeshRenderer>();
      m->meshName = std::move(mesh);
      r = m;
    }
    if (!d.materials.empty()) {
      r->sharedMaterials = RecycledStorage<Renderer::Materials>::Take();
      // Room for a few: a kept list as long as its last renderer's would be made again
      // by the next one that holds one more.
      constexpr size_t kMaterialsRoom = 4;
      // Two materials get room for four, six get room for six; storage that is already large
      // enough is kept.
      if (r->sharedMaterials.capacity() < d.materials.size())
        r->sharedMaterials.reserve(std::max(d.materials.size(), kMaterialsRoom));
      // Copies the handles, not the materials, and replaces whatever the list held.
      r->sharedMaterials.assign(d.materials.begin(), d.materials.end());
    }
  }
  for (const NodeDesc& c : d.children) {
    Fill(*GameObject::Create(KeptName(c.name), &t), c);  // a gone object's storage, for a long name
  }
  // Comes last, when the components and children are in place; an active node is left as it was
  // created.
  if (!d.active) object.SetActive(false);
}

// Walks a model's raw JSON before ReadNode does and adds materials the registry already holds.
// With the prefix "knights/", the name "steel" is looked up as "knights/Materials/steel". A name
// already in the map is skipped, so the description's own material wins. Malformed renderers and
// unknown names are passed over here, because ReadNode reports them.
void CollectShared(const json& node, std::map<std::string, MaterialRef, std::less<>>& materials,
                   const ResourceRegistry& into, const std::string& prefix) {
  if (!node.is_object()) return;
  if (auto r = node.find("renderer"); r != node.end() && r->is_object())
    for (const json& m : r->value("materials", json::array()))
      if (m.is_string() && materials.find(m.get<std::string>()) == materials.end())
        if (const auto* shared = into.Load<MaterialRef>(prefix + "Materials/" + m.get<std::string>()))
          materials.emplace(m.get<std::string>(), *shared);
  for (const json& child : node.value("children", json::array())) CollectShared(child, materials, into, prefix);
}

MaterialRef ReadMaterial(const json& m, const std::string& source) {
  if (!m.is_object() || !m.contains("name") || !m["name"].is_string()) Fail(source, "every material needs a name");
  // Without a "shader" key the material's shader is null.
  auto material = std::make_shared<Material>(m["name"].get<std::string>(),
                                             m.contains("shader") ? Shader::Find(m["shader"].get<std::string>()) : nullptr);
  // Kept in a local because value() returns a new object, and begin and end must come from the
  // same one.
  const json floats = m.value("floats", json::object());
  for (auto it = floats.begin(); it != floats.end(); ++it) material->SetFloat(it.key(), it.value().get<float>());
  for (const json& k : m.value("keywords", json::array())) material->EnableKeyword(k.get<std::string>());
  return material;
}

}  // namespace

// Returns the paths of the registered prefabs only, not those of materials or assets.
std::vector<std::string> ModelLibrary::Register(const json& description, ResourceRegistry& into,
                                                const std::string& source) {
  if (!description.is_object()) Fail(source, "a model description is a JSON object");
  if (description.contains("pack") && !description["pack"].is_string()) Fail(source, "'pack' must be a text");
  std::string prefix = description.value("pack", "");
  // Pack "knights" and model "guard" give "knights/guard"; without a pack the path is just
  // "guard", with no leading slash.
  if (!prefix.empty()) prefix += "/";
  std::map<std::string, MaterialRef, std::less<>> materials;
  try {
    for (const json& m : description.value("materials", json::array())) {
      MaterialRef material = ReadMaterial(m, source);
      // When a name occurs twice in one description, the later material replaces the earlier one,
      // and models get the later one.
      materials[material->name] = material;
    }
    // Materials of descriptions of the same pack loaded earlier stay usable by name.
    for (const json& model : description.value("models", json::array())) CollectShared(model, materials, into, prefix);
    // All models are parsed before the first registration, so a bad node or an unknown material
    // leaves the registry unchanged.
    std::vector<std::pair<std::string, std::shared_ptr<const NodeDesc>>> models;
    for (const json& model : description.value("models", json::array()))
      models.emplace_back(prefix + model.value("name", ""),
                          std::make_shared<const NodeDesc>(ReadNode(model, materials, source)));
    std::vector<std::string> paths;
    for (const json& m : description.value("materials", json::array())) {
      const std::string name = m["name"].get<std::string>();
      into.RegisterData<MaterialRef>(prefix + "Materials/" + name, materials.at(name));
    }
    for (auto& [path, node] : models) {
      // The lambda holds its own shared pointer to the tree, which keeps it alive after this
      // function's list is gone.
      into.RegisterPrefab(path, [node = node](GameObject& root) { Fill(root, *node); });
      paths.push_back(path);
    }
    const json assets = description.value("assets", json::object());
    // Assets are stored as raw JSON directly under the pack's prefix, with the key as the rest of
    // the path.
    for (auto it = assets.begin(); it != assets.end(); ++it) into.RegisterData<json>(prefix + it.key(), it.value());
    return paths;
  } catch (const json::exception& e) {
    Fail(source, e.what());
  }
}

// Loads the .json files directly in the folder, not those in subfolders. The first bad file ends
// the load with an exception, and files registered before it stay registered.
std::vector<std::string> ModelLibrary::LoadFolder(const std::filesystem::path& folder, ResourceRegistry& into) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  // Directory order is unspecified. Sorting fixes the load order, which matters because a file may
  // use materials of the same pack only from files before it.
  std::sort(files.begin(), files.end());
  std::vector<std::string> paths;
  for (const auto& file : files) {
    std::ifstream in(file);
    // With exceptions off, a syntax error gives a discarded value, as does a file that could not
    // be opened, so both are reported below with the file's name.
    json description = json::parse(in, nullptr, false);
    if (description.is_discarded()) Fail(file.string(), "not valid JSON");
    auto added = Register(description, into, file.string());
    paths.insert(paths.end(), added.begin(), added.end());
  }
  return paths;
}

}  // namespace ht
