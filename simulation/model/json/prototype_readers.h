// JSON readers of the game's component authoring forms, for map and
// prototype files.
//
// A component's JSON object holds the form's fields under their names (all
// optional; an absent field keeps the form's default, an unknown one is an
// error). Value forms: integers and enumerations as numbers; booleans as
// true/false (or 0/1); fixed point and 3D vectors in the engine's forms
// ({"RawValue": n} among them); 2D vectors as [x, y]; entity ids as the
// engine reads them; static collider indexes (colliderIndex...,
// colliderExtraIndex) as a number or a collider name; texts as strings;
// records as objects; lists as arrays; dictionaries as arrays of
// {"key": k, "value": v}. Every problem is reported through the read context.
#pragma once

#include <array>
#include <memory>
#include <string_view>


#include "platform/simengine/io/prototype_readers.h"

namespace ht {

// Registers a reader for each of the game's component types, under the
// component's name ("InteractableDoorFields").
void RegisterPrototypeReaders(PrototypeReaderRegistry& registry);

// The readers a game map or prototype file needs: the engine's and the
// game's, registered once per process.
const PrototypeReaderRegistry& GameReaders();

}  // namespace ht
