/*
 * Builds the host window, keeps its level and difficulty choices in step with the character's
 * progress, and hands the chosen values back. The fixed texts join the window at construction, the
 * buttons only during layout, which also links each row into a group with its first entry checked.
 * SetLevels stores the progress limits and decides which levels are shown. Draw then applies those
 * limits to the difficulties every frame, so a newly clicked level takes effect on the next draw.
 */
#include "game/gui/HostGui.h"

#include <initializer_list>

#include "game/gui/MenuWindowText.h"
#include "net/GameNetworkNode.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kButtonNormal = 0x80808080u;

// A header as large as its text.
void PlaceHeader(RVM_GuiText& text, int x, int y, const wString& content) {
  // The 800 x 25 box is provisional; the text has to be placed before it can be measured and the
  // field shrunk to it.
  PlaceWindowText(text, x, y, 800, 25, "Medium", 1, 4, content);
  const RVM_Point size = text.GetTextSize();
  text.SetSize(size.x, size.y);
}

void StyleButton(RVM_GuiTexButtonBase& button, const wString& caption) {
  button.SetFont(NamedFont("Small"), kButtonNormal, kWhite, kWhite);
  button.SetCaption(caption);
}

}  // namespace

HostGui::HostGui() {
  for (RVM_GuiField* child : std::initializer_list<RVM_GuiField*>{
           &captionText, &nameHeader, &addressHeader, &levelHeader, &difficultyHeader, &nameInput, &addressText})
    AddChild(child);
}

void HostGui::BuildLayout() {
  // The window needs its final width before this call, because the caption is centred from it: a
  // width of 900 puts the caption at 300.
  const int width = GetSize().x;
  PlaceWindowText(captionText, (width - 300) / 2, 30, 300, 30, "Big", 2, 4, GetGuiText("host", "caption"));
  PlaceHeader(nameHeader, 52, 64, GetGuiText("host", "name_caption"));
  PlaceWindowText(addressHeader, 448, 64, 400, 25, "Medium", 3, 4, GetGuiText("host", "ip_caption"));
  PlaceHeader(levelHeader, 52, 136, GetGuiText("host", "level_caption"));
  PlaceHeader(difficultyHeader, 52, 510, GetGuiText("host", "difficulty_caption"));

  PlaceTextInput(nameInput, 57, 93, 600, 35);
  // The name is shown in other players' server lists, whose texts resolve markup.
  nameInput.SetForbidden(u"\"|");
  nameInput.SetText(GetGuiText("host", "name"));

  const wString localAddress(GameNetworkNode::GetLocalIPAddress().CStr());
  PlaceWindowText(addressText, 657, 93, 175, 35, "Small", 3, 2, localAddress);

  for (int i = 0; i < kLevelCount; ++i) {
    RVM_GuiTexButtonBase& button = levelButtons[i];
    StyleButton(button, NumberedGuiText("host", "level_%d", i + 1));
    button.SetPos(67, 177 + 29 * i);
    button.SetSize(755, 28);
    AddChild(&button);
    if (i > 0 && !button.GetGroupPrev() && !button.GetGroupNext()) RVM_GuiButton::JoinGroup(&button, &levelButtons[0]);
  }
  RVM_GuiButton::Check(&levelButtons[0], false);

  int x = 64, y = 542;
  for (int k = 0; k < kDifficultyCount; ++k) {
    RVM_GuiTexButtonBase& button = difficultyButtons[k];
    StyleButton(button, NumberedGuiText("host", "difficulty_%d", k + 1));
    button.SetSize(755, 29);
    // Measured before the final placing, since the width follows the caption: a caption 90 wide
    // gives a button 100 wide, and the next one starts 10 past its right edge.
    const int captionWidth = button.GetCaptionSize().x;
    button.SetPos(x, y);
    button.SetSize(captionWidth + 10, 29);
    x = button.GetRect().right + 10;
    y = button.GetRect().top;
    AddChild(&button);
    // A second layout keeps the groups as they are.
    if (k > 0 && !button.GetGroupPrev() && !button.GetGroupNext())
      RVM_GuiButton::JoinGroup(&button, &difficultyButtons[0]);
  }
  RVM_GuiButton::Check(&difficultyButtons[0], false);
}

void HostGui::SetLevels(int count, int highestDifficulty) {
  if (count < 1) count = 1;
  if (count > kLevelCount) count = kLevelCount;
  if (highestDifficulty < 1) highestDifficulty = 1;
  if (highestDifficulty > kDifficultyCount) highestDifficulty = kDifficultyCount;
  // The clamping above has to come first: 256 would otherwise wrap to 0 in eight bits.
  levelCount = uint8_t(count);
  maxDifficulty = highestDifficulty;
  // With 4 levels reached, difficulty 1 shows the first four buttons, while difficulty 2 or 3
  // shows all eleven.
  for (int j = 0; j < kLevelCount; ++j) levelButtons[j].Show(maxDifficulty > 1 || j < levelCount ? 1 : 0);
  // A hidden button loses its check: a level the character may no longer host is not left
  // chosen, the first level is.
  if (GetLevel() < 0) RVM_GuiButton::Check(&levelButtons[0], false);
}

int HostGui::GetLevel() {
  for (int i = 0; i < kLevelCount; ++i)
    if (levelButtons[i].IsChecked()) return i;
  return -1;
}

int HostGui::GetDifficulty() {
  for (int k = 0; k < kDifficultyCount; ++k)
    if (difficultyButtons[k].IsChecked() && difficultyButtons[k].IsVisible()) return k + 1;
  // The fallback keeps the result within 1 to 3, so Draw can index the buttons with it.
  return 1;
}

wString HostGui::GetName() { return nameInput.GetText(); }

void HostGui::SetName(const wString& name) { nameInput.SetText(name); }

void HostGui::SetSize(int w, int h) { RVM_GuiTexFieldEx::SetSize(w, h); }

void HostGui::Draw() {
  // Read before the buttons are shown or hidden below: afterwards a choice just hidden would
  // already read as 1, and the fallback check would not happen.
  const int difficulty = GetDifficulty();
  // A level not reached yet offers one difficulty less than the highest reached.
  for (int i = 0; i < kLevelCount; ++i) {
    if (!levelButtons[i].IsChecked()) continue;
    int allowed = maxDifficulty;
    // With 4 levels reached and difficulty 3, index 3 offers three difficulties and index 4 offers
    // two.
    if (i >= levelCount) allowed = maxDifficulty - 1 > 1 ? maxDifficulty - 1 : 1;
    for (int k = 0; k < kDifficultyCount; ++k) difficultyButtons[k].Show(k < allowed ? 1 : 0);
    if (!difficultyButtons[difficulty - 1].IsVisible()) RVM_GuiButton::Check(&difficultyButtons[0], true);
  }
  // Enter in the name field has no effect.
  nameInput.SetResult(0);
  RVM_GuiTexFieldEx::Draw();
}
