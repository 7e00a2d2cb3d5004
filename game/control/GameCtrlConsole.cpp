// The development console's keys: opening and closing it, the history with Page Up and Page
// Down, and the confirmed line run as a console line.

#include "core/Utf8.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "game/control/EngineLinks.h"
#include "game/control/GameCtrl.h"

namespace {

constexpr int kConsoleEscape = 1, kConsolePageUp = 0xC9, kConsolePageDown = 0xD1, kConsoleKey = 0x27;

// Without a keyboard no key counts as hit.
bool ConsoleKeyHit(int code) { return g_Keyboard && g_Keyboard->GetKeyHits(code) > 0; }

}  // namespace

void GameCtrl::ToggleConsole() {
  // The key press that opened the console must not reach its input line.
  if (!consoleGui.IsVisible()) PumpMainWindowMessages();
  // The cursor counts back from the end of the history. 0 means no entry is shown. With 5 entries,
  // cursor 1 shows index 4 and cursor 5 shows index 0.
  consoleHistoryCursor = 0;
  if (consoleGui.IsVisible()) {
    consoleGui.Show(0);
    return;
  }
  consoleGui.Show(1);
  consoleGui.BringToFront();
  consoleGui.input.SetResult(0);
  consoleGui.input.Clear();
  if (RVM_Gui* gui = consoleGui.GetGui()) gui->ActivateField(&consoleGui.input, true);
}

void GameCtrl::HandleConsoleKeys() {
  if (!consoleGui.IsVisible()) return;
  if (ConsoleKeyHit(kConsoleEscape)) {
    ToggleConsole();
    return;
  }
  const int count = consoleHistory.GetCount();
  if (consoleHistoryCursor < 0) consoleHistoryCursor = 0;
  const auto showEntry = [&] {
    consoleGui.input.SetText(wString(consoleHistory.GetAt(count - consoleHistoryCursor)->CStr()));
  };
  if (ConsoleKeyHit(kConsolePageUp) && count > consoleHistoryCursor) {
    ++consoleHistoryCursor;
    showEntry();
  }
  if (ConsoleKeyHit(kConsolePageDown) && count > 0 && consoleHistoryCursor > 0) {
    // The cursor stays at 1, so Page Down shows the last entry again; at 0, showEntry would ask
    // for index count, one past the end.
    if (consoleHistoryCursor != 1) --consoleHistoryCursor;
    showEntry();
  }
  if (consoleGui.input.GetResult() == 1) {
    // The text is copied out before the field is cleared, and the line runs only after that, so
    // the command finds the input already reset.
    const std::string line = WideToUtf8(consoleGui.input.GetTextBuffer());
    consoleGui.input.SetResult(0);
    consoleGui.input.Clear();
    if (!line.empty()) ExecuteConsoleLine(line.c_str());
  }
  // A longer line keeps the console open, so the console key can still be typed within it.
  if (consoleGui.input.GetText().GetLength() <= 1 && ConsoleKeyHit(kConsoleKey)) ToggleConsole();
}

void GameCtrl::AddConsoleWindow(RVM_Font* font) {
  // A console that already has a parent is left alone, so a repeated call changes nothing.
  if (!g_Gui || consoleGui.GetParent()) return;
  consoleGui.Show(0);
  g_Gui->AddWindow(&consoleGui);
  consoleGui.input.SetFont(font);
  consoleGui.input.SetScale(1.0f);
  consoleGui.input.SetColour(0xffdcc8b4u);
  consoleGui.input.SetMaxLength(1024);
  consoleGui.SetOpacity();
  consoleGui.SetPos(10, 30);
  consoleGui.FitSize();
}
