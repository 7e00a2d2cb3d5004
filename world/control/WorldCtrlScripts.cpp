// Scripts in the world: level and element scripts run by label, the host callbacks of every
// reader, the script stack, queued and resumed calls (the reenter protocol), global script
// functions, script errors and return values.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/NumericCast.h"
#include "core/Time.h"
#include "platform/fs/PathResolver.h"
#include "game/control/GameCtrl.h"
#include "world/control/ScriptFiles.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

// Points at the reader whose code is running, null when none is. RunScriptReader and
// CallScriptFunctionAsCurrent set it and put the former value back on the way out, also after an
// error, so nested runs unwind like a stack.
ScriptReaderGameEngine* g_CurrentScriptReader = nullptr;

namespace {

// The payload of a queued script call (world event 8).
struct RunScriptRecord {
  char name[256];
  char label[256];
  // The obj values as they stand when the call is queued, not when it runs.
  int32_t obj[256];
  // The caller is kept as an identifier in three parts instead of a pointer, because the element
  // may be gone by the time a delayed call runs.
  int32_t callerId;
  int32_t callerRnd;
  int16_t callerType;
  uint8_t pad0[2];
  uint8_t setCallerObject;
  uint8_t callFlags;
  uint8_t pad1[2];
};
// The two texts and obj take 256 + 256 + 256 * 4 = 1,536 bytes, and the fields after them 16 more.
// The bytes go into the event as they are, so a new field changes the payload.
static_assert(sizeof(RunScriptRecord) == 1552, "the queued script call is 1,552 bytes");

// The length test has to come first: n - m is unsigned and would wrap round for a text shorter
// than the suffix.
bool EndsWithNoCase(const char* text, const char* suffix) {
  const size_t n = std::strlen(text), m = std::strlen(suffix);
  return n >= m && strcasecmp(text + n - m, suffix) == 0;
}

// The ending alone decides whether a script text is taken as a file or as inline code, whatever
// its case.
bool IsScriptFileName(const char* name) {
  return EndsWithNoCase(name, ".txt") || EndsWithNoCase(name, ".c") || EndsWithNoCase(name, ".cpp");
}

// Copies at most keep bytes and fills the rest of target with zeros. keep must be below size, or
// the closing zero is lost: 300 characters with keep 253 and size 256 leave 253 characters and
// three zeros. A null source gives an empty text.
void CopyCut(char* target, size_t size, const char* source, size_t keep) {
  std::memset(target, 0, size);
  if (!source) return;
  size_t n = std::strlen(source);
  if (n > keep) n = keep;
  std::memcpy(target, source, n);
}

}  // namespace

// Clears the reenter mark and the yield mode before reporting, so that a script that failed does
// not count as waiting for a resume. A reader without a world can only write to the log.
void ScriptReaderGameEngine::OnScriptError(const String& message) {
  reenterMark = false;
  SetYieldMode(false);
  if (world) {
    world->ReportGameError("Script Error", message);
    return;
  }
  WriteLog("Script Error: %s", message.CStr());
}

// --- script objects ---------------------------------------------------------------------------

int32_t WorldCtrl::GetScriptObject(int index) const {
  // An index out of range reads as -1, the same value that stands for "no element" when a script
  // has no caller.
  if (index < 0 || index >= kScriptObjectCount) return -1;
  // With a game control the obj values live there, otherwise in this object. SetScriptObject has
  // to make the same choice, or a written value would not be read back.
  return gameCtrl ? gameCtrl->scriptObjects[index] : ownScriptObjects[index];
}

void WorldCtrl::SetScriptObject(int index, int32_t value) {
  if (index < 0 || index >= kScriptObjectCount) return;
  if (gameCtrl) gameCtrl->scriptObjects[index] = value;
  else ownScriptObjects[index] = value;
}

int32_t WorldCtrl::GetRunningScriptObjectId() const { return GetScriptObject(0); }

// Returns 255 when no script runs. CallScript takes that value as "flags not given", so it is not
// a set of flags.
uint8_t WorldCtrl::GetRunningScriptFlags() const {
  return g_CurrentScriptReader ? g_CurrentScriptReader->callFlags : uint8_t(255);
}

ScriptReaderGameEngine* WorldCtrl::GetRunningScriptReader() const { return g_CurrentScriptReader; }

// --- the host callbacks -----------------------------------------------------------------------

void WorldCtrl::InitScriptReader(ScriptReader& reader) {
  reader.SetWorkerPool(&scriptThreads);
  // The callbacks keep this address and that of the world, so an initialised reader must not be
  // moved, and the world must live as long as the callbacks can be called.
  ScriptReader* self = &reader;
  reader.SetCallbacks(
      [this](ScriptArgument& result, const char* name, int index) -> ScriptArgument& {
        return OnScriptRead(result, name, index);
      },
      [this, self](ScriptArgument& result, const char* name, ScriptArgument* arguments, int count) -> ScriptArgument& {
        OnScriptCall(result, name, arguments, count);
        // OnScriptCall uses this type to say that nobody knew the name. The result becomes an
        // ordinary empty value before Error is called, so it is valid whether Error returns or
        // throws.
        if (result.type == kScriptNoType) {
          result = ScriptArgument();
          self->Error("Unknown function '%s' accepting %i arguments", name, count);
        }
        return result;
      },
      [this](const char* name, int index, const ScriptArgument& value) { return OnScriptWrite(name, index, value); });
  // A plain ScriptReader has no world field. For the engine's own kind the pointer lets
  // OnScriptError report through the world instead of just writing to the log.
  if (auto* game = dynamic_cast<ScriptReaderGameEngine*>(&reader)) game->world = this;
  reader.AddPathReplace("LANG\\", GetLangDir(0).CStr());
}

// Looks a function up in a fixed order: a script host, if set, answers alone; otherwise the global
// scripts come first and the game's functions second, so a global script function hides a game
// function of the same name. The result is emptied between the attempts so that nothing left by a
// failed one gets through.
ScriptArgument& WorldCtrl::OnScriptCall(ScriptArgument& result, const char* name, ScriptArgument* arguments,
                                        int count) {
  if (scriptHost) {
    result = scriptHost->Call(name, arguments, count);
    // The host has reported an unknown name already.
    if (result.type == kScriptNoType) result = ScriptArgument();
    return result;
  }
  result = ScriptArgument();
  if (CallGlobalScriptFunction(name, arguments, count, result)) return result;
  result = ScriptArgument();
  if (gameCtrl && gameCtrl->CallGameScriptFunction(result, name, arguments, count, 0)) return result;
  result = ScriptArgument();
  result.type = kScriptNoType;
  return result;
}

// Reads a variable for a script: from the host if there is one, else from the obj array, else from
// the game control. A name that none of them knows gives an empty value here without an error.
ScriptArgument& WorldCtrl::OnScriptRead(ScriptArgument& result, const char* name, int index) {
  if (scriptHost) {
    result = scriptHost->Read(name, index);
    return result;
  }
  result = ScriptArgument();
  if (std::strcmp(name, "obj") == 0) {
    // A negative index means obj[0]; OnScriptWrite follows the same rule.
    if (index < 0) index = 0;
    if (index >= kScriptObjectCount) {
      if (g_CurrentScriptReader) g_CurrentScriptReader->Error("Invalid obj index: %i", index);
      return result;
    }
    result.SetInt(GetScriptObject(index));
    return result;
  }
  if (gameCtrl && gameCtrl->GetScriptObjectVariable(result, name, index)) return result;
  result = ScriptArgument();
  return result;
}

// Returns 1 when the write was taken and 0 when not. With a host the answer is 1 whatever the
// name, as the host's Write gives nothing back to check.
int WorldCtrl::OnScriptWrite(const char* name, int index, const ScriptArgument& value) {
  if (scriptHost) {
    scriptHost->Write(name, index, value);
    return 1;
  }
  if (std::strcmp(name, "obj") == 0) {
    if (index < 0) index = 0;
    if (index >= kScriptObjectCount) {
      if (g_CurrentScriptReader) g_CurrentScriptReader->Error("Invalid obj index: %i", index);
      return 0;
    }
    int32_t v = value.intValue;
    // The conversion cuts towards zero: 2.9 is stored as 2 and -2.9 as -2. Other types use their
    // intValue as it is.
    if (value.type == kScriptFloat) v = int32_t(value.floatValue);
    SetScriptObject(index, v);
    return 1;
  }
  if (gameCtrl && gameCtrl->SetScriptObjectVariable(name, index, value)) return 1;
  return 0;
}

// --- running scripts --------------------------------------------------------------------------

bool WorldCtrl::CanDoAction(uint8_t flags) { return gameCtrl ? gameCtrl->CanDoAction(flags) : true; }

void WorldCtrl::CallScript(const char* name, WorldElem* caller, int raiseErrors, int setCallerObject,
                           const char* label, int threaded, uint8_t callFlags) {
  // A single space counts as no script, just like a null or empty text.
  if (!name || !*name || std::strcmp(name, " ") == 0) return;
  const bool timing = gameCtrl && gameCtrl->GetDebugInfoClock() > 0.0f;
  // 255 means that the caller gave no flags, so the text decides: "@door.txt" runs "door.txt" with
  // flags 1, and "door.txt" runs with flags 0. With flags given, a leading '@' is not removed
  // here.
  if (callFlags == 255) {
    if (name[0] == '@') {
      ++name;
      callFlags = 1;
    } else {
      callFlags = 0;
    }
  }
  // Flag 2: the peers run the script too.
  if ((callFlags & 2) && gameCtrl) gameCtrl->BroadcastScript(name);
  // Asked after the broadcast, so the broadcast is made even if the script may not run on this
  // side.
  if (!CanDoAction(callFlags)) return;
  const double start = timing ? GetTimeSinceStart() : 0.0;
  // The text may belong to an element that the script ends: the timing keeps its own copy.
  const String timedName = timing ? String(name) : String();
  const String timedLabel = timing && label ? String(label) : String();
  RunScript(name, caller, raiseErrors, setCallerObject, label, threaded, callFlags);
  if (timing) {
    const float elapsed = float(GetTimeSinceStart() - start);
    // The elapsed time includes scripts that this one started through CallScript, and those have
    // added their own time already.
    scriptTimeTotal += elapsed;
    if (elapsed > slowestScriptTime) {
      slowestScriptText.Format("%s: %s", timedLabel.CStr(), timedName.CStr());
      slowestScriptTime = elapsed;
    }
  }
}

// Puts the language folder in place of "LANG\", which is five characters long: in
// "scripts\LANG\a.txt" it is found at 8, so the head is "scripts\" and the rest starts at 13 with
// "a.txt". A path without it comes back unchanged.
String ScriptFilePath(const WorldCtrl& world, const char* name) {
  String path = name;
  const int lang = path.Find("LANG\\");
  if (lang >= 0) {
    String rest(path.CStr() + lang + 5);
    String head;
    if (lang > 0) {
      head = path;
      head.SetLength(lang);
    }
    path = head + world.GetLangDir(0) + rest;
  }
  return path;
}

// True just for a script file that does not exist. Null and inline code are not files, so they are
// not missing. A leading '@' is skipped because it belongs to the flags, not to the path.
bool IsMissingScriptFile(const WorldCtrl& world, const char* name) {
  if (!name) return false;
  if (*name == '@') ++name;
  if (!IsScriptFileName(name)) return false;
  return !platform::PathExists(ScriptFilePath(world, name).CStr());
}

// Finds or loads a reader for the text, runs it with the caller in obj[0] and then restores
// obj[0]. Returns the slot id, or -1 if nothing could be loaded. The id may be free again by then,
// since ExecuteScript deletes an inline script that has finished.
int WorldCtrl::RunScript(const char* name, WorldElem* caller, int raiseErrors, int setCallerObject, const char* label,
                         int threaded, uint8_t callFlags) {
  // A script that runs itself (directly or round a cycle) ends in the script error of the
  // reader's own function recursion instead of exhausting the thread's stack.
  if (scriptStack.GetCount() >= kMaxNestedScripts) {
    ScriptError("Stack overflow: more than 256 function iterations");
    return -1;
  }
  const int32_t savedObject = GetScriptObject(0);
  if (setCallerObject) SetScriptObject(0, caller ? caller->objectId : -1);
  int index = -1;
  // A new reader in the list for this call; a load that fails takes it out again and gives
  // the caller its object back.
  auto addReader = [&](uint8_t fromFile) {
    index = scripts.Add();
    ScriptReaderGameEngine* reader = scripts.GetSlot(index);
    InitScriptReader(*reader);
    reader->raiseErrors = uint8_t(raiseErrors);
    reader->callFlags = callFlags;
    reader->fromFile = fromFile;
    reader->label = label ? label : "";
    return reader;
  };
  auto dropReader = [&]() {
    scripts.Delete(index);
    if (setCallerObject) SetScriptObject(0, savedObject);
    return -1;
  };
  if (IsScriptFileName(name)) {
    const String path = ScriptFilePath(*this, name);
    // The check is made on the path after the LANG replacement, as that is the one to be loaded.
    if (!IsPathBelowDataFolder(path.CStr())) {
      ReportError(String("Script file refused: ") + path);
      if (setCallerObject) SetScriptObject(0, savedObject);
      return -1;
    }
    for (int i = 0; i < scripts.GetCount(); ++i) {
      ScriptReaderGameEngine* reader = scripts.GetAt(i);
      // A loaded file is used again only if its last run is over. A reader with the reenter mark
      // still waits for its resume, and Reset would throw away the place where it stopped. In
      // debug mode the file is loaded anew each time.
      if (reader->fromFile && reader->IsFinished() && !reader->reenterMark && !debugMode) {
        const char* file = reader->GetMainFileName();
        if (file && String(file).EqualsNoCase(path)) {
          reader->Reset();
          // GetAt counts positions while GetSlot and Delete take slot ids, so the position i has
          // to be turned into an id here.
          index = scripts.GetIdAt(i);
          break;
        }
      }
    }
    if (index < 0) {
      ScriptReaderGameEngine* reader = addReader(1);
      if (!reader->LoadFile(path.CStr()) || reader->GetText().empty()) return dropReader();
    }
  } else {
    // Inline code may write its strings in single quotes: say('hi') becomes say("hi"). The change
    // is made on a copy and hits each apostrophe, also one inside a text.
    String text = name;
    for (char* p = text.GetBuffer(); p && *p; ++p)
      if (*p == '\'') *p = '"';
    ScriptReaderGameEngine* reader = addReader(0);
    if (!reader->LoadInline(text.CStr(), label && *label ? label : nullptr)) return dropReader();
  }
  ExecuteScript(index, raiseErrors, uint8_t(threaded));
  if (setCallerObject) SetScriptObject(0, savedObject);
  return index;
}

// Makes the reader the current one, runs it, and restores the previous reader and the flags.
// During the run the flags of the calling script are added: own flags 2 under a caller with 1 give
// 3. A raised error is reported here and does not reach the caller.
ScriptArgument WorldCtrl::RunScriptReader(ScriptReaderGameEngine& reader) {
  ScriptReaderGameEngine* previous = g_CurrentScriptReader;
  const uint8_t ownFlags = reader.callFlags;
  if (previous && previous->callFlags != 255) reader.callFlags = uint8_t(reader.callFlags | previous->callFlags);
  g_CurrentScriptReader = &reader;
  // Cleared before the run, so that a mark found afterwards was set by this run. Whoever needs the
  // old mark must read it earlier, as ExecuteScript does.
  reader.reenterMark = false;
  ScriptArgument result;
  try {
    result = reader.Run();
  } catch (const ErrorMsg& e) {
    // A raised error of a script running on this thread ends it like one on its own thread.
    g_CurrentScriptReader = previous;
    reader.callFlags = ownFlags;
    // The empty value returned below looks like that of a script without a return value; this
    // field is what tells a failure apart.
    reader.runFailed = true;
    reader.OnScriptError(String(e.message));
    return ScriptArgument();
  }
  g_CurrentScriptReader = previous;
  reader.callFlags = ownFlags;
  return result;
}

// Starts the reader in a slot or resumes it where it waits, with its id on the script stack
// meanwhile. Afterwards the reader stays in the list if it is suspended or came from a file; a
// finished inline script is deleted.
void WorldCtrl::ExecuteScript(int index, int raiseErrors, uint8_t threaded) {
  ScriptReaderGameEngine* reader = scripts.GetSlot(index);
  if (!reader) {
    Error("Tried to execute invalid script: %i", index);
    return;
  }
  // Refused before the id goes on the stack, so there is nothing to take off again.
  if (!CanDoAction(reader->callFlags)) return;
  scriptStack.Add(index);
  // A mark at this point means a resume: the script gets back the obj values that
  // CheckReenterAllowed saved, since other scripts may have changed them while it waited. This has
  // to precede RunScriptReader, which clears the mark.
  if (reader->reenterMark)
    for (int i = 0; i < kScriptObjectCount; ++i) SetScriptObject(i, reader->savedObj[i]);
  reader->raiseErrors = uint8_t(raiseErrors);
  reader->SetErrorsThrow(raiseErrors != 0);
  reader->SetThreaded(threaded != 0);
  reader->runFailed = false;
  scriptReturnValue = RunScriptReader(*reader);
  const bool failed = reader->runFailed || reader->HasError();
  // A failed run may leave calls of global functions uncounted, and a depth above 0 would make
  // CheckReenterAllowed refuse later scripts.
  if (failed) globalCallDepth = 0;
  const bool finished = failed || reader->IsFinished() || !reader->IsSuspended();
  if (finished) {
    // The script called a reenter function but ran on to its end instead of stopping. Its queued
    // resume is removed, as there is no longer a place to go on from.
    if (reader->reenterMark) {
      reader->raiseErrors = 0;
      reader->reenterMark = false;
      if (gameCtrl)
        gameCtrl->ScriptMessage("Reenter function without 'return'");
      else
        WriteLog("Reenter function without 'return'");
      RemoveLastReenterEvent();
    }
    // Readers of files stay for RunScript to use again. The reader pointer must not be used after
    // this line.
    if (!reader->fromFile || debugMode) scripts.Delete(index);
  }
  if (scriptStack.GetCount() == 0) {
    Error("Internal error:Empty script stack");
    return;
  }
  scriptStack.Delete(scriptStack.GetIdAt(scriptStack.GetCount() - 1));
}

// The limit is that of the name field in RunScriptRecord: 254 characters and the closing zero fill
// its 256 bytes with one to spare, so a text of 255 is refused.
bool WorldCtrl::CheckInlineScriptLength(const char* name, bool raise) {
  if (!name || std::strlen(name) < 255) return true;
  if (raise) Error("Inline scripts may not be longer than 254 characters");
  ReportError(String("Inline scripts may not be longer than 254 characters"));
  return false;
}

// Packs the call into a world event instead of running it now: the text, the label, the caller's
// identifier, the flags and the present obj values.
void WorldCtrl::RunInlineScript(const char* name, WorldElem* caller, float delay, int setCallerObject,
                                const char* label, uint8_t callFlags, int32_t objectReference1) {
  if (!name || !*name) return;
  // The game's own hooks (an element's, an action's) may be queued in the middle of an
  // operation: a text too long is reported and dropped, and the operation goes on.
  if (!CheckInlineScriptLength(name, false)) return;
  auto* record = new RunScriptRecord();
  std::memset(record, 0, sizeof *record);
  CopyCut(record->name, sizeof record->name, name, 254);
  CopyCut(record->label, sizeof record->label, label, 253);
  for (int i = 0; i < kScriptObjectCount; ++i) record->obj[i] = GetScriptObject(i);
  // -2 means "leave obj[1] as it is". It cannot be -1, because that is a real value meaning no
  // object.
  if (objectReference1 != -2) record->obj[1] = objectReference1;
  const TypedObjIdentifier id = MakeTypedObjIdentifier(caller);
  record->callerId = id.id;
  record->callerRnd = id.MyRnd;
  record->callerType = id.type;
  record->setCallerObject = uint8_t(setCallerObject);
  record->callFlags = callFlags;
  WorldEvent event(WorldEvent::kRunScript, record, int32_t(sizeof *record),
                   delay > 0.0f ? GetGameTime() + double(delay) : 0.0);
  delete record;
  if (gameCtrl) gameCtrl->AddNetEvent(event);
  else AddEvent(event);
}

// Does not run the script itself but queues an event with its slot id. During a shutdown the
// request is dropped silently.
void WorldCtrl::ReenterScript(int index) {
  if (gameCtrl && gameCtrl->IsShuttingDown()) return;
  if (!scripts.GetSlot(index)) {
    Error("Tried to reenter invalid script: %i", index);
    return;
  }
  const int32_t payload = index;
  WorldEvent event(WorldEvent::kResumeScript, &payload, 4, 0.0);
  if (gameCtrl) gameCtrl->AddNetEvent(event);
  else AddEvent(event);
}

void WorldCtrl::EndWaitingScript(int index) {
  ScriptReaderGameEngine* reader = scripts.GetSlot(index);
  if (!reader || !reader->reenterMark) return;
  // Ended as a finished run ends: the next call starts it afresh.
  reader->Reset();
  reader->reenterMark = false;
  if (!reader->fromFile || debugMode) scripts.Delete(index);
}

// Returns the slot id on top of the script stack, or -1 if it is empty. Readers outside the list,
// such as those of global and score scripts, do not appear on the stack.
int WorldCtrl::GetCurScript() const {
  if (scriptStack.GetCount() == 0) return -1;
  return *scriptStack.GetAt(scriptStack.GetCount() - 1);
}

// Refuses the cases in which a script cannot wait. Otherwise it marks the running script as
// waiting, turns its yield mode on and saves the obj values for ExecuteScript to restore at the
// resume.
void WorldCtrl::CheckReenterAllowed() {
  if (sceneStarting) {
    Error("Can not call reenter functions from interactive scenes !");
    return;
  }
  // A global function runs on a reader of its own, while the stack still names the script that
  // called it, so the wrong one would be marked.
  if (globalCallDepth > 0) {
    Error("Can not call reenter functions from global script functions. Use '#include' instead !");
    return;
  }
  ScriptReaderGameEngine* reader = scripts.GetSlot(GetCurScript());
  if (!reader) {
    Error("CurScript invalid !");
    return;
  }
  // A sub-script runs inside its parent's run, which would go on without waiting for it. The error
  // names the parent, the entry below the top: with ids 3 and 7 on the stack, that is 3.
  if (scriptStack.GetCount() > 1) {
    ScriptReaderGameEngine* below = scripts.GetSlot(*scriptStack.GetAt(scriptStack.GetCount() - 2));
    const char* file = below ? below->GetCurrentFileName() : "";
    const int line = below ? below->GetCurrentLine() : 0;
    Error("Can not call reenter functions from sub-scripts, parent script: '%s', line:%i", file ? file : "", line);
    return;
  }
  // RunScriptReader cleared the mark at the start, so this is the second reenter call of one run.
  // The resume of the first is removed to keep the script from being resumed twice.
  if (reader->reenterMark) {
    reader->raiseErrors = 0;
    WriteLog("Multiple call of re-enter function. Possibly missing 'return'.");
    RemoveLastReenterEvent();
  }
  reader->reenterMark = true;
  reader->SetYieldMode(true);
  for (int i = 0; i < kScriptObjectCount; ++i) reader->savedObj[i] = GetScriptObject(i);
}

bool WorldCtrl::AnyScriptActive() const {
  for (int i = 0; i < scripts.GetCount(); ++i)
    if (scripts.GetAt(i)->reenterMark) return true;
  for (int i = 0; i < globalScriptCount; ++i)
    if (globalScripts[i].reenterMark) return true;
  return false;
}

// Does for one function what RunScriptReader does for a whole script, but passes an error on after
// restoring the current reader and the flags, so the caller decides how to report it.
bool CallScriptFunctionAsCurrent(ScriptReaderGameEngine& reader, const char* name, ScriptArgument* arguments,
                                 int count, ScriptArgument& result) {
  ScriptReaderGameEngine* previous = g_CurrentScriptReader;
  const uint8_t ownFlags = reader.callFlags;
  if (previous && previous->callFlags != 255) reader.callFlags = uint8_t(reader.callFlags | previous->callFlags);
  g_CurrentScriptReader = &reader;
  bool answered = false;
  try {
    answered = reader.CallFunction(name, arguments, count, &result);
  } catch (...) {
    g_CurrentScriptReader = previous;
    reader.callFlags = ownFlags;
    throw;
  }
  g_CurrentScriptReader = previous;
  reader.callFlags = ownFlags;
  return answered;
}

// Asks the global scripts in the order of loading until one answers. While this goes on,
// globalCallDepth is above 0, which makes CheckReenterAllowed refuse to wait.
bool WorldCtrl::CallGlobalScriptFunction(const char* name, ScriptArgument* arguments, int count,
                                         ScriptArgument& result) {
  if (globalScriptCount <= 0) return false;
  ++globalCallDepth;
  bool answered = false;
  try {
    for (int i = 0; i < globalScriptCount && !answered; ++i)
      answered = CallScriptFunctionAsCurrent(globalScripts[i], name, arguments, count, result);
  } catch (...) {
    if (globalCallDepth > 0) --globalCallDepth;
    throw;
  }
  // Tested before counting down, because a script that failed during the call may have set the
  // depth to 0 already.
  if (globalCallDepth > 0) --globalCallDepth;
  return answered;
}

void WorldCtrl::EndSceneScript() {
  {
    // Blocks reenter functions while the scene's exit code runs. It is cleared on an error too, or
    // later scripts would be refused as well.
    sceneStarting = 1;
    try {
      if (interactiveScene->IsInitialized()) interactiveScene->CallOnExit();
    } catch (...) {
      sceneStarting = 0;
      throw;
    }
    sceneStarting = 0;
  }
  if (sceneScript >= 0) {
    const int waiting = sceneScript;
    // Cleared before the resume is requested, so the same waiting script is not asked for a second
    // time.
    sceneScript = -1;
    ReenterScript(waiting);
  }
}

bool WorldCtrl::CallScriptFileFunction(const char* file, const char* function, WorldElem* element,
                                       ScriptArgument& result) {
  result = ScriptArgument();
  if (!file || !IsScriptFileName(file) || !IsPathBelowDataFolder(file)) {
    ReportError(String("Script file refused: ") + (file ? file : ""));
    return false;
  }
  ScriptReaderGameEngine reader;
  InitScriptReader(reader);
  reader.SetThreaded(false);
  reader.fromFile = 1;
  reader.label = function;
  if (!reader.LoadFile(file)) return false;
  const int32_t savedObject = GetScriptObject(0);
  SetScriptObject(0, element ? element->objectId : -1);
  // The file's top-level code runs first, and the function is called only if that did not fail.
  // The reader is local and is not put on the script stack.
  RunScriptReader(reader);
  bool answered = false;
  if (!reader.runFailed) {
    try {
      answered = CallScriptFunctionAsCurrent(reader, function, nullptr, 0, result);
    } catch (const ErrorMsg& e) {
      reader.OnScriptError(String(e.message));
      answered = false;
    }
  }
  SetScriptObject(0, savedObject);
  // Drops a value that a failed call may have left behind.
  if (!answered) result = ScriptArgument();
  return answered;
}

void WorldCtrl::LoadGlobalScripts(const char* const* files, int count) {
  // Destroys the old readers, so this must not be called while one of their functions is running.
  delete[] globalScripts;
  globalScripts = nullptr;
  globalScriptCount = 0;
  if (count <= 0) return;
  globalScripts = new ScriptReaderGameEngine[size_t(count)];
  globalScriptCount = count;
  for (int i = 0; i < count; ++i) {
    ScriptReaderGameEngine& reader = globalScripts[i];
    InitScriptReader(reader);
    // The top-level code runs with flags 1. Afterwards the flags go to 0, so a later call of a
    // global function works with just those of the script that calls it.
    reader.callFlags = 1;
    reader.SetThreaded(false);
    if (IsPathBelowDataFolder(files[i]) && reader.LoadFile(files[i])) RunScriptReader(reader);
    reader.callFlags = 0;
  }
}

// Searches from the newest event to the oldest and deletes the first resume it meets, so earlier
// ones stay queued.
void WorldCtrl::RemoveLastReenterEvent() {
  for (int i = worldEvents.GetCount() - 1; i >= 0; --i) {
    const int slot = worldEvents.GetIdAt(i);
    WorldEvent* event = worldEvents.GetSlot(slot);
    if (!event) continue;
    const bool reenter = gameCtrl ? gameCtrl->IsReenterEvent(event) : event->type == WorldEvent::kResumeScript;
    if (reenter) {
      worldEvents.Delete(slot);
      return;
    }
  }
}

// Puts the listed readers back to their start but keeps them loaded. The global scripts are not
// reset, apart from their call depth.
void WorldCtrl::ResetScripts() {
  for (int i = 0; i < scripts.GetCount(); ++i) {
    ScriptReaderGameEngine* reader = scripts.GetAt(i);
    reader->Reset();
    reader->reenterMark = false;
  }
  globalCallDepth = 0;
}

// --- errors -----------------------------------------------------------------------------------

void WorldCtrl::ScriptError(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  FormatMessageText(text, sizeof text, format, args);
  va_end(args);
  String report;
  ScriptReaderGameEngine* reader = scripts.GetSlot(GetCurScript());
  // A script run on its own reader outside the world's list (a difficulty's script) is the
  // running one.
  if (!reader) reader = g_CurrentScriptReader;
  if (reader) {
    const char* file = reader->GetCurrentFileName();
    report.Format("Script '%s' line %i error: %s", file ? file : "", reader->GetCurrentLine(), text);
  } else {
    report = text;
  }
  // The report is passed as an argument, so a percent sign in it is not read as a format.
  Error("%s", report.CStr());
}

// Writes one line such as "Script Error: text, level:name;heropos:12,-3" to the log. The position
// is left out when there is no main character, and the sound call gets the bare message.
void WorldCtrl::ReportGameError(const char* title, const String& message) {
  String report;
  const String level = gameCtrl ? gameCtrl->GetLevelName() : String();
  report.Format("%s: %s, level:%s", title, message.CStr(), level.CStr());
  if (gameCtrl) {
    if (CreatureObj* hero = gameCtrl->GetMainCharacter()) {
      const Vec2 p = hero->GetPos();
      // A hero out of the world stands far away: the rounding saturates.
      String position;
      position.Format(";heropos:%i,%i", RoundToInt(p.x), RoundToInt(p.y));
      report += position;
    }
  }
  WriteLog("%s", report.CStr());
  if (gameCtrl) gameCtrl->PlayGuiErrorSound(message);
}

void WorldCtrl::ReportError(const String& message) { ReportGameError("WorldCtrl Error", message); }

// --- strategy score scripts ---------------------------------------------------------------

float WorldCtrl::RunStrategyScript(const KI_StratEntry& entry, const char* strategyName, WorldElem* creature,
                                   WorldElem* target) {
  if (entry.scoreScript.IsEmpty()) return 0.0f;
  const bool timing = gameCtrl && gameCtrl->GetDebugInfoClock() > 0.0f;
  const double start = timing ? GetTimeSinceStart() : 0.0;
  // The loaded reader is kept with the entry, so later calls need just a Reset. In debug mode it
  // is built again for each call.
  std::shared_ptr<ScriptReaderGameEngine>& cached = entry.compiledScoreScript;
  if (cached && !debugMode) {
    cached->Reset();
  } else {
    cached = std::make_shared<ScriptReaderGameEngine>();
    InitScriptReader(*cached);
    cached->world = this;
    cached->SetThreaded(false);
    cached->SetErrorsThrow(false);
    cached->callFlags = 0;
    const char* text = entry.scoreScript.CStr();
    bool loaded = false;
    if (IsScriptFileName(text)) {
      String path = text;
      const int lang = path.Find("LANG\\");
      if (lang >= 0) {
        String head;
        if (lang > 0) {
          head = path;
          head.SetLength(lang);
        }
        path = head + languageDir + String(path.CStr() + lang + 5);
      }
      cached->fromFile = 1;
      if (!IsPathBelowDataFolder(path.CStr()))
        ReportError(String("Script file refused: ") + path);
      else
        loaded = cached->LoadFile(path.CStr());
    } else {
      String inline_ = text;
      for (char* p = inline_.GetBuffer(); p && *p; ++p)
        if (*p == '\'') *p = '"';
      String name;
      if (strategyName) name.Format("*inline:strategy:'%s'*", strategyName);
      loaded = cached->LoadInline(inline_.CStr(), strategyName ? name.CStr() : nullptr);
    }
    if (!loaded) {
      // A failed load is not kept, so the next call tries again.
      cached.reset();
      return 0.0f;
    }
  }
  // Score scripts find the creature in obj[0] and the target in obj[1], with -1 for one that is
  // not given.
  SetScriptObject(0, creature ? creature->objectId : -1);
  SetScriptObject(1, target ? target->objectId : -1);
  const ScriptArgument result = RunScriptReader(*cached);
  if (cached->reenterMark) {
    // The score is needed now: the resume that the reenter function queued is dropped and the
    // script is reported, not waited for.
    cached->reenterMark = false;
    RemoveLastReenterEvent();
    cached->OnScriptError(String("No reenter function allowed in score script function"));
  }
  if (timing) {
    const float elapsed = float(GetTimeSinceStart() - start);
    if (elapsed > slowestScriptTime) {
      scriptTimeTotal += elapsed;
      slowestScriptText.Format("strategy:'%s': %s", strategyName ? strategyName : "", entry.scoreScript.CStr());
      slowestScriptTime = elapsed;
    }
  }
  // Stays 0 if the script returns neither an int nor a float, as after a failed run.
  float score = 0.0f;
  if (result.type == kScriptInt)
    score = float(result.intValue);
  else if (result.type == kScriptFloat)
    score = float(result.floatValue);
  // The curve maps the raw score to the final one; without keys the raw score is returned as it
  // is.
  if (entry.scoreScriptTransf.GetKeyCount() > 0) score = entry.scoreScriptTransf.Evaluate(score);
  return score;
}
