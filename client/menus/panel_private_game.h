// PanelPrivateGame (data/ui/PanelPrivateGame.json): the private-room screen. The player
// types a room id to join (shown upper-cased as typed; only an id of the created form,
// 4 letters without I and O, is accepted, anything else gets a message under the field)
// or creates a room with a fresh id; both open the lobby in its private form.
#pragma once

#include <string>

#include "client/menus/panel_transitions.h"

namespace ht {

class GameObject;
class InputField;
class Text;

class PanelPrivateGame final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelPrivateGame";

  void Bind() override;
  void OnEnable() override;
  void Setup();
  void OnClickJoin();
  void OnClickGenerateID();
  InputField* idText = nullptr;
  std::string errorText() const;

  // The hub's way into a private room: mode Private, the room's id and role, no bots,
  // random spawns, then the lobby.
  static void OpenPrivateGame(const std::string& roomId, bool master);

 private:
  void OnUpdate();
  GameObject* lockedIcon = nullptr;
  Text* error = nullptr;
};

}  // namespace ht
