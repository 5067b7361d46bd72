// The scripted tutorial in the program: the tutorial map scene gets the tutorial's
// director (TutorialGameDirector) over the match world (controls, cameras, drawing) and
// its overlay panel (PanelTutorialGame, on the match canvas, over the HUD), and the
// director's hooks are set: its guide file from the content folder, the HUD controls it
// shows, hides and makes not clickable, which controls the overlay's arrows find on
// screen, the first-run steps it reports, and the way out of a skipped tutorial (the skip
// analytics, the map scene unloaded, back to the menu).
//
//   RegisterTutorialPanels(PanelRegistry::Get());       // with the other panels
//   WireTutorialDirector(dataDir);                      // once, at boot
//   if (scene is the tutorial's) AddTutorialMatch(scene);
#pragma once

#include <string>

namespace ht {

class PanelRegistry;
class Scene;

void RegisterTutorialPanels(PanelRegistry& registry);
void WireTutorialDirector(const std::string& dataDir);
// The tutorial map scene's director, world and overlay.
void AddTutorialMatch(Scene& scene);
// The tutorial's script name of a phase ("Camera", "Movement", ...; "MapPath" before).
std::string TutorialPhaseName(int32_t phase);

}  // namespace ht
