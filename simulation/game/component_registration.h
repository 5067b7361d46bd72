// Registration of the game's component types.
//
// RegisterGameComponents() registers the engine's component types first and
// then the game's 59, in alphabetical order of their names, once per process
// (calling it again changes nothing). The order is the order in which every
// tick state stores, checksums and serializes its component pools, so every
// client must run the same registration. The removal callbacks only forget
// collection handles; the collections stay on the tick heap.
#pragma once

#include <array>
#include <string_view>

namespace ht {

inline constexpr int kGameComponentCount = 59;

void RegisterGameComponents();

// The game's component names in registration order.
const std::array<std::string_view, kGameComponentCount>& GameComponentNames();

}  // namespace ht
