// EventsManager: the client's static event hub. Client components never hold references
// to each other for notifications; they subscribe a handler when they become active (or
// are created) and unsubscribe it when they stop, and raise events with the Cast
// operations.
//
//   EventsManager::OnChangeCoins.Subscribe({this, &CoinsSetter::OnChangeCoins});
//   EventsManager::OnChangeCoins.Unsubscribe({this, &CoinsSetter::OnChangeCoins});
//   EventsManager::CastChangeCoins(120);
//
// A raise calls the handlers subscribed at that moment, in subscription order, on a
// snapshot: handlers added or removed during a raise only change later raises. A failing
// handler stops the raise and its exception reaches the raiser.
#pragma once

#include <cstdint>
#include <string>

#include "client/foundation/hub_event.h"
#include "platform/simengine/entity.h"

namespace ht {

class PlayerView;  // a character's view; the hub only passes it on
// Records of the profile and the platform services that the hub passes on
// without looking inside; they are defined with their owners, above this layer.
struct ProfileChallenge;     // PlayerDataBase::Challenge
// These records travel as const references because an incomplete type can be referred to but not
// copied. Changing a handler shape and its Cast to take one by value would force this header to
// include the owner's definition.
struct OfferPlayer;          // OffersManager::OfferPlayer
struct DeepLinkingAction;    // DeepLinkingManager::DeepLinkingAction
// The multiplayer service client's disconnect cause, defined with that client.
enum class DisconnectCause : int32_t;

// Each Cast is a one-line forward to Raise on its own event, with the arguments unchanged and in
// the same order. The hub remembers no payload: a component that subscribes late must read the
// current value elsewhere, as it hears only later raises. The members are static inline, so one
// list per event serves the whole program and outlives the components on it; a subscriber that
// goes away without unsubscribing the same object and method pair leaves a handler that still
// names it.
class EventsManager {
 public:
  EventsManager() = delete;

  // Handler shapes.
  using ActionEvent = HubHandler<>;
  using ActionEventBool = HubHandler<bool>;
  using ActionEventBoolInt = HubHandler<bool, int32_t>;
  using ActionEventBoolString = HubHandler<bool, const std::string&>;
  using ActionEventInt = HubHandler<int32_t>;
  using ActionEventIntIntInt = HubHandler<int32_t, int32_t, int32_t>;
  using ActionEventString = HubHandler<const std::string&>;
  using ActionEventStringInt = HubHandler<const std::string&, int32_t>;
  using ActionEventStringString = HubHandler<const std::string&, const std::string&>;
  using ActionEventStringStringString = HubHandler<const std::string&, const std::string&, const std::string&>;
  using ActionEventStringStringIntInt = HubHandler<const std::string&, const std::string&, int32_t, int32_t>;
  using ActionEventEntityRef = HubHandler<EntityRef>;
  using ActionEventPlayerView = HubHandler<PlayerView*>;
  using ActionEventChallenge = HubHandler<const ProfileChallenge&>;
  using ActionEventOfferPlayer = HubHandler<const OfferPlayer&>;
  using ActionEventDeepLinkAction = HubHandler<const DeepLinkingAction&>;
  using ActionEventDisconnect = HubHandler<DisconnectCause>;

  // Ticks, device and display
  static inline HubEvent<ActionEvent> OnUpdate;
  // FlexibleUIButton listens here from OnEnable to OnDisable to poll the back key, so that key
  // works only while something keeps raising this event. A handler that throws also costs the
  // handlers after it this tick.
  static void CastUpdate() { OnUpdate.Raise(); }
  static inline HubEvent<ActionEvent> OnFixedUpdate;
  static void CastFixedUpdate() { OnFixedUpdate.Raise(); }
  static inline HubEvent<ActionEvent> OnLateUpdate;
  static void CastLateUpdate() { OnLateUpdate.Raise(); }
  static inline HubEvent<ActionEventInt> OnFPS;
  static void CastFPS(int32_t fps) { OnFPS.Raise(fps); }
  static inline HubEvent<ActionEvent> OnChangeResolution;
  // Carries no size, so a handler has to read the new resolution itself.
  // DeviceManager::OnResolutionChange is a separate signal that does carry a Vector2, and
  // subscribing to one does not subscribe to the other.
  static void CastChangeResolution() { OnChangeResolution.Raise(); }
  static inline HubEvent<ActionEvent> OnSwipeUp;
  static void CastSwipeUp() { OnSwipeUp.Raise(); }
  static inline HubEvent<ActionEvent> OnSwipeDown;
  static void CastSwipeDown() { OnSwipeDown.Raise(); }

  // Profile, economy and menus
  static inline HubEvent<ActionEventString> OnChangeName;
  // The string is passed on by reference and may be a temporary of the caller, gone once the raise
  // returns. A handler that needs the name later must copy it, not keep the reference.
  static void CastChangeName(const std::string& name) { OnChangeName.Raise(name); }
  static inline HubEvent<ActionEventInt> OnChangeCoins;
  // No comparison with an earlier value is made: CastChangeCoins(120) called twice runs the
  // handlers twice with 120. A handler must therefore accept repeats, and zero or negative numbers
  // arrive as they were given.
  static void CastChangeCoins(int32_t coins) { OnChangeCoins.Raise(coins); }
  static inline HubEvent<ActionEventInt> OnChangeGems;
  static void CastChangeGems(int32_t gems) { OnChangeGems.Raise(gems); }
  static inline HubEvent<ActionEventInt> OnChangeLevel;
  static void CastChangeLevel(int32_t level) { OnChangeLevel.Raise(level); }
  static inline HubEvent<ActionEvent> OnChangeSeason;
  static void CastChangeSeason() { OnChangeSeason.Raise(); }
  static inline HubEvent<ActionEventInt> OnChangeCharacterLevel;
  // The number is the character's id, not a level as in CastChangeLevel, so a handler has to look
  // the level up. The new level must already be stored when this is raised, or handlers will read
  // the old one.
  static void CastChangeCharacterLevel(int32_t idCharacter) { OnChangeCharacterLevel.Raise(idCharacter); }
  static inline HubEvent<ActionEventInt> OnChangePlayerTrophies;
  static void CastChangePlayerTrophies(int32_t trophies) { OnChangePlayerTrophies.Raise(trophies); }
  static inline HubEvent<ActionEvent> OnPortraitChanged;
  static void CastPortraitChanged() { OnPortraitChanged.Raise(); }
  static inline HubEvent<ActionEvent> OnAvatarChanged;
  static void CastAvatarChanged() { OnAvatarChanged.Raise(); }
  static inline HubEvent<ActionEventInt> OnCharactersUpgradeable;
  static void CastCharactersUpgradeable(int32_t quantity) { OnCharactersUpgradeable.Raise(quantity); }
  static inline HubEvent<ActionEventInt> OnNewCharacterSkins;
  static void CastNewCharacterSkins(int32_t quantity) { OnNewCharacterSkins.Raise(quantity); }
  static inline HubEvent<ActionEventInt> OnNewItemSkins;
  static void CastNewItemSkins(int32_t quantity) { OnNewItemSkins.Raise(quantity); }
  static inline HubEvent<ActionEventInt> OnUpdateShopItem;
  static void CastUpdateShopItem(int32_t idItem) { OnUpdateShopItem.Raise(idItem); }
  static inline HubEvent<ActionEvent> OnChangeDailyRewards;
  static void CastChangeDailyRewards() { OnChangeDailyRewards.Raise(); }
  static inline HubEvent<ActionEvent> OnChangeLootboxKills;
  static void CastChangeLootboxKills() { OnChangeLootboxKills.Raise(); }
  static inline HubEvent<ActionEventOfferPlayer> OnPurchaseOffer;
  static void CastOnPurchaseOffer(const OfferPlayer& offerPlayer) { OnPurchaseOffer.Raise(offerPlayer); }
  static inline HubEvent<ActionEventChallenge> OnUpdateChallenge;
  // Handlers see the caller's own record, not a copy. If one handler makes the owner change it,
  // those after it in the same raise meet the altered record, and the caller has to keep it alive
  // until the raise returns.
  static void CastUpdateChallenge(const ProfileChallenge& challenge) { OnUpdateChallenge.Raise(challenge); }
  static inline HubEvent<ActionEvent> OnChangePlayerFinishGame;
  static void CastChangePlayerFinshGame() { OnChangePlayerFinishGame.Raise(); }
  static inline HubEvent<ActionEventBoolInt> OnChangeCharacterSelected;
  // The flag comes first. bool and int32_t convert to each other silently, so swapped arguments
  // still compile: a call with (7, false) would reach handlers as isKid true and idkid 0.
  static void CastChangeCharacterSelected(bool isKid, int32_t idkid) { OnChangeCharacterSelected.Raise(isKid, idkid); }
  static inline HubEvent<ActionEventInt> OnChangeMapSelected;
  static void CastChangeMapSelected(int32_t idMap) { OnChangeMapSelected.Raise(idMap); }
  static inline HubEvent<ActionEvent> OnClearMainMenu;
  static void CastClearMainMenu() { OnClearMainMenu.Raise(); }
  static inline HubEvent<ActionEventDeepLinkAction> OnDeepLinkAction;
  // An action raised while nobody listens is lost, since a raise reaches only current handlers.
  // DeepLinkHasInvokes tells a caller beforehand whether there is a listener, so it can hold the
  // action back until then.
  static void CastDeepLinkAction(const DeepLinkingAction& action) { OnDeepLinkAction.Raise(action); }
  static inline HubEvent<ActionEventBoolString> OnWatchAd;
  static void CastOnWatchAd(bool b, const std::string& s) { OnWatchAd.Raise(b, s); }

  // Chat, friends and party
  static inline HubEvent<ActionEvent> OnChatConnect;
  static void CastChatConnect() { OnChatConnect.Raise(); }
  static inline HubEvent<ActionEvent> OnChatDisconnect;
  static void CastChatDisconnect() { OnChatDisconnect.Raise(); }
  static inline HubEvent<ActionEventStringInt> OnChangeFriendStatus;
  static void CastChangeFriendStatus(const std::string& val, int32_t val2) { OnChangeFriendStatus.Raise(val, val2); }
  static inline HubEvent<ActionEventStringString> OnSubscribeUserChannel;
  // Both arguments are strings, so the compiler cannot catch a swap: channel comes first, then
  // user. OnUnsubscribeUserChannel carries the channel alone, so a handler that needs the user
  // there must have remembered it from this raise.
  static void CastSubscribeUserChannel(const std::string& channel, const std::string& user) { OnSubscribeUserChannel.Raise(channel, user); }
  static inline HubEvent<ActionEventString> OnUnsubscribeUserChannel;
  static void CastUnsubscribeUserChannel(const std::string& channel) { OnUnsubscribeUserChannel.Raise(channel); }
  static inline HubEvent<ActionEventStringStringIntInt> OnInviteFriend;
  // Two strings and then two integers, so a swap within either pair compiles unnoticed. The order
  // is guid, nick, avatar id, banner id, and handlers must declare their parameters the same way.
  static void CastInviteFriend(const std::string& guid, const std::string& nick, int32_t idAvatar, int32_t idBanner) { OnInviteFriend.Raise(guid, nick, idAvatar, idBanner); }
  static inline HubEvent<ActionEventString> OnAcceptInviteFriend;
  static void CastAcceptInviteFriend(const std::string& guid) { OnAcceptInviteFriend.Raise(guid); }
  static inline HubEvent<ActionEventString> OnCancelInviteFriend;
  static void CastCancelInviteFriend(const std::string& guid) { OnCancelInviteFriend.Raise(guid); }
  static inline HubEvent<ActionEventString> OnDeleteFriend;
  static void CastDeleteFriend(const std::string& guid) { OnDeleteFriend.Raise(guid); }
  static inline HubEvent<ActionEventStringStringString> OnDuoSendInvite;
  static void CastDuoSendInvite(const std::string& guid, const std::string& nick, const std::string& teamId) { OnDuoSendInvite.Raise(guid, nick, teamId); }
  static inline HubEvent<ActionEventString> OnDuoSendAcceptInvite;
  static void CastDuoSendAcceptInvite(const std::string& guid) { OnDuoSendAcceptInvite.Raise(guid); }
  static inline HubEvent<ActionEventString> OnDuoSendCancelInvite;
  static void CastDuoSendCancelInvite(const std::string& guid) { OnDuoSendCancelInvite.Raise(guid); }
  static inline HubEvent<ActionEventString> OnDuoSendCancelGroup;
  static void CastDuoSendCancelGroup(const std::string& guid) { OnDuoSendCancelGroup.Raise(guid); }
  static inline HubEvent<ActionEvent> OnDuoSendReady;
  static void CastDuoSendReady() { OnDuoSendReady.Raise(); }
  static inline HubEvent<ActionEvent> OnDuoSendPlay;
  static void CastDuoSendPlay() { OnDuoSendPlay.Raise(); }
  static inline HubEvent<ActionEventIntIntInt> OnDuoUpdateFriend;
  // The three integers are told apart by position only: a call with (2, 5, 9) reaches handlers as
  // map 2, kidSkin 5 and horrorSkin 9.
  static void CastDuoUpdateFriend(int32_t map, int32_t kidSkin, int32_t horrorSkin) { OnDuoUpdateFriend.Raise(map, kidSkin, horrorSkin); }

  // Multiplayer rooms
  static inline HubEvent<ActionEvent> OnConnect;
  static void CastConnect() { OnConnect.Raise(); }
  static inline HubEvent<ActionEventDisconnect> OnDisconnect;
  // Passing the cause by value works with the declaration above because an enum with a fixed
  // underlying type is already complete. A handler that compares it with named causes needs the
  // header that defines them.
  static void CastDisconnect(DisconnectCause cause) { OnDisconnect.Raise(cause); }
  static inline HubEvent<ActionEventInt> OnChangeAmountPlayers;
  static void CastChangeAmontPlayers(int32_t totalPlayers) { OnChangeAmountPlayers.Raise(totalPlayers); }
  static inline HubEvent<ActionEvent> OnPrepareGame;
  static void CastPrepareGame() { OnPrepareGame.Raise(); }
  static inline HubEvent<ActionEvent> OnStartGame;
  // OnPrepareGame, OnStartGame and OnBeginGame are independent events. The hub does not check that
  // they come in some order, or that a beginning is matched by an end.
  static void CastStartGame() { OnStartGame.Raise(); }

  // Match view
  static inline HubEvent<ActionEvent> OnBeginCameraMap;
  static void CastBeginCameraMap() { OnBeginCameraMap.Raise(); }
  static inline HubEvent<ActionEvent> OnBeginGame;
  static void CastBeginGame() { OnBeginGame.Raise(); }
  static inline HubEvent<ActionEvent> OnEndGame;
  static void CastEndGame() { OnEndGame.Raise(); }
  static inline HubEvent<ActionEvent> OnLoadSceneProps;
  static void CastLoadSceneProps() { OnLoadSceneProps.Raise(); }
  static inline HubEvent<ActionEventPlayerView> OnChangePlayerView;
  // A plain pointer goes through with no ownership and no null check, so null is forwarded as it
  // is. A handler that keeps the pointer must drop it before the view is destroyed.
  static void CastChangePlayerView(PlayerView* playerView) { OnChangePlayerView.Raise(playerView); }
  static inline HubEvent<ActionEventEntityRef> OnChangeCurrentInteractable;
  static void CastChangeCurrentInteractable(EntityRef interactable) { OnChangeCurrentInteractable.Raise(interactable); }
  static inline HubEvent<ActionEventEntityRef> OnChangeCurrentInteractableLoot;
  // Loot has its own list with the same EntityRef payload; a change raised here does not reach the
  // handlers of OnChangeCurrentInteractable.
  static void CastChangeCurrentInteractableLoot(EntityRef interactable) { OnChangeCurrentInteractableLoot.Raise(interactable); }
  static inline HubEvent<ActionEventBool> OnToggleSeeThrough;
  static void CastToggleSeeThrough(bool enable) { OnToggleSeeThrough.Raise(enable); }
  static inline HubEvent<ActionEvent> OnInitVfxEndWorldCharacter;
  static void CastInitVfxEndWorldCharacter() { OnInitVfxEndWorldCharacter.Raise(); }
  static inline HubEvent<ActionEvent> OnInitCinematic;
  static void CastInitCinematic() { OnInitCinematic.Raise(); }
  static inline HubEvent<ActionEvent> OnEndCinematic;
  static void CastEndCinematic() { OnEndCinematic.Raise(); }
  static inline HubEvent<ActionEventEntityRef> OnBossKill;
  static void CastBossKill(EntityRef boss) { OnBossKill.Raise(boss); }

  // Declared, never raised or heard
  static inline HubEvent<ActionEvent> OnChangeSound;
  static void CastChangeSound() { OnChangeSound.Raise(); }
  static inline HubEvent<ActionEvent> OnChangeLanguage;
  static void CastChangeLanguage() { OnChangeLanguage.Raise(); }
  static inline HubEvent<ActionEvent> OnFacebookNotConnected;
  static void CastFacebookNotConnected() { OnFacebookNotConnected.Raise(); }
  static inline HubEvent<ActionEvent> OnFacebookConnected;
  static void CastFacebookConnected() { OnFacebookConnected.Raise(); }
  static inline HubEvent<ActionEvent> OnChangeFriends;
  static void CastChangeFriends() { OnChangeFriends.Raise(); }
  static inline HubEvent<ActionEvent> OnChangeImageFB;
  static void CastChangeImageFB() { OnChangeImageFB.Raise(); }
  static inline HubEvent<ActionEventBool> OnMailNotification;
  static void CastMailNotification(bool enable) { OnMailNotification.Raise(enable); }

  // True while anyone listens for deep-link actions.
  static bool DeepLinkHasInvokes() { return OnDeepLinkAction.HasHandlers(); }
  // Empties the sound and language lists (those two only).
  static void ClearAllEvents() {
    // Drops the handlers even of components that are still active, which then hear nothing on
    // these two events until they subscribe again. Subscriptions elsewhere, such as the buttons'
    // on OnUpdate, stay in place.
    OnChangeSound.Clear();
    OnChangeLanguage.Clear();
  }
};

}  // namespace ht
