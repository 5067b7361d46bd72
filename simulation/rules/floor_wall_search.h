// Floor and wall search for items put on the ground: pure reads of the
// tick's physics scene. The layer mask is the match's item-floor mask
// (layerSetup.interactableItemsFloorMask), passed in by the caller.
#pragma once

#include "platform/simengine/fixed_point.h"
#include "platform/simengine/frame.h"

namespace ht {

// The height of the nearest floor under (x, y, z): a line from one unit
// above down to 99 below; y itself when nothing is there.
FP FindFloor(Frame& f, FP x, FP y, FP z, int32_t layerMask);

// Where an item thrown from a character toward itemPos lands short of a wall:
// at the character's height plus 0.5, a quarter unit before the first thing
// in the way, or at itemPos (at that height) when nothing is.
FPVector3 FindWall(Frame& f, FPVector3 characterPos, FPVector3 itemPos, int32_t layerMask);

}  // namespace ht
