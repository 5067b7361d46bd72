// The HUD's two pointers:
//   - TrackerManager keeps, for the match, the characters a horror can hunt (every
//     other character, nearest first after each update: a crouching kid counts twice as
//     far, a slippery kid by its factor, a defeated or hidden one out of reach) and the
//     characters that are the horror now. It feeds the kid's horror alert (HasHorror,
//     GetHorrorDistance) and the horror's tracker marks. It keeps entity references
//     only and reads the verified frame when asked; on a rejoin (resync) it rebuilds
//     both lists from the verified frame, so a horror that transformed before the
//     rejoin is not missed; a tracker that comes up after the views were announced (the
//     HUD's, when play begins) takes the lists from the frame it first draws.
//   - HudTrackerMarks draws up to `trackAmount` marks around the screen centre, each
//     turned toward a kid within `trackMaxDistance`, its colour fading with distance.
//   - PortalCompass turns its marker toward the portal while the beacon is up and the
//     watched character is more than 50 units from it (faded out nearer). Its step is
//     the compass's own per-frame update, so it ends with the HUD.
// Angles are those of the drawn picture: the world seen from above, +z up the screen.
#pragma once

#include <vector>

#include "client/foundation/hub_scope.h"
#include "client/online/view_callbacks.h"
#include "platform/engine/math.h"
#include "platform/simengine/entity.h"

namespace ht {

class Frame;
class CanvasGroup;
class GameObject;
class Image;
class PlayerView;
class RectTransform;

class TrackerManager final : public ViewCallbacks {
 public:
  static inline TrackerManager* instance = nullptr;
  struct TrackPlayer {
    EntityRef character;
    float distanceHorror = 0;
    float slipperyFactor = 1;
  };
  float crouchFactor = 2;
  std::vector<TrackPlayer> listTracks;
  std::vector<EntityRef> listEntityHorror;

  void Awake() override;
  void OnDestroy() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnGameResync(SimulationRunner& game) override;

  void OtherPlayerInstantiated(PlayerView* player);
  void CharacterTurnIntoBoss(EntityRef character, bool active);
  // Every character of the frame but `watched`, in the frame's order.
  void ChangeTrackList(const Frame& frame, EntityRef watched);
  // The horror list from the frame's characters that are the horror.
  void RebuildHorrors(const Frame& frame);
  void UpdateTrackerList(const Frame& frame, Vector3 horrorPosition);
  bool HasHorror(const Frame& frame) const;
  bool CheckHorrorIsCharacter(EntityRef entity) const;
  float GetHorrorDistance(const Frame& frame, Vector3 posKid) const;

 private:
  HubScope hub;
  TrackPlayer Record(const Frame& frame, EntityRef character) const;
};

class HudTrackerMarks final : public Component {
 public:
  std::vector<RectTransform*> marks;
  std::vector<Image*> icons;
  Color closeColor{1, 0.2f, 0.2f, 1};
  float radius = 230;  // canvas units from the centre

  static HudTrackerMarks* Bind(GameObject* o);  // children "Mark0", "Mark1", ... each with "Icon"
  void DrawTrack(const Frame& frame, EntityRef horror, TrackerManager& tracker);
  int shownMarks = 0;
};

class PortalCompass final : public Component {
 public:
  Image* icon = nullptr;
  CanvasGroup* group = nullptr;  // the marker's fade
  RectTransform* marker = nullptr;
  Vector3 portalPosition;
  bool isEnabled = false;
  float radius = 300;

  static PortalCompass* Bind(GameObject* o);  // child "Icon"
  void EnableCompass(Vector3 portalPos, bool enable);
  // The signed angle (degrees, -180..180) from `forward` to the direction from source
  // to target, about the up axis (positive: to the right).
  static float GetAngle(Vector3 source, Vector3 forward, Vector3 target);
  void Update() override;
  void OnDisable() override;
};

}  // namespace ht
