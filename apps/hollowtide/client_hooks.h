// The hooks through which the layers below the game client reach their neighbours, as
// this program fills them: InstallClientHooks installs the ones the program itself
// answers (the leave command, the duo-match rule of the character animation); the match
// layers it assembles install theirs when a match comes (the match director, the match
// world, the character views' link). ClientHookStates names every hook one of them
// installs, with whether it is filled now: while a match runs, all are. The hooks still
// waiting for the screen that will install them are listed in docs/ARCHITECTURE.md.
#pragma once

#include <string>
#include <vector>

namespace ht {

void InstallClientHooks();
void UninstallClientHooks();

struct ClientHookState {
  std::string name;
  bool filled = false;
};
std::vector<ClientHookState> ClientHookStates();

}  // namespace ht
