/*
 * Connects the sliders and key buttons of the window to the running settings. The constructor
 * hangs the member widgets into the list and fills sliderOf, and BuildLayout places them from two
 * constant tables. Draw does the work of each frame: it carries values between sliders and
 * settings through ApplyValue and CurrentValue, then polls a waiting key capture or looks for a
 * clicked key button. BeginKeyCapture and EndCapture must stay paired, because they raise and
 * lower the controller's input block and lock and unlock the GUI.
 */
#include "game/gui/OptionsGui.h"

#include <algorithm>

#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/Localisation.h"
#include "game/gui/GuiResources.h"
#include "game/rules/KorvexGameCtrl.h"

namespace {

constexpr uint32_t kTextWhite = 0xFFFFFFFFu;
constexpr uint32_t kKeyPressed = 0xFFC8C8C8u;
constexpr int kRowStep = 35;
// Compared with the keyboard codes in PollKeyCapture, where this key empties the binding and so
// cannot be bound itself.
constexpr int kEscapeKey = 1;

wString OptionsText(const char* key) { return GetGuiText("options", key); }

// A text of the list: its place and size, the font at its own size, white, top-aligned.
void PlaceText(RVM_GuiText& text, int x, int y, int w, int h, const char* font, int hAlign, const wString& content) {
  text.SetFont(FindStyleFont(font), 0.0f, kTextWhite);
  text.SetAlignment(hAlign, 4);
  text.SetText(content);
  text.SetPos(x, y);
  text.SetSize(w, h);
}

// One slider's place, text and range. The key is a prefix: "gamma" leads to the texts
// "gammaCaption", "gammaCaptionLow" and "gammaCaptionHigh". With steps at 0, BuildLayout does not
// call SetSteps.
struct SliderSpec {
  OptionsGui::Option option;
  int top;
  const char* key;
  float min, max;
  int steps;
};

// The sliders in list order (graphics, sound, then the mouse speed of the control section).
constexpr SliderSpec kSliders[] = {
    {OptionsGui::kGamma, 49, "gamma", 0.0f, 1.0f, 0},
    {OptionsGui::kHighlight0, 84, "highlight0", 0.0f, 1.0f, 2},
    {OptionsGui::kHighlight2, 119, "highlight2", 0.0f, 1.0f, 2},
    {OptionsGui::kShadowDetail, 154, "shadowDetail", 0.0f, 10.0f, 3},
    {OptionsGui::kEffectDetail, 189, "effectDetail", 0.0f, 100.0f, 3},
    {OptionsGui::kPostProcess, 224, "ppEffect", 0.0f, 1.0f, 2},
    {OptionsGui::kSoundVolume, 322, "soundVol", 0.0f, 1.0f, 0},
    {OptionsGui::kMusicVolume, 357, "musicVol", 0.0f, 1.0f, 0},
    {OptionsGui::kEffectsVolume, 392, "fxVol", 0.0f, 1.0f, 0},
    {OptionsGui::kSpeechVolume, 427, "speechVol", 0.0f, 1.0f, 0},
    {OptionsGui::kMouseSpeed, 560, "mouseSpeed", 0.1f, 2.0f, 0},
};

// Pairs the text key of a row's caption with the action name that KeyRowAction looks up.
struct KeyRowSpec {
  const char* caption;
  const char* action;
};

// The index in this table is the display row, not the action number. Inserting or moving a row
// also means adjusting kScreensRow and kOtherRow and the fixed tops of the two sub-headings in
// BuildLayout.
constexpr KeyRowSpec kKeyRows[OptionsGui::kKeyRowCount] = {
    {"keyUpCaption", "Up"},
    {"keyDownCaption", "Down"},
    {"keyLeftCaption", "Left"},
    {"keyRightCaption", "Right"},
    {"keyDodgeCaption", "Dodge"},
    {"keyAttackSwitchCaption", "AttackSwitch"},
    {"keyHealthQuickUseCaption", "HealthQuickUse"},
    {"keyManaQuickUseCaption", "ManaQuickUse"},
    {"keyHighLightCaption", "HighLight"},
    {"keyCamRotateCaption", "CamRotate"},
    {"keySkill0Caption", "Skill1"},
    {"keySkill1Caption", "Skill2"},
    {"keySkill2Caption", "Skill3"},
    {"keySkill3Caption", "Skill4"},
    {"keySkill4Caption", "Skill5"},
    {"keySkill5Caption", "Skill6"},
    {"keySkill6Caption", "Skill7"},
    {"keySkill7Caption", "Skill8"},
    {"keySkill8Caption", "Skill9"},
    {"keySkill9Caption", "Skill0"},
    {"keySkillDirect0Caption", "SkillDirect1"},
    {"keySkillDirect1Caption", "SkillDirect2"},
    {"keySkillDirect2Caption", "SkillDirect3"},
    {"keySkillDirect3Caption", "SkillDirect4"},
    {"keySkillDirect4Caption", "SkillDirect5"},
    {"keyCharSheetCaption", "CharSheet"},
    {"keySkillTreeCaption", "SkillTree"},
    {"keyQuestLogCaption", "QuestLog"},
    {"keyHelpCaption", "Help"},
    {"keyOptionsCaption", "Options"},
    {"keyScreenShotCaption", "ScreenShot"},
    {"keyToggleMapCaption", "ToggleMap"},
    {"keyTogglePauseCaption", "TogglePause"},
};

// Rows 25 to 29 follow the sub-heading "keyCaptionScreens", rows 30 to 32 "keyCaptionOther".
constexpr int kScreensRow = 25, kOtherRow = 30;
// One row step below the "keyCaptionGame" sub-heading: 595 + 35 = 630.
constexpr int kFirstKeyTop = 630;

}  // namespace

// The children are members handed over by address, so the window owns them and the list just
// refers to them. The order of the AddChild calls is independent of the places on screen, which
// BuildLayout sets: sound is added first here but graphics stands at the top.
OptionsGui::OptionsGui() {
  SetName("OptionsGui");
  m_WindowLevel = 0;
  SetModal(true);
  AddChild(&title);
  AddChild(&list);
  for (Heading* heading : {&soundHeading, &graphicsHeading, &controlHeading}) heading->bar.AddChild(&heading->text);
  // The list's rows in the order of declaration.
  list.AddChild(&soundHeading.bar);
  for (SliderRow* row : {&soundVolume, &musicVolume, &effectsVolume, &speechVolume}) AddSliderRow(*row);
  list.AddChild(&graphicsHeading.bar);
  for (SliderRow* row : {&gamma, &highlight0, &highlight2, &effectDetail, &shadowDetail, &postProcess})
    AddSliderRow(*row);
  list.AddChild(&controlHeading.bar);
  list.AddChild(&mouseCaption);
  AddSliderRow(mouseSpeed);
  list.AddChild(&gameKeysCaption);
  for (int i = 0; i < kKeyRowCount; ++i) {
    if (i == kScreensRow) list.AddChild(&screensCaption);
    if (i == kOtherRow) list.AddChild(&otherCaption);
    list.AddChild(&keyRows[i].caption);
    list.AddChild(&keyRows[i].first);
    list.AddChild(&keyRows[i].second);
  }
  // Every Option below kOptionCount needs an entry, since Draw goes through them all and
  // dereferences each without a null test.
  sliderOf[kSoundVolume] = &soundVolume;
  sliderOf[kMusicVolume] = &musicVolume;
  sliderOf[kEffectsVolume] = &effectsVolume;
  sliderOf[kSpeechVolume] = &speechVolume;
  sliderOf[kEffectDetail] = &effectDetail;
  sliderOf[kHighlight0] = &highlight0;
  sliderOf[kHighlight2] = &highlight2;
  sliderOf[kShadowDetail] = &shadowDetail;
  sliderOf[kPostProcess] = &postProcess;
  sliderOf[kMouseSpeed] = &mouseSpeed;
  sliderOf[kGamma] = &gamma;
}

void OptionsGui::AddSliderRow(SliderRow& row) {
  list.AddChild(&row.slider);
  list.AddChild(&row.caption);
  list.AddChild(&row.low);
  list.AddChild(&row.high);
}

// Gives -1 for a row outside the table; Draw and UpdateKeyTexts skip rows with a negative action.
int OptionsGui::KeyRowAction(int row) {
  return row >= 0 && row < kKeyRowCount ? Controls::FindAction(kKeyRows[row].action) : -1;
}

const char* OptionsGui::KeyRowCaption(int row) { return row >= 0 && row < kKeyRowCount ? kKeyRows[row].caption : ""; }

int OptionsGui::KeyRowTop(int row) {
  // One row's place more behind each of the two sub-headings between the rows.
  return kFirstKeyTop + kRowStep * (row + (row >= kScreensRow ? 1 : 0) + (row >= kOtherRow ? 1 : 0));
}

void OptionsGui::BuildLayout() {
  GiveWindowTexture(*this, kOptionsWindowPicture);
  ShowCloseButton(840, 29, 21, 21, u"");

  PlaceText(title, 0, 30, 300, 30, "Big", 2, OptionsText("caption"));
  title.CenterX();

  list.SetPos(59, 75);
  list.SetSize(794, 499);
  list.SetGaps(10, 0);
  const int listWidth = 794;
  // The list's content grows with every row placed.
  const auto grow = [this](int bottom) { list.SetContentSize(list.GetContentSize().x, bottom); };

  RVM_Texture captionBar;
  LoadOptionalTexture(captionBar, "graphics\\gui\\ui_window_options_caption.png");
  const auto placeHeading = [&](Heading& heading, int top, const char* key) {
    heading.bar.SetTexture(&captionBar, true);
    heading.bar.SetPos(0, top);
    heading.bar.SetSize(listWidth, heading.bar.GetTextureSize().y);
    heading.bar.CenterX();
    const RVM_Point size = heading.bar.GetSize();
    PlaceText(heading.text, 0, 0, size.x, size.y, "Medium", 1, OptionsText(key));
    grow(top + kRowStep);
  };
  const auto placeSubHeading = [&](RVM_GuiText& text, int top, const char* key) {
    PlaceText(text, 0, top, 300, 25, "Small", 2, OptionsText(key));
    text.CenterX();
    grow(top + kRowStep);
  };

  placeHeading(graphicsHeading, 0, "graphicCaption");
  placeHeading(soundHeading, 273, "soundCaption");
  placeHeading(controlHeading, 476, "controlCaption");
  placeSubHeading(mouseCaption, 525, "keyCaptionMouse");
  placeSubHeading(gameKeysCaption, 595, "keyCaptionGame");
  placeSubHeading(screensCaption, 1505, "keyCaptionScreens");
  placeSubHeading(otherCaption, 1715, "keyCaptionOther");

  // The table drives the placing and sliderOf finds the widgets, so the constructor must have
  // filled sliderOf before this runs.
  for (const SliderSpec& spec : kSliders) {
    SliderRow& row = *sliderOf[spec.option];
    const int y = spec.top;
    String key;
    key.Format("%sCaption", spec.key);
    PlaceText(row.caption, kCentreLine - 370, y, 370, 25, "Medium", 3, OptionsText(key.CStr()));
    key.Format("%sCaptionLow", spec.key);
    PlaceText(row.low, kCentreLine, y, 80, 25, "Small", 3, OptionsText(key.CStr()));
    // The row is chained from left to right: the slider starts where the low caption ends, and the
    // high caption starts where the slider ends. The slider must therefore be built before its
    // width is read for the high caption.
    const int lowRight = row.low.GetRect().right;
    BuildSlider(row.slider, lowRight, y + 2);
    key.Format("%sCaptionHigh", spec.key);
    PlaceText(row.high, lowRight + row.slider.GetSize().x, y, 80, 25, "Small", 1, OptionsText(key.CStr()));
    row.slider.SetMinValue(spec.min);
    row.slider.SetMaxValue(spec.max);
    if (spec.steps > 0) row.slider.SetSteps(spec.steps);
    grow(y + kRowStep);
  }

  // The key rows must be placed last, because grow sets the content's bottom outright and does not
  // keep a maximum. The sliders leave it at 560 + 35 = 595; the last key row raises it to 1820 +
  // 35 = 1855, which equals kContentHeight.
  for (int i = 0; i < kKeyRowCount; ++i) {
    KeyRow& row = keyRows[i];
    const int y = KeyRowTop(i);
    PlaceText(row.caption, kCentreLine - 370, y, 370, 25, "Medium", 3, OptionsText(kKeyRows[i].caption));
    // The first button starts at 397 + 50 = 447, the second 20 beyond the right edge of the first.
    int x = kCentreLine + 50;
    for (RVM_GuiFontButton* button : {&row.first, &row.second}) {
      button->SetPos(x, y);
      button->SetSize(100, 25);
      button->SetFont(FindStyleFont("Small"), kTextWhite, kKeyPressed, kKeyPressed);
      button->SetCaptionAlign(2);
      x = button->GetRect().right + 20;
    }
    grow(y + kRowStep);
  }
  UpdateKeyTexts();
}

void OptionsGui::SaveOptions() {
  if (KorvexGameCtrl* ctrl = g_KorvexGameCtrl.Get()) ctrl->WriteUserOptions();
}

void OptionsGui::Show(int show) {
  // Tested before the base class changes the visibility, so hiding a window that is already hidden
  // does not save again. The capture is ended before saving and leaves its binding as it was.
  if (GetGui() && IsVisible() && !show) {
    // A capture that still waits ends without a binding, so that neither the game's input nor
    // the GUI's mouse stays blocked.
    if (capturing) EndCapture();
    SaveOptions();
  }
  RVM_GuiField::Show(show);
}

// The reverse of ApplyValue; both must treat an option alike, or a slider would jump when it is
// let go. Gamma and mouse speed are answered before the controller is needed; without a controller
// the others read as 0.
float OptionsGui::CurrentValue(Option option) {
  KorvexGameCtrl* ctrl = g_KorvexGameCtrl.Get();
  if (option == kGamma) return g_Gamma;
  if (option == kMouseSpeed) return g_Gui ? g_Gui->GetMouseSpeed() : 0.3f;
  if (!ctrl) return 0.0f;
  const EngineSettings& s = ctrl->engineSettings;
  switch (option) {
    case kSoundVolume: return s.globalVolume;
    case kMusicVolume: return s.musicVolume;
    case kEffectsVolume: return s.soundFxVolume;
    case kSpeechVolume: return s.speechVolume;
    case kEffectDetail: return float(s.effectDetails);
    // Switches are shown as 0 or 1, the two ends of their slider's range.
    case kHighlight0: return s.useHighlightShaderKind[0] ? 1.0f : 0.0f;
    case kHighlight2: return s.useHighlightShaderKind[2] ? 1.0f : 0.0f;
    case kShadowDetail: return float(s.shadowDetails);
    // The setting is stored as "off", so the slider shows its opposite; ApplyValue inverts it in
    // the same way.
    case kPostProcess: return ctrl->noPRShader ? 0.0f : 1.0f;
    default: return 0.0f;
  }
}

// Called on every frame of a drag, so an option must bear being set repeatedly to the same value.
void OptionsGui::ApplyValue(Option option, float v) {
  if (option == kGamma) {
    SetDisplayGamma(v);
    return;
  }
  if (option == kMouseSpeed) {
    if (g_Gui) g_Gui->SetMouseSpeed(v);
    return;
  }
  KorvexGameCtrl* ctrl = g_KorvexGameCtrl.Get();
  if (!ctrl) return;
  EngineSettings& s = ctrl->engineSettings;
  switch (option) {
    case kSoundVolume: ctrl->SetSoundVolume(v); break;
    case kMusicVolume:
      s.musicVolume = v;
      // Only a channel that plays takes the new volume; otherwise the value is just stored.
      ctrl->ApplyMusicVolume();
      break;
    case kEffectsVolume: s.soundFxVolume = v; break;
    case kSpeechVolume: ctrl->GetWorld().SetSpeechVolume(v); break;
    // The cast drops the fraction: 66.7 is stored as 66, and once the drag ends Draw sets the
    // slider back to 66.
    case kEffectDetail: s.effectDetails = int32_t(v); break;
    case kHighlight0: s.useHighlightShaderKind[0] = v != 0.0f; break;
    case kHighlight2: s.useHighlightShaderKind[2] = v != 0.0f; break;
    case kShadowDetail: s.shadowDetails = int32_t(v); break;
    case kPostProcess: ctrl->noPRShader = v == 0.0f; break;
    default: break;
  }
}

void OptionsGui::Draw() {
  // While a slider is dragged it leads and the setting follows; otherwise the setting leads, so a
  // change made elsewhere shows up here on the next frame.
  for (int option = 0; option < kOptionCount; ++option) {
    RVM_GuiSlider& slider = sliderOf[option]->slider;
    if (slider.IsDragging())
      ApplyValue(Option(option), slider.GetValue());
    else
      slider.SetValue(CurrentValue(Option(option)));
  }
  // Without a capture the poll is not run and the buttons are offered at once. A capture that
  // still waits holds them back; one that ends in this very call lets them be offered again in the
  // same frame.
  const bool offer = !capturing || !PollKeyCapture();
  if (offer) {
    for (int i = 0; i < kKeyRowCount; ++i) {
      const int action = KeyRowAction(i);
      if (action < 0) continue;
      // Must be a reference into g_Controls: the capture keeps the address of the chosen binding
      // and writes through it on a later frame.
      ActionKeys& keys = g_Controls.GetAction(action);
      // Stops at the first clicked button, because there is room for a single capture; a second
      // one would overwrite captureBinding and raise the input block twice.
      if (BeginKeyCapture(keyRows[i].first, keys.first, keys.mask)) break;
      if (BeginKeyCapture(keyRows[i].second, keys.second, keys.mask)) break;
    }
  }
  RVM_GuiTexFieldEx::Draw();
}

void OptionsGui::UpdateKeyTexts() {
  // Refreshes all rows and not just the changed one, since binding a key can take it from another
  // action, whose button must then show that it is empty.
  for (int i = 0; i < kKeyRowCount; ++i) {
    const int action = KeyRowAction(i);
    if (action < 0) continue;
    const ActionKeys& keys = g_Controls.GetAction(action);
    keyRows[i].first.SetCaption(g_Controls.GetKeyDisplayName(keys.first));
    keyRows[i].second.SetCaption(g_Controls.GetKeyDisplayName(keys.second));
  }
}

bool OptionsGui::BeginKeyCapture(RVM_GuiFontButton& button, KeyCode& binding, uint16_t mask) {
  if (button.TakeClicks() == 0) return false;
  // Blocks the game's input and locks the GUI, so that the awaited key does not also trigger its
  // usual action. EndCapture undoes both.
  if (KorvexGameCtrl* ctrl = g_KorvexGameCtrl.Get()) ctrl->AdjustInputBlock(1);
  if (RVM_Gui* gui = GetGui()) gui->LockInput();
  button.SetCaption(OptionsText("fetchKey"));
  // Kept as an address, so the binding must stay in place until EndCapture clears the pointer.
  captureBinding = &binding;
  captureButton = &button;
  captureMask = mask;
  capturing = true;
  return true;
}

bool OptionsGui::PollKeyCapture() {
  if (!capturing) return false;
  bool taken = false;
  if (g_Keyboard) {
    // Reacts to a release, so a key still held keeps the capture waiting. If several keys are
    // released in one frame the lowest code wins, and the keyboard goes before the mouse.
    for (int code = 0; code < 256 && !taken; ++code) {
      if (!g_Keyboard->WasReleased(code)) continue;
      taken = true;
      if (code == kEscapeKey) {
        *captureBinding = KeyCode();
      } else {
        // The first number tells the device apart: 1 for the keyboard, 2 for the mouse. Key 3 and
        // mouse button 3 are thus different bindings.
        const KeyCode key{1, code};
        // Must come before the assignment. The action being bound shares its own mask, so removing
        // the key afterwards would clear the new binding too.
        RemoveKeyFromActions(key, captureMask);
        *captureBinding = key;
      }
    }
  }
  if (!taken && g_Mouse) {
    for (int button = 0; button < g_Mouse->GetButtonCount() && !taken; ++button) {
      if (!g_Mouse->WasButtonReleased(button)) continue;
      taken = true;
      const KeyCode key{2, button};
      RemoveKeyFromActions(key, captureMask);
      *captureBinding = key;
      // The released mouse button may have clicked this very key button. Without the reset, Draw
      // would take that click in the same frame and start a new capture.
      captureButton->SetClickCount(0);
      captureButton->SetState(0);
    }
  }
  if (!taken) return true;
  EndCapture();
  return false;
}

// Also called by Show to abandon a capture. It leaves the binding alone and just replaces the
// prompt on the button with the names in force. Call it only while a capture runs, or the input
// block is lowered once too often.
void OptionsGui::EndCapture() {
  UpdateKeyTexts();
  if (KorvexGameCtrl* ctrl = g_KorvexGameCtrl.Get()) ctrl->AdjustInputBlock(-1);
  if (RVM_Gui* gui = GetGui()) gui->UnlockInput();
  capturing = false;
  captureBinding = nullptr;
  captureButton = nullptr;
}

void RemoveKeyFromActions(const KeyCode& key, uint16_t mask) {
  for (int action = 0; action < kActionCount; ++action) {
    ActionKeys& keys = g_Controls.GetAction(action);
    // Actions in separate groups may share a key: masks 1 and 2 have no common bit and both keep
    // it, while masks 1 and 3 share bit 1 and conflict.
    if ((keys.mask & mask) == 0) continue;
    if (keys.first == key)
      keys.first = KeyCode();
    else if (keys.second == key)
      keys.second = KeyCode();
  }
}
