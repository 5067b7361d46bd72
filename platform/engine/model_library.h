// Models as data. A model description (JSON) lists object templates as trees of named
// nodes (anchors) with optional renderers, the materials those renderers use, and data
// assets the game reads by name. Loading a description registers, under the pack's
// prefix ("item/Kid0000"):
//   - every model as a prefab that rebuilds its node tree on each instantiation;
//   - every material once, shared, as data of type MaterialRef ("item/Materials/<name>");
//   - every asset as data of type nlohmann::json.
//
//   { "pack": "item",
//     "materials": [{ "name": "pip_body", "shader": "Characters/Character",
//                     "floats": { "_Gloss": 0.5 }, "keywords": ["_RIM"] }],
//     "models": [{ "name": "Kid0000", "layer": 0, "renderer": { ... },
//                  "children": [{ "name": "Hips", "position": [0, 1, 0],
//                                 "rotation": [0, 90, 0], "children": [...] }] }],
//     "assets": { "SkinSetupInfo0000": { ... } } }
//
// A renderer is { "kind": "skinned" | "mesh", "mesh": "<mesh>", "materials": ["<name>"] }.
// Malformed descriptions throw ModelDescriptionError naming the file and the fault; a
// model naming an unknown material is malformed.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/material.h"

namespace ht {

class ResourceRegistry;

struct ModelDescriptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ModelLibrary {
 public:
  // Registers one description's contents; `source` names it in errors. Returns the paths
  // of the models registered.
  static std::vector<std::string> Register(const nlohmann::json& description, ResourceRegistry& into,
                                           const std::string& source = "model description");
  // Every *.json file of a folder (not recursive), in name order.
  static std::vector<std::string> LoadFolder(const std::filesystem::path& folder, ResourceRegistry& into);
};

}  // namespace ht
