/*
 * Turns the JSON text of a map, or of a single entity prototype, into an asset, or into a list of
 * error texts and no asset. A map's plan is a grid of characters whose legend says what stands in
 * each cell; equal cells merge into rectangles that become static colliders, and the same grid
 * yields the polygons of the navigation mesh. Reading goes on after most errors, so one run
 * reports as many as it can, while the steps that build geometry from the plan run only while the
 * error list is empty. The order is fixed: legend, plan, colliders, physics, mesh, links,
 * entities, each step using what the earlier ones left in the builder.
 */
#include "platform/simengine/io/map_loader.h"
#include "platform/simengine/json_text.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <nlohmann/json.hpp>

namespace ht {
namespace {

using nlohmann::json;

// Reads in binary, so line ends arrive as they are in the file; ReadPlan drops the '\r' itself.
// When the file cannot be opened, `out` keeps what it held.
bool ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// The result is joined again with "/" by the callers: "maps/a.json" gives "maps", "a.json" gives
// ".", and "/a.json" gives an empty text, which "/" + file turns back into the root. Only '/'
// counts as a separator here.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Only plain names next to the map: a map cannot make the loader read
// files elsewhere.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name != "." && name != "..";
}

// The kind decides the colliders of a cell: Void adds none, Floor, Wall and Obstacle one box,
// Crouch two with a gap between them, Slope a box with a tilted ramp on top. Wall and Obstacle are
// built alike and differ only in their default top. Only Floor and Slope cells can enter the
// navigation mesh.
enum class CellKind { Void, Floor, Wall, Obstacle, Crouch, Slope };

// One legend entry, with the fields of all kinds side by side; which ones count depends on `kind`.
// `from`, `to` and `toward` shape a Slope, `ceiling` and `ceilingLayer` a Crouch, and the trigger
// fields are built for a Floor.
struct Legend {
  CellKind kind = CellKind::Void;
  FP height, top, ceiling, from, to;
  int32_t layer = 0, ceilingLayer = 13;
  std::string toward;
  std::string marker;
  bool walkable = true;
  bool hasTrigger = false;
  std::string triggerName;
  FP triggerHeight = FP(2);
  int32_t triggerLayer = 0;
};

// First column and row, then the size, so it covers columns [c0, c0 + w) and rows [r0, r0 + h).
// The unit is that of the grid given to MergeCells: plan cells in BuildFromPlan, bands between cut
// lines in BuildWalkable.
struct Rect {
  int32_t c0, r0, w, h;
};

// Greedy merge of equal cells into rectangles, in scan order.
template <class Key>
std::vector<std::pair<Key, Rect>> MergeCells(const std::vector<std::vector<Key>>& grid, Key skip) {
  // Each rectangle grows to the right as far as it can, then down. Rows "AAB" and "AA" give A at
  // (0, 0) sized 2 x 2, then B at (2, 0) sized 1 x 1. An L shape always comes out as more than one
  // rectangle. Since the order follows the scan, the same grid gives the same list.
  std::vector<std::pair<Key, Rect>> out;
  size_t rows = grid.size();
  std::vector<std::vector<char>> used(rows);
  for (size_t r = 0; r < rows; ++r) used[r].assign(grid[r].size(), 0);
  // Rows may differ in length, so the column is checked against its own row. A cell already taken
  // fails as well, which keeps the rectangles from overlapping.
  auto same = [&](size_t r, size_t c, const Key& k) {
    return r < rows && c < grid[r].size() && !used[r][c] && grid[r][c] == k;
  };
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < grid[r].size(); ++c) {
      if (used[r][c] || grid[r][c] == skip) continue;
      Key k = grid[r][c];
      size_t w = 1;
      while (same(r, c + w, k)) ++w;
      size_t h = 1;
      // A row is added only when all `w` cells below match, so the width never shrinks. The loop
      // ends at the last row at the latest, because `same` is false beyond it.
      for (;;) {
        bool full = true;
        for (size_t i = 0; i < w && full; ++i) full = same(r + h, c + i, k);
        if (!full) break;
        ++h;
      }
      for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) used[r + y][c + x] = 1;
      out.push_back({k, Rect{int32_t(c), int32_t(r), int32_t(w), int32_t(h)}});
    }
  return out;
}

// Builds one map and is then done with: legend, plan, errors and blockers pile up in its members,
// so each map needs a new builder. The registry is kept by reference and must outlive it.
class MapBuilder {
 public:
  MapBuilder(const std::string& name, const std::string& directory,
             const PrototypeReaderRegistry& registry)
      : dir_(directory), registry_(registry) {
    ctx_.file = name;
    // The context keeps a plain pointer to this object's own error list, so a builder must stay
    // where it was made; a copy would go on writing into the first one's list.
    ctx_.errors = &errors_;
  }

  // Runs the steps in the order they depend on each other and returns either the whole map or no
  // map with every error found. An error in one part does not stop the other parts from being
  // read.
  MapLoadResult Build(const json& j) {
    map_ = std::make_shared<MapAsset>();
    // The context points into the map asset, so the markers BuildFromPlan adds are already there
    // when ReadEntities hands the context to the prototype readers.
    ctx_.physics = &map_->physics;
    ctx_.markers = &map_->markers;
    ctx_.element.clear();
    if (!ctx_.CheckFields(j, {"name", "cellSize", "baseHeight", "plan", "planFile", "legend",
                              "colliders", "links", "navMeshName", "navClearance", "entities",
                              "entitiesFile", "userAsset"}))
      return Fail();
    map_->name = ctx_.ReadString(j, "name");
    cell_ = ctx_.ReadFP(j, "cellSize", fp::One);
    base_ = ctx_.ReadFP(j, "baseHeight", -fp::One);
    // Only notes the error and reads on. BuildWalkable divides by the cell size, which is one
    // reason why it waits for an empty error list.
    if (cell_ <= fp::Zero) ctx_.Error("cellSize must be above 0");
    clearance_ = ctx_.ReadFP(j, "navClearance", fp::Zero);
    if (j.contains("userAsset")) {
      std::string user = ctx_.ReadString(j, "userAsset");
      if (!user.empty()) map_->userAsset = {AssetDatabase::IdFromPath(user)};
    }
    NavMesh mesh;
    mesh.name = ctx_.ReadString(j, "navMeshName", "NavMesh");
    ReadLegend(j);
    ReadPlan(j);
    // With a broken legend or plan the geometry would only add follow-on errors. The list is
    // tested again before the mesh steps, because this step and ReadColliders can add errors of
    // their own.
    if (errors_.empty()) BuildFromPlan();
    ReadColliders(j);
    // Must come after the last collider is added and before BuildWalkable, which reads the bounds
    // of the blocking colliders; nothing in the builder sets those bounds itself.
    map_->physics.Build();
    if (errors_.empty()) BuildWalkable(mesh);
    ReadLinks(j, mesh);
    if (errors_.empty()) {
      // Comes after ReadLinks, so the mesh is built with its links in place. The returned text is
      // empty on success, else the message to report.
      std::string e = mesh.Build();
      if (!e.empty()) {
        ctx_.element = "navigation mesh";
        ctx_.Error(e);
      }
    }
    // A map gets exactly one mesh, even without a plan, when it simply has no polygons.
    map_->navMeshes.push_back(std::move(mesh));
    ReadEntities(j);
    return errors_.empty() ? MapLoadResult{map_, {}} : Fail();
  }

 private:
  MapLoadResult Fail() { return {nullptr, errors_}; }

  // Fills legend_, which ReadPlan needs to check the plan's characters. An entry with unknown
  // fields or an unknown kind is left out, so its cells are reported by ReadPlan too; one with a
  // bad value is noted as an error but still stored.
  void ReadLegend(const json& j) {
    ctx_.element = "legend";
    if (!j.contains("legend") || !j["legend"].is_object()) {
      // A map made only of free-standing colliders needs no legend, so its absence counts as an
      // error only next to a plan.
      if (j.contains("plan") || j.contains("planFile")) ctx_.Error("a plan needs a legend object");
      return;
    }
    for (auto it = j["legend"].begin(); it != j["legend"].end(); ++it) {
      ctx_.element = "legend \"" + it.key() + "\"";
      // The size is in bytes, and the plan is compared byte by byte, so a character that takes
      // several bytes in UTF-8 cannot be a key.
      if (it.key().size() != 1) {
        ctx_.Error("a legend key is one character");
        continue;
      }
      const json& e = it.value();
      if (!ctx_.CheckFields(e, {"kind", "height", "top", "ceiling", "ceilingLayer", "from", "to",
                                "toward", "layer", "marker", "walkable", "trigger"}))
        continue;
      Legend l;
      std::string kind = ctx_.ReadString(e, "kind");
      static const std::map<std::string, CellKind> kinds{
          {"void", CellKind::Void},         {"floor", CellKind::Floor},
          {"wall", CellKind::Wall},         {"obstacle", CellKind::Obstacle},
          {"crouch", CellKind::Crouch},     {"slope", CellKind::Slope}};
      auto k = kinds.find(kind);
      if (k == kinds.end()) {
        ctx_.Error("unknown kind \"" + kind + "\" (floor, wall, obstacle, crouch, slope or void)");
        continue;
      }
      l.kind = k->second;
      l.height = ctx_.ReadFP(e, "height");
      // The default top depends on the kind: with height 0 an obstacle ends at 1 and all others at
      // 3.
      l.top = ctx_.ReadFP(e, "top", l.height + FP(l.kind == CellKind::Obstacle ? 1 : 3));
      // The default gap is 1.2 units, computed on raw integers. The multiplication has to come
      // first, since 6 / 5 alone is 1 in integers. With height 0 the defaults give 0 < 1.2 < 3,
      // which passes the crouch check below.
      l.ceiling = ctx_.ReadFP(e, "ceiling", l.height + FP::FromRaw(FP::kOneRaw * 6 / 5));
      l.ceilingLayer = ctx_.ReadInt(e, "ceilingLayer", 13);
      l.from = ctx_.ReadFP(e, "from");
      l.to = ctx_.ReadFP(e, "to");
      l.toward = ctx_.ReadString(e, "toward", "+x");
      l.layer = ctx_.ReadInt(e, "layer", 0);
      l.marker = ctx_.ReadString(e, "marker");
      // Setting this to false on a floor or slope takes it out of the mesh but leaves its
      // colliders. Setting it to true on another kind changes nothing, since BuildWalkable also
      // asks for the kind.
      l.walkable = ctx_.ReadBool(e, "walkable", l.kind == CellKind::Floor || l.kind == CellKind::Slope);
      if (l.layer < 0 || l.layer > 31 || l.ceilingLayer < 0 || l.ceilingLayer > 31)
        ctx_.Error("layers are 0 to 31");
      if ((l.kind == CellKind::Wall || l.kind == CellKind::Obstacle) && l.top <= l.height)
        ctx_.Error("top must be above height");
      if (l.kind == CellKind::Crouch && (l.ceiling <= l.height || l.top <= l.ceiling))
        ctx_.Error("a crouch passage needs height < ceiling < top");
      if (l.kind == CellKind::Slope) {
        if (l.toward != "+x" && l.toward != "-x" && l.toward != "+z" && l.toward != "-z")
          ctx_.Error("toward must be +x, -x, +z or -z");
        if (l.from == l.to) ctx_.Error("a slope needs different from and to heights");
      }
      if (e.contains("trigger")) {
        const json& t = e["trigger"];
        // The element names the place in error texts; it is lengthened for the trigger's fields
        // and put back afterwards, so later messages do not carry the trigger part.
        std::string saved = ctx_.element;
        ctx_.element += ": trigger";
        if (ctx_.CheckFields(t, {"name", "height", "layer"})) {
          l.hasTrigger = true;
          l.triggerName = ctx_.ReadString(t, "name");
          l.triggerHeight = ctx_.ReadFP(t, "height", FP(2));
          l.triggerLayer = ctx_.ReadInt(t, "layer", 0);
          if (l.triggerName.empty()) ctx_.Error("a trigger needs a name");
          if (l.triggerHeight <= fp::Zero) ctx_.Error("height must be above 0");
          if (l.triggerLayer < 0 || l.triggerLayer > 31) ctx_.Error("layers are 0 to 31");
        }
        ctx_.element = saved;
      }
      legend_[it.key()[0]] = l;
    }
  }

  // Leaves the rows in plan_, row 0 first. Rows may have different lengths; what a short row lacks
  // counts as empty. An early return leaves plan_ empty.
  void ReadPlan(const json& j) {
    ctx_.element = "plan";
    std::vector<std::string> rows;
    if (j.contains("plan") && j.contains("planFile")) {
      ctx_.Error("give either plan or planFile, not both");
      return;
    }
    if (j.contains("planFile")) {
      std::string file = ctx_.ReadString(j, "planFile");
      std::string text;
      if (!PlainFileName(file)) {
        ctx_.Error("planFile must be a file name next to the map");
        return;
      }
      if (!ReadText(dir_ + "/" + file, text)) {
        ctx_.Error("cannot read plan file \"" + file + "\"");
        return;
      }
      std::istringstream s(text);
      std::string line;
      // An empty line inside the file stays a row, so the rows after it keep their place in z. A
      // newline at the very end adds no row.
      while (std::getline(s, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(line);
      }
    } else if (j.contains("plan")) {
      if (!j["plan"].is_array()) {
        ctx_.Error("plan must be an array of rows of text");
        return;
      }
      for (const auto& row : j["plan"]) {
        if (!row.is_string()) {
          ctx_.Error("plan must be an array of rows of text");
          return;
        }
        rows.push_back(row.get<std::string>());
      }
    }
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c) {
        char ch = rows[r][c];
        // A space means an empty cell unless the legend gives it a meaning. It is thus the one
        // character that can stay in the plan without a legend entry, and later steps have to
        // allow for that.
        if (ch == ' ' && !legend_.count(' ')) continue;
        if (!legend_.count(ch))
          ctx_.Error("row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) +
                     ": character '" + std::string(1, ch) + "' is not in the legend");
      }
    plan_ = rows;
  }

  // The coordinate of a grid line, used for rows along z as well as columns along x. The plan's
  // corner lies at 0, so with a cell size of 2 column 3 reaches from 6 to 8.
  FP X(int32_t c) const { return cell_ * FP(c); }

  // Takes the box by its lower and upper sides and stores it as centre and half sizes: y from -1
  // to 0 becomes half size 0.5 around -0.5. Each first side must be the lower one, or the half
  // size turns negative.
  void AddBox(const std::string& name, FP x0, FP x1, FP y0, FP y1, FP z0, FP z1, int32_t layer,
              bool trigger) {
    StaticCollider3D c;
    c.name = name;
    c.shape = Shape3D::Box({(x1 - x0) * fp::Half, (y1 - y0) * fp::Half, (z1 - z0) * fp::Half});
    c.position = {(x0 + x1) * fp::Half, (y0 + y1) * fp::Half, (z0 + z1) * fp::Half};
    c.layer = layer;
    c.isTrigger = trigger;
    map_->physics.colliders.push_back(c);
  }

  // Adds the colliders of the plan, then its markers. It needs a plan and legend read without
  // errors, and it fills slopeRects_, on which SurfaceHeight relies.
  void BuildFromPlan() {
    std::vector<std::vector<char>> grid(plan_.size());
    for (size_t r = 0; r < plan_.size(); ++r) grid[r].assign(plan_[r].begin(), plan_[r].end());
    // A cell without a legend entry becomes '\0', the key MergeCells skips, so it adds no
    // collider.
    for (auto& row : grid)
      for (char& ch : row)
        if (!legend_.count(ch)) ch = '\0';
    // Merging goes by character here, so two characters with equal heights give separate boxes;
    // BuildWalkable merges floors by height instead.
    auto rects = MergeCells<char>(grid, '\0');
    std::map<char, int> seen;
    for (const auto& [ch, r] : rects) {
      const Legend& l = legend_[ch];
      int n = seen[ch]++;
      ctx_.element = "legend \"" + std::string(1, ch) + "\"";
      FP x0 = X(r.c0), x1 = X(r.c0 + r.w), z0 = X(r.r0), z1 = X(r.r0 + r.h);
      // Tells apart the rectangles of one character: a trigger "zone" on three rectangles gives
      // "zone", "zone.1" and "zone.2" in scan order. Static colliders need distinct names, and
      // changing the plan can change which rectangle gets which number.
      std::string suffix = n == 0 ? "" : "." + std::to_string(n);
      switch (l.kind) {
        case CellKind::Void:
          break;
        case CellKind::Floor:
          AddBox("", x0, x1, base_, l.height, z0, z1, l.layer, false);
          // The trigger stands on the floor: with height 0 and trigger height 2 it fills 0 to 2.
          if (l.hasTrigger)
            AddBox(l.triggerName + suffix, x0, x1, l.height, l.height + l.triggerHeight, z0, z1,
                   l.triggerLayer, true);
          break;
        case CellKind::Wall:
        case CellKind::Obstacle:
          AddBox("", x0, x1, base_, l.top, z0, z1, l.layer, false);
          break;
        case CellKind::Crouch:
          // The passage is the gap between the two boxes. With height 0 and the defaults, the
          // lower box ends at 0 and the upper one runs from 1.2 to 3.
          AddBox("", x0, x1, base_, l.height, z0, z1, l.layer, false);
          AddBox("", x0, x1, l.ceiling, l.top, z0, z1, l.ceilingLayer, false);
          break;
        case CellKind::Slope:
          // `from` and `to` are the heights at the two ends of the whole rectangle, so a second
          // rectangle of that character would have no heights of its own. Two slopes in one plan
          // therefore need two characters, even when they are alike.
          if (n > 0) {
            ctx_.Error("the cells of a slope must form one rectangle");
            break;
          }
          slopeRects_[ch] = r;
          // Fills the ground up to the slope's lower end; the ramp covers the part above it.
          AddBox("", x0, x1, base_, FPMath::Min(l.from, l.to), z0, z1, l.layer, false);
          AddRamp(l, x0, x1, z0, z1);
          break;
      }
    }
    // Markers.
    std::map<char, int> counts;
    // Counts cells, not merged rectangles: a marker names one point, so its character may stand in
    // one cell only.
    for (const auto& row : plan_)
      for (char ch : row) counts[ch]++;
    for (const auto& [ch, l] : legend_) {
      if (l.marker.empty()) continue;
      ctx_.element = "legend \"" + std::string(1, ch) + "\"";
      if (counts[ch] != 1) {
        ctx_.Error("a marker's character must appear exactly once in the plan (it appears " +
                   std::to_string(counts[ch]) + " times)");
        continue;
      }
      for (size_t r = 0; r < plan_.size(); ++r)
        for (size_t c = 0; c < plan_[r].size(); ++c)
          if (plan_[r][c] == ch) {
            // A marker stands on the cell's top surface. A slope with a marker is a single cell,
            // as checked above, so the mean of its two heights is the surface right at the cell's
            // centre.
            FP y = l.kind == CellKind::Wall || l.kind == CellKind::Obstacle ? l.top
                   : l.kind == CellKind::Slope ? (l.from + l.to) * fp::Half
                                               : l.height;
            // The cell's centre: with a cell size of 1, column 2 of row 0 gives x 2.5 and z 0.5.
            FPVector3 p{X(int32_t(c)) + cell_ * fp::Half, y, X(int32_t(r)) + cell_ * fp::Half};
            if (map_->markers.count(l.marker)) ctx_.Error("marker \"" + l.marker + "\" is named twice");
            map_->markers[l.marker] = p;
          }
    }
  }

  // The walkable surface of a cell at (x, z): a floor's height, or a
  // slope's height along its rise.
  FP SurfaceHeight(char ch, FP x, FP z) const {
    // Both lookups use at(), which throws for a missing key, so `ch` must be in the legend and a
    // slope must have its rectangle from BuildFromPlan.
    const Legend& l = legend_.at(ch);
    if (l.kind != CellKind::Slope) return l.height;
    const Rect& r = slopeRects_.at(ch);
    const FP x0 = X(r.c0), x1 = X(r.c0 + r.w), z0 = X(r.r0), z1 = X(r.r0 + r.h);
    // The share of the way from the `from` side to the `to` side. For "+x" over x 4 to 8 with
    // heights 0 to 2, x 5 gives 0.25 and so height 0.5. It is not clamped: points must lie in the
    // slope's rectangle or on its edge.
    FP t;
    if (l.toward == "+x") t = (x - x0) / (x1 - x0);
    else if (l.toward == "-x") t = (x1 - x) / (x1 - x0);
    else if (l.toward == "+z") t = (z - z0) / (z1 - z0);
    else t = (z1 - z) / (z1 - z0);
    return l.from + (l.to - l.from) * t;
  }

  // Walkable rectangles: floors merge by height, each slope on its own.
  //
  // With a clearance, the mesh keeps that far from everything an agent must
  // not walk into: walls and other unwalkable cells, the edges of a drop or
  // of a slope's side (a walkable neighbour whose surface does not meet this
  // one), the plan's border and the colliders marked navBlock (door leaves,
  // which stand in walkable cells whenever a door is open). An agent whose
  // capsule is no wider than the clearance then walks any path of the mesh,
  // corners included, without touching them: the path's corners are the
  // mesh's corners, which stand the clearance off both faces of a wall's
  // corner. Each cell is cut into bands at the clearance from its sides (and
  // the grid at the clearance around each blocking collider); a band is kept
  // when every cell a square of the clearance's size around it reaches is
  // walkable and meets this one, and kept bands of one surface merge into
  // rectangles.
  void BuildWalkable(NavMesh& mesh) {
    const FP e = clearance_;
    // At half the cell size or more, the clearance bands of two opposite sides would touch or
    // overlap and leave no middle. With cells of 1 and a clearance of 0.3 the bands are 0 to 0.3,
    // 0.3 to 0.7 and 0.7 to 1.
    if (e < fp::Zero || e * FP(2) >= cell_) {
      ctx_.element = "navClearance";
      ctx_.Error("must be 0 or more and under half the cell size");
      return;
    }
    size_t cols = 0;
    for (const auto& row : plan_) cols = std::max(cols, row.size());
    const size_t rows = plan_.size();
    // The cell's surface key (floors by height, slopes by character), -1 when not walkable.
    std::map<std::pair<int, int64_t>, int> keys;
    // The first character met for each key. It can stand for all others with that key, since they
    // have the same floor height, or are the same slope.
    std::map<int, char> charOfKey;
    // Indexes are signed so that callers can ask for a neighbour outside the plan, which gives -1
    // like any unwalkable cell. Keys are numbered from 0 in the order they are first met.
    auto keyAt = [&](int64_t r, int64_t c) -> int {
      if (r < 0 || c < 0 || size_t(r) >= rows || size_t(c) >= plan_[size_t(r)].size()) return -1;
      const char ch = plan_[size_t(r)][size_t(c)];
      auto it = legend_.find(ch);
      if (it == legend_.end() || !it->second.walkable) return -1;
      const Legend& l = it->second;
      if (l.kind != CellKind::Slope && l.kind != CellKind::Floor) return -1;
      // The leading 0 or 1 keeps floors and slopes apart: a floor whose raw height is 43 would
      // otherwise share a key with the slope '+', whose character code is 43.
      const std::pair<int, int64_t> key = l.kind == CellKind::Slope
                                              ? std::make_pair(1, int64_t(uint8_t(ch)))
                                              : std::make_pair(0, l.height.raw);
      auto [k, inserted] = keys.try_emplace(key, int(keys.size()));
      if (inserted) charOfKey[k->second] = ch;
      return k->second;
    };
    // A tenth of a unit: floors at 0 and 0.05 meet, floors at 0 and 0.2 form a drop. Floors that
    // meet still keep separate keys, so they never merge into one rectangle.
    const FP tolerance = FP::FromRaw(FP::kOneRaw / 10);
    // Whether the neighbour (r2, c2) is walkable and its surface meets
    // cell (r, c)'s at the shared points.
    auto meets = [&](int64_t r, int64_t c, int64_t r2, int64_t c2, std::initializer_list<std::pair<FP, FP>> at) {
      // A shared side is tested at both ends. A floor at height 0 meets the foot of a slope from 0
      // to 2, but not its side, where one end fits and the other is 2 too high.
      const int k2 = keyAt(r2, c2);
      if (k2 < 0) return false;
      const char a = plan_[size_t(r)][size_t(c)], b = plan_[size_t(r2)][size_t(c2)];
      for (const auto& [x, z] : at)
        if (FPMath::Abs(SurfaceHeight(a, x, z) - SurfaceHeight(b, x, z)) > tolerance) return false;
      return true;
    };
    // The cut lines: cell sides, the clearance inside them, the blockers' bounds grown by it.
    std::vector<FP> xs, zs;
    for (size_t c = 0; c <= cols; ++c) {
      xs.push_back(X(int32_t(c)));
      // For two cells of size 1 and a clearance of 0.3 the lines are 0, 0.3, 0.7, 1, 1.3, 1.7 and
      // 2. Without a clearance only the cell sides are cut.
      if (e > fp::Zero && c < cols) xs.insert(xs.end(), {X(int32_t(c)) + e, X(int32_t(c) + 1) - e});
    }
    for (size_t r = 0; r <= rows; ++r) {
      zs.push_back(X(int32_t(r)));
      if (e > fp::Zero && r < rows) zs.insert(zs.end(), {X(int32_t(r)) + e, X(int32_t(r) + 1) - e});
    }
    std::vector<AABB3D> blocked;
    for (int32_t i : navBlocks_) {
      // Only x and z of the bounds are used below, so a blocker closes its whole footprint at
      // every height, and a turned one closes its full axis-aligned bounds.
      const AABB3D b = map_->physics.colliders[size_t(i)].bounds;
      blocked.push_back(b);
      xs.insert(xs.end(), {b.min.X - e, b.max.X + e});
      zs.insert(zs.end(), {b.min.Z - e, b.max.Z + e});
    }
    // A line named twice would leave a band of no width, so equal lines are dropped. Sorting makes
    // neighbouring entries the two sides of a band.
    for (auto* v : {&xs, &zs}) {
      std::sort(v->begin(), v->end());
      v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    const FP x0 = X(0), x1 = X(int32_t(cols)), z0 = X(0), z1 = X(int32_t(rows));
    std::vector<std::vector<int>> walk(zs.size() - 1, std::vector<int>(xs.size() - 1, -1));
    for (size_t j = 0; j + 1 < zs.size(); ++j) {
      // The middle decides for the whole band: every place where an answer can change is itself a
      // cut line, so no band is partly kept.
      const FP mz = (zs[j] + zs[j + 1]) * fp::Half;
      // Lines around a blocker may lie outside the plan. Skipping those bands also keeps the
      // division below to positive numbers.
      if (mz <= z0 || mz >= z1) continue;
      const int64_t r = (mz / cell_).AsInt();
      const FP top = X(int32_t(r)), bottom = X(int32_t(r) + 1);
      // Which side's clearance the band lies in: -1 the side of the previous row, 1 that of the
      // next, 0 the middle. Without a clearance it is always 0, so no neighbour is asked and only
      // the cell itself counts.
      const int dz = mz < top + e ? -1 : mz > bottom - e ? 1 : 0;
      const FP edgeZ = dz < 0 ? top : bottom;
      for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const FP mx = (xs[i] + xs[i + 1]) * fp::Half;
        if (mx <= x0 || mx >= x1) continue;
        const int64_t c = (mx / cell_).AsInt();
        const int k = keyAt(r, c);
        if (k < 0) continue;
        const FP left = X(int32_t(c)), right = X(int32_t(c) + 1);
        const int dx = mx < left + e ? -1 : mx > right - e ? 1 : 0;
        const FP edgeX = dx < 0 ? left : right;
        bool keep = true;
        // A band along a side needs the neighbour on that side, a corner band both neighbours and
        // the diagonal one. The diagonal test keeps the mesh off a wall that touches the cell only
        // at its corner. At the plan's border the neighbour is missing and the band is dropped.
        if (dx != 0) keep = keep && meets(r, c, r, c + dx, {{edgeX, top}, {edgeX, bottom}});
        if (dz != 0) keep = keep && meets(r, c, r + dz, c, {{left, edgeZ}, {right, edgeZ}});
        if (dx != 0 && dz != 0) keep = keep && meets(r, c, r + dz, c + dx, {{edgeX, edgeZ}});
        for (const AABB3D& b : blocked)
          keep = keep && !(mx > b.min.X - e && mx < b.max.X + e && mz > b.min.Z - e && mz < b.max.Z + e);
        if (keep) walk[j][i] = k;
      }
    }
    // Merging the bands again removes the cut lines that turned out not to matter: an open hall of
    // one height becomes one rectangle, or a few around its obstacles.
    for (const auto& [id, r] : MergeCells<int>(walk, -1)) {
      // The rectangle counts bands, so its far side is the line with index c0 + w. That index
      // exists, as there is one more line than there are bands.
      const FP ax = xs[size_t(r.c0)], bx = xs[size_t(r.c0 + r.w)];
      const FP az = zs[size_t(r.r0)], bz = zs[size_t(r.r0 + r.h)];
      const char ch = charOfKey.at(id);
      // Each polygon gets four vertices of its own, in order around the rectangle; none are shared
      // with its neighbours here.
      int32_t v = int32_t(mesh.vertices.size());
      mesh.vertices.push_back({ax, SurfaceHeight(ch, ax, az), az});
      mesh.vertices.push_back({bx, SurfaceHeight(ch, bx, az), az});
      mesh.vertices.push_back({bx, SurfaceHeight(ch, bx, bz), bz});
      mesh.vertices.push_back({ax, SurfaceHeight(ch, ax, bz), bz});
      NavPolygon poly;
      poly.vertices = {v, v + 1, v + 2, v + 3};
      mesh.polygons.push_back(poly);
    }
  }

  // Adds a thin box tilted so that its top face runs from the height `from` to the height `to`. A
  // run of 4 and a rise of 3 give a length of 5 and a tilt of about 36.9 degrees.
  void AddRamp(const Legend& l, FP x0, FP x1, FP z0, FP z1) {
    bool alongX = l.toward == "+x" || l.toward == "-x";
    FP run = alongX ? x1 - x0 : z1 - z0;
    FP width = alongX ? z1 - z0 : x1 - x0;
    FP rise = l.to - l.from;
    // The angle comes from the size of the rise alone; its direction enters through `up`, which
    // flips the sign of the turn when `to` lies below `from`.
    FP degrees = FPMath::Atan2(FPMath::Abs(rise), run) * fp::Rad2Deg;
    bool up = rise > fp::Zero;
    // The ramp rises toward the high end; turn the box so its top joins the two heights.
    FPQuaternion q;
    if (l.toward == "+x") q = FPQuaternion::AngleAxis(up ? degrees : -degrees, FPVector3::Forward());
    else if (l.toward == "-x") q = FPQuaternion::AngleAxis(up ? -degrees : degrees, FPVector3::Forward());
    else if (l.toward == "+z") q = FPQuaternion::AngleAxis(up ? -degrees : degrees, FPVector3::Right());
    else q = FPQuaternion::AngleAxis(up ? degrees : -degrees, FPVector3::Right());
    FP length = FPMath::Sqrt(run * run + rise * rise);
    FP half = FP::FromRaw(FP::kOneRaw / 4);
    StaticCollider3D c;
    // The long side goes on the axis the slope runs along, x or z, since the rotation only tilts
    // the box and never turns it around the vertical.
    c.shape = alongX ? Shape3D::Box({length * fp::Half, half, width * fp::Half})
                     : Shape3D::Box({width * fp::Half, half, length * fp::Half});
    FPVector3 top{(x0 + x1) * fp::Half, (l.from + l.to) * fp::Half, (z0 + z1) * fp::Half};
    c.rotation = q;
    // Moves down along the box's own up direction, not the world's, so that the top face and not
    // the centre passes through the middle of the slope. The offset is half the thickness: 0.25 of
    // 0.5.
    c.position = top - (q * FPVector3::Up()) * half;
    c.layer = l.layer;
    map_->physics.colliders.push_back(c);
  }

  // Appends the listed colliders behind those of the plan and notes which of them block the mesh.
  // Bad values are reported and the collider is added all the same, as the map is dropped in the
  // end anyway.
  void ReadColliders(const json& j) {
    if (!j.contains("colliders")) return;
    ctx_.element = "colliders";
    if (!j["colliders"].is_array()) {
      ctx_.Error("must be an array");
      return;
    }
    size_t i = 0;
    for (const auto& e : j["colliders"]) {
      ctx_.element = "colliders[" + std::to_string(i++) + "]";
      if (!ctx_.CheckFields(e, {"name", "shape", "position", "rotation", "extents", "radius",
                                "height", "layer", "trigger", "enabled", "navBlock"}))
        continue;
      StaticCollider3D c;
      c.name = ctx_.ReadString(e, "name");
      if (!c.name.empty()) ctx_.element += " \"" + c.name + "\"";
      std::string kind = ctx_.ReadString(e, "shape", "box");
      if (kind == "box") {
        // Extents are half sizes, as in AddBox: the default of 0.5 is a cube with sides of 1.
        FPVector3 ex = ctx_.ReadVector3(e, "extents", {fp::Half, fp::Half, fp::Half});
        if (ex.X <= fp::Zero || ex.Y <= fp::Zero || ex.Z <= fp::Zero) ctx_.Error("extents must be above 0");
        c.shape = Shape3D::Box(ex);
      } else if (kind == "sphere" || kind == "capsule") {
        FP r = ctx_.ReadFP(e, "radius", fp::Half);
        if (r <= fp::Zero) ctx_.Error("radius must be above 0");
        c.shape = kind == "sphere" ? Shape3D::Sphere(r) : Shape3D::Capsule(r, ctx_.ReadFP(e, "height", FP(2)));
      } else {
        ctx_.Error("unknown shape \"" + kind + "\" (box, sphere or capsule)");
      }
      c.position = ctx_.ReadVector3(e, "position");
      c.rotation = FPQuaternion::Euler(ctx_.ReadVector3(e, "rotation"));
      c.layer = ctx_.ReadInt(e, "layer", 0);
      if (c.layer < 0 || c.layer > 31) ctx_.Error("layer must be 0 to 31");
      c.isTrigger = ctx_.ReadBool(e, "trigger", false);
      c.enabled = ctx_.ReadBool(e, "enabled", true);
      // The present size is the index this collider gets on the next line, so nothing may be added
      // in between.
      if (ctx_.ReadBool(e, "navBlock", false)) navBlocks_.push_back(int32_t(map_->physics.colliders.size()));
      map_->physics.colliders.push_back(c);
    }
    std::map<std::string, int> names;
    // Runs over the plan's colliders as well, so a listed name can clash with a trigger's. The
    // count is 1 only at the second use, so a name used three times is reported once; unnamed
    // colliders are left out.
    for (const auto& c : map_->physics.colliders)
      if (!c.name.empty() && names[c.name]++ == 1) {
        ctx_.element = "colliders";
        ctx_.Error("two static colliders are named \"" + c.name + "\"");
      }
  }

  // Adds the links to the mesh before it is built. It runs even after errors, so that mistakes in
  // the links are reported in the same run.
  void ReadLinks(const json& j, NavMesh& mesh) {
    if (!j.contains("links")) return;
    ctx_.element = "links";
    if (!j["links"].is_array()) {
      ctx_.Error("must be an array");
      return;
    }
    size_t i = 0;
    for (const auto& e : j["links"]) {
      ctx_.element = "links[" + std::to_string(i++) + "]";
      if (!ctx_.CheckFields(e, {"name", "kind", "from", "to", "bidirectional", "cost"})) continue;
      NavLink l;
      l.name = ctx_.ReadString(e, "name");
      if (!l.name.empty()) ctx_.element += " \"" + l.name + "\"";
      std::string kind = ctx_.ReadString(e, "kind", "jump");
      if (kind == "jump") l.kind = NavLinkKind::Jump;
      else if (kind == "crouch") l.kind = NavLinkKind::Crouch;
      else if (kind == "drop") l.kind = NavLinkKind::Drop;
      else ctx_.Error("unknown kind \"" + kind + "\" (jump, crouch or drop)");
      if (!e.contains("from") || !e.contains("to")) ctx_.Error("a link needs from and to");
      l.start = ctx_.ReadVector3(e, "from");
      l.end = ctx_.ReadVector3(e, "to");
      l.bidirectional = ctx_.ReadBool(e, "bidirectional", false);
      l.costFactor = ctx_.ReadFP(e, "cost", fp::One);
      mesh.links.push_back(l);
    }
  }

  // Reads the entities from the map itself or from a file next to it, in two passes: first the
  // names, then the prototypes.
  void ReadEntities(const json& j) {
    json list;
    ctx_.element = "entities";
    if (j.contains("entities") && j.contains("entitiesFile")) {
      ctx_.Error("give either entities or entitiesFile, not both");
      return;
    }
    std::string savedFile = ctx_.file;
    if (j.contains("entitiesFile")) {
      std::string file = ctx_.ReadString(j, "entitiesFile");
      std::string text;
      if (!PlainFileName(file)) {
        ctx_.Error("entitiesFile must be a file name next to the map");
        return;
      }
      if (!ReadText(dir_ + "/" + file, text)) {
        ctx_.Error("cannot read entities file \"" + file + "\"");
        return;
      }
      // From here on errors name the entities file; each way out below has to put the map's name
      // back.
      ctx_.file = file;
      ctx_.element.clear();
      try {
        // Thrown into the handler below, so that too deep a nesting is reported like any other
        // malformed text, before the parser sees it.
        if (JsonTooDeep(text)) throw std::runtime_error("nested too deeply");
        json doc = json::parse(text);
        if (!doc.is_object() || !doc.contains("entities")) {
          ctx_.Error("expected {\"entities\": [...]}");
          ctx_.file = savedFile;
          return;
        }
        list = doc["entities"];
      } catch (const std::exception& e) {
        ctx_.Error(std::string("not valid JSON: ") + e.what());
        ctx_.file = savedFile;
        return;
      }
    } else if (j.contains("entities")) {
      list = j["entities"];
    } else {
      return;
    }
    if (!list.is_array()) {
      ctx_.element = "entities";
      ctx_.Error("must be an array");
      ctx_.file = savedFile;
      return;
    }
    // Collected before any prototype is read, so that an entity can name one that comes later in
    // the list. Entities without a name get no entry.
    std::map<std::string, int32_t> ids;
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i].is_object() || !list[i].contains("name") || !list[i]["name"].is_string()) continue;
      std::string name = list[i]["name"].get<std::string>();
      // emplace keeps the first entry, so a repeated name still stands for the earlier entity.
      if (!ids.emplace(name, int32_t(i)).second) {
        ctx_.element = "entities[" + std::to_string(i) + "]";
        ctx_.Error("another entity is already named \"" + name + "\"");
      }
    }
    // Points to a local table, so it is reset to null before this method returns.
    ctx_.entityIds = &ids;
    for (size_t i = 0; i < list.size(); ++i) {
      std::string name = list[i].is_object() && list[i].contains("name") && list[i]["name"].is_string()
                             ? list[i]["name"].get<std::string>()
                             : "";
      ctx_.element = "entities[" + std::to_string(i) + "]" + (name.empty() ? "" : " \"" + name + "\"");
      EntityPrototype p;
      ReadEntityPrototype(list[i], registry_, ctx_, p);
      // Added whatever the reader returned, since its errors are already in the list. An entity's
      // place in the map thus equals its index in the JSON list, the number stored in `ids`.
      map_->entities.push_back(std::move(p));
    }
    ctx_.entityIds = nullptr;
    ctx_.file = savedFile;
  }

  std::string dir_;
  const PrototypeReaderRegistry& registry_;
  PrototypeReadContext ctx_;
  std::vector<std::string> errors_;
  std::shared_ptr<MapAsset> map_;
  // After a plan was read without errors it holds every character of the plan, save perhaps the
  // space.
  std::map<char, Legend> legend_;
  std::vector<std::string> plan_;
  std::map<char, Rect> slopeRects_;
  FP cell_ = fp::One, base_ = -fp::One;
  FP clearance_;                   // how far the navigation mesh keeps from what blocks
  std::vector<int32_t> navBlocks_;  // static colliders the mesh keeps clear of
};

}  // namespace

// `name` is put before the error texts and becomes the map's path; `directory` is where planFile
// and entitiesFile are looked for.
MapLoadResult LoadMapJson(const std::string& text, const std::string& name,
                          const std::string& directory, const PrototypeReaderRegistry& registry) {
  json j;
  // No context exists yet at this point, so the name is put before the message by hand. The depth
  // is tested before the text is parsed.
  if (JsonTooDeep(text)) return {nullptr, {name + ": not valid JSON: nested too deeply"}};
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    return {nullptr, {name + ": not valid JSON: " + e.what()}};
  }
  MapBuilder b(name, directory, registry);
  MapLoadResult r = b.Build(j);
  // A failed build has no map to name. The result shares ownership of the map, so it outlives the
  // builder.
  if (r.map) r.map->path = name;
  return r;
}

MapLoadResult LoadMapFile(const std::string& path, const PrototypeReaderRegistry& registry) {
  std::string text;
  if (!ReadText(path, text)) return {nullptr, {path + ": cannot read the file"}};
  return LoadMapJson(text, path, DirectoryOf(path), registry);
}

PrototypeLoadResult LoadEntityPrototypeFile(const std::string& path,
                                            const PrototypeReaderRegistry& registry) {
  std::string text;
  if (!ReadText(path, text)) {
    PrototypeLoadResult r;
    r.errors.push_back(path + ": cannot read the file");
    return r;
  }
  return LoadEntityPrototypeJson(text, path, registry);
}

// Reads one prototype that stands by itself. On any error the result holds the messages and no
// prototype.
PrototypeLoadResult LoadEntityPrototypeJson(const std::string& text, const std::string& path,
                                            const PrototypeReaderRegistry& registry) {
  PrototypeLoadResult r;
  json j;
  if (JsonTooDeep(text)) {
    r.errors.push_back(path + ": not valid JSON: nested too deeply");
    return r;
  }
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    r.errors.push_back(path + ": not valid JSON: " + e.what());
    return r;
  }
  PrototypeReadContext ctx;
  ctx.file = path;
  ctx.errors = &r.errors;
  // An empty table rather than none: a prototype outside a map has no other entities to refer to
  // by name.
  std::map<std::string, int32_t> none;
  ctx.entityIds = &none;
  auto asset = std::make_shared<EntityPrototypeAsset>();
  asset->path = path;
  ctx.element = "entity prototype";
  // Both tests are needed for a result: the reader must succeed and no error may have been noted
  // on the way.
  if (ReadEntityPrototype(j, registry, ctx, asset->prototype) && r.errors.empty()) r.prototype = asset;
  return r;
}

}  // namespace ht
