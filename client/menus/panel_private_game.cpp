/*
 * Turns a typed or generated room id into a private match. Join and create both end in
 * OpenPrivateGame, which writes the room's settings to the network director and starts the game
 * flow; they differ in where the id comes from and in the master flag. A frame handler keeps the
 * field's text and lock icon up to date.
 */
#include "client/menus/panel_private_game.h"

#include <cctype>

#include "client/foundation/events_manager.h"
#include "client/foundation/ui_touch_report.h"
#include "client/menus/menu_screens.h"
#include "client/online/network_director.h"
#include "client/online/private_room_id.h"
#include "client/profile/player_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

void PanelPrivateGame::Bind() {
  // The field is the keyboard's: a touch focuses it, the keyboard types into it.
  GameObject* field = WidgetObject("Window/IdField");
  idText = field->AddComponent<InputField>();
  idText->textComponent = Ref<Text>(Widget<Text>("Window/IdField/Text"));
  // The limit is wider than an id, so a longer entry is not cut down to a valid one but reaches
  // the check in OnClickJoin.
  idText->characterLimit = 16;
  lockedIcon = WidgetObject("Window/IdField/LockedIcon");
  error = Widget<Text>("Window/Error");
  Widget<Button>("Window/ButtonJoin")->onClick.Add([this] { OnClickJoin(); });
  Widget<Button>("Window/ButtonCreate")->onClick.Add([this] { OnClickGenerateID(); });
  Widget<Button>("Window/ButtonClose")->onClick.Add([this] {
    Hide();
    if (PlayerManager::instance != nullptr) PlayerManager::instance->gameModeSelected(GameExtraData::GameMode::Solo);
  });
  // This comes last because Setup uses the field, the icon and the error text without null checks.
  Setup();
}

void PanelPrivateGame::OnEnable() {
  PanelTransitions::OnEnable();
  // A panel is enabled once before its widgets are bound (Bind sets it up then).
  if (idText != nullptr) Setup();
  hub.On(EventsManager::OnUpdate, {this, &PanelPrivateGame::OnUpdate});
}

void PanelPrivateGame::Setup() {
  // The field's string and the drawn text are separate, so both are emptied.
  idText->text.clear();
  if (idText->textComponent) idText->textComponent->text.clear();
  lockedIcon->SetActive(true);
  error->text.clear();
}

void PanelPrivateGame::OnUpdate() {
  lockedIcon->SetActive(idText->text.empty());
  std::string upper = idText->text;
  // The cast matters: toupper is undefined for negative char values, which bytes above 127 can be.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  // Written back only on a difference: "abCD" becomes "ABCD" once, and later frames leave it
  // alone.
  if (upper != idText->text) {
    idText->text = upper;
    if (idText->textComponent) idText->textComponent->text = upper;
  }
}

std::string PanelPrivateGame::errorText() const { return error != nullptr ? error->text : ""; }

void PanelPrivateGame::OnClickJoin() {
  if (idText->text.empty()) return;
  UiTouchReport::Report("PRIVATE_JOIN");
  const auto id = ReadTypedPrivateRoomId(idText->text);
  if (!id) {
    // Only ids of the created form name a room; anything else never reaches the service.
    error->text = Localisation::Current().GetTerm("PrivateGameIdInvalid");
    return;
  }
  error->text.clear();
  Hide();
  OpenPrivateGame(*id, false);
}

void PanelPrivateGame::OnClickGenerateID() {
  UiTouchReport::Report("PRIVATE_CREATE");
  Hide();
  OpenPrivateGame(GeneratePrivateRoomId(), true);
}

void PanelPrivateGame::OpenPrivateGame(const std::string& roomId, bool master) {
  NetworkDirector* network = NetworkDirector::instance;
  // Both objects are checked before anything is written, so the match settings are never left half
  // changed.
  if (network == nullptr || PlayerManager::instance == nullptr) return;
  PlayerManager::instance->gameModeSelected(GameExtraData::GameMode::Private);
  // The director's fields have to be complete before StartGame, which opens the flow that uses
  // them.
  network->privateGameID = roomId;
  network->isMasterPrivateGame = master;
  network->gameIsLocal = false;
  network->gameHasIA = false;
  network->gameRandomSpawn = true;
  PanelMain::StartGame(false);
}

}  // namespace ht
