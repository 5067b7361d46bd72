// Developer tools that ship with the client but take no part in normal play:
//
//   SetTestPlayerData  starts a local match straight from a map scene opened on its own
//                      (no network director): it enables the local debug runner and
//                      fills the match set-up record and the runner's first player record.
//   SimLog             logs the simulation's log events and draws its debug rays.
//   FourBitsTest       a packing experiment: a byte as eight bits, and a number with one
//                      decimal packed into one byte (whole part 0..15, one digit).
//   TestUIShapes       a four-corner mesh drawn by a canvas renderer.
//   TestPosition       logs its object's world position.
//
// Log lines go to the engine's log unless they go through TarvoskUtils::Log, whose
// output is discarded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/runtime_player.h"

namespace ht {

class EventDispatcher;
class Material;
class Transform;

// The simulation engine's local debug runner as the test harness sees it: whether it
// runs, and the player records it starts the match with.
struct LocalDebugRunner {
  bool enabled = false;
  std::vector<RuntimePlayer> players = std::vector<RuntimePlayer>(1);
};

class SetTestPlayerData final : public Component {
 public:
  // Whether a network director exists (the match flow's); installed by the client.
  static inline std::function<bool()> networkDirectorExists;
  // Sets the app phase to Game; installed by the client.
  static inline std::function<void()> setGamePhase;
  static inline std::string defaultNickName = "TestPlayer";

  LocalDebugRunner* simRunnerLocalDebug = nullptr;
  std::string nickName = defaultNickName;
  GameExtraData* gameExtraData = nullptr;
  GameInfoData* gameInfoData = nullptr;
  bool ia = true, autofire = true, autodoor = true, autoAim = true;
  int32_t idKid = 0, idSkinKid = 0, idBackpack = 0, idHorror = 0, idSkinHorror = 0;
  std::vector<int32_t> idSkinWeapons;
  int32_t idMap = 0;

  // The map scene was opened on its own.
  bool setThisData() const { return !(networkDirectorExists && networkDirectorExists()); }
  GameExtraData* webExtraData() const { return gameExtraData; }
  GameInfoData* webData() const { return gameInfoData; }

  void Awake() override;
};

class SimLog final : public Component {
 public:
  // The match's event dispatcher it listens to while enabled.
  EventDispatcher* events = nullptr;

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<int> subscriptions;
  EventDispatcher* subscribedTo = nullptr;
};

class FourBitsTest final : public Component {
 public:
  class BitsManipulator {
   public:
    std::vector<bool> bitArray = std::vector<bool>(8);
    BitsManipulator() = default;
    explicit BitsManipulator(uint8_t byte) { b(byte); }
    // The byte of the eight bits; 0 when the array does not hold exactly eight.
    uint8_t b() const;
    void b(uint8_t byte);
    void SetBit(int index, bool value);
    bool GetBit(int index) const;
    static bool GetBit(uint8_t data, int index) { return ((data >> index) & 1) != 0; }
  };
  class CustomByte {
   public:
    BitsManipulator completeBits;
    // The whole part (clamped to 0..15) in the low four bits, the first decimal digit
    // (clamped to 0..9) in the high four: 7.38 reads back as 7.3, 20 as 15.
    void number(float value);
    float number() const;
  };
  // The first decimal digit of a number as its decimal form shows it (7.38 -> 3).
  static int FirstDecimalDigit(float value);

  BitsManipulator bm;
  int32_t testNumber = 0;
  bool init = false, show = false;
  int32_t index = 0;
  bool newValue = false, change = false;
  float myFp = 0;
  bool showWholePart = false, showDecimalPart = false;
  float fpNumber = 0;
  bool pack = false, unpack = false;
  CustomByte cb;

  void Update() override;
};

class TestUIShapes final : public Component {
 public:
  std::vector<Vector3> newVertices;
  std::shared_ptr<Material> material;
  std::string texture;
  std::vector<int32_t> newTriangles = {0, 1, 2, 0, 2, 3};
  std::array<Transform*, 4> corners{};

  void Start() override;
  void Update() override;
};

class TestPosition final : public Component {
 public:
  void OnEnable() override;
  void Start() override;
  void Update() override;
};

}  // namespace ht
