// The app phase as foundation code reads it. The phase belongs to the app object
// (GameManager, in the online layer above), which installs the reader when it wakes; until
// then, and after it is gone, the phase reads Splash and there is no app object.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ht {

class GameObject;
class Object;

// The app object's list of buttons the device back key can click (in order of
// enabling) and the one it clicks now.
struct BackKeyButtons {
  std::vector<Object*>& list;
  Object*& current;
};

enum class AppPhase : int32_t { Splash = 0, Menu = 1, Tutorial = 2, Game = 3, GameOver = 4 };

class AppPhaseSource {
 public:
  static inline std::function<AppPhase()> read;
  static inline std::function<GameObject*()> appObject;  // where app-wide sounds are posted
  static inline std::function<std::optional<BackKeyButtons>()> backKeyButtons;  // nothing without an app object

  static AppPhase Current() { return read ? read() : AppPhase::Splash; }
  // A match or the tutorial: the phases the match tables apply in.
  static bool InMatch() {
    AppPhase p = Current();
    return p == AppPhase::Game || p == AppPhase::Tutorial;
  }
  static GameObject* AppObject() { return appObject ? appObject() : nullptr; }
  static std::optional<BackKeyButtons> BackKeys() { return backKeyButtons ? backKeyButtons() : std::nullopt; }
};

}  // namespace ht
