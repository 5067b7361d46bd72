/*
 * Feeds panel descriptions written as JSON to PanelLibrary and checks what comes out of the
 * engine's ResourceRegistry. A good text goes through Register, which stores a PanelLayout and a
 * prefab under "UI/Panels/" and a prefab for the template under "UI/Templates/"; Load and
 * Instantiate then read these entries back. Malformed texts have to end in a PanelFileError and
 * leave no entry behind. The last test runs the real files of the data folder through the same
 * path.
 */
#include <gtest/gtest.h>

#include "platform/engine/panel_library.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/resources.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht::test {
namespace {

// The root widget carries the panel's own name, and "punch" names a widget by its path below the
// root; the refusal cases further down show that both are enforced.
constexpr const char* kPanel = R"({
  "panel": "PanelSample",
  "transitions": { "show": "Fade", "hide": "Punch", "fadeTime": 0.25, "destroyWhenHide": true, "punch": "Window" },
  "root": { "name": "PanelSample", "stretch": true, "image": { "color": "#102030" },
    "children": [
      { "name": "Window", "anchor": [0.5, 0.5], "size": [800, 400], "rotation": 5,
        "children": [
          { "name": "Title", "anchor": [0.5, 0.8], "size": [700, 80],
            "text": { "text": "Hello", "size": 40, "style": "bold", "color": "#ffcc00" } },
          { "name": "ButtonOk", "anchor": [0.5, 0.2], "size": [300, 100], "button": true,
            "image": { "color": "#22aa44", "sprite": "ButtonGreen" } } ] } ] },
  "templates": [ { "name": "Row", "size": [600, 60], "image": { "color": "#ffffff20" } } ]
})";

class PanelLibraryTest : public EngineTest {};

TEST_F(PanelLibraryTest, AFileBecomesAPanelItsSettingsAndItsTemplates) {
  ResourceRegistry& resources = engine->resources();
  // The returned name comes from the "panel" field, not from the file name: "sample.json" yields
  // "PanelSample".
  EXPECT_EQ(PanelLibrary::Register(kPanel, resources, "sample.json"), "PanelSample");
  const auto* layout = resources.Load<PanelLayout>("UI/Panels/PanelSample");
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->transitions.show, PanelTransitionSettings::Style::Fade);
  EXPECT_EQ(layout->transitions.hide, PanelTransitionSettings::Style::Punch);
  EXPECT_FLOAT_EQ(layout->transitions.fadeTime, 0.25f);
  EXPECT_TRUE(layout->transitions.destroyWhenHide);
  EXPECT_EQ(layout->transitions.punch, "Window");
  EXPECT_EQ(layout->templates, std::vector<std::string>{"Row"});

  GameObject* panel = resources.Instantiate("UI/Panels/PanelSample");
  ASSERT_NE(panel, nullptr);
  // The path starts below the instantiated root, so "PanelSample" itself is not part of it.
  Transform* title = panel->transform().Find("Window/Title");
  ASSERT_NE(title, nullptr);
  const Text* text = title->gameObject()->GetComponent<Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "Hello");
  EXPECT_EQ(text->fontStyle, FontStyle::Bold);
  EXPECT_FALSE(text->raycastTarget) << "a label never takes the touch meant for its button";
  GameObject* ok = panel->transform().Find("Window/ButtonOk")->gameObject();
  EXPECT_NE(ok->GetComponent<Button>(), nullptr);
  EXPECT_EQ(ok->GetComponent<Image>()->sprite->name, "ButtonGreen");
  EXPECT_FLOAT_EQ(ok->GetComponent<RectTransform>()->sizeDelta.x, 300);
  // The 5 degrees of "rotation" turn the window about z, which makes the quaternion's z about
  // sin(2.5°) = 0.044; only a rotation that was dropped leaves it at zero.
  EXPECT_NE(panel->transform().Find("Window")->localRotation().z, 0);
  // Each instantiation is a fresh tree from the file.
  GameObject* second = resources.Instantiate("UI/Panels/PanelSample");
  EXPECT_NE(second, panel);
  // A template is instantiated by a path of its own, without its panel.
  GameObject* row = resources.Instantiate("UI/Templates/Row");
  ASSERT_NE(row, nullptr);
  // A colour of eight hex digits ends in its alpha: "20" is 32, so about 0.125.
  EXPECT_FLOAT_EQ(row->GetComponent<Image>()->color.a, 0x20 / 255.0f);
}

// Each text breaks a rule, and the fault is a fragment that the message must contain, so rewording
// a message in the library means changing it here too.
TEST_F(PanelLibraryTest, AMalformedFileIsRefusedNamingFileAndFault) {
  struct Case {
    const char* text;
    const char* fault;
  } cases[] = {
      {"{", "not JSON"},
      {R"([1])", "must be an object"},
      {R"({"root": {"name": "P"}})", "needs the panel's name"},
      {R"({"panel": "P"})", "needs the panel's widgets"},
      {R"({"panel": "P", "root": {"name": "Q"}})", "root widget is named 'Q'"},
      {R"({"panel": "P", "root": {"name": "P", "colour": 1}})", "unknown field 'colour'"},
      {R"({"panel": "P", "root": {"name": "P", "image": {"color": "red"}}})", "unknown colour 'red'"},
      {R"({"panel": "P", "root": {"name": "P", "anchor": [0.5, 2]}})", "'anchor' must lie between"},
      {R"({"panel": "P", "root": {"name": "P", "size": [1, "a"]}})", "'size' must be a number"},
      {R"({"panel": "P", "root": {"name": "P", "text": {"style": "heavy"}}})", "'style' must be one of"},
      {R"({"panel": "P", "root": {"name": "P", "children": [{"name": "A"}, {"name": "A"}]}})", "two children named 'A'"},
      {R"({"panel": "P", "root": {"name": "P", "children": [{"size": [1, 1]}]}})", "every widget needs a name"},
      {R"({"panel": "P", "root": {"name": "P", "image": {}, "text": {}}})", "an image or a text"},
      {R"({"panel": "P", "root": {"name": "P"}, "transitions": {"show": "Slide"}})", "'show' must be one of"},
      {R"({"panel": "P", "root": {"name": "P"}, "transitions": {"punch": "Window"}})", "no widget at 'Window'"},
      {R"({"panel": "P", "root": {"name": "P", "layout": {"kind": "grid", "columns": 1.5}}})", "'columns' must be a whole number"},
  };
  for (const Case& c : cases) {
    try {
      PanelLibrary::Register(c.text, engine->resources(), "data/ui/P.json");
      // Reached only when Register returns normally. An exception of another type is not caught
      // below and fails the test as well.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const PanelFileError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("data/ui/P.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.fault), std::string::npos) << what;
    }
  }
  // Several cases have a usable name and root and fail only in their transitions, so this holds
  // only if registration waits until the whole text has been checked.
  EXPECT_FALSE(engine->resources().Exists("UI/Panels/P")) << "nothing of a refused file is registered";
  // Builds 500 widgets nested in each other and never closes them. The depth has to end in the
  // ordinary exception, not in an exhausted stack.
  std::string deep = R"({"panel": "P", "root": )";
  for (int i = 0; i < 500; ++i) deep += R"({"name": "P", "children": [)";
  // Check takes no registry: it judges a text without registering it.
  EXPECT_THROW(PanelLibrary::Check(deep, "deep.json"), PanelFileError);
}

TEST_F(PanelLibraryTest, TheGamesPanelFilesAllLoad) {
  const auto panels = PanelLibrary::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "ui", engine->resources());
  EXPECT_GE(panels.size(), 8u);
  // LoadFolder returns bare panel names, so the resource prefix is put in front before each one is
  // instantiated.
  for (const auto& name : panels) EXPECT_NE(engine->resources().Instantiate("UI/Panels/" + name), nullptr) << name;
}

}  // namespace
}  // namespace ht::test
