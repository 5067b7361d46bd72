// The world layer of a match scene: AddMatchWorld makes, in the map scene, the control
// store (InputManager), the touch dispatcher, the local input source, the on-screen
// controls, the follow camera's rig with its camera object, the fly-over's path points,
// the three virtual cameras, the rendering camera with its brain and the camera manager,
// and installs them as the match director's world (MatchWorld): following a view, the
// fly-over, the player camera, the HUD's controls on and off, multi-touch, releasing the
// attack buttons and the last input, the spectating points (SpectatePoints) and the end
// cinematic's stage (EndCinematicStage); the HUD (UIManager, made by the HUD's panel) is
// shown and hidden, refreshed, its tracker rebuilt and the damage marks cleared through
// it. It also connects the character views' camera questions (MatchViewHooks) and
// draws the world under the UI (WorldDrawing). All of it goes with the scene.
#pragma once

#include "client/online/match_services.h"
#include "platform/engine/component.h"

namespace ht {

class CameraManager;
class CameraFollow;
class MatchControls;
class Scene;
class GameObject;

class MatchWorldView final : public Component, public MatchWorld {
 public:
  static inline MatchWorldView* instance = nullptr;

  MatchControls* controls = nullptr;
  CameraFollow* follow = nullptr;
  CameraManager* cameras = nullptr;
  bool hudShown = false;  // what the director last asked of the HUD (a HUD made later follows it)

  void Awake() override;
  void OnDestroy() override;
  void LateUpdate() override;

  EntityRef ViewEntity(const PlayerView* view) override;
  GameObject* ViewObject(const PlayerView* view) override;
  void FollowView(PlayerView* view) override;
  void StartMapCamera(PlayerView* view) override;
  bool MapCameraMoving() override;
  void PlayerCamera() override;
  void SetHudActive(bool active) override;
  void HideHudWaitPanel() override;
  void RefreshHud(const Frame& verified, EntityRef character) override;
  void ChangeTrackList(PlayerView* view) override;
  void ClearDamageMarks() override;
  double MatchTimeSeconds() override;
  void AllowMultiTouch() override;
  void ResetAttackButtons() override;
  void SendLastInput() override;
  void SetInitSpectatePoint(EntityRef character) override;
  void CheckSpectateDeads() override;
  void PlayCinematic(const EndCinematic& cinematic, std::function<void()> finished) override;
};

// Builds the world layer under `parent` (a map scene's root object).
MatchWorldView* AddMatchWorld(GameObject* parent);
// The same in a scene of its own root object.
MatchWorldView* AddMatchWorld(Scene& scene);

}  // namespace ht
