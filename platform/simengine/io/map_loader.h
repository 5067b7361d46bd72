// Loading maps and entity prototypes from their authored files.
//
// A map is written as <name>.map.json:
//   {
//     "name": "test",
//     "cellSize": 1,            // size of one floor-plan cell (x and z)
//     "baseHeight": -1,         // where solid floors and walls start below
//     "plan": ["#####", ...],   // or "planFile": "<file>" next to the map
//     "legend": {"#": {"kind": "wall", "top": 3}, ...},
//     "colliders": [...],       // extra static colliders, by hand
//     "links": [...],           // off-mesh links
//     "navMeshName": "NavMesh",
//     "navClearance": 0.35,     // how far the mesh keeps from walls, drops
//                               // and navBlock colliders (default 0)
//     "entities": [...]         // or "entitiesFile": "<file>"
//   }
// The plan is text: one character per cell, column c covering x in
// [c, c+1) x cellSize and row r (from the top) z in [r, r+1) x cellSize.
// Legend kinds (each may name "layer", default 0, and "marker": a point
// named after the cell's centre on its floor, used as "@name"; a marker's
// character must appear once):
//   floor    {"height": h}: solid from baseHeight up to h; walkable. With
//            "trigger": {"name": n, "height": 2, "layer": l} a static trigger
//            box stands on it.
//   wall     {"height": h, "top": t}: solid from baseHeight to t.
//   obstacle {"height": h, "top": t}: like a wall, meant to be jumped (not walkable).
//   crouch   {"height": h, "ceiling": c, "top": t, "ceilingLayer": 13}: floor
//            at h with a ceiling box from c to t (not walkable: cross it by a link).
//   slope    {"from": a, "to": b, "toward": "+x"|"-x"|"+z"|"-z"}: a ramp
//            rising from a to b; its cells must form one rectangle.
//   void     nothing.
// Cells of the same character are merged into as few boxes as possible;
// walkable cells of the same height become navigation-mesh rectangles.
// Extra colliders: {"name", "shape": "box"|"sphere"|"capsule", "position",
// "rotation" (Euler degrees), "extents", "radius", "height", "layer",
// "trigger", "enabled", "navBlock"}; navBlock keeps the navigation mesh the
// clearance away from the collider whether it is enabled or not (a door's
// open leaves). Links: {"name", "kind": "jump"|"crouch"|"drop",
// "from", "to", "bidirectional", "cost"}. Entities: {"name", "components":
// {component name: fields}} read by the registry's readers.
//
// A map with any error is refused as a whole: the result holds no map and
// every message names the file, the element and what is wrong.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/simengine/io/prototype_readers.h"
#include "platform/simengine/map_asset.h"

namespace ht {

struct MapLoadResult {
  std::shared_ptr<MapAsset> map;
  std::vector<std::string> errors;
  bool Ok() const { return map != nullptr; }
};

// `path` also becomes the asset's path (its id is derived from it).
MapLoadResult LoadMapFile(const std::string& path, const PrototypeReaderRegistry& registry);
// The same from JSON text; `name` stands for the file in messages and
// `directory` is where planFile and entitiesFile are looked for.
MapLoadResult LoadMapJson(const std::string& text, const std::string& name,
                          const std::string& directory, const PrototypeReaderRegistry& registry);

struct PrototypeLoadResult {
  std::shared_ptr<EntityPrototypeAsset> prototype;
  std::vector<std::string> errors;
};
// An entity prototype file: {"name": .., "components": {..}}.
PrototypeLoadResult LoadEntityPrototypeFile(const std::string& path,
                                            const PrototypeReaderRegistry& registry);
// The same from JSON text; `path` names it in messages and becomes the asset's path.
PrototypeLoadResult LoadEntityPrototypeJson(const std::string& text, const std::string& path,
                                            const PrototypeReaderRegistry& registry);

}  // namespace ht
