#pragma once
// The world of the current level as the game controller uses it: its elements, the
// per-frame passes, the log and on-screen messages, queued sounds and inline scripts, and the
// stack of objects whose scripts run. World control fills these in; until then the
// messages, sounds and scripts are only kept in lists, where the controller's callers (and
// tests) find them.

#include <cstdint>

#include "script/ScriptArgument.h"

#include "core/DynaMem.h"
#include "core/SearchTree.h"
#include "core/String.h"
#include "script/ScriptReader.h"
#include "world/control/SoundData.h"
#include "world/view/VSD_Viewer.h"

class WorldElem;

class WorldCtrl : public VSD_Viewer {
 public:
  static constexpr int kGridCellSize = 512;

  struct LogMessage {
    wString text;
    float displayTime = 0.0f;  // seconds
  };
  struct TextMessage {
    wString text;
    float seconds = 0.0f;
  };
  struct InlineScript {
    String text;
    WorldElem* element = nullptr;
    float delay = 0.0f;
    int flag = 0;
    String name;
    uint8_t flagByte = 255;
    int32_t objectReference1 = -1;  // the second script object reference at the call
  };
  struct ScriptCall {
    String text;
    WorldElem* caller = nullptr;
    int raiseErrors = 0, setCallerObject = 0;
    String label;
    int threaded = 0;
    uint8_t callFlags = 255;
  };

  WorldCtrl() = default;
  WorldCtrl(const WorldCtrl&) = delete;
  WorldCtrl& operator=(const WorldCtrl&) = delete;
  ~WorldCtrl() override = default;

  WorldCtrl* GetWorldCtrl() override { return this; }
  void SetElementRenderStates() override {}

  void Update(float seconds) {
    (void)seconds;
    ++updateCount;
  }
  void EndFrameUpdate() {}
  void InitGraphics() { graphicsInitialised = true; }
  // Frees the level contents (the elements are the world's to delete; here only listed).
  void Free() { elements.Clear(); }
  void StopAllSounds() { ++stopAllSoundsCount; }
  // Installs the world's host callbacks in a script reader: names that the script does not
  // declare itself. Until world control fills them in, such a name reads as and calls to
  // an empty value, and writes to it are dropped.
  void InitScriptReader(ScriptReader& reader) {
    reader.SetCallbacks([](ScriptArgument& result, const char*, int) -> ScriptArgument& { return result; },
                        [](ScriptArgument& result, const char*, ScriptArgument*, int) -> ScriptArgument& {
                          return result;
                        },
                        [](const char*, int, const ScriptArgument&) { return 0; });
  }
  // Resets the world's part of the game state before a new game.
  void ResetGameState() { ++gameStateResetCount; }
  // Runs a script now (a leading "@" runs it silently); the result stays in
  // scriptReturnValue until the next call. Here the calls are only listed.
  void CallScript(const char* text, WorldElem* caller, int raiseErrors, int setCallerObject, const char* label,
                  int threaded, uint8_t callFlags) {
    ScriptCall call;
    call.text = text ? text : "";
    call.caller = caller;
    call.raiseErrors = raiseErrors;
    call.setCallerObject = setCallerObject;
    call.label = label ? label : "";
    call.threaded = threaded;
    call.callFlags = callFlags;
    scriptCalls.Add(call);
  }
  const ScriptArgument& GetScriptReturnValue() const { return scriptReturnValue; }

  // A log message shown for timeFactor x 2.0 seconds; with the repeat check an equal listed
  // message is not added again.
  void AddLogMessage(const wString& text, float timeFactor, bool repeatCheck) {
    if (repeatCheck)
      for (int i = 0; i < logMessages.GetCount(); ++i)
        if (logMessages.GetAt(i)->text == text) return;
    LogMessage message;
    message.text = text;
    message.displayTime = timeFactor * 2.0f;
    logMessages.Add(message);
  }
  void AddTextMessage(float seconds, const wString& text) {
    TextMessage message;
    message.text = text;
    message.seconds = seconds;
    textMessages.Add(message);
  }
  // A request to play a named sound without position or element.
  void QueueSoundEvent(const char* soundName, int value) {
    (void)value;
    soundEvents.Add(String(soundName));
  }
  // Queues text to run later with element as its current object; an empty text does nothing.
  void RunInlineScript(const char* text, WorldElem* element, float delay, int flag, const char* name,
                       uint8_t flagByte, int32_t objectReference1 = -1) {
    if (!text || !*text) return;
    InlineScript script;
    script.text = text;
    script.element = element;
    script.delay = delay;
    script.flag = flag;
    script.name = name ? name : "";
    script.flagByte = flagByte;
    script.objectReference1 = objectReference1;
    inlineScripts.Add(script);
  }

  // --- sound definitions ---
  // Takes a copy of the definition under its name; a name held already keeps its first one.
  void AddSoundDefinition(const char* name, const SoundData& sound) {
    if (SoundData* stored = soundDefinitions.Insert(name)) *stored = sound;
  }
  // Flag 0: the current language folder; 1: the language folder of file paths. Each ends
  // with a backslash when set.
  const String& GetLangDir(int flag) const { return flag == 1 ? languageFileDir : languageDir; }
  SearchTree<SoundData> soundDefinitions;
  String languageDir, languageFileDir;

  // The id of the object whose script runs (the top of the script-object stack), -1 when none.
  int32_t GetRunningScriptObjectId() const {
    return scriptObjectStack.GetCount() > 0 ? *scriptObjectStack.GetAt(scriptObjectStack.GetCount() - 1) : -1;
  }
  // The flag byte of the running script, 255 when none runs.
  uint8_t runningScriptFlags = 255;
  // True while world control does not allow player actions.
  bool blocksPlayerActions = false;

  DynaPtrList<WorldElem*, 64, 0> elements;
  DynaMem<int32_t, 8, 1> scriptObjectStack;
  DynaMem<LogMessage, 8, 1> logMessages;
  DynaMem<TextMessage, 8, 1> textMessages;
  DynaMem<String, 8, 1> soundEvents;
  DynaMem<InlineScript, 8, 1> inlineScripts;
  DynaMem<ScriptCall, 8, 1> scriptCalls;
  ScriptArgument scriptReturnValue;
  int updateCount = 0;
  int stopAllSoundsCount = 0;
  int gameStateResetCount = 0;
  bool graphicsInitialised = false;
};
