// The layer table of docs/ARCHITECTURE.md is the one statement of which
// folder may include which; this test holds every `#include "..."` of the
// project to it, so the table and the code cannot drift apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder keeps its closing slash because paths are matched by plain prefix: `low/` must not
// also claim a folder such as `lower/`.
struct Row {
  std::string folder;  // "simulation/rules/"
  bool planned = false;
  std::vector<std::string> mayInclude;
  std::vector<std::string> testsMayInclude;
};

// A non-empty error means the rows may be incomplete, so Check reports the error alone and looks
// at nothing else.
struct Table {
  std::vector<Row> rows;
  std::string error;
};

// Splits a row at its pipes, starting after the leading one. Text is kept only when a pipe closes
// it, so a row without its last pipe comes out one cell short. An empty cell still counts: `| |`
// at the end gives a cell holding one space.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// Picks out only backquoted names that end in a slash. Plain words such as "standard library", or
// a target written `low`, yield nothing, so a cell may mix prose and folders.
std::vector<std::string> Paths(const std::string& cell) {
  std::vector<std::string> paths;
  static const std::regex kCode("`([^`]+/)`");
  for (std::sregex_iterator it(cell.begin(), cell.end(), kCode), end; it != end; ++it)
    paths.push_back((*it)[1]);
  return paths;
}

// The table under "## Layers": Layer | Folder | Target | May include | Its tests may also include.
Table ParseLayerTable(const std::string& doc) {
  Table t;
  std::istringstream in(doc);
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    // Any other second-level heading ends the section, while a deeper one ("### ") does not match
    // here and leaves it open.
    if (line.rfind("## ", 0) == 0) {
      inSection = line == "## Layers";
      continue;
    }
    // The separator row is recognised only when its dashes follow the first pipe directly; with a
    // space between, it would be read as a layer row and rejected for naming no folder.
    if (!inSection || line.rfind("|", 0) != 0 || line.rfind("|---", 0) == 0) continue;
    const auto cells = Cells(line);
    if (cells.size() != 5) {
      t.error = "a layer table row without 5 cells: " + line;
      return t;
    }
    if (cells[1].find("Folder") != std::string::npos) continue;  // the header
    const auto folders = Paths(cells[1]);
    if (folders.size() != 1) {
      t.error = "a layer table row must name one folder: " + line;
      return t;
    }
    Row r;
    r.folder = folders[0];
    r.planned = cells[2].find("planned") != std::string::npos;
    r.mayInclude = Paths(cells[3]);
    r.testsMayInclude = Paths(cells[4]);
    t.rows.push_back(r);
  }
  if (t.rows.empty() && t.error.empty()) t.error = "no layer table under \"## Layers\"";
  return t;
}

// A string shorter than the prefix is simply unequal, since compare clamps the length to what is
// there.
bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Where a project path belongs: its row (the longest folder that holds it)
// and, under that folder's tests/, that row's tests.
struct Node {
  const Row* row = nullptr;
  bool tests = false;
  std::string Name() const { return row ? row->folder + (tests ? "tests/" : "") : "(no row)"; }
};

// Answers whether one place may include another. It keeps a reference to the table, and each Node
// points into the table's rows, so the table must outlive both and its rows must not change
// meanwhile.
class Layers {
 public:
  explicit Layers(const Table& t) : table_(t) {
    for (const Row& r : t.rows) folders_.insert(r.folder);
  }

  // Works on the text of the path alone. With rows `simulation/` and `simulation/rules/`, a file
  // in the latter goes to the longer one, whatever the order of the rows. The row stays null when
  // no folder fits.
  Node Locate(const std::string& path) const {
    Node n;
    for (const Row& r : table_.rows)
      if (StartsWith(path, r.folder) && (!n.row || r.folder.size() > n.row->folder.size())) n.row = &r;
    if (n.row) n.tests = StartsWith(path, n.row->folder + "tests/");
    return n;
  }

  // One entry of a row's lists: a folder with a row of its own means that
  // layer (or, ending in tests/, that layer's tests); any other folder means
  // everything beneath it.
  bool Matches(const std::string& entry, const Node& target) const {
    // An exact match, so an entry `low/` opens neither `low/tests/` nor a nested folder that has
    // its own row.
    if (folders_.count(entry)) return target.row->folder == entry && !target.tests;
    const std::string name = target.Name();
    if (StartsWith(entry, target.row->folder) && entry == target.row->folder + "tests/")
      return target.tests;
    // The comparison is with the name of the target's row, not the file's path: an entry
    // `simulation/` without a row covers a `simulation/rules/` row and its tests.
    return StartsWith(name, entry);
  }

  // Both nodes must have a row. Within one layer, tests may use code and tests, but code may not
  // use tests; that case falls through to the lists. Tests get their row's ordinary list as well
  // as their own.
  bool Allowed(const Node& from, const Node& to) const {
    if (from.row == to.row && (from.tests || !to.tests)) return true;
    for (const auto& e : from.row->mayInclude)
      if (Matches(e, to)) return true;
    if (from.tests)
      for (const auto& e : from.row->testsMayInclude)
        if (Matches(e, to)) return true;
    return false;
  }

 private:
  const Table& table_;
  std::set<std::string> folders_;
};

bool IsSource(const fs::path& p) {
  const auto ext = p.extension();
  return ext == ".h" || ext == ".cpp" || ext == ".cc" || ext == ".inc";
}

// Every source file of the project, by path relative to the root (build
// trees and hidden folders left out).
std::vector<std::string> ProjectSources(const fs::path& root) {
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    // Matches by name at any depth, so every folder beginning with "build" is skipped. Recursion
    // has to be disabled before the loop advances, or the iterator would step inside.
    if (it->is_directory() && (name.rfind("build", 0) == 0 || name.rfind(".", 0) == 0)) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && IsSource(it->path()))
      files.push_back(fs::relative(it->path(), root).generic_string());
  }
  // Directory order is unspecified; sorting keeps the report stable, and the fixture tests compare
  // it as exact text.
  std::sort(files.begin(), files.end());
  return files;
}

// A file that cannot be opened reads as empty text, so a missing layer document ends as the "no
// layer table" problem instead of passing.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The problems of a project tree against its layer table.
std::vector<std::string> Check(const fs::path& root, const std::string& doc) {
  std::vector<std::string> problems;
  const Table table = ParseLayerTable(doc);
  if (!table.error.empty()) return {table.error};
  const Layers layers(table);
  for (const Row& r : table.rows)
    if (!r.planned && !fs::is_directory(root / r.folder))
      problems.push_back("the layer table lists " + r.folder +
                         ", which does not exist (mark it planned or drop the row)");
  // Only quoted includes count; angle brackets are ignored. The anchor at the line start also
  // keeps include text inside the string literals of this test from matching.
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  for (const std::string& file : ProjectSources(root)) {
    const Node from = layers.Locate(file);
    // Reported once per file, and its includes are then left unchecked, as there is no row to
    // judge them by.
    if (!from.row) {
      problems.push_back(file + ": its folder has no row in the layer table");
      continue;
    }
    std::istringstream lines(ReadText(root / file));
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
      ++n;
      std::smatch m;
      if (!std::regex_search(line, m, kInclude)) continue;
      // The target may be rewritten below, while messages quote m[1] as written. From `high/b.h`,
      // "b_detail.h" is not found at the root and becomes `high/b_detail.h`; normalising also
      // resolves "../", which the prefix match could not.
      std::string target = m[1];
      // A name without the project path is a file beside the includer.
      if (!fs::exists(root / target))
        target = (fs::path(file).parent_path() / target).lexically_normal().generic_string();
      const Node to = layers.Locate(target);
      if (!to.row) {
        problems.push_back(file + ":" + std::to_string(n) + ": includes " + std::string(m[1]) +
                           ", which lies in no folder of the layer table");
      } else if (!layers.Allowed(from, to)) {
        problems.push_back(file + ":" + std::to_string(n) + ": " + from.Name() + " may not include " +
                           to.Name() + " (" + std::string(m[1]) + ")");
      }
    }
  }
  return problems;
}

// An empty list gives an empty string, which is how the fixture tests state that nothing is wrong.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += "  " + x + "\n";
  return s;
}

TEST(LayersTest, EveryIncludeOfTheProjectIsAllowedByTheLayerTable) {
  const fs::path root = HT_SOURCE_DIR;
  const auto problems = Check(root, ReadText(root / "docs/ARCHITECTURE.md"));
  EXPECT_TRUE(problems.empty())
      << "Includes the layer table of docs/ARCHITECTURE.md does not allow. Include only "
         "downwards; change the table only when the layering itself changes:\n"
      << Join(problems);
}

// A small tree shows what the check catches.
class LayersFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ht_layers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left, since stray files would add problems
    // to the exact lists expected.
    fs::remove_all(root_);
    Write("low/a.h", "#pragma once\n");
    Write("low/tests/fixture.h", "#pragma once\n");
    // The third include points upward, so it passes only while the `low/` row grants its tests
    // `high/`.
    Write("low/tests/a_test.cpp", "#include \"low/a.h\"\n#include \"low/tests/fixture.h\"\n#include \"high/b.h\"\n");
    Write("high/b.h", "#include \"low/a.h\"\n#include \"b_detail.h\"\n");
    Write("high/b_detail.h", "#pragma once\n");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before Check
    // reads it.
    std::ofstream(root_ / path) << text;
  }
  // The table under "## Next" is bait: if parsing ran past its section, `x/` would be reported as
  // a folder that does not exist.
  static std::string Doc(const std::string& rows) {
    return "# Doc\n\n## Layers\n\n| Layer | Folder | Target | May include | Its tests may also include |\n"
           "|---|---|---|---|---|\n" + rows + "\n## Next\n\n| a | `x/` | b | c | d |\n";
  }
  fs::path root_;
};

TEST_F(LayersFixtureTest, ReportsEachEdgeTheTableDoesNotAllow) {
  const std::string low = "| Low | `low/` | `low` | standard library | `high/` |\n";
  const std::string high = "| High | `high/` | `high` | `low/` | |\n";
  EXPECT_EQ(Join(Check(root_, Doc(low + high))), "");

  // An upward include from code; a test reaching above without leave; a
  // lower layer's code using its own tests' helpers.
  Write("low/c.cpp", "#include \"high/b.h\"\n");
  Write("low/d.cpp", "#include \"low/tests/fixture.h\"\n");
  const std::string lowNoTests = "| Low | `low/` | `low` | standard library | |\n";
  EXPECT_EQ(Join(Check(root_, Doc(lowNoTests + high))),
            Join({"low/c.cpp:1: low/ may not include high/ (high/b.h)",
                  "low/d.cpp:1: low/ may not include low/tests/ (low/tests/fixture.h)",
                  "low/tests/a_test.cpp:3: low/tests/ may not include high/ (high/b.h)"}));
}

TEST_F(LayersFixtureTest, FoldersAndRowsMustMatch) {
  const std::string low = "| Low | `low/` | `low` | standard library | `high/` |\n";
  const std::string high = "| High | `high/` | `high` | `low/` | |\n";
  const std::string gone = "| Gone | `gone/` | `gone` | | |\n";
  const std::string soon = "| Soon | `soon/` | planned | | |\n";
  // `gone/` and `soon/` are both absent from the tree; only the one not marked planned is a
  // problem.
  EXPECT_EQ(Join(Check(root_, Doc(low + high + gone + soon))),
            Join({"the layer table lists gone/, which does not exist (mark it planned or drop the row)"}));
  Write("extra/e.cpp", "#include \"low/a.h\"\n");
  EXPECT_EQ(Join(Check(root_, Doc(low + high))),
            Join({"extra/e.cpp: its folder has no row in the layer table"}));
  EXPECT_EQ(Join(Check(root_, "# no table\n")), Join({"no layer table under \"## Layers\""}));
}

}  // namespace
