// The interactive scene: loading and restarting, helpers above the scene's objects, the
// per-frame update with the two clocks of every helper, mouse events and picking, the
// default camera and lights, drawing, the on-screen log, and the script interface.
#include "engine/scene/RVM_InteractiveScene.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/Time.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "engine/scene/RTX_SceneInfo.h"
#include "platform/fs/PathResolver.h"

namespace {

// The scene whose script runs; never cleared (see the header).
RVM_InteractiveScene* g_CurrentInteractiveScene = nullptr;

// Only the text is lower-cased, so the ending must be given in lower case: "Intro.TXT" matches
// ".txt". The length test comes first because text.size() - n would wrap around for a shorter
// text.
bool SceneEndsWithNoCase(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != end[i]) return false;
  return true;
}

}  // namespace

// --- helpers --------------------------------------------------------------------------------

void RVM_IntSceHelper::AniClock::Advance(float frameTime) {
  const float step = m_Speed * frameTime;
  // A stopped clock returns before any wrapping or clamping, so a time set by hand stays as it is,
  // even outside the span.
  if (step == 0) return;
  m_Time += step;
  if (m_Loop) {
    const float length = std::fabs(m_End - m_Start);
    const float r = m_Time - m_Start;
    // An empty span is caught here because the wrap below divides by the length.
    if (length == 0) {
      m_Time = m_Start;
      return;
    }
    // For a span of 0 to 10, a time of 23 gives k = 2 and wraps to 3. Running backwards, -3 gives
    // k = 0 and wraps to 7, and -13 gives k = -1 and also wraps to 7.
    const float k = std::trunc(r / length);
    m_Time = r < 0 ? m_Start + r + (1 - k) * length : m_Start + r - k * length;
  } else if (m_Start > m_Time) {
    m_Time = m_Start;
  } else if (m_Time > m_End) {
    m_Time = m_End;
  }
}

RVM_IntSceHelper::RVM_IntSceHelper() { SetObjectName("RVM_IntSceHelper"); }

// Puts both clocks back to time 0, an empty span, speed 1 and no loop. Depth and saved visibility
// are left alone; UpdateDepth and AddHelper write those.
void RVM_IntSceHelper::Reset() {
  m_Id = -1;
  m_Active = true;
  m_Object = nullptr;
  m_ObjectClock = AniClock{};
  m_HelperClock = AniClock{};
}

// Counts the nodes above this one. Wrapped objects and their helpers alternate in the chain, so
// the helper of a root object has depth 0 and the helper of its child has depth 2. The cap ends
// the walk if the parent links ever form a ring.
void RVM_IntSceHelper::UpdateDepth() {
  int depth = 0;
  for (RVM_3dObject* p = parent; p && depth < 1 << 20; p = p->parent) ++depth;
  m_Depth = depth;
}

void RVM_IntSceHelper::Advance(float frameTime) {
  m_ObjectClock.Advance(frameTime);
  m_HelperClock.Advance(frameTime);
  // The object is animated at its own clock's time and the helper at the other's, so the object's
  // motion plays inside whatever placement the helper has.
  if (m_Object) m_Object->Animate(m_ObjectClock.m_Time, 0, 1);
  Animate(m_HelperClock.m_Time, 0, 1);
}

// --- the scene ------------------------------------------------------------------------------

RVM_InteractiveScene::RVM_InteractiveScene() {
  SetClassName("RVM_InteractiveScene");
  // Code in this class relies on Error not returning: GetObjectByName, for one, dereferences its
  // result straight after the check.
  SetThrowOnError(true);
  m_HelperNames.SetCaseSensitive(true);
}

RVM_InteractiveScene::~RVM_InteractiveScene() {
  Shutdown();
  // No script callback may reach a destroyed scene.
  if (g_CurrentInteractiveScene == this) g_CurrentInteractiveScene = nullptr;
}

void RVM_InteractiveScene::Error(const char* format, ...) {
  // Longer texts are cut to 1023 characters plus the terminator.
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  String message;
  message.Format("file:'%s':%s", GetFileName(), text);
  ReportError(message.CStr());
  throw ErrorMsg{};  // ReportError throws with the flag set; this is never reached
}

RVM_InteractiveScene* RVM_InteractiveScene::GetCurrent() { return g_CurrentInteractiveScene; }

void RVM_InteractiveScene::Init() {
  m_Gfx = g_Gfx;
  m_Keyboard = g_Keyboard;
  m_Mouse = g_Mouse;
  // m_Initialized is set only once the three devices are present, and Load refuses to run without
  // it.
  if (!m_Gfx || !m_Keyboard || !m_Mouse) Error("Init failed: invalid pointer(s)");
  m_Initialized = true;
  // Only the type is noted here. The cursor texture is made later, when ResetState finds none and
  // calls SetCursor.
  m_CursorType = 1;
  ReadViewport();
}

// Stores edges, not a size: X = 100 with Width = 800 becomes 100 and 900. Cursor positions are
// relative to the left and top edges, so users of m_Viewport subtract or add those.
void RVM_InteractiveScene::ReadViewport() {
  const D3DVIEWPORT9& v = m_Gfx->GetViewport();
  m_Viewport[0] = static_cast<int>(v.X);
  m_Viewport[1] = static_cast<int>(v.Y);
  m_Viewport[2] = static_cast<int>(v.X + v.Width);
  m_Viewport[3] = static_cast<int>(v.Y + v.Height);
}

void RVM_InteractiveScene::ResetState() {
  m_SceneTime = 0;
  m_DragScale = 1.0f;
  m_ExitRequested = false;
  // The drag pointer refers to a helper, and the callers go on to clear the helpers, so it must
  // not outlive this reset.
  m_DragObject = nullptr;
  m_DragDistance = 100.0f;
  // A cursor texture that already exists, such as one the script set, is kept across a restart.
  // Only when there is none is the built-in cursor made, or the cursor switched off for type 0.
  if (!m_CursorTexture.HasData()) {
    if (m_CursorType > 0) {
      SetCursor(m_CursorType);
    } else {
      m_CursorEnabled = false;
    }
  }
}

void RVM_InteractiveScene::Shutdown() {
  m_Helpers.Clear();
  m_HelperNames.Clear();
  m_Gfx = nullptr;
  m_Keyboard = nullptr;
  m_Mouse = nullptr;
  // The type must be 0 before ResetState runs; otherwise, with no texture present, that would call
  // SetCursor and switch the cursor on again.
  m_CursorType = 0;
  m_CursorEnabled = false;
  m_MirrorX = true;
  ResetState();
  m_CursorTexture.Release();
  m_Log.Clear();
}

void RVM_InteractiveScene::Load(const char* fileName) {
  if (!m_Initialized) Error("Not initialized");
  ResetState();
  m_Log.Clear();
  // The helpers and the name tree point into the scene's objects, so they go before the scene
  // itself is cleared.
  m_Helpers.Clear();
  m_HelperNames.Clear();
  m_Scene.Clear();
  RVM_Gfx::LoadScene(m_Gfx, fileName, m_Scene, 0);
  // Must be set before LoadScript, which takes the script's folder from this path; Error also puts
  // it in its messages.
  m_SceneFileName = fileName ? fileName : "";
  m_ScriptText = g_LastSceneInfo.scriptFile;
  m_SceneSize = m_Scene.GetExtent(m_SceneCenter);
  AddDefaultLights();
  m_Scene.settings.backgroundSwitch = 1;
  m_Scene.settings.mirrorSwitch = m_MirrorX ? 1 : 0;
  m_Scene.SetDoLoop(0);
  // The order from here on matters: helpers must exist before their clocks get spans, and both
  // must be ready before the script runs, since it looks objects up and may change their clocks.
  BuildHelpers();
  SetClockSpans();
  LoadScript();
  RunScript();
  CentreCursor();
}

// Starts the scene over without reading any file: the loaded objects and the script already in the
// reader are used again.
void RVM_InteractiveScene::Restart() {
  m_Log.Clear();
  // Scene time goes back to 0, so a call due at second 95 of the old run would otherwise fire at
  // second 95 of the new one.
  m_PendingCalls.Clear();
  m_Script.Reset();
  ResetState();
  // Must come before BuildHelpers, which clears the helpers that hold the former parents and
  // visibility. Without it the objects would still have the removed helpers as parents.
  RestoreObjects();
  BuildHelpers();
  SetClockSpans();
  RunScript();
  for (int n = 0; n < m_Helpers.GetCount(); ++n) m_Helpers.GetAt(n)->MarkMatrixStale();
  CentreCursor();
}

// Takes the mouse's present position as the base for movement, so the next Update adds only what
// the mouse moves from now on and the cursor does not jump from the centre. The centre is relative
// to the viewport: edges 100 and 900 give 400.
void RVM_InteractiveScene::CentreCursor() {
  if (m_Mouse) {
    m_LastMousePos[0] = m_Mouse->m_X;
    m_LastMousePos[1] = m_Mouse->m_Y;
  }
  m_CursorPos[0] = static_cast<float>(m_Viewport[2] - m_Viewport[0]) / 2;
  m_CursorPos[1] = static_cast<float>(m_Viewport[3] - m_Viewport[1]) / 2;
}

// Only the object clock gets a span, from 0 to the object's loop length. The helper clock keeps
// the span it has, which is 0 to 0 by default.
void RVM_InteractiveScene::SetClockSpans() {
  for (int n = 0; n < m_Helpers.GetCount(); ++n) {
    RVM_IntSceHelper* helper = m_Helpers.GetAt(n);
    helper->SetTimeSpan(0, helper->m_Object ? helper->m_Object->loopLength : 0);
  }
}

void RVM_InteractiveScene::BuildHelpers() {
  m_Helpers.Clear();
  m_HelperNames.Clear();
  for (int i = 0; i < m_Scene.GetCameraCount(); ++i) AddHelper(m_Scene.GetCameraAt(i));
  for (int i = 0; i < m_Scene.GetHelperCount(); ++i) AddHelper(m_Scene.GetHelperAt(i));
  for (int i = 0; i < m_Scene.GetMeshCount(); ++i) AddHelper(m_Scene.GetMeshAt(i));
  // Depths are counted in a second pass, because AddHelper puts new nodes into the parent chains
  // and an earlier count would miss them.
  for (int n = 0; n < m_Helpers.GetCount(); ++n) m_Helpers.GetAt(n)->UpdateDepth();
  // Sorted so that Update advances a parent's helper before those of its children. Ids are slots,
  // not positions in this order, so they stay valid after the sort.
  m_Helpers.Sort([](const RVM_IntSceHelper& a, const RVM_IntSceHelper& b) { return a.m_Depth < b.m_Depth; });
}

// Puts a new helper between an object and its parent: the chain parent, object becomes parent,
// helper, object. The object and the name tree keep the raw helper pointer, so the helper must
// stay at its address until the links are undone or rebuilt.
void RVM_InteractiveScene::AddHelper(RVM_3dObject* object) {
  const int slot = m_Helpers.Add();
  RVM_IntSceHelper* helper = m_Helpers.GetSlot(slot);
  // The slot serves as the id the script sees; GetObjectById uses it directly as an index.
  helper->m_Id = slot;
  helper->SetObjectName(object->objectName.CStr());
  // The former parent must be copied to the helper before the next line overwrites it.
  // RestoreObjects later reads it back from there.
  helper->parent = object->parent;
  object->parent = helper;
  // With the four switches on, the object takes over position, scale, rotation and scale sign from
  // its helper, so moving the helper moves the object.
  object->inheritPosition = object->inheritScale = object->inheritRotation = object->inheritScaleSign = 1;
  helper->m_Object = object;
  m_HelperNames.AddUnique(object->objectName.CStr(), helper);
  // Remembers the visibility from before the script runs, so that Restart can undo hiding and
  // showing.
  if (object->IsMesh()) helper->m_SavedVisible = static_cast<RVM_Mesh*>(object)->visible == 1;
}

// The reverse of AddHelper's linking: objects go back under their former parents and meshes get
// their saved visibility. The helpers themselves stay until BuildHelpers clears them.
void RVM_InteractiveScene::RestoreObjects() {
  for (int n = 0; n < m_Helpers.GetCount(); ++n) {
    RVM_IntSceHelper* helper = m_Helpers.GetAt(n);
    if (!helper->m_Object) continue;
    helper->m_Object->parent = helper->parent;
    if (helper->m_Object->IsMesh()) static_cast<RVM_Mesh*>(helper->m_Object)->visible = helper->m_SavedVisible ? 1 : 0;
  }
}

// The scene's script entry is either a file name or the script itself. Short texts ending in .txt,
// .c or .cpp count as file names, anything else is run as inline source. With the scene
// "maps/hall.rtx", the entry "hall.c" is read from "maps/hall.c".
void RVM_InteractiveScene::LoadScript() {
  if (m_ScriptText.IsEmpty()) m_ScriptText = " ";
  const std::string text = m_ScriptText.CStr();
  if (text.size() < 256 && (SceneEndsWithNoCase(text, ".txt") || SceneEndsWithNoCase(text, ".c") || SceneEndsWithNoCase(text, ".cpp"))) {
    // Looked up in the scene file's folder only.
    const std::string scene = GetFileName();
    const size_t cut = scene.find_last_of("\\/");
    const std::string path = (cut == std::string::npos ? std::string() : scene.substr(0, cut + 1)) + text;
    if (!platform::PathExists(path)) Error("Interactive scene script file not found: %s", m_ScriptText.CStr());
    m_Script.LoadFile(path.c_str());
  } else {
    m_Script.LoadInline(text.c_str());
    // The source is already with the reader, so the member now holds only a label. Restart reruns
    // the reader's script and does not need the text again.
    m_ScriptText.Format("*inline:intRTX'%s'*", GetFileName());
  }
  m_Script.SetCallbacks(CallbackGetVariable, CallbackFunction, CallbackSetVariable);
}

void RVM_InteractiveScene::RunScript() {
  // The script callbacks are static and find their scene through this pointer, so it must be set
  // before Run.
  g_CurrentInteractiveScene = this;
  m_Script.Reset();
  m_Script.Run();
}

bool RVM_InteractiveScene::CallOnExit() {
  if (!m_Initialized) return false;
  ScriptArgument result;
  return m_Script.CallFunction("OnExit", nullptr, 0, &result);
}

// With an external cursor, Update leaves this position alone except for clamping. Otherwise the
// next Update adds the mouse position minus x and y, which puts the cursor at the mouse's own
// coordinates.
void RVM_InteractiveScene::SetCursorPos(float x, float y) {
  m_CursorPos[0] = m_LastMousePos[0] = x;
  m_CursorPos[1] = m_LastMousePos[1] = y;
}

// Sets two things at once: turning the background off also turns off logging to the host.
void RVM_InteractiveScene::SetDrawBackground(bool on) {
  m_Scene.settings.backgroundSwitch = on ? 1 : 0;
  m_LogToHost = on;
}

void RVM_InteractiveScene::SetHostCallbacks(ScriptGetVariableFunction get, ScriptCallFunctionFunction call,
                                            ScriptSetVariableFunction set) {
  m_HostGetVariable = std::move(get);
  m_HostCallFunction = std::move(call);
  m_HostSetVariable = std::move(set);
}

// Never returns null: a negative id or an empty slot ends in Error, which throws.
RVM_IntSceHelper* RVM_InteractiveScene::GetObjectById(int id) {
  RVM_IntSceHelper* helper = id >= 0 ? m_Helpers.GetSlot(id) : nullptr;
  if (!helper) Error("Scene object with ID %i is invalid", id);
  return helper;
}

RVM_IntSceHelper* RVM_InteractiveScene::GetObjectByName(const char* name) {
  // Find gives the address of the stored pointer, or null when the name is absent. A null or empty
  // name is treated as not found without a search.
  RVM_IntSceHelper** found = name && *name ? m_HelperNames.Find(name) : nullptr;
  if (!found) Error("Scene object with name '%s' not found", name ? name : "");
  return *found;
}

// --- update and mouse events ----------------------------------------------------------------

bool RVM_InteractiveScene::Update(float frameTime) {
  // Time moves on before the pending calls are looked at, so a call falling due within this frame
  // runs in this frame.
  m_SceneTime += frameTime;
  if (!m_ExternalCursor && m_Mouse) {
    // The cursor follows the mouse's movement, not its position, so the two may have different
    // origins.
    m_CursorPos[0] += m_Mouse->m_X - m_LastMousePos[0];
    m_CursorPos[1] += m_Mouse->m_Y - m_LastMousePos[1];
    m_LastMousePos[0] = m_Mouse->m_X;
    m_LastMousePos[1] = m_Mouse->m_Y;
  }
  // Runs before the helpers advance, so what these calls change already shows in this frame's
  // animation.
  ProcessPendingCalls();
  if (m_Gfx) ReadViewport();
  m_CursorInside = true;
  const float limits[2] = {static_cast<float>(m_Viewport[2] - m_Viewport[0]),
                           static_cast<float>(m_Viewport[3] - m_Viewport[1])};
  // Holds the cursor within the viewport. A cursor exactly on an edge still counts as inside; one
  // that had to be pulled back counts as outside, which blocks pushes and hides the dragged object
  // for this frame.
  for (int axis = 0; axis < 2; ++axis) {
    if (m_CursorPos[axis] < 0) {
      m_CursorPos[axis] = 0;
      m_CursorInside = false;
    } else if (m_CursorPos[axis] > limits[axis]) {
      m_CursorPos[axis] = limits[axis];
      m_CursorInside = false;
    }
  }
  for (int n = 0; n < m_Helpers.GetCount(); ++n) m_Helpers.GetAt(n)->Advance(frameTime);
  if (m_CursorEnabled && m_Mouse) {
    for (int button = 0; button < 2; ++button) {
      if (m_Mouse->WasButtonPressed(button) && m_CursorInside) {
        MousePush(button, m_CursorPos[0], m_CursorPos[1]);
      } else if (m_Mouse->WasButtonReleased(button)) {
        MouseRelease(button, m_CursorPos[0], m_CursorPos[1]);
      }
      // Comes after the release was handled, because MouseRelease needs the pushed id to detect a
      // click. It also forgets the push if the button is up but no release was reported.
      if (!m_Mouse->GetButton(button)) m_PushedObject[button] = -1;
    }
  }
  AgeLog(frameTime);
  return m_ExitRequested;
}

// Remembers what was under the cursor so that MouseRelease can tell a click from a drag. The
// script hears the object or background function first, then the general MousePush.
void RVM_InteractiveScene::MousePush(int button, float x, float y) {
  Vec3 hit{0, 0, 0};
  if (RVM_IntSceHelper* helper = PickObject(hit, x, y)) {
    m_PushedObject[button] = helper->m_Id;
    CallObjectFunction("MousePush_", helper, button, hit);
  } else {
    m_PushedObject[button] = -1;
    CallSceneFunction("MousePushBgrd", button);
  }
  CallSceneFunction("MousePush", button);
}

void RVM_InteractiveScene::MouseRelease(int button, float x, float y) {
  Vec3 hit{0, 0, 0};
  if (RVM_IntSceHelper* helper = PickObject(hit, x, y)) {
    CallObjectFunction("MouseRelease_", helper, button, hit);
    // A click needs push and release on the same object. Pushing on id 3 and releasing on id 5
    // gives a release for 5 and no click.
    if (m_PushedObject[button] == helper->m_Id) CallObjectFunction("MouseClick_", helper, button, hit);
  } else {
    CallSceneFunction("MouseReleaseBgrd", button);
    if (m_PushedObject[button] == -1) CallSceneFunction("MouseClickBgrd", button);
  }
  m_PushedObject[button] = -1;
  CallSceneFunction("MouseRelease", button);
}

void RVM_InteractiveScene::CallSceneFunction(const char* name, int button) {
  // Another scene's script may have run since the last event, so the current scene is set again
  // before each call.
  g_CurrentInteractiveScene = this;
  ScriptArgument argument, result;
  argument.SetInt(button);
  m_Script.CallFunction(name, &argument, 1, &result);
}

void RVM_InteractiveScene::CallObjectFunction(const char* prefix, RVM_IntSceHelper* helper, int button,
                                              const Vec3& hitPoint) {
  std::string name = prefix;
  // Characters other than ASCII letters and digits become underscores to make a valid function
  // name: the object "Door 01.b" gives "MousePush_Door_01_b". Different objects can end up with
  // the same function; the id argument tells them apart.
  for (const char* c = helper->GetObjectName().CStr(); *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) && static_cast<unsigned char>(*c) < 128 ? *c : '_';
  g_CurrentInteractiveScene = this;
  ScriptArgument arguments[5], result;
  arguments[0].SetInt(helper->m_Id);
  arguments[1].SetInt(button);
  // The short form with id and button is tried first. Only if that call returns false is the hit
  // point worked out and the form with five arguments tried.
  if (m_Script.CallFunction(name.c_str(), arguments, 2, &result)) return;
  RVM_Matrix inverse;
  const RVM_Matrix& world = helper->m_Object ? helper->m_Object->worldMatrix : helper->worldMatrix;
  // A matrix that cannot be inverted, for example one with a scale of 0, leaves the point
  // unchanged.
  if (!inverse.InvertTo(world)) inverse.SetIdentity();
  const Vec3 local = TransformCoord(inverse, hitPoint);
  arguments[2].SetFloat(local.x);
  arguments[3].SetFloat(local.y);
  arguments[4].SetFloat(local.z);
  m_Script.CallFunction(name.c_str(), arguments, 5, &result);
}

void RVM_InteractiveScene::ProcessPendingCalls() {
  // By slot, re-reading the highest slot each step, so a call queued during the walk in a
  // later slot is met in the same walk.
  for (int slot = 0; slot < m_PendingCalls.GetCapacity(); ++slot) {
    CallScriptFunctionArgumentList* call = m_PendingCalls.GetSlot(slot);
    // Skips free slots and calls not yet due. A call due at 2.0 runs in the first frame whose
    // scene time reaches or passes 2.0.
    if (!call || call->m_DueTime > m_SceneTime) continue;
    const int count = call->m_Arguments.GetCount();
    // Name and arguments are copied first, because the called function may queue calls of its own
    // and so change m_PendingCalls while these are in use.
    std::vector<ScriptArgument> arguments(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) arguments[size_t(i)] = *call->m_Arguments.GetAt(i);
    const std::string name = call->m_FunctionName.CStr();
    ScriptArgument result;
    m_Script.CallFunction(name.c_str(), arguments.data(), count, &result);
    // Deleted only after the call, so anything queued meanwhile takes another slot and is not
    // removed by mistake.
    m_PendingCalls.Delete(slot);
  }
}

// --- picking, camera, lights ----------------------------------------------------------------

void RVM_InteractiveScene::GetCursorRay(Vec3& out, float x, float y) {
  // Turns a viewport position into a screen position: cursor x = 10 in a viewport starting at 100
  // asks for the ray through 110.
  out = m_Gfx->ScreenToRay(x + static_cast<float>(m_Viewport[0]), y + static_cast<float>(m_Viewport[1]));
}

RVM_IntSceHelper* RVM_InteractiveScene::PickObject(Vec3& hitPoint, float x, float y) {
  if (!m_Gfx) return nullptr;
  // Picking happens during Update, before Render has set the camera for this frame, so it sets the
  // camera itself.
  SetupCamera();
  // The scene is drawn mirrored, so the ray must be taken through the mirrored projection to hit
  // what the player sees. The second call after the loop flips it back; a return added in between
  // would leave it mirrored.
  if (m_MirrorX) m_Gfx->MirrorProjection();
  Vec3 d;
  GetCursorRay(d, x, y);
  const Vec3 c = m_Gfx->GetCameraPosition();
  RVM_Matrix inverse;
  if (!inverse.InvertTo(m_Scene.worldMatrix)) inverse.SetIdentity();
  // The origin is a point, the direction a vector: the scene's translation moves only the
  // origin.
  const Vec3 o = TransformCoord(inverse, c);
  const Vec3 e = TransformNormal(inverse, d);
  RVM_IntSceHelper* best = nullptr;
  float bestT = 0;
  for (int n = 0; n < m_Helpers.GetCount(); ++n) {
    RVM_IntSceHelper* helper = m_Helpers.GetAt(n);
    if (!helper->m_Active || !helper->m_Object || !helper->m_Object->IsMesh()) continue;
    RVM_Mesh* mesh = static_cast<RVM_Mesh*>(helper->m_Object);
    const float t = mesh->IntersectRay(o, e);
    if (t < 0) continue;
    // The test for no hit yet is needed because bestT starts at 0, which no real distance would
    // beat.
    if (!best || t < bestT) {
      best = helper;
      bestT = t;
    }
  }
  if (m_MirrorX) m_Gfx->MirrorProjection();
  if (!best) return nullptr;
  // The distance found in scene space also holds for the world ray, because direction e was
  // transformed without being normalized. With a scene scaled by 2, e is half as long as d, and
  // the same t reaches the same point.
  hitPoint = c + d * bestT;
  // The mesh's own helper, also when another object carries the same name.
  return best;
}

void RVM_InteractiveScene::SetupCamera() {
  const float width = static_cast<float>(m_Viewport[2] - m_Viewport[0]);
  const float height = static_cast<float>(m_Viewport[3] - m_Viewport[1]);
  (void)width;
  (void)height;
  m_Gfx->SetPerspective(1.0f, 10000.0f, 0.7854f);
  if (m_Scene.GetCameraCount() > 0) {
    RVM_Camera* camera = m_Scene.GetCameraAt(0);
    // The camera's own matrix is applied first, then the scene's, so the view follows when the
    // whole scene is moved or turned.
    const RVM_Matrix world = camera->worldMatrix * m_Scene.worldMatrix;
    const Vec3 eye{world.m41, world.m42, world.m43};
    // A camera with a target object looks at that object's position; one without looks along its
    // own target vector.
    const Vec3 target = camera->target ? TransformCoord(m_Scene.worldMatrix, camera->target->GetWorldPosition())
                                       : eye + TransformNormal(world, camera->targetVector);
    m_Gfx->SetLookAt(eye, target, TransformNormal(world, camera->upVector), false);
    return;
  }
  // Without a camera, the view stands back along negative y by 2.8 times the scene's size, looking
  // along positive y with z up. A scene of size 10 centred at the origin is seen from y = -28.
  const Vec3 eye{m_SceneCenter.x, m_SceneCenter.y - 2.8f * m_SceneSize, m_SceneCenter.z};
  m_Gfx->SetLookAt(eye, eye + Vec3{0, 1, 0}, Vec3{0, 0, 1}, false);
}

void RVM_InteractiveScene::AddDefaultLights() {
  // A scene that brings even one light of its own gets no default lights.
  if (m_Scene.GetLightCount() > 0) return;
  const float diffuse[4] = {2.0f, 2.0f, 2.0f, 0}, specular[4] = {0.6f, 0.6f, 0.6f, 0}, ambient[4] = {0.3f, 0.3f, 0.3f, 0};
  const Vec3 targets[2] = {{0, -0.5f, -1}, {-1, 1, 0}};
  for (Vec3 target : targets) {
    RVM_Light light;
    light.SetDirectional(diffuse, specular, ambient);
    light.basePosition = Vec3{0, 0, 0};
    light.targetVector = Vec3Normalize(target);
    light.LookAtTarget();
    light.Transform(nullptr);
    // The light is finished before this call because the scene takes a copy; later changes to the
    // local one would not reach it.
    m_Scene.AddLightCopy(light);
  }
}

// --- drawing --------------------------------------------------------------------------------

void RVM_InteractiveScene::Render() {
  // What is drawn later lies on top: the scene, then the dragged object, the cursor and the log.
  if (!m_Gfx) return;
  SetupCamera();
  m_Gfx->RenderScene(&m_Scene, 0, 0, 1);
  if (m_CursorInside) DrawDragObject();
  if (!m_ExternalCursor && m_CursorEnabled) DrawCursor();
  DrawLog();
}

void RVM_InteractiveScene::DrawDragObject() {
  if (!m_DragObject || !m_DragObject->m_Object || !m_DragObject->m_Object->IsMesh()) return;
  RVM_Mesh* mesh = static_cast<RVM_Mesh*>(m_DragObject->m_Object);
  if (m_MirrorX) m_Gfx->MirrorProjection();
  m_Gfx->DisableLighting();
  // The depth test is off while drawing, so the dragged object is not hidden by the scene; the old
  // state is put back afterwards.
  const uint32_t depth = m_Gfx->GetRenderState(D3DRS_ZENABLE);
  m_Gfx->SetRenderState(D3DRS_ZENABLE, 0);
  Vec3 d;
  GetCursorRay(d, m_CursorPos[0], m_CursorPos[1]);
  // The object sits on the cursor's ray at the distance stored when the drag began.
  const Vec3 at = m_Gfx->GetCameraPosition() + d * m_DragDistance;
  RVM_Matrix m;
  m.SetScaling(m_DragScale);
  m.m41 = at.x;
  m.m42 = at.y;
  m.m43 = at.z;
  // Replaces the mesh's world matrix with scale and position only, so the object is drawn without
  // its rotation while dragged.
  mesh->worldMatrix = m;
  m_Gfx->DrawMesh(mesh, &m_Scene.worldMatrix, -1, 0, 0, nullptr, 0);
  m_Gfx->SetRenderState(D3DRS_ZENABLE, depth);
  m_Gfx->RestoreLighting();
  if (m_MirrorX) m_Gfx->MirrorProjection();
}

void RVM_InteractiveScene::DrawCursor() {
  if (!m_CursorTexture.HasData()) return;
  m_Gfx->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  m_Gfx->SetRenderState(D3DRS_SRCBLEND, 5);
  m_Gfx->SetRenderState(D3DRS_DESTBLEND, 6);
  m_Gfx->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  m_Gfx->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  m_Gfx->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  m_Gfx->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  m_Gfx->SetRenderState(D3DRS_TEXTUREFACTOR, 0);
  m_CursorTexture.SelectStage(0);
  m_Gfx->DrawScreenQuadEx(0xFFFFFFFFu, 0, 1.0f, m_CursorPos[0] + static_cast<float>(m_Viewport[0]),
                          m_CursorPos[1] + static_cast<float>(m_Viewport[1]), 1, 1);
}

void RVM_InteractiveScene::DrawLog() {
  RVM_Font* font = m_Gfx->GetFont();
  float y = 14.0f;
  // The font's line height: cell height plus line spacing, times the font's scale.
  float lineHeight = 0;
  if (font && font->glyphCount > 0 && font->glyphRects)
    lineHeight = (float(font->glyphRects[0].bottom - font->glyphRects[0].top) + font->lineSpacing) * font->scale;
  // One extra pixel separates the lines: a line height of 16 puts them at y = 14, 31, 48 and so
  // on.
  const float step = lineHeight + 1.0f;
  for (int n = 0; n < m_Log.GetCount(); ++n) {
    m_Gfx->Printf(4, static_cast<int>(y), "%s", m_Log.GetAt(n)->m_Text.CStr());
    y += step;
  }
}

void RVM_InteractiveScene::SetCursor(int type) {
  if (type != 1) Error("Invalid cursor type: %i", type);
  // Without a created device no texture is made, but the cursor is still enabled. DrawCursor then
  // draws nothing, and the next ResetState tries again because the texture has no data.
  if (m_Gfx && m_Gfx->IsDeviceCreated()) {
    m_Gfx->CreateTexture(&m_CursorTexture, 32, 32, 4, D3DFMT_A8R8G8B8, 1);
    D3DLOCKED_RECT locked{};
    if (m_CursorTexture.LockRect(locked, 0)) {
      for (int y = 0; y < 32; ++y) {
        // Pitch is the row length in bytes and may be more than 32 x 4 = 128, so rows are stepped
        // in bytes.
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        // Draws a cross two pixels wide in opaque white; the rest is 0, which is fully transparent
        // in this format. The pivot of 16, 16 puts its centre on the cursor position.
        for (int x = 0; x < 32; ++x) row[x] = x == 15 || x == 16 || y == 15 || y == 16 ? 0xFFFFFFFFu : 0;
      }
      m_CursorTexture.UnlockRect();
    }
    m_CursorTexture.SetPivot(16.0f, 16.0f);
  }
  m_CursorEnabled = true;
}

// --- the log --------------------------------------------------------------------------------

void RVM_InteractiveScene::AddLogMessage(const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // Counts messages that find no room on screen too. The number also serves as the sort key for
  // showing the newest first.
  ++m_LogCount;
  // When the screen log is full, a new message is not shown, but it is still written by WriteLog.
  if (m_Log.GetCount() < kMaxLogLines) {
    LogMessage* line = m_Log.GetSlot(m_Log.Add());
    line->m_Text = text;
    line->m_Number = m_LogCount;
  }
  SortLog();
  // Passed as an argument, not as the format, because the finished text may itself contain percent
  // signs.
  WriteLog("%s", text);
}

void RVM_InteractiveScene::SortLog() {
  m_Log.Sort([](const LogMessage& a, const LogMessage& b) { return a.m_Number > b.m_Number; });
}

void RVM_InteractiveScene::AgeLog(float frameTime) {
  bool deleted = false;
  // Goes by slot so that deleting a line does not shift the ones still to be visited.
  for (int slot = 0; slot < m_Log.GetCapacity(); ++slot) {
    LogMessage* line = m_Log.GetSlot(slot);
    if (!line) continue;
    line->m_TimeLeft -= frameTime;
    if (line->m_TimeLeft <= 0) {
      m_Log.Delete(slot);
      deleted = true;
    }
  }
  if (deleted) SortLog();
}

// --- operations on the current scene ----------------------------------------------------------

void RVM_InteractiveScene::SetCursorEnabled(bool on) {
  if (RVM_InteractiveScene* s = g_CurrentInteractiveScene) s->m_CursorEnabled = on;
}

void RVM_InteractiveScene::SetReportUnknowns(bool on) {
  if (RVM_InteractiveScene* s = g_CurrentInteractiveScene) s->m_ReportUnknowns = on;
}

void RVM_InteractiveScene::SetCursorTexture(RVM_Texture* texture) {
  RVM_InteractiveScene* s = g_CurrentInteractiveScene;
  if (!s) return;
  if (texture) {
    // The scene takes its own copy, which a later Restart keeps. After passing null, a Restart
    // finds no texture and brings back the built-in cursor if the cursor type is set.
    s->m_CursorTexture.Clone(*texture, 1);
    s->m_CursorTexture.SetPivot(texture->GetPivotX(), texture->GetPivotY());
    s->m_CursorEnabled = true;
  } else {
    s->m_CursorTexture.Release();
    s->m_CursorEnabled = false;
  }
}

void RVM_InteractiveScene::SetCursorDragObject(int id, float scale) {
  RVM_InteractiveScene* s = g_CurrentInteractiveScene;
  if (!s) return;
  if (id < 0) {
    s->m_DragObject = nullptr;
    return;
  }
  // An invalid id throws here, before the present drag object is changed.
  RVM_IntSceHelper* helper = s->GetObjectById(id);
  s->m_DragObject = helper;
  s->m_DragScale = scale;
  // The distance is measured once, at the start of the drag, so the object keeps roughly the size
  // it had in place. Without an object the earlier distance stays.
  if (s->m_Gfx && helper->m_Object)
    s->m_DragDistance = Length(helper->m_Object->GetWorldPosition() - s->m_Gfx->GetCameraPosition());
}

// Changes only the object clocks; the helper clocks keep their speed. A speed of 0 freezes the
// objects at their present time.
void RVM_InteractiveScene::SetAllSpeeds(float speed) {
  if (RVM_InteractiveScene* s = g_CurrentInteractiveScene)
    for (int n = 0; n < s->m_Helpers.GetCount(); ++n) s->m_Helpers.GetAt(n)->SetAniSpeed(speed);
}

void RVM_InteractiveScene::SetAllDoLoop(bool loop) {
  if (RVM_InteractiveScene* s = g_CurrentInteractiveScene)
    for (int n = 0; n < s->m_Helpers.GetCount(); ++n) s->m_Helpers.GetAt(n)->SetDoLoop(loop);
}

// Inactive objects are skipped by PickObject, so the mouse passes through to what lies behind
// them. Update still advances their clocks and animation.
void RVM_InteractiveScene::SetAllActive(bool active) {
  if (RVM_InteractiveScene* s = g_CurrentInteractiveScene)
    for (int n = 0; n < s->m_Helpers.GetCount(); ++n) s->m_Helpers.GetAt(n)->SetActive(active);
}

void RVM_InteractiveScene::SetAllVisible(bool visible) {
  if (RVM_InteractiveScene* s = g_CurrentInteractiveScene)
    for (int n = 0; n < s->m_Helpers.GetCount(); ++n) {
      RVM_3dObject* object = s->m_Helpers.GetAt(n)->m_Object;
      // Only meshes have this switch; cameras and helper objects are passed over. Restart brings
      // back the visibility saved by AddHelper.
      if (object && object->IsMesh()) static_cast<RVM_Mesh*>(object)->visible = visible ? 1 : 0;
    }
}
