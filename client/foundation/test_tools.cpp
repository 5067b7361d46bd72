/*
 * Holds independent developer components that exercise parts of the client or log what they see.
 * One fills the local debug player and match settings, one relays simulation log and ray events,
 * one packs a small decimal number into a byte, one feeds a four-corner mesh to a canvas renderer,
 * and one logs its object's position. FourBitsTest is driven by boolean fields that Update treats
 * as push buttons, clearing each before acting on it.
 */
#include "client/foundation/test_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "client/foundation/tarvosk_utils.h"
#include "platform/engine/canvas_renderer.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/engine/transform.h"
#include "platform/simengine/event.h"
#include "simulation/model/events.h"

namespace ht {

// ---- SetTestPlayerData ---------------------------------------------------------------

namespace {
// The first `count` characters of a UTF-8 text (a character is never cut in two).
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t characters = 0, i = 0;
  for (; i < text.size(); ++i) {
    // Continuation bytes look like 10xxxxxx, so only other bytes start a character. Stopping at
    // the start of the character after the last wanted one keeps that one whole: "añb" with count
    // 2 stops at byte 3 and keeps both bytes of ñ.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (characters == count) break;
      ++characters;
    }
  }
  return text.substr(0, i);
}
// Fixed-point values carry 16 fractional bits: raw 98304 becomes 1.5.
float ToFloat(FP value) { return static_cast<float>(static_cast<double>(value.raw) / 65536.0); }
}  // namespace

void SetTestPlayerData::Awake() {
  if (!setThisData()) return;
  if (simRunnerLocalDebug != nullptr) simRunnerLocalDebug->enabled = true;
  if (gameExtraData != nullptr) {
    gameExtraData->enableIA = ia;
    gameExtraData->doRandomSpawns = true;
    gameExtraData->idMap = idMap;
  }
  if (simRunnerLocalDebug != nullptr) {
    // front() needs an element; players after the first are left as they are.
    if (simRunnerLocalDebug->players.empty()) simRunnerLocalDebug->players.resize(1);
    RuntimePlayer& p = simRunnerLocalDebug->players.front();
    p.teamId = "AAAAAAA";
    p.levelKid = 1;
    p.idKid = idKid;
    p.idHorror = idHorror;
    p.idSkinKid = 0;
    p.idSkinHorror = 4;
    p.idSkinBackpack = idBackpack;
    p.idSkinWeapons = std::vector<int32_t>{5, 6, 7, 8, 9};
    p.Nickname = FirstCharacters(nickName, 15);
    p.autoFire = autofire;
    p.autoDoor = autodoor;
    p.autoAim = autoAim;
    p.coinsRemainDay = 500;
    p.pointsRemainDay = 500;
  }
  // Runs last, so the phase hook finds the settings and player already filled in.
  if (setGamePhase) setGamePhase();
}

// ---- SimLog ----------------------------------------------------------------------------

void SimLog::OnEnable() {
  // A second enable without a disable in between would otherwise register both handlers twice.
  if (events == nullptr || subscribedTo != nullptr) return;
  subscribedTo = events;
  subscriptions.push_back(events->Subscribe<EventLog>(
      [](const EventLog& e) { TarvoskUtils::Log(e.msg, Color{1, 0, 1, 1}); }));
  subscriptions.push_back(events->Subscribe<EventDebugRay>([](const EventDebugRay& e) {
    const Vector3 from{ToFloat(e.start.X), ToFloat(e.start.Y), ToFloat(e.start.Z)};
    const Vector3 to{ToFloat(e.end.X), ToFloat(e.end.Y), ToFloat(e.end.Z)};
    Engine::Current().recorder().Record("debug", "SimLog", "DrawRay",
                                        {fmt::format("{} {} {}", from.x, from.y, from.z),
                                         fmt::format("{} {} {}", to.x, to.y, to.z), "magenta"});
  }));
}

void SimLog::OnDisable() {
  if (subscribedTo == nullptr) return;
  // Uses the remembered dispatcher, because the ids belong to it even if events has been
  // reassigned since.
  for (int id : subscriptions) subscribedTo->Unsubscribe(id);
  subscriptions.clear();
  subscribedTo = nullptr;
}

// ---- FourBitsTest ------------------------------------------------------------------------

uint8_t FourBitsTest::BitsManipulator::b() const {
  // Only a full set of eight bits forms a byte. Index 0 is the lowest bit, so bits 0 and 2 alone
  // give 5.
  if (bitArray.size() != 8) return 0;
  uint8_t byte = 0;
  for (int i = 0; i < 8; ++i)
    if (bitArray[static_cast<size_t>(i)]) byte = static_cast<uint8_t>(byte | (1u << i));
  return byte;
}

void FourBitsTest::BitsManipulator::b(uint8_t byte) {
  bitArray.assign(8, false);
  for (int i = 0; i < 8; ++i) bitArray[static_cast<size_t>(i)] = GetBit(byte, i);
}

void FourBitsTest::BitsManipulator::SetBit(int i, bool value) {
  if (i < 0 || static_cast<size_t>(i) >= bitArray.size()) return;
  bitArray[static_cast<size_t>(i)] = value;
}

bool FourBitsTest::BitsManipulator::GetBit(int i) const {
  return i >= 0 && static_cast<size_t>(i) < bitArray.size() && bitArray[static_cast<size_t>(i)];
}

int FourBitsTest::FirstDecimalDigit(float value) {
  // The number's shortest decimal form (as a decimal conversion of a float gives it, to
  // seven significant digits), so 0.7 reads 7 although its binary value is 0.6999999...
  char text[64];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(std::fabs(value)));
  const char* dot = std::strchr(text, '.');
  if (dot == nullptr || dot[1] < '0' || dot[1] > '9') return 0;
  // In exponent form the digit after the point belongs to the mantissa: 1.5e-05 would read 5. The
  // value itself gives 0 there, as it does for large ones, since floats from ten million up have
  // no fraction.
  if (std::strchr(text, 'e') != nullptr) {
    // Very small or large: fall back to the value itself.
    const double whole = std::trunc(std::fabs(static_cast<double>(value)));
    return static_cast<int>((std::fabs(static_cast<double>(value)) - whole) * 10.0);
  }
  const int digit = dot[1] - '0';
  // fabs removed the sign, so it is put back here: -2.7 gives -7.
  return value < 0 ? -digit : digit;
}

void FourBitsTest::CustomByte::number(float value) {
  // The whole part goes in the low four bits and the first decimal in the high four: 12.7 gives 12
  // | (7 << 4) = 124, which number() reads back as 12 + 0.7. Later decimals are dropped, 20.7 is
  // stored as 15.7, and negative input becomes 0.
  const int whole = std::clamp(static_cast<int>(std::trunc(value)), 0, 15);
  const int digit = std::clamp(FirstDecimalDigit(value), 0, 9);
  completeBits.b(static_cast<uint8_t>(whole | (digit << 4)));
}

float FourBitsTest::CustomByte::number() const {
  const uint8_t byte = completeBits.b();
  return static_cast<float>(byte & 0x0f) + static_cast<float>(byte >> 4) * 0.1f;
}

void FourBitsTest::Update() {
  // The order of the blocks matters when several flags are set in one frame: show prints the bits
  // after init but before change, and unpack reads what pack has just stored.
  if (init) {
    init = false;
    bm = BitsManipulator(static_cast<uint8_t>(testNumber & 0xff));
  }
  if (show) {
    show = false;
    std::string bits;
    for (int i = 7; i >= 0; --i) bits += bm.GetBit(i) ? '1' : '0';
    EngineLog::Info(fmt::format("Data: {} Decimal: {}", bits, bm.b()));
  }
  if (change) {
    change = false;
    bm.SetBit(index, newValue);
  }
  if (showWholePart) {
    showWholePart = false;
    EngineLog::Info(fmt::format("{}", static_cast<int>(std::trunc(myFp))));
  }
  if (showDecimalPart) {
    showDecimalPart = false;
    EngineLog::Info(fmt::format("{}", FirstDecimalDigit(myFp)));
  }
  if (pack) {
    pack = false;
    cb.number(fpNumber);
  }
  if (unpack) {
    unpack = false;
    EngineLog::Info(fmt::format("{}", cb.number()));
  }
}

// ---- TestUIShapes -------------------------------------------------------------------------

void TestUIShapes::Start() {
  auto* renderer = gameObject()->GetComponent<CanvasRenderer>();
  if (renderer == nullptr) renderer = gameObject()->AddComponent<CanvasRenderer>();
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{-50, -50, 0}, {-50, 50, 0}, {150, 50, 0}, {50, -50, 0}};
  mesh->colors.assign(4, Color::White());
  mesh->uv = {{0, 0}, {0, 2}, {2, 2}, {1, 0}};
  mesh->triangles = newTriangles;
  // Copied before SetMesh, because the move leaves mesh empty.
  newVertices = mesh->vertices;
  renderer->DisableRectClipping();
  renderer->materialCount = 1;
  renderer->SetMaterial(material, texture);
  renderer->SetMesh(std::move(mesh));
}

void TestUIShapes::Update() {
  auto* renderer = gameObject()->GetComponent<CanvasRenderer>();
  if (renderer == nullptr) return;
  auto mesh = std::make_shared<Mesh>();
  // A missing corner becomes the origin rather than being skipped, so the indices in newTriangles
  // and the four colours and uv entries still match their vertices.
  for (Transform* corner : corners) mesh->vertices.push_back(corner != nullptr ? corner->localPosition() : Vector3{});
  mesh->colors.assign(4, Color::White());
  mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  mesh->triangles = newTriangles;
  newVertices = mesh->vertices;
  renderer->SetMaterial(material, texture);
  renderer->SetMesh(std::move(mesh));
}

// ---- TestPosition ---------------------------------------------------------------------------

namespace {
void LogPosition(const char* prefix, const Transform& t) {
  const Vector3 p = t.position();
  EngineLog::Info(fmt::format("{}{} {} {}", prefix, p.x, p.y, p.z));
}
}  // namespace

// The prefix names the callback, so the log shows where the object was at each stage; Update adds
// a line every frame.
void TestPosition::OnEnable() { LogPosition("ENABLE POS: ", gameObject()->transform()); }
void TestPosition::Start() { LogPosition("START POS: ", gameObject()->transform()); }
void TestPosition::Update() { LogPosition("UPDATE POS: ", gameObject()->transform()); }

}  // namespace ht
