// Connects the character views of this engine with the match director: the views ask the
// director (through MatchViewHooks) for the watched and the local character and start its
// intro or rejoin camera when the local character is announced; the director reads a
// view's entity and object (through MatchViewLookup). AddCharacterViews links them, so
// every match whose characters get views has them connected.
#pragma once

namespace ht {

void LinkMatchDirector();

}  // namespace ht
