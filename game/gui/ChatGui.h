#pragma once
// The multiplayer chat of a running game. Collapsed, it shows the latest lines at the top of
// the screen for 2.5 seconds each and lets the oldest slide out during one more second;
// expanded, it covers the upper half of the screen with every line of the game and an input
// whose Enter sends the typed line. The network node holds the lines; the window only reads
// them.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/String.h"
#include "engine/gui/RVM_GuiInputText.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiTextViewerTmp.h"

class ChatGui : public RVM_GuiTexFieldEx {
 public:
  static constexpr int kMaxCollapsedLines = 6;
  static constexpr int kMaxInputLength = 128;
  static constexpr double kShowSeconds = 2.5, kSlideSeconds = 1.0;
  // A line of the node's chat list as the window reads it.
  struct Line {
    double time = 0.0;
    wString text, sender;
  };
  using SendLine = std::function<void(const wString&)>;

  ChatGui();

  // Size, places and fonts of the window, its input and its lines for a screen of that size
  // (the texture is the controller's).
  void BuildLayout(int screenWidth, int screenHeight);
  void SetWindowY(int y);
  void AddLine(const wString& text, const wString& sender);
  // Lays the lines out when needed, fits the viewer to them and puts its bottom at the baseline.
  void FitLines();

  bool IsExpanded() const { return expanded != 0; }
  void Collapse() { expanded = 0; }
  void ToggleExpanded() { expanded = expanded ? 0 : 1; }
  int GetBaseline() const { return expanded ? expandedBaseline : collapsedBaseline; }

  // The frame's work at the time now over the node's lines (a vector of records with time,
  // text and sender); a line confirmed with Enter is handed to send (an empty one too).
  template <class Lines>
  void Update(double now, const Lines& list, const SendLine& send);

  void SetSize(int w, int h) override;
  // Update with the controller's clock and the network node's lines, then the window.
  void Draw() override;

  int32_t firstShown = 0;
  int32_t collapsedFirst = 0;
  int32_t shownCount = 0;
  int32_t firstLineHeight = 0;
  int32_t collapsedBaseline = 0;
  int32_t expandedBaseline = 0;
  int32_t expandedOffset = 0;
  uint8_t expanded = 0;
  uint8_t wasExpanded = 1;
  double lastLineTime = -100.0;
  RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx> lines;
  RVM_GuiInputText input;

 private:
  void EnterExpanded();
  void TakeInputResult(const SendLine& send);
  int LineFontHeight() const;
};

template <class Lines>
void ChatGui::Update(double now, const Lines& list, const SendLine& send) {
  const int count = int(list.size());
  if (firstShown > count) firstShown = count;
  if (expanded) {
    if (!wasExpanded) EnterExpanded();
    const bool any = shownCount < count;
    for (; shownCount < count; ++shownCount) AddLine(list[size_t(shownCount)].text, list[size_t(shownCount)].sender);
    if (any) FitLines();
  } else {
    if (wasExpanded) {
      collapsedFirst = 0;
      input.Show(0);
    }
    const double cutoff = now - kShowSeconds - kSlideSeconds;
    while (firstShown < count && list[size_t(firstShown)].time < cutoff) ++firstShown;
    if (firstShown != collapsedFirst || shownCount != count) {
      lines.ClearText();
      collapsedFirst = firstShown;
      shownCount = count;
      // At most the last six lines, the newest at the bottom.
      for (int i = firstShown > count - kMaxCollapsedLines ? firstShown : count - kMaxCollapsedLines; i < count; ++i) {
        AddLine(list[size_t(i)].text, list[size_t(i)].sender);
        if (lines.GetLineCount() == 1) {
          lines.Layout();
          firstLineHeight = int(lines.GetEntry(0)->height) - 1;
        }
      }
      FitLines();
      if (firstShown == count) lastLineTime = now;
    }
    if (firstShown < count) {
      // The oldest line slides up out of view during its last second.
      const double left = list[size_t(firstShown)].time - cutoff;
      const double f = left < 1.0 ? left : 1.0;
      SetPos(GetPos().x, int(lines.GetSize().y - firstLineHeight + firstLineHeight * f) - GetBaseline());
    } else {
      const double since = now - lastLineTime < 1.0 ? now - lastLineTime : 1.0;
      SetPos(GetPos().x, -(int(LineFontHeight() * since) + GetBaseline()));
    }
  }
  wasExpanded = expanded;
  TakeInputResult(send);
}
