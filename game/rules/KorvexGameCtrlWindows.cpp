// The game windows of the controller: building the HUD, the mini map and the monster bar
// into the GUI root, placing them for the screen, the toggles of the big windows, the window
// keys and the mouse-over display of the element under the cursor.

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/gui/Controls.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "game/control/StateManager.h"
#include "game/gui/GuiResources.h"
#include "game/gui/InventoryGui.h"
#include "game/gui/ItemDragBase.h"
#include "game/rules/KorvexClickableElementCriteriaValidator.h"
#include "game/rules/KorvexGameCtrl.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_Mesh.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/objects/ItemObj.h"
#include "world/objects/SceneObject.h"

namespace {

// An action of the key table is held when one of its bindings is: a key while right Alt is
// not held, a mouse button while the cursor is not over a window.
bool IsWindowActionHeld(int action, bool mouseOverWindow) {
  const ActionKeys& keys = g_Controls.GetAction(action);
  const auto held = [&](const KeyCode& key) {
    if (key.kind == 1) return g_Keyboard && g_Keyboard->IsKeyDown(key.code) && !g_Keyboard->IsKeyDown(platform::DIK_RMENU);
    if (key.kind == 2) return g_Gui && g_Gui->IsButtonDown(key.code) && !mouseOverWindow;
    return false;
  };
  return held(keys.first) || held(keys.second);
}

// The action's key was hit in this frame.
bool IsWindowActionHit(int action) {
  const ActionKeys& keys = g_Controls.GetAction(action);
  const auto hit = [](const KeyCode& key) { return key.kind == 1 && g_Keyboard && g_Keyboard->GetKeyHits(key.code) > 0; };
  return hit(keys.first) || hit(keys.second);
}

constexpr char kWaitPicture[] = "graphics\\gui_2\\windows\\logo_maker_small_i.dds";
constexpr char kLoadingBarBack[] = "graphics\\gui_2\\loadingscreens\\ui_load_back.png";
constexpr char kLoadingBarFront[] = "graphics\\gui_2\\loadingscreens\\ui_load_front.png";
constexpr char kInfoAreaBackground[] = "graphics/gui_2/windows/hud_infoarea_bg_315_163.tga";
constexpr char kSkillRollupTexture[] = "graphics\\gui\\ui_window_hud_bar.png";

// The screen rectangle of the element's 3D object as last placed: the union of its meshes'
// projected boxes; an element without a model gives the point of its position.
bool ElementScreenRect(WorldElem* element, RVM_Rect& rect) {
  if (!g_Gfx || !g_Gfx->IsDeviceCreated()) return false;
  const RVM_Matrix& view = g_Gfx->GetViewMatrix();
  float left = 3.0e38f, top = 3.0e38f, right = -3.0e38f, bottom = -3.0e38f;
  int points = 0;
  const auto add = [&](const Vec3& w) {
    if (!(TransformCoord(view, w).z > 0.0f)) return;
    const Vec2 p = g_Gfx->ProjectToScreen(w);
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    ++points;
  };
  auto* object = dynamic_cast<SceneObject*>(element);
  RVM_3dScene* scene = object ? object->GetScene() : nullptr;
  if (scene && scene->meshes.GetCount() > 0) {
    for (int i = 0; i < scene->meshes.GetCount(); ++i) {
      const RVM_Mesh* mesh = scene->meshes.GetAt(i);
      const RVM_Matrix placed = mesh->offsetMatrix * mesh->worldMatrix * scene->worldMatrix;
      for (int k = 0; k < 8; ++k)
        add(TransformCoord(placed, Vec3{k & 1 ? mesh->boxMax.x : mesh->boxMin.x, k & 2 ? mesh->boxMax.y : mesh->boxMin.y,
                                        k & 4 ? mesh->boxMax.z : mesh->boxMin.z}));
    }
  } else {
    add(element->GetPos3D());
  }
  if (points == 0 || !std::isfinite(left) || !std::isfinite(bottom)) return false;
  const auto whole = [](float v) { return int(std::clamp(v, -1.0e6f, 1.0e6f)); };
  rect = {whole(left), whole(top), whole(right), whole(bottom)};
  return true;
}

// The GUI's button sound: a press or a release (codes 0 and 1) clicks while a game runs.
void GuiButtonSound(int code, RVM_GuiField*) {
  if ((code == 0 || code == 1) && GetWindowGameCtrl()) PlayWindowSound("GuiClick");
}

// The nine pieces of the label and tooltip frame, in the order of the frame arrays.
constexpr const char* kFramePieces[9] = {"top_left",    "top_right",     "bottom_left",
                                         "bottom_right", "top_middle",   "middle_right",
                                         "bottom_middle", "middle_left", "middle_middle"};

}  // namespace

// --- building and layout ----------------------------------------------------------------------

void KorvexGameCtrl::InitGuiGraphics() {
  // The game windows' pictures (CreateGameGuis) are decoded on worker threads meanwhile (in
  // the client from its start on, see main).
  if (g_Gfx) g_Gfx->DecodeAhead(kGameWindowPictureFolder, kWindowPicturesLoadedWhenShown);
  GameCtrl::InitGuiGraphics();
  if (!g_Gui) return;
  g_Gui->SetClickHook(GuiButtonSound);
  // GUI pictures load even where world textures are switched off.
  if (g_Gfx) g_Gfx->noTextures = 0;
  LoadOptionalTexture(WaitPicture(), kWaitPicture);
  if (g_Gfx) g_Gfx->noTextures = g_NoTextures;
  loadingPercentOffset = 29;
  ShowLoadingScreenImage(String());
  if (g_Gfx) g_Gfx->noTextures = 0;

  GiveWindowTexture(loadingProgressBar, kLoadingBarBack);
  RVM_Texture front;
  if (LoadOptionalTexture(front, kLoadingBarFront)) loadingProgressBar.SetFillTexture(&front);
  const RVM_Point bar = loadingProgressBar.GetSize();
  loadingProgressBar.SetFillRect(0, 0, bar.x, bar.y);
  // The loading screen draws the bar and the text itself; as windows they stay hidden.
  if (!loadingProgressBar.GetParent()) g_Gui->AddWindow(&loadingProgressBar);
  loadingProgressBar.Show(0);
  loadingText.SetAlignment(2, 4);
  loadingText.SetSize(700, 30);
  loadingText.Show(0);
  if (!loadingText.GetParent()) g_Gui->AddWindow(&loadingText);

  LoadOptionalTexture(infoAreaBackground, kInfoAreaBackground);
  for (int i = 0; i < 9; ++i) {
    String name;
    name.Format("graphics\\gui\\ui_frame_%s.png", kFramePieces[i]);
    LoadOptionalTexture(labelFrame[i], name.CStr());
  }
  if (g_Gfx) g_Gfx->noTextures = g_NoTextures;
  const RVM_FrameStyle frame = LabelFrameStyle();
  g_Gui->SetToolTipFrameStyle(frame);
  for (ItemInfoGui& panel : itemInfo) panel.SetFrameStyle(frame);
  AddItemInfoPanels();
  RVM_GuiScaleableText* tooltip = g_Gui->GetToolTipWindow();
  tooltip->SetMargins(10, 10, 10, 10);

  g_Gui->SetCursor(0);
  g_Gui->SetInputEnabled(true);
  // The tooltip's move threshold is the mouse-over threshold of 5 pixels: the delay's whole
  // seconds (0 for any delay below one second) would restart a tooltip at every pixel moved.
  RVM_Gui::SetToolTipConstants(gameConstants.mouseOverDelay, mouseOverThreshold);
  g_Gui->SetToolTipParams(gameConstants.mouseOverOffset[0], gameConstants.mouseOverOffset[1]);
}

RVM_FrameStyle KorvexGameCtrl::LabelFrameStyle() {
  RVM_FrameStyle style;
  style.topLeft = &labelFrame[0], style.topRight = &labelFrame[1];
  style.bottomLeft = &labelFrame[2], style.bottomRight = &labelFrame[3];
  style.top = &labelFrame[4], style.right = &labelFrame[5], style.bottom = &labelFrame[6], style.left = &labelFrame[7];
  style.background = &labelFrame[8];
  return style;
}

void KorvexGameCtrl::BuildGameWindows() {
  if (!g_Gui) return;
  gameWindowLayer.SetPos(0, 0);
  gameWindowLayer.SetWindowLevel(0);
  gameWindowLayer.SetStaysOpen(true);
  gameWindowLayer.SetPassThrough(true);
  gameWindowLayer.SetHitTest(2);
  if (!gameWindowLayer.GetParent()) g_Gui->AddWindow(&gameWindowLayer);
  // The name labels belong to the world under the windows: their layer stays behind every
  // window (the pause menu among them), however a label is pressed or shown.
  gameWindowLayer.SendToBack();
  gameWindowLayer.SetFixedOrder(true);
  LoadSocketUpgradeIcons();

  RVM_Texture back, front;
  LoadOptionalTexture(back, "graphics\\gui\\ui_load_02_back.png");
  LoadOptionalTexture(front, "graphics\\gui\\ui_load_02_front.png");
  monsterHealthBar.SetTextures(&back, &front);
  barGui.SetTextures(&back, &front);
  if (monsterHealthBar.GetWindowLevel() == 0) monsterHealthBar.SetWindowLevel(1);
  if (!monsterHealthBar.GetParent()) g_Gui->AddWindow(&monsterHealthBar);
  monsterHealthBar.Show(false);

  GiveWindowTexture(miniMapGui, MiniMapGui::kWindowTexture);
  miniMapGui.SetWindowLevel(0);
  miniMapGui.SetStaysOpen(true);
  miniMapGui.SetPassThrough(true);
  miniMapGui.SetHitTest(0);
  if (!miniMapGui.GetParent()) g_Gui->AddWindow(&miniMapGui);
  miniMapGui.BuildLayout(world.GetMapTexture());
  miniMapGui.SendToBack();
  miniMapGui.SetFixedOrder(true);
  miniMapGui.Show(false);

  AddObjectNameLabels(20);

  // The trade window waits hidden until a trader opens it.
  GiveWindowTexture(*tradeGui, kTradeWindowPicture);
  if (!tradeGui->GetParent()) g_Gui->AddWindow(tradeGui.get());
  tradeGui->Show(0);
  tradeGui->BuildLayout();
  tradeGui->ShowCloseButton(840, 29, 21, 21, u"");
  tradeGui->SetHero(dynamic_cast<CreatureObj_KX*>(GetMainCharacter()));

  BuildHudBar();
}

void KorvexGameCtrl::BuildHudBar() {
  if (!hudBar.GetParent()) g_Gui->AddWindow(&hudBar);
  hudBar.BuildLayout();
  hudBar.SetWindowLevel(0);
  hudBar.SetStaysOpen(true);
  hudBar.Show(false);

  for (HUDSkillsRollup& rollup : skillRollups) {
    GiveWindowTexture(rollup, kSkillRollupTexture);
    if (!rollup.GetParent()) g_Gui->AddWindow(&rollup);
    rollup.SetWindowLevel(0);
    rollup.Show(false);
    rollup.SetFixedOrder(true);
  }
  hudSkills.SetSize(HUDSkills::kWidth, HUDSkills::kHeight);
  if (!hudSkills.GetParent()) hudBar.AddChild(&hudSkills);
  hudSkills.SetRelativePos(0.5f, 0.4f);
}

void KorvexGameCtrl::LayoutGameWindows() {
  if (!g_Gui) return;
  const RVM_Point screen = g_Gui->GetScreenSize();
  laidOutScreen = screen;
  hudBar.SetRelativePos(0.5f, 1.0f);
  // The windows below are placed in the space above the HUD.
  RVM_GuiField* root = g_Gui->GetRoot();
  root->SetSize(screen.x, screen.y - hudBar.GetSize().y);
  gameWindowLayer.SetSize(screen.x, screen.y);
  monsterHealthBar.SetRelativePos(0.5f, 0.08f);
  miniMapGui.SetRelativePos(1.0f, 0.0f);
  tradeGui->SetRelativePos(0.5f, 0.5f);
  root->SetSize(screen.x, screen.y);
  // A trade window taller than the space above the HUD (a 640-pixel-high screen) would lose
  // its caption and close button above the screen: it is centred on the whole screen then,
  // where the character sheet lies, and never above the screen's top.
  if (tradeGui->GetPos().y < 0) {
    tradeGui->SetRelativePos(0.5f, 0.5f);
    if (tradeGui->GetPos().y < 0) tradeGui->SetPos(tradeGui->GetPos().x, 0);
  }
}

// --- toggles ----------------------------------------------------------------------------------

namespace {
// Hides the other two, then shows (in front) or hides the window.
template <class Window, class A, class B>
void ToggleOneOfThree(Window& window, A& otherA, B& otherB) {
  otherA.Show(false);
  otherB.Show(false);
  const bool show = !window.IsVisible();
  window.Show(show);
  if constexpr (requires { window.BringToFront(); })
    if (show) window.BringToFront();
}
}  // namespace

bool KorvexGameCtrl::IsBigWindowToggleRefused() {
  // The trade window counts while it is open (it is not hidden when the game starts).
  if (pauseMenuGui.IsVisible() || TradeGui::IsOpen()) return true;
  chatGui.Collapse();
  return false;
}

void KorvexGameCtrl::ToggleCharacterSheet() {
  if (!IsBigWindowToggleRefused()) ToggleOneOfThree(*characterGui, skillTreeGui, missionLogGui);
}
void KorvexGameCtrl::ToggleSkillTree() {
  if (!IsBigWindowToggleRefused()) ToggleOneOfThree(skillTreeGui, *characterGui, missionLogGui);
}
void KorvexGameCtrl::ToggleQuestLog() {
  if (!IsBigWindowToggleRefused()) ToggleOneOfThree(missionLogGui, skillTreeGui, *characterGui);
}

void KorvexGameCtrl::RefreshMiniMap() { miniMapGui.RebuildMarks(); }

void KorvexGameCtrl::UpdateGuiElements() { OnGuiRecreated(); }

void KorvexGameCtrl::OnGuiRecreated() {
  KorvexGameCtrlBase::UpdateGuiElements();
  StateManager* manager = GetStateManager();
  if (manager && manager->GetState() == StateManager::kStateGame && !IsDedicatedServer())
    miniMapGui.Show(miniMapSwitch != 0);
}

void KorvexGameCtrl::HandleWindowKeys() {
  const bool tabTakenByChat = chatTookTab;
  chatTookTab = false;
  if (!IsMainGuiClosed() || (g_Gui && g_Gui->GetKeyboardBlock() > 0)) return;
  if (IsWindowActionHit(kActionCharSheet) || IsWindowActionHit(kActionInventory)) ToggleCharacterSheet();
  // Right Alt with the skill key is the player's own (the skill tree stays as it is).
  if (IsWindowActionHit(kActionSkillTree) && !(g_Keyboard && (g_Keyboard->GetState()[platform::DIK_RMENU] & 0x80)))
    ToggleSkillTree();
  if (IsWindowActionHit(kActionQuestLog)) ToggleQuestLog();
  if (IsWindowActionHit(kActionToggleMap) && !tabTakenByChat) {
    miniMapSwitch = !miniMapSwitch;
    miniMapGui.Show(miniMapSwitch != 0);
  }
}

// --- name labels --------------------------------------------------------------------------------

void KorvexGameCtrl::AddObjectNameLabels(int n) {
  while (int(nameLabels.size()) < n + 1) {
    auto label = std::make_unique<ObjectNameGui>();
    ObjectNameGui& l = *label;
    gameWindowLayer.AddChild(&l);
    l.SetFrameStyle(LabelFrameStyle());
    l.Show(0);
    l.SetSize(220, 100);
    l.SetFont(FindStyleFont("Small"));
    l.SetColour(0xFFFFFFFFu);
    l.SetScale(1.0f);
    l.m_MarginLeft = 0, l.m_MarginTop = -11, l.m_MarginRight = 0, l.m_MarginBottom = -3;
    l.SetSize(l.GetSize().x, l.GetSize().y);
    l.GetScrollBar().Show(0);
    if (l.GetParent()) l.SendToBack();
    nameLabels.push_back(std::move(label));
  }
}

void KorvexGameCtrl::HideObjectNameLabels() {
  for (int i = 0; i < usedNameLabels && i < int(nameLabels.size()); ++i) nameLabels[size_t(i)]->Show(0);
  usedNameLabels = 0;
}

void KorvexGameCtrl::ShowObjectNameLabel(WorldElem* element) {
  if (!element || (element->GetType() != kElemCreature && element->GetType() != kElemItem)) return;
  if (element->GetDisplayName().IsEmpty()) return;
  if (auto* item = dynamic_cast<ItemObj*>(element); item && item->doorMode != 0) return;
  for (int i = 0; i < usedNameLabels; ++i)
    if (nameLabels[size_t(i)]->GetObject() == element) return;
  AddObjectNameLabels(usedNameLabels);
  ObjectNameGui& label = *nameLabels[size_t(usedNameLabels++)];
  label.SetObject(element);
  label.Show(1);
  RVM_Rect rect;
  if (!ElementScreenRect(element, rect)) {
    label.Show(0);
    return;
  }
  label.SetPos(rect.left + ((rect.right - rect.left) - label.GetSize().x) / 2, rect.bottom);
  label.MoveToFront();
}

// --- the element under the cursor -------------------------------------------------------------

void KorvexGameCtrl::UpdateMouseOverTarget(bool highlightHeld) {
  CreatureObj* hero = GetMainCharacter();
  // An element behind a window is not under the cursor: the window is. The labels and the
  // monster bar are hidden before this runs, so only the windows themselves count here.
  WorldElem* hovered = g_Gui && g_Gui->IsMouseOverWindow() ? nullptr : hoveredElement.Get();
  if (!hero || !hovered || (highlightHeld && hovered->GetType() != kElemCreature)) {
    if (highlightHeld && hovered) {
      mouseOverTimer = 1.0;
      mouseOverElement = hovered;
    } else {
      mouseOverTimer = -1.0;
      mouseOverElement = nullptr;
    }
    return;
  }
  const RVM_Point cursor = g_Gui ? g_Gui->GetMousePos() : RVM_Point{};
  if (hovered->GetType() != kElemCreature) {
    const double dx = cursor.x - mouseOverCursor.x, dy = cursor.y - mouseOverCursor.y;
    const bool moved = std::sqrt(dx * dx + dy * dy) > double(mouseOverThreshold);
    if (mouseOverTimer < 0.0 || hovered != mouseOverElement.Get() || (mouseOverTimer <= mouseOverDelay && moved)) {
      mouseOverCursor = cursor;
      mouseOverTimer = 0.0;
      mouseOverElement = hovered;
      return;
    }
    if (mouseOverTimer <= mouseOverDelay) {
      mouseOverTimer += g_LastRenderStep;
      return;
    }
  }
  if (auto* creature = dynamic_cast<CreatureObj_KX*>(hovered); creature && hero->IsHostileTo(creature, true)) {
    monsterHealthBar.SetTarget(creature);
    monsterHealthBar.Show(true);
    return;
  }
  // While an attack button is held only a fellow player lying dying keeps a label.
  if (!IsActionButtonDown() || IsDyingOtherCreature(hovered)) ShowObjectNameLabel(hovered);
}

void KorvexGameCtrl::DrawGameWindowsFrame() {
  // The screen's size is known once the GUI has seen a frame; the windows follow a change.
  if (g_Gui) {
    const RVM_Point screen = g_Gui->GetScreenSize();
    if (screen.x != laidOutScreen.x || screen.y != laidOutScreen.y) LayoutGameWindows();
  }
  monsterHealthBar.Show(false);
  HideObjectNameLabels();
  const bool highlight = IsMainGuiClosed() && IsWindowActionHeld(kActionHighLight, mouseOverGui);
  if (gameMode == 0) {
    UpdateMouseOverTarget(highlight);
    // With the highlight key held every element on screen that the cursor could take is
    // labelled, the one under the cursor first.
    if (highlight) {
      if (hoveredElement.Get()) ShowObjectNameLabel(hoveredElement.Get());
      DynaPtrList<WorldElem*, 4, 1> onScreen;
      KorvexClickableElementCriteriaValidator validator(this, KorvexClickableElementCriteriaValidator::kHoverFlags);
      world.GetAllObjectsOnScreen(onScreen, &validator);
      for (int i = 0; i < onScreen.GetCount(); ++i) ShowObjectNameLabel(onScreen.GetAt(i));
    }
    HandleWindowKeys();
  }
}
