// FriendInfoGame: the name tag floating over a character, shown only over the watched
// character's teammates (never over the watched one itself, never over another team's or a
// defeated character). While such a teammate is dying its ring shows how far a friend's
// heal has come (transparent while nobody heals it). The tag turns to face the same way as
// the follow camera. It reads the verified frame and writes nothing.
//
// It is re-evaluated when the watched character changes (the hub's OnChangePlayerView),
// when the local character's view appears and when the character view binds it; a hidden
// tag gets no view updates until a re-evaluation shows it again.
#pragma once

#include <string>

#include "client/foundation/hub_scope.h"
#include "client/online/view_callbacks.h"
#include "platform/engine/math.h"
#include "platform/engine/signal.h"
#include "platform/simengine/entity.h"

namespace ht {

class Frame;
class GameObject;
class PlayerView;

class FriendInfoGame final : public ViewCallbacks {
 public:
  GameObject* tag = nullptr;             // the tag object shown or hidden
  GameObject* circleReviving = nullptr;  // the healing ring
  float circleAlpha = 0;                 // its alpha: how far a friend's heal has come
  std::string textName;                  // the nickname the tag reads
  EntityRef character;
  int setups = 0;

  void Awake() override;
  void OnDestroy() override;
  void Setup(EntityRef entity);
  void CheckIsFriend();
  void ChangePlayerView(PlayerView*) { CheckIsFriend(); }
  bool Shown() const;
  void OnUpdateView(SimulationRunner& game) override;

  // Two characters are teammates when they carry the same, non-empty team id.
  static bool Teammates(const Frame& frame, EntityRef a, EntityRef b);

 private:
  GameObject* Tag() const;
  HubScope hub_;
};

}  // namespace ht
