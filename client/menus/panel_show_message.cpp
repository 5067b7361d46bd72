/*
 * Builds and drives three small panels: a modal box, a toast and a loading curtain. The static box
 * functions all go through CreatePanelMessageBasic, which gets a new panel from PanelRegistry and
 * fills in the widgets found by Bind; the caller then shows it. Show, Hide and OnDestroy all
 * report to Counted, which keeps the count shared by all boxes. The toast and the curtain are run
 * by tweens, whose completion callbacks switch the toast off, run queued actions or hide the
 * panel.
 */
#include "client/menus/panel_show_message.h"

#include "client/menus/panel_registry.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {

std::string Term(const std::string& key) { return Localisation::Current().GetTerm(key); }

// Looks the colour up in the palette of the panel's own layout file. A layout that does not load
// or a name it lacks gives `fallback`, so a palette may leave entries out.
Color PaletteColor(const char* panel, const std::string& name, Color fallback) {
  const auto* layout = Resources::Load<PanelLayout>(std::string(PanelLibrary::kPanelPrefix) + panel);
  if (layout == nullptr) return fallback;
  auto it = layout->palette.find(name);
  return it == layout->palette.end() ? fallback : it->second;
}

}  // namespace

// ---- message box ----

void PanelShowMessage::Bind() {
  // The paths must match the panel file's object names. The order of the backs matters too: a
  // back's index in listBacks is the PanelMessageType it stands for.
  textTitle = Widget<Text>("Window/Title");
  textInfo = Widget<Text>("Window/Info");
  for (const char* back : {"Window/Backs/Back0", "Window/Backs/Back1", "Window/Backs/Back2"})
    listBacks.push_back(Widget<Image>(back)->gameObject());
  buttonOk = Widget<Button>("Window/Buttons/ButtonOk");
  buttonCancel = Widget<Button>("Window/Buttons/ButtonCancel");
  blackBackground = WidgetObject("BlackBackground");
  buttonOk->onClick.Add([this] { ButtonActionOk(); });
  buttonCancel->onClick.Add([this] { ButtonActionCancel(); });
}

// The enum's number makes the palette key, so ButtonColorType::Buy (3) reads "Button3";
// renumbering the enum would shift the colours. Without that entry the image keeps the colour it
// has. A button with no Image or no "Label" child just skips that part.
void PanelShowMessage::SetupButton(Button* button, ButtonColorType type, const std::string& label) {
  if (auto* image = button->gameObject()->GetComponent<Image>())
    image->color = PaletteColor(kPanel, "Button" + std::to_string(static_cast<int>(type)), image->color);
  if (Transform* l = button->transform().Find("Label"))
    if (auto* text = l->gameObject()->GetComponent<Text>()) text->text = label;
}

PanelShowMessage* PanelShowMessage::CreatePanelMessageBasic(const std::string& title, const std::string& info,
                                                            PanelMessageType type, ButtonColorType colorType,
                                                            const std::string& button, Action callButton,
                                                            bool hideOnClick) {
  // A new box for every message (the entry is per use); the caller shows it.
  PanelTransitions* made = PanelRegistry::Get().Create(kPanel);
  // A null from the registry stays null through the cast, so one test covers both a panel that was
  // not made and one of another type.
  auto* panel = dynamic_cast<PanelShowMessage*>(made);
  if (panel == nullptr) return nullptr;
  if (panel->blackBackground != nullptr) panel->blackBackground->SetActive(false);
  panel->hideOnClick = hideOnClick;
  const int t = static_cast<int>(type);
  // Back 0 is the base and stays on for every type, with the type's own back added to it. For
  // Error (2) the loop leaves only back 2 on, then the next line turns back 0 on again.
  for (size_t i = 0; i < panel->listBacks.size(); ++i) panel->listBacks[i]->SetActive(static_cast<int>(i) == t);
  if (!panel->listBacks.empty()) panel->listBacks[0]->SetActive(true);
  panel->textTitle->text = title;
  panel->textInfo->text = info;
  // The title's colour goes by message type, such as "Title1" for Alert, and is white when the
  // palette has no such entry.
  panel->textTitle->color = PaletteColor(kPanel, "Title" + std::to_string(t), Color::White());
  panel->SetupButton(panel->buttonOk, colorType, button);
  panel->actionOk = std::move(callButton);
  // The box starts out as a one-button box; ShowMessage2Buttons turns Cancel on again afterwards.
  panel->buttonCancel->gameObject()->SetActive(false);
  // With one button it takes the middle.
  if (auto* rect = panel->buttonOk->gameObject()->GetComponent<RectTransform>()) rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
  return panel;
}

PanelShowMessage* PanelShowMessage::ShowMessage1Button(const std::string& title, const std::string& info,
                                                       PanelMessageType type, ButtonColorType colorType,
                                                       const std::string& button, Action callButton, bool hideOnClick) {
  PanelShowMessage* panel =
      CreatePanelMessageBasic(title, info, type, colorType, button, std::move(callButton), hideOnClick);
  if (panel != nullptr) panel->Show(0);
  return panel;
}

PanelShowMessage* PanelShowMessage::ShowMessage2Buttons(const std::string& title, const std::string& info,
                                                        PanelMessageType type, ButtonColorType colorType1,
                                                        const std::string& button1, Action callButton1,
                                                        ButtonColorType colorType2, const std::string& button2,
                                                        Action callButton2, bool hideOnClick) {
  PanelShowMessage* panel =
      CreatePanelMessageBasic(title, info, type, colorType1, button1, std::move(callButton1), hideOnClick);
  if (panel == nullptr) return nullptr;
  // Must come after the shared builder, which centres OK at 0.5. Moving it to 0.27 of the parent's
  // width makes room for Cancel on the other side.
  if (auto* rect = panel->buttonOk->gameObject()->GetComponent<RectTransform>()) rect->anchorMin = rect->anchorMax = {0.27f, 0.5f};
  panel->buttonCancel->gameObject()->SetActive(true);
  panel->SetupButton(panel->buttonCancel, colorType2, button2);
  panel->actionCancel = std::move(callButton2);
  // Shown last, so the box appears with both buttons already set up.
  panel->Show(0);
  return panel;
}

PanelShowMessage* PanelShowMessage::ShowMessage1ButtonWithKey(const std::string& keyTitle, const std::string& keyInfo,
                                                              PanelMessageType type, ButtonColorType colorType,
                                                              const std::string& keyButton, Action callButton,
                                                              bool hideOnClick) {
  // The title, the text and the button label are all keys here and are translated once, when the
  // box is made.
  return ShowMessage1Button(Term(keyTitle), Term(keyInfo), type, colorType, Term(keyButton), std::move(callButton),
                            hideOnClick);
}

PanelShowMessage* PanelShowMessage::ShowMessage2ButtonsWithKey(const std::string& keyTitle, const std::string& keyInfo,
                                                               PanelMessageType type, ButtonColorType colorType1,
                                                               const std::string& keyButton1, Action callButton1,
                                                               ButtonColorType colorType2,
                                                               const std::string& keyButton2, Action callButton2,
                                                               bool hideOnClick) {
  return ShowMessage2Buttons(Term(keyTitle), Term(keyInfo), type, colorType1, Term(keyButton1), std::move(callButton1),
                             colorType2, Term(keyButton2), std::move(callButton2), hideOnClick);
}

// Moves the shared count only when this box's state changes, so Show twice adds one, and Hide
// followed by OnDestroy takes away one. A box that was never shown returns at the first line, so
// destroying it neither lowers the count nor runs onClosed.
void PanelShowMessage::Counted(bool open) {
  if (open == counted) return;
  counted = open;
  openBoxes += open ? 1 : -1;
  if (!open && onClosed) {
    // Moved out and emptied before the call, so the callback may set a new onClosed or hide the
    // box again without running twice. The count has already dropped by then: InShow is false if
    // this was the last box.
    Action closed = std::move(onClosed);
    onClosed = nullptr;
    closed();
  }
}

void PanelShowMessage::Show(float delay) {
  Counted(true);
  PanelTransitions::Show(delay);
}

void PanelShowMessage::Hide() {
  Counted(false);
  PanelTransitions::Hide(false, 0, nullptr);
}

// Covers a box destroyed while still open, which would otherwise leave InShow true for good.
void PanelShowMessage::OnDestroy() {
  Counted(false);
  PanelTransitions::OnDestroy();
}

void PanelShowMessage::ButtonActionOk() {
  // The action runs first: one that opens another box sees this one still open.
  if (actionOk) {
    // Runs a copy, so the action may replace actionOk while it runs, and a box that stays up can
    // run it again at the next press. If it opens another box, openBoxes goes 1, 2, 1 and InShow
    // never drops in between.
    auto action = actionOk;
    action();
  }
  // Read after the action, which can therefore still change whether the box closes.
  if (hideOnClick) Hide();
}

void PanelShowMessage::ButtonActionCancel() {
  if (actionCancel) {
    auto action = actionCancel;
    action();
  }
  if (hideOnClick) Hide();
}

const std::string& PanelShowMessage::title() const { return textTitle->text; }
const std::string& PanelShowMessage::info() const { return textInfo->text; }

// Tests activeInHierarchy, so a button under a switched-off parent is left out as well as one
// switched off itself.
std::vector<Button*> PanelShowMessage::Buttons() const {
  std::vector<Button*> shown;
  for (Button* b : {buttonOk, buttonCancel})
    if (b != nullptr && b->gameObject()->activeInHierarchy()) shown.push_back(b);
  return shown;
}

// ---- toast ----

void PanelShowToast::Bind() {
  toast = WidgetObject("Toast");
  if (toast == nullptr) Widget<RectTransform>("Toast");
  canvasGroup = Widget<CanvasGroup>("Toast");
  toastText = Widget<Text>("Toast/Text");
  // The resting place is kept because the rise moves the toast itself; each toast starts from here
  // and not from where the last one stopped.
  basePosition = Widget<RectTransform>("Toast")->anchoredPosition;
}

void PanelShowToast::ShowToast(const std::string& text, float newYPos) {
  // All the toast's tweens share this id, including the fade-out created later. They must go
  // first: an earlier rise that finished would switch off the new toast.
  Tweens::Kill(kTweenId, false);
  if (!isShowing) Show(0);
  canvasGroup->alpha = 0;
  toast->SetActive(true);
  auto* rect = toast->GetComponent<RectTransform>();
  rect->anchoredPosition = {basePosition.x, basePosition.y + newYPos};
  toastText->text = text;
  CanvasGroup* group = canvasGroup;
  // Copied by value for the completion callback, so changing the fields during the fade-in does
  // not alter this toast.
  const float hold = timeInAlpha1, out = timeToAlpha0;
  Tweens::To([group] { return group->alpha; }, [group](float v) { group->alpha = v; }, 1, timeToAlpha1)
      ->SetId(kTweenId)
      ->SetTarget(group)
      ->OnComplete([group, hold, out] {
        Tweens::To([group] { return group->alpha; }, [group](float v) { group->alpha = v; }, 0, out)
            ->SetDelay(hold)
            ->SetId(kTweenId)
            ->SetTarget(group);
      });
  const float from = rect->anchoredPosition.y, to = from + finalYPos;
  GameObject* shown = toast;
  // The rise also ends the toast. With the default times the fades take 0.25 + 1.2 + 0.4 = 1.85 s
  // and the rise ends at 0.1 + 2.0 = 2.1 s; a timeMove shorter than the fades would cut them off.
  // Only the toast object is switched off, the panel stays shown.
  Tweens::To([rect] { return rect->anchoredPosition.y; }, [rect](float y) { rect->anchoredPosition.y = y; }, to, timeMove)
      ->SetDelay(0.1f)
      ->SetEase(Ease::OutCubic)
      ->SetId(kTweenId)
      ->SetTarget(rect)
      ->OnComplete([shown] { shown->SetActive(false); });
  (void)from;
}

bool PanelShowToast::ToastShown() const { return toast != nullptr && toast->activeInHierarchy(); }
std::string PanelShowToast::ToastText() const { return toastText != nullptr ? toastText->text : std::string(); }

// ---- preload curtain ----

void PanelPreloadPanel::Bind() {
  backgroundPanel = Widget<Image>("Background");
  frontRender = Widget<Image>("Front");
}

void PanelPreloadPanel::ShowPreload(Action onOpaque) {
  if (isShowingPreload) {
    // A second request while the curtain is up still opens its screen, once.
    if (!onOpaque) return;
    if (opaque) onOpaque();
    else waiting.push_back(std::move(onOpaque));
    return;
  }
  // Set before anything else, so later requests take the branch above and do not restart the fade.
  isShowingPreload = true;
  opaque = false;
  waiting.clear();
  if (onOpaque) waiting.push_back(std::move(onOpaque));
  Show(0);
  backgroundPanel->gameObject()->SetActive(true);
  backgroundPanel->color = {1, 1, 1, 0};
  frontRender->color = {1, 1, 1, 0};
  Image* front = frontRender;
  Image* back = backgroundPanel;
  // The front only reaches 0.15 alpha; the background's tween goes to 1 and is the one that
  // decides when the curtain is opaque.
  Keep(Tweens::To([front] { return front->color.a; }, [front](float a) { front->color.a = a; }, 0.15f, timeShow)
           ->SetTarget(front)->shared_from_this());
  curtain = Tweens::To([back] { return back->color.a; }, [back](float a) { back->color.a = a; }, 1, timeShow);
  curtain->SetTarget(back)->OnComplete([this] {
    // Set before the actions run, so one that calls ShowPreload again has its action run at once.
    // The list is moved out first because an action may come back into this panel while the loop
    // walks it.
    opaque = true;
    auto run = std::move(waiting);
    waiting.clear();
    for (auto& action : run) action();
  });
  Keep(curtain);
}

void PanelPreloadPanel::HidePreload(Action onHidden) {
  if (!isShowingPreload) {
    // No curtain to lift: nothing fades and no panel hides that never showed.
    if (onHidden) onHidden();
    return;
  }
  // Stops a fade-in still under way, so that it does not pull the background's alpha against the
  // fade-out.
  if (curtain) curtain->Kill(false);
  // Requests still waiting for the curtain run now: their screens are built before it lifts.
  opaque = true;
  // Emptying the list here keeps each action to a single run. After a completed fade-in it is
  // already empty and the loop does nothing.
  auto run = std::move(waiting);
  waiting.clear();
  for (auto& action : run) action();
  Image* front = frontRender;
  Image* back = backgroundPanel;
  Keep(Tweens::To([front] { return front->color.a; }, [front](float a) { front->color.a = a; }, 0, timeShow)
           ->SetDelay(0.2f)->SetTarget(front)->shared_from_this());
  curtain = Tweens::To([back] { return back->color.a; }, [back](float a) { back->color.a = a; }, 0, timeShow);
  curtain->SetDelay(0.2f)->SetTarget(back)->OnComplete([this, onHidden = std::move(onHidden)] {
    // Until this point the curtain counts as up, for 0.2 + 0.25 = 0.45 s after HidePreload with
    // the default timeShow.
    isShowingPreload = false;
    opaque = false;
    backgroundPanel->gameObject()->SetActive(false);
    if (onHidden) onHidden();
    Hide();
  });
  Keep(curtain);
}

}  // namespace ht
