// Printing the simulation state for diagnostics: each component and record
// as a JSON object of its fields (from its field list), with the enums the
// client shows by name (EndGameType, InputButtons, InventoryType,
// PickItemType), texts as text, fixed point as decimals and entity
// references as "Entity:index:version".
#pragma once

#include <string>

#include "platform/simengine/frame.h"

namespace ht {

// Gives every game component type (and the engine's transform) its printer
// in the component registry. Called by the game definition.
void RegisterStatePrinters();

// One JSON object per live entity, one per line:
//   {"entity": "Entity:3:1", "components": {"CharacterFields": {...}, ...}}
// Types without a printer show their size only.
std::string PrintState(const Frame& f);

}  // namespace ht
