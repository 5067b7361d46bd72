// FPSManager measures the frame rate during a match, publishes a running average on the
// hub (OnFPS) and, while automatic quality is on, steps the quality tier down when the
// average is at or below fpsToDown and up when it is at or above fpsToUp, at most one
// step per check. All times are unscaled, so a slowed or paused game clock does not
// change the measure. FPSViewer shows the average as "<n> fps".
//
// The camera's quality set-up (far clip and culling distances, post-processing) is a
// layer above; it is reached through GameSettings::hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ht {

class Text;

class FPSManager final : public Component {
 public:
  int32_t FPS = 0;
  float _refreshRate = 0.5f;
  int32_t fpsSaved = 5;
  double _timer = 0;
  std::vector<int32_t> fpses;
  bool _inGame = false;
  double _initTimerQuality = 0;
  float timeCheckQuality = 10;
  int32_t fpsToDown = 22;
  int32_t fpsToUp = 50;

  void OnEnable() override;
  void OnDisable() override;
  void OnBeginGame();
  void OnEndGame();
  void DoUpdate();
};

class FPSViewer final : public Component {
 public:
  Ref<Text> textFPS;
  void OnEnable() override;
  void OnDisable() override;
  void OnFPS(int32_t val);
};

}  // namespace ht
