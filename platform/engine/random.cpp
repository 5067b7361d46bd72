/*
 * Every draw comes from one generator held in the current engine's state, so each one shifts all
 * the later ones.
 */
#include "platform/engine/random.h"

#include <random>

#include "platform/engine/engine.h"

namespace ht {
namespace {

struct RandomState {
  std::mt19937 generator{0x5eed'1234u};
};

std::mt19937& Generator() { return Engine::Current().State<RandomState>().generator; }

}  // namespace

void Random::InitState(uint32_t seed) { Generator().seed(seed); }

float Random::Value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(Generator()); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

Vector3 Random::InsideUnitSphere() {
  // Rejection from the enclosing cube keeps the ball uniform.
  for (;;) {
    // Braces evaluate left to right, so the draws go to x, y, z in that order for a given seed.
    const Vector3 p{Range(-1, 1), Range(-1, 1), Range(-1, 1)};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1) return p;
  }
}

}  // namespace ht
