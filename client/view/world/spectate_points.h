// SpectatePoints: whom a defeated player can watch. Every character view announced in the
// match becomes a point, in the order of the announcements (a bot announced again stays
// one point). A point is dead once its character is defeated (the verified frame's isKilled,
// read every frame and by CheckDeads) or once its view is gone.
//
// The end screen's previous and next buttons move through the living points, wrapping
// at either end; they keep the current point while the local character has a living
// teammate (a duo player watches that teammate) or while fewer than two points live.
// Spectating starts on the killer's point (or a teammate's, as the match director
// chooses), else on the first point. While spectating is on (ActiveVirtualCam), moving
// the current point switches the watched view at once through the match director.
//
// It is a component of the map scene, so its list and current point go with the match;
// an empty list (no view announced) has no current point and the buttons do nothing.
//
//   SpectatePoints::instance->SetInit(killer);
//   SpectatePoints::instance->ActiveVirtualCam();
//   SpectatePoints::instance->Next();
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/signal.h"
#include "platform/simengine/entity.h"

namespace ht {

class Frame;
class PlayerView;

class SpectatePoints final : public Component {
 public:
  static inline SpectatePoints* instance = nullptr;

  struct Point {
    Ref<PlayerView> view;
    EntityRef entity;
    bool isDead = false;
  };

  // The candidate after (forward) or before `current` among points not dead, wrapping;
  // `current` itself when no other lives. -1 for an empty list.
  static int32_t Step(const std::vector<bool>& dead, int32_t current, bool forward);

  void Awake() override;
  void OnEnable() override;
  void Update() override;  // the points' deaths from the verified frame
  void OnDisable() override;
  void OnDestroy() override;

  // A point for a view (its character's entity); one per entity.
  void Add(PlayerView* view, EntityRef entity);
  void SetInit(EntityRef killer);
  // The next or previous living point becomes current (see the header).
  void Next();
  void Previous();
  // Makes the current point's view the watched one and turns spectating on.
  void ActiveVirtualCam();
  void MarkDead(EntityRef character);
  void CheckDeads(const Frame& verified);

  const std::vector<Point>& Points() const { return points_; }
  // The watched point's character; none without a current point or once its view went.
  EntityRef CurrentEntity() const;
  PlayerView* CurrentView() const;
  bool virtualCamEnabled() const { return virtualCam_; }

 private:
  void SetCurrent(int32_t index);
  // Whether the local character's team still has another living member.
  bool FriendsAlive() const;
  int32_t LivingCount() const;
  std::vector<bool> DeadFlags() const;
  std::vector<Point> points_;
  int32_t current_ = -1;
  bool virtualCam_ = false;
  ListenerId localListener_ = 0, otherListener_ = 0;
};

}  // namespace ht
