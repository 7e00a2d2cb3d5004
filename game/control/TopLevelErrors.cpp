/*
 * Runs the program body and turns the errors it throws into a log entry, an engine shutdown and a
 * result code. Errors pass through EndWithBox, which cleans up and restores the display before the
 * message box; an orderly quit is only logged and cleaned up. ThrowIfQuitRequested lets nested
 * loops unwind to these handlers.
 */
#include "game/control/TopLevelErrors.h"

#include <cstdio>
#include <new>

#include "core/Error.h"
#include "core/Log.h"
#include "game/control/EngineLinks.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"
#include "platform/win32/QuitRequest.h"

namespace {

// An exception from the shutdown ends here, so the display is still restored and the user still
// gets the message.
void CleanUpAfterError() {
  try {
    ShutdownEngine();
  } catch (...) {
    WriteLog("Error while error CleanUp()");
  }
}

void RestoreDisplay() {
  ShowSystemCursor();
  // A windowed program has not changed the display mode, so only full screen needs restoring.
  if (HasGraphicsObject() && !IsGfxWindowed(GetGfx())) {
    RestoreDesktopDisplayMode();
    MinimizeWindow(GetMainWindow());
  }
  PumpMainWindowMessages();
}

// The first, second and fourth handler: the error's own text was logged where it was raised.
void EndWithBox(const char* logText, const char* boxText, const char* caption) {
  WriteLog("%s", logText);
  CleanUpAfterError();
  RestoreDisplay();
  ShowErrorBox(boxText, caption);
}

void EndWithError(const char* name, const char* message, const char* caption) {
  String where = GetErrorLocationSuffix();
  String line;
  line.Format("RVM_Error caught. %s", where.CStr());
  char box[1024];
  BuildErrorBoxText(box, name, message);
  EndWithBox(line.CStr(), box, caption);
}

}  // namespace

// The quit may be known to the state manager's flag or to the platform layer, so either one
// counts.
bool IsProgramQuitRequested() { return g_QuitRequested || platform::IsQuitRequested(); }

void ThrowIfQuitRequested() {
  if (IsProgramQuitRequested()) throw FinishProgramStruct{String("WinMsg:Quit")};
}

void BuildErrorBoxText(char (&out)[1024], const char* name, const char* message) {
  // snprintf cuts long text and still ends it with a zero; null parts become empty.
  std::snprintf(out, sizeof out, "%s: %s", name ? name : "", message ? message : "");
}

// Exceptions of other types pass through to the caller.
TopLevelEnd RunWithTopLevelHandlers(const std::function<void()>& body) {
  try {
    body();
    return TopLevelEnd::kCompleted;
  } catch (const RVM_Error& error) {
    EndWithError(error.name, error.text, "RVM Error (DirectX9)");
  } catch (const ErrorMsg& error) {
    EndWithError(error.className, error.message, "General Error");
  } catch (const FinishProgramStruct& finish) {
    WriteLog("Finish program: %s", finish.reason.CStr());
    CleanUpAfterError();
    return TopLevelEnd::kQuit;
  } catch (const std::bad_alloc&) {
    EndWithBox("Alloc: Out of Memory", "Alloc: Out of Memory", "std::bad_alloc");
  }
  return TopLevelEnd::kFailed;
}
