#pragma once
// The two story panels in the middle of the screen: BookGui shows a book or note (a heading,
// the text scrolling below it, a close button); DialogGui shows one line of a scripted
// dialogue between two world elements, the speaker's name over the line, the line revealed
// while its speech plays. The script that showed the line waits until the player clicks on
// past the complete line, or until the panel is hidden or the dialogue ended in any other way,
// so that no script is left waiting.

#include <cstdint>

#include "core/SmartPtr.h"
#include "core/String.h"
#include "engine/gui/RVM_GuiTexButton.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiTexFieldScaleable.h"
#include "engine/gui/RVM_GuiText.h"
#include "engine/gui/RVM_GuiTextViewerTmp.h"
#include "world/objects/WorldElem.h"

// The frame both panels (and the start menu's book-style question boxes) are drawn with: the
// nine pictures "graphics\gui\ui_window_<kind>_<piece>.png", kind "book" or "text".
void SetStoryPanelFrame(RVM_GuiTexFieldScaleable& panel, const char* kind);

class BookGui : public RVM_GuiTexFieldScaleable {
 public:
  // The highest the text may reach in the panel; longer texts scroll.
  static constexpr int kTextBottomLimit = 542;

  BookGui();

  // Places the close button, the heading and the text (after the frame was given).
  void BuildLayout();
  // Shows the caption over the content (grey), the panel fitted to the text and centred.
  void Open(const wString& caption, const wString& content);
  void SetSize(int w, int h) override { RVM_GuiTexFieldScaleable::SetSize(w, h); }
  // A click of the close button hides the book; then the panel is drawn.
  void Draw() override;

  RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx> textViewer;
  RVM_GuiText heading;
  RVM_GuiTexButton closeButton;
};

class DialogGui : public RVM_GuiTexFieldScaleable {
 public:
  // The waiting script of a line shown on a network client: the answer goes to the server.
  static constexpr int32_t kNetworkScript = 99999999;
  // The reveal's fade, in characters.
  static constexpr float kRevealWindow = 10.0f;

  DialogGui();
  ~DialogGui() override;

  void BuildLayout();
  // Shows a line of the dialogue between a and b for the waiting script. Another speaker a
  // ends the running dialogue first. The line reveals at the speech's pace (its length
  // found by playing it) or, without a speech file, at "DialogTextSpeed" characters a second.
  void ShowLine(WorldElem* a, WorldElem* b, int32_t script, const wString& speaker, const wString& text,
                const String& speechFile);
  // Ends the dialogue: the waiting script goes on, the speakers are let go, the panel hides.
  void End();
  // Ends the dialogue of a game being left: its waiting script is ended as a finished run,
  // since going on would run the rest of the talk in the next level (the start menu).
  void Abandon();
  // Stops the speech and lets the waiting script go on (on a network client: the answer to
  // the server, kept for the next click when it cannot be sent).
  void ResumeScript();
  // The whole line at once.
  void SkipReveal();

  // Hiding the panel lets the waiting script go on first.
  void Show(int show) override;
  void SetSize(int w, int h) override { RVM_GuiTexFieldScaleable::SetSize(w, h); }
  // A left press: completes the reveal, or, when it is complete, goes on.
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;

  int32_t GetWaitingScript() const { return waitingScript; }
  WorldElem* GetSpeakerA() const { return speakerA.Get(); }
  WorldElem* GetSpeakerB() const { return speakerB.Get(); }
  // Whether entering the dialogue turned each speaker (ending it turns them back).
  bool IsSpeakerATurned() const { return turnedA != 0; }
  bool IsSpeakerBTurned() const { return turnedB != 0; }

  RVM_GuiText heading;
  RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx> textViewer;

 private:
  SmartPtr<WorldElem> speakerA;
  uint8_t turnedA = 0;
  SmartPtr<WorldElem> speakerB;
  uint8_t turnedB = 0;
  int32_t waitingScript = -1;
  // Lets the speakers go and hides the panel (End and Abandon).
  void Finish();
};
