#include "game/gui/DialogGui.h"

#include <algorithm>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/GameCtrl.h"
#include "game/gui/GuiResources.h"
#include "game/gui/MenuWindowText.h"
#include "platform/fs/PathResolver.h"
#include "world/creatures/CreatureObj.h"
#if !BRASK_DEDICATED_SERVER
#include "net/GameNetworkNode.h"
#endif

namespace {

constexpr int kStoryPanelWidth = 877, kStoryPanelHeight = 500;

// The panels' text: grey, below the heading, as wide as the panel less 30 on each side.
void PlaceViewer(RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx>& viewer, RVM_GuiField& panel) {
  viewer.SetPos(30, 64);
  viewer.SetFont(NamedFont("Medium"));
  viewer.SetScale(1.0f);
  viewer.SetColour(0xFFFFFFFFu);
  viewer.m_MarginLeft = viewer.m_MarginTop = viewer.m_MarginRight = viewer.m_MarginBottom = 0;
  viewer.SetSize(panel.GetSize().x - 60, 10);
  viewer.Layout();
}

void PlaceHeading(RVM_GuiText& heading, RVM_GuiField& panel) {
  PlaceWindowText(heading, (panel.GetSize().x - 700) / 2, 30, 700, 30, "Big", 2, 0, wString());
}

wString GreyLine(const wString& text) { return wString(u"|cAAA") + text; }

bool HasDevice(RVM_GuiField& panel) {
  RVM_Gui* gui = panel.GetGui();
  return gui && gui->GetGfx() && gui->GetGfx()->IsDeviceCreated();
}

}  // namespace

void SetStoryPanelFrame(RVM_GuiTexFieldScaleable& panel, const char* kind) {
  // The pieces are kept by the panel; the loads only fill them.
  static const char* const kPieces[9] = {"top_left",     "top_right",     "bottom_left",
                                         "bottom_right", "top_middle",    "middle_right",
                                         "bottom_middle", "middle_left",  "middle_middle"};
  RVM_Texture pieces[9];
  for (int i = 0; i < 9; ++i) {
    String name;
    name.Format("graphics\\gui\\ui_window_%s_%s.png", kind, kPieces[i]);
    LoadOptionalTexture(pieces[i], name.CStr());
  }
  // Corners 5 x 7, 11 x 7, 5 x 9, 11 x 9 inside the field; edges 7, 11, 9 and 5 thick; the
  // centre stretched over the inner area.
  panel.SetFrameTextures(&pieces[0], &pieces[1], &pieces[2], &pieces[3], 0, 0, 11, 0, 0, 9, 11, 9);
  panel.SetEdgeTextures(&pieces[4], 0, &pieces[5], 11, &pieces[6], 9, &pieces[7], 0);
  panel.SetBackground(&pieces[8], 1, 9, 11, 9, 11);
  panel.SetSize(kStoryPanelWidth, kStoryPanelHeight);
}

// --- the book ----------------------------------------------------------------------------------

BookGui::BookGui() {
  SetName("BookGui");
  SetWindowLevel(0);
  AddChild(&textViewer);
  AddChild(&heading);
  AddChild(&closeButton);
  RVM_GuiField::Show(0);
}

void BookGui::BuildLayout() {
  closeButton.SetPos(829, 23);
  if (RVM_Gui* gui = GetGui()) {
    closeButton.SetNormalTexture(gui->GetDefaultTexture(RVM_Gui::kCloseNormal), true);
    closeButton.SetHoverTexture(gui->GetDefaultTexture(RVM_Gui::kCloseHover));
    closeButton.SetPressedTexture(gui->GetDefaultTexture(RVM_Gui::kClosePressed));
  }
  PlaceHeading(heading, *this);
  PlaceViewer(textViewer, *this);
}

void BookGui::Open(const wString& caption, const wString& content) {
  Show(1);
  heading.SetText(caption);
  textViewer.ClearText();
  textViewer.AddLine(GreyLine(content).CStr());
  textViewer.MarkForLayout();
  textViewer.GetScrollBar().Show(1);
  textViewer.FitHeightToText(0, 0, kTextBottomLimit - textViewer.GetPos().y);
  textViewer.Layout();
  SetSize(GetSize().x, textViewer.GetPos().y + textViewer.GetSize().y + 23);
  SetRelativePos(0.5f, 0.5f);
}

void BookGui::Draw() {
  if (closeButton.TakeClicks() != 0) Show(0);
  RVM_GuiTexFieldScaleable::Draw();
}

// --- the dialogue ------------------------------------------------------------------------------

DialogGui::DialogGui() {
  SetName("DialogGui");
  SetWindowLevel(0);
  AddChild(&heading);
  AddChild(&textViewer);
  ResumeScript();
  RVM_GuiField::Show(0);
}

DialogGui::~DialogGui() {
  speakerA = nullptr;
  speakerB = nullptr;
}

void DialogGui::BuildLayout() {
  PlaceHeading(heading, *this);
  PlaceViewer(textViewer, *this);
}

void DialogGui::ShowLine(WorldElem* a, WorldElem* b, int32_t script, const wString& speaker, const wString& text,
                         const String& speechFile) {
  const bool newA = a != speakerA.Get(), newB = b != speakerB.Get();
  if (newA || newB || script != waitingScript) {
    if (speakerA.Get() && newA) {
      End();
    } else if (script != waitingScript && waitingScript >= 0 && waitingScript != kNetworkScript && g_GameCtrl) {
      // Another run takes the panel from the one that waits for the shown line (the speaker
      // used again while he speaks): nothing would answer the old line any more, so its
      // script ends, as an abandoned dialogue's does, instead of waiting for ever.
      g_GameCtrl->GetWorld().EndWaitingScript(waitingScript);
    }
    speakerA = a;
    speakerB = b;
    waitingScript = script;
  }
  if (HasDevice(*this)) {
    heading.SetText(speaker);
    textViewer.ClearText();
    textViewer.AddLine(GreyLine(text).CStr());
    textViewer.MarkForLayout();
    textViewer.FitHeightToText(0, 0, 100000);
    SetSize(GetSize().x, textViewer.GetPos().y + textViewer.GetSize().y + 30);
    SetRelativePos(0.5f, 0.5f);
    float speed = g_GameCtrl ? g_GameCtrl->engineSettings.dialogTextSpeed : 25.0f;
    if (!speechFile.IsEmpty() && platform::PathExists(speechFile.CStr())) {
      // The reveal ends with the speech; a speech that cannot play (sound off) shows the
      // line at once.
      const float length = g_GameCtrl ? g_GameCtrl->GetWorld().PlaySpeech(speechFile.CStr()) : 0.0f;
      speed = length > 0.0f ? float(textViewer.GetRevealLength()) / length : -1.0f;
    }
    // A speech without length (sound off) shows the whole line at once.
    textViewer.StartScroll(speed > 0.0f ? GetGui()->GetTime() : -1.0, speed > 0.0f ? speed : 25.0f, kRevealWindow);
  }
  // Creature speakers stop and face each other; a speaker new in the dialogue remembers its
  // facing, to turn back to it when the dialogue ends.
  if (auto* creature = dynamic_cast<CreatureObj*>(speakerA.Get()))
    turnedA = creature->TurnToSpeaker(true, speakerB.Get(), newA, false) ? 1 : 0;
  if (auto* creature = dynamic_cast<CreatureObj*>(speakerB.Get()))
    turnedB = creature->TurnToSpeaker(true, speakerA.Get(), newB, false) ? 1 : 0;
  RVM_GuiField::Show(1);
}

void DialogGui::End() {
  ResumeScript();
  Finish();
}

void DialogGui::Abandon() {
  if (g_GameCtrl) {
    g_GameCtrl->GetWorld().StopSpeech();
    if (waitingScript >= 0 && waitingScript != kNetworkScript) g_GameCtrl->GetWorld().EndWaitingScript(waitingScript);
  }
  waitingScript = -1;
  Finish();
}

void DialogGui::Finish() {
  if (auto* creature = dynamic_cast<CreatureObj*>(speakerA.Get()))
    creature->TurnToSpeaker(false, speakerB.Get(), false, turnedA != 0);
  turnedA = 0;
  if (auto* creature = dynamic_cast<CreatureObj*>(speakerB.Get()))
    creature->TurnToSpeaker(false, speakerA.Get(), false, turnedB != 0);
  turnedB = 0;
  speakerA = nullptr;
  speakerB = nullptr;
  waitingScript = -1;
  // Hidden directly: the script went on already.
  m_Hidden = 1;
  PassFocus();
  OnShowChanged(0);
}

void DialogGui::ResumeScript() {
  if (!g_GameCtrl) return;
  g_GameCtrl->GetWorld().StopSpeech();
  if (waitingScript < 0) return;
  if (waitingScript != kNetworkScript) {
    g_GameCtrl->GetWorld().ReenterScript(waitingScript);
    waitingScript = -1;
    return;
  }
#if !BRASK_DEDICATED_SERVER
  if (auto* node = dynamic_cast<GameNetworkNode*>(g_GameCtrl); node && node->IsMultiplayer()) {
    // Kept while the answer cannot be sent, so that the next click tries again.
    if (!node->SendNetworkData_DialogAnswered(1)) return;
  }
#endif
  waitingScript = -1;
}

void DialogGui::SkipReveal() {
  if (textViewer.IsRevealComplete(0.0)) return;
  textViewer.m_ScrollStart = -1.0;
  RVM_GuiSliderEx& bar = textViewer.GetScrollBar();
  bar.SetValue(std::clamp(1.0f, bar.GetMinValue(), bar.GetMaxValue()));
}

void DialogGui::Show(int show) {
  if (!show) ResumeScript();
  RVM_GuiTexFieldScaleable::Show(show);
}

RVM_GuiField* DialogGui::OnMouse(int button, int kind, int x, int y) {
  (void)x, (void)y;
  if (button == 0 && kind == 0) {
    if (textViewer.IsRevealComplete(0.0)) ResumeScript();
    else SkipReveal();
  }
  return this;
}
