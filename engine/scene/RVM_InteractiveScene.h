#pragma once
// An interactive scene: one 3D scene drawn in the device's viewport with a cursor over it.
// Every camera, helper object and mesh of the scene is wrapped by a helper node that the
// scene's script moves, turns, scales, hides and animates on two clocks of its own; the
// script hears which object the player pushes, releases or clicks. The script runs in the
// scene's own reader; names the scene does not answer go on to the host's hooks.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/SearchTree.h"
#include "core/String.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/scene/RVM_3dScene.h"
#include "script/ScriptReader.h"

class RVM_Gfx;
class RVM_InputKeyboard;
class RVM_InputMouse;

// One script call waiting for its scene time.
struct CallScriptFunctionArgumentList {
  String m_FunctionName;
  float m_DueTime = 0;
  DynaMem<ScriptArgument, 4, 1> m_Arguments;
};

// The node above one wrapped scene object: it carries the object's name and takes its
// place under the object's former parent.
class RVM_IntSceHelper : public RVM_3dObject {
 public:
  struct AniClock {
    float m_Time = 0, m_Start = 0, m_End = 0, m_Speed = 1.0f;
    bool m_Loop = false;
    // Moves the time on by speed x frame time, wrapped into the span while looping and held
    // in it otherwise. An empty looping span holds the time at its start.
    void Advance(float frameTime);
  };

  RVM_IntSceHelper();
  int GetId() const { return m_Id; }
  bool IsActive() const { return m_Active; }
  void SetActive(bool on) { m_Active = on; }
  float GetAniTime() const { return m_ObjectClock.m_Time; }
  void SetAniTime(float t) { m_ObjectClock.m_Time = t; }
  float GetAniSpeed() const { return m_ObjectClock.m_Speed; }
  void SetAniSpeed(float s) { m_ObjectClock.m_Speed = s; }
  bool GetDoLoop() const { return m_ObjectClock.m_Loop; }
  void SetDoLoop(bool on) { m_ObjectClock.m_Loop = on; }
  void SetTimeSpan(float start, float end) {
    m_ObjectClock.m_Start = start;
    m_ObjectClock.m_End = end;
  }
  void Reset();
  void UpdateDepth();
  // Both clocks advanced, then the object and the helper animated at their clocks' times.
  void Advance(float frameTime);

  AniClock m_ObjectClock;
  AniClock m_HelperClock;
  int m_Id = -1;
  int m_Depth = 0;
  bool m_Active = true;
  RVM_3dObject* m_Object = nullptr;
  bool m_SavedVisible = false;
};

class RVM_InteractiveScene : public ErrorClass {
 public:
  struct LogMessage {
    String m_Text;
    float m_TimeLeft = 10.0f;
    int m_Number = 0;
  };
  static constexpr int kMaxLogLines = 128;

  RVM_InteractiveScene();
  ~RVM_InteractiveScene() override;
  RVM_InteractiveScene(const RVM_InteractiveScene&) = delete;
  RVM_InteractiveScene& operator=(const RVM_InteractiveScene&) = delete;

  // Prefixes "file:'<scene file>':" to the text.
  [[noreturn]] void Error(const char* format, ...) override BRASK_PRINTF(2, 3);

  void Init();
  void Load(const char* fileName);
  void Restart();
  bool Update(float frameTime);
  void Render();
  void SetCursor(int type);
  void SetCursorPos(float x, float y);
  void SetExternalCursor() { m_ExternalCursor = true; }
  void SetDrawBackground(bool on);
  // The hooks that names the scene does not answer go to (the game's script callbacks).
  void SetHostCallbacks(ScriptGetVariableFunction get, ScriptCallFunctionFunction call, ScriptSetVariableFunction set);
  RVM_IntSceHelper* GetObjectById(int id);
  RVM_IntSceHelper* GetObjectByName(const char* name);
  // The helper of the nearest active mesh under the cursor point; the hit point in world
  // space.
  RVM_IntSceHelper* PickObject(Vec3& hitPoint, float x, float y);
  void AddLogMessage(const char* format, ...) BRASK_PRINTF(2, 3);
  const char* GetFileName() const { return m_SceneFileName.IsEmpty() ? "" : m_SceneFileName.CStr(); }
  bool CallOnExit();
  void GetCursorRay(Vec3& out, float x, float y);
  void ClearLog() { m_Log.Clear(); }

  // Operations on the current scene (the one whose script runs).
  static void SetCursorEnabled(bool on);
  static void SetReportUnknowns(bool on);
  static void SetCursorTexture(RVM_Texture* texture);
  static void SetCursorDragObject(int id, float scale);
  static void SetAllSpeeds(float speed);
  static void SetAllDoLoop(bool loop);
  static void SetAllActive(bool active);
  static void SetAllVisible(bool visible);
  void RequestExit() { m_ExitRequested = true; }
  void SetLogToHost() { m_LogToHost = true; }

  // The scene whose script is being run (set by the script's run and every mouse event).
  static RVM_InteractiveScene* GetCurrent();

  // Read access for owners and tests.
  RVM_3dScene& GetScene() { return m_Scene; }
  float GetSceneTime() const { return m_SceneTime; }
  bool IsInitialized() const { return m_Initialized; }
  bool IsCursorEnabled() const { return m_CursorEnabled; }
  bool IsCursorInside() const { return m_CursorInside; }
  bool IsExitRequested() const { return m_ExitRequested; }
  float GetCursorX() const { return m_CursorPos[0]; }
  float GetCursorY() const { return m_CursorPos[1]; }
  int GetHelperCount() const { return m_Helpers.GetCount(); }
  // The helper at position n of the depth order.
  RVM_IntSceHelper* GetHelperAt(int n) { return m_Helpers.GetAt(n); }
  int GetLogCount() const { return m_LogCount; }
  int GetShownLogLines() const { return m_Log.GetCount(); }
  // The shown log line at position n (newest first).
  const LogMessage* GetLogLine(int n) const { return m_Log.GetAt(n); }
  int GetPendingCallCount() const { return m_PendingCalls.GetCount(); }
  const char* GetScriptText() const { return m_ScriptText.CStr(); }
  ScriptReader& GetScript() { return m_Script; }
  RVM_IntSceHelper* GetDragObject() const { return m_DragObject; }
  bool IsLogToHost() const { return m_LogToHost; }
  bool GetReportUnknowns() const { return m_ReportUnknowns; }
  int GetPushedObject(int button) const { return button >= 0 && button < 8 ? m_PushedObject[button] : -1; }

  // The three script callbacks (they act on the current scene).
  static ScriptArgument& CallbackFunction(ScriptArgument& result, const char* name, ScriptArgument* arguments,
                                          int count);
  static ScriptArgument& CallbackGetVariable(ScriptArgument& result, const char* name, int index);
  static int CallbackSetVariable(const char* name, int index, const ScriptArgument& value);

 private:
  void ResetState();
  void Shutdown();
  void BuildHelpers();
  void AddHelper(RVM_3dObject* object);
  void RestoreObjects();
  void SetClockSpans();
  void LoadScript();
  void RunScript();
  void CentreCursor();
  void ProcessPendingCalls();
  void MousePush(int button, float x, float y);
  void MouseRelease(int button, float x, float y);
  void CallSceneFunction(const char* name, int button);
  void CallObjectFunction(const char* prefix, RVM_IntSceHelper* helper, int button, const Vec3& hitPoint);
  void SetupCamera();
  void AddDefaultLights();
  void DrawDragObject();
  void DrawCursor();
  void DrawLog();
  void AgeLog(float frameTime);
  void SortLog();
  void ReadViewport();

  RVM_Gfx* m_Gfx = nullptr;
  RVM_3dScene m_Scene;
  RVM_InputKeyboard* m_Keyboard = nullptr;
  RVM_InputMouse* m_Mouse = nullptr;
  RVM_Texture m_CursorTexture;
  String m_SceneFileName;
  float m_SceneTime = 0;
  int m_LogCount = 0;
  float m_SceneSize = 0;
  String m_ScriptText;
  float m_CursorPos[2] = {0, 0};
  float m_LastMousePos[2] = {0, 0};
  int m_Viewport[4] = {0, 0, 0, 0};
  bool m_Initialized = false;
  bool m_ExternalCursor = false;
  bool m_CursorInside = false;
  bool m_CursorEnabled = false;
  bool m_MirrorX = true;
  int m_CursorType = 0;
  bool m_ReportUnknowns = false;
  bool m_LogToHost = false;
  int m_PushedObject[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  Vec3 m_SceneCenter{0, 0, 0};
  SearchTree<RVM_IntSceHelper*> m_HelperNames;
  DynaMemSort<RVM_IntSceHelper, 64, 1> m_Helpers;
  DynaMemSort<LogMessage, 128, 1> m_Log;
  DynaMem<CallScriptFunctionArgumentList, 32, 1> m_PendingCalls;
  ScriptReader m_Script;
  ScriptGetVariableFunction m_HostGetVariable;
  ScriptCallFunctionFunction m_HostCallFunction;
  ScriptSetVariableFunction m_HostSetVariable;
  RVM_IntSceHelper* m_DragObject = nullptr;
  float m_DragScale = 1.0f;
  float m_DragDistance = 100.0f;
  bool m_ExitRequested = false;
};

// RVM_InteractiveScene as world control holds it.
class RVM_InteractiveScene_KX : public RVM_InteractiveScene {};
