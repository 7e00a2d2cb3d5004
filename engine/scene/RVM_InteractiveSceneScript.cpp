// The interactive scene's script interface: the functions the scene answers itself, the
// hand-over of every other name to the host's hooks, and the queue of delayed calls.
#include <cstdio>
#include <cstring>

#include "core/Time.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RVM_InteractiveScene.h"

namespace {

// Numbers convert in either direction, and an argument of another type yields 0 instead of an
// error. The cast drops the fraction towards zero, so 2.9 becomes 2 and -2.9 becomes -2.
int SceneArgumentInt(const ScriptArgument& a) {
  if (a.type == kScriptInt) return a.intValue;
  if (a.type == kScriptFloat) return static_cast<int>(a.floatValue);
  return 0;
}

// Same rule as SceneArgumentInt: a script may pass 1 where a handler wants 1.0, and a string
// counts as 0.
float SceneArgumentFloat(const ScriptArgument& a) {
  if (a.type == kScriptInt) return static_cast<float>(a.intValue);
  if (a.type == kScriptFloat) return static_cast<float>(a.floatValue);
  return 0.0f;
}

// Compared with the queue length before a call is added, so the 10000th pending call still fits
// and the next one is an error.
constexpr int kMaxPendingCalls = 10000;

// How a function's argument count is checked.
enum class Count { AtLeast, Exactly, Any };

// One row of the table below. count has no meaning with Count::Any. A row that sets firstIsString
// needs a count of at least 1, because the check reads arguments[0]. A null run means that
// CallbackFunction does the work itself.
struct SceneFunction {
  const char* name;
  Count check;
  int count;
  bool firstIsString;
  // Fills result; the arguments are checked already.
  void (*run)(RVM_InteractiveScene& scene, ScriptArgument* a, int count, ScriptArgument& result);
};

// Turns the object number a script passes into the helper that the handlers work on. The number
// goes through SceneArgumentInt, so a float is cut and a string looks up object 0.
RVM_IntSceHelper& Helper(RVM_InteractiveScene& s, const ScriptArgument& id) { return *s.GetObjectById(SceneArgumentInt(id)); }

// The cast is valid only after IsMesh has confirmed the type. Null covers both a helper without an
// object and an object that is not a mesh, so callers have to test it.
RVM_Mesh* MeshOf(RVM_IntSceHelper& h) {
  return h.m_Object && h.m_Object->IsMesh() ? static_cast<RVM_Mesh*>(h.m_Object) : nullptr;
}

// Arguments are the file name and the pivot's two coordinates. Without a graphics object nothing
// is loaded, but the texture with its pivot is still handed on. The texture is a local that ends
// with this function, so SetCursorTexture must take what it needs during the call.
void LoadCursor(RVM_InteractiveScene&, ScriptArgument* a, int, ScriptArgument&) {
  RVM_Texture texture;
  if (g_Gfx) g_Gfx->LoadTexture(&texture, a[0].text.CStr(), 0, -1, -1, 1);
  texture.SetPivot(SceneArgumentFloat(a[1]), SceneArgumentFloat(a[2]));
  RVM_InteractiveScene::SetCursorTexture(&texture);
}

// Joins the arguments without separators, so "Pos ", 3 and 1.5 give "Pos 31.50". An argument that
// is neither number nor string adds nothing, and no arguments at all log an empty text.
void LogMessageText(RVM_InteractiveScene& s, ScriptArgument* a, int count, ScriptArgument&) {
  String text = "";
  for (int i = 0; i < count; ++i) {
    char number[64];
    if (a[i].type == kScriptInt) {
      std::snprintf(number, sizeof number, "%i", a[i].intValue);
      text += number;
    } else if (a[i].type == kScriptFloat) {
      // Two decimals are kept whatever the value; snprintf cuts a number that would need more than
      // 63 characters.
      std::snprintf(number, sizeof number, "%.2f", a[i].floatValue);
      text += number;
    } else if (a[i].type == kScriptString) {
      text += a[i].text.CStr();
    }
  }
  // The text goes in as an argument of "%s" and not as the format, so a percent sign written by a
  // script is logged as it stands.
  s.AddLogMessage("%s", text.CStr());
}

// Searched from the top by name, so a second row with the same name would never be reached.
// Handlers index their arguments without testing count again, which makes the count in each row
// the guarantee for the highest index used. LogMessage is the one row with Count::Any, and
// CallbackFunction recognises it by that when the log goes to the host; another row of that kind
// would be handed over as well.
const SceneFunction kSceneFunctions[] = {
    {"SetGlobalSpeed", Count::AtLeast, 1, false,
     [](RVM_InteractiveScene&, ScriptArgument* a, int, ScriptArgument&) {
       RVM_InteractiveScene::SetAllSpeeds(SceneArgumentFloat(a[0]));
     }},
    {"SetAniSpeed", Count::AtLeast, 2, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument&) {
       Helper(s, a[0]).SetAniSpeed(SceneArgumentFloat(a[1]));
     }},
    {"GetAniSpeed", Count::AtLeast, 1, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument& r) { r.SetFloat(Helper(s, a[0]).GetAniSpeed()); }},
    {"SetAniTime", Count::AtLeast, 2, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument&) {
       Helper(s, a[0]).SetAniTime(SceneArgumentFloat(a[1]));
     }},
    {"GetAniTime", Count::AtLeast, 1, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument& r) { r.SetFloat(Helper(s, a[0]).GetAniTime()); }},
    {"SetTimeSpan", Count::AtLeast, 3, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument&) {
       Helper(s, a[0]).SetTimeSpan(SceneArgumentFloat(a[1]), SceneArgumentFloat(a[2]));
     }},
    {"SetDoLoop", Count::AtLeast, 2, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument&) {
       Helper(s, a[0]).SetDoLoop(SceneArgumentInt(a[1]) != 0);
     }},
    {"GetDoLoop", Count::AtLeast, 1, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument& r) { r.SetInt(Helper(s, a[0]).GetDoLoop() ? 1 : 0); }},
    {"SetGlobalDoLoop", Count::AtLeast, 1, false,
     [](RVM_InteractiveScene&, ScriptArgument* a, int, ScriptArgument&) {
       RVM_InteractiveScene::SetAllDoLoop(SceneArgumentInt(a[0]) != 0);
     }},
    {"GetSceneObject", Count::AtLeast, 1, true,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument& r) {
       // The number returned is what the other functions expect as their first argument.
       r.SetInt(s.GetObjectByName(a[0].text.CStr())->GetId());
     }},
    {"SetScenePos", Count::AtLeast, 4, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument&) {
       RVM_IntSceHelper& h = Helper(s, a[0]);
       h.basePosition = Vec3{SceneArgumentFloat(a[1]), SceneArgumentFloat(a[2]), SceneArgumentFloat(a[3])};
       // Comes after the base position is complete, so the matrix is rebuilt once from all three
       // coordinates.
       h.UpdateMatrix();
     }},
    {"SetSceneScale", Count::AtLeast, 4, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument&) {
       RVM_IntSceHelper& h = Helper(s, a[0]);
       h.baseScale = Vec3{SceneArgumentFloat(a[1]), SceneArgumentFloat(a[2]), SceneArgumentFloat(a[3])};
       h.UpdateMatrix();
     }},
    {"SetSceneRot", Count::AtLeast, 5, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument&) {
       RVM_IntSceHelper& h = Helper(s, a[0]);
       h.rotationAxis = Vec3{SceneArgumentFloat(a[1]), SceneArgumentFloat(a[2]), SceneArgumentFloat(a[3])};
       h.rotationAngle = SceneArgumentFloat(a[4]);
       // Axis and angle are both in place before the rebuild; calling it between them would
       // combine the new axis with the old angle.
       h.UpdateMatrix();
     }},
    {"SetIsVisible", Count::AtLeast, 2, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument&) {
       // Objects that are not meshes are skipped silently. The number is stored as given, not
       // reduced to 0 or 1, so GetIsVisible returns 5 after a script has set 5.
       if (RVM_Mesh* mesh = MeshOf(Helper(s, a[0]))) mesh->visible = SceneArgumentInt(a[1]);
     }},
    {"GetIsVisible", Count::AtLeast, 1, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument& r) {
       RVM_Mesh* mesh = MeshOf(Helper(s, a[0]));
       // A script can't tell a hidden mesh from an object that is no mesh: both give 0.
       r.SetInt(mesh ? mesh->visible : 0);
     }},
    {"SetIsActive", Count::AtLeast, 2, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument&) {
       Helper(s, a[0]).SetActive(SceneArgumentInt(a[1]) != 0);
     }},
    {"SetGlobalIsActive", Count::AtLeast, 1, false,
     [](RVM_InteractiveScene&, ScriptArgument* a, int, ScriptArgument&) {
       RVM_InteractiveScene::SetAllActive(SceneArgumentInt(a[0]) != 0);
     }},
    {"SetGlobalIsVisible", Count::AtLeast, 1, false,
     [](RVM_InteractiveScene&, ScriptArgument* a, int, ScriptArgument&) {
       RVM_InteractiveScene::SetAllVisible(SceneArgumentInt(a[0]) != 0);
     }},
    {"GetIsActive", Count::AtLeast, 1, false,
     [](RVM_InteractiveScene& s, ScriptArgument* a, int, ScriptArgument& r) { r.SetInt(Helper(s, a[0]).IsActive() ? 1 : 0); }},
    {"GetSceneTime", Count::Exactly, 0, false,
     [](RVM_InteractiveScene& s, ScriptArgument*, int, ScriptArgument& r) { r.SetFloat(s.GetSceneTime()); }},
    {"GetComputerTime", Count::Exactly, 0, false,
     [](RVM_InteractiveScene&, ScriptArgument*, int, ScriptArgument& r) {
       r.SetFloat(static_cast<float>(GetTimeSinceStart()));
     }},
    {"LoadCursor", Count::AtLeast, 3, true, LoadCursor},
    {"EnableCursor", Count::Exactly, 0, false,
     [](RVM_InteractiveScene&, ScriptArgument*, int, ScriptArgument&) { RVM_InteractiveScene::SetCursorEnabled(true); }},
    {"DisableCursor", Count::Exactly, 0, false,
     [](RVM_InteractiveScene&, ScriptArgument*, int, ScriptArgument&) { RVM_InteractiveScene::SetCursorEnabled(false); }},
    {"SetReportUnknowns", Count::Exactly, 1, false,
     [](RVM_InteractiveScene&, ScriptArgument* a, int, ScriptArgument&) {
       RVM_InteractiveScene::SetReportUnknowns(SceneArgumentInt(a[0]) != 0);
     }},
    {"SetCursorDragObject", Count::AtLeast, 1, false,
     [](RVM_InteractiveScene&, ScriptArgument* a, int count, ScriptArgument&) {
       // The second argument is optional, which the AtLeast check allows; it is read only when
       // present and is 1 otherwise.
       RVM_InteractiveScene::SetCursorDragObject(SceneArgumentInt(a[0]), count > 1 ? SceneArgumentFloat(a[1]) : 1.0f);
     }},
    {"GetCursorDragObject", Count::Exactly, 0, false,
     [](RVM_InteractiveScene& s, ScriptArgument*, int, ScriptArgument& r) {
       // -1 stands for no object being dragged.
       r.SetInt(s.GetDragObject() ? s.GetDragObject()->GetId() : -1);
     }},
    {"LogMessage", Count::Any, 0, false, LogMessageText},
    {"CallFunction", Count::AtLeast, 2, true, nullptr},  // queued by the callback itself
    {"Exit", Count::Exactly, 0, false,
     [](RVM_InteractiveScene& s, ScriptArgument*, int, ScriptArgument&) { s.RequestExit(); }},
};

}  // namespace

// Answers a script's call in a fixed order: the scene's own table, then the host's hook, then the
// report of an unknown name. A table name therefore hides a host function of the same name, except
// LogMessage while the log goes to the host.
ScriptArgument& RVM_InteractiveScene::CallbackFunction(ScriptArgument& result, const char* name,
                                                       ScriptArgument* arguments, int count) {
  // Cleared first, because many handlers set nothing and the caller would otherwise see the value
  // of an earlier call.
  result = ScriptArgument{};
  RVM_InteractiveScene* s = GetCurrent();
  if (!s || !name) return result;
  for (const SceneFunction& f : kSceneFunctions) {
    if (std::strcmp(f.name, name) != 0) continue;
    // While the log goes to the host, "LogMessage" is the host's like any unknown name.
    if (f.check == Count::Any && s->m_LogToHost) break;
    // SetTimeSpan with two arguments fails since 2 >= 3 is false, SetCursorDragObject with two
    // passes since 2 >= 1, and GetSceneTime with one fails since it wants exactly 0.
    const bool countOk = f.check == Count::Any || (f.check == Count::Exactly ? count == f.count : count >= f.count);
    // The count is tested first, so arguments[0] is looked at only when at least one argument is
    // there.
    if (!countOk || (f.firstIsString && arguments[0].type != kScriptString))
      s->m_Script.Error("Invalid parameters in function '%s'", name);
    if (f.run) {
      f.run(*s, arguments, count, result);
      return result;
    }
    // CallFunction: queued with its due time and the arguments from the third on; the queue
    // is bounded so that a script calling itself without delay cannot fill the memory.
    if (s->m_PendingCalls.GetCount() >= kMaxPendingCalls)
      s->m_Script.Error("Too many delayed calls (%i) in function '%s'", kMaxPendingCalls, name);
    CallScriptFunctionArgumentList* call = s->m_PendingCalls.GetSlot(s->m_PendingCalls.Add());
    call->m_FunctionName = arguments[0].text;
    // The delay counts in scene time, not computer time: 2.5 asked for at scene time 10 is due at
    // 12.5.
    call->m_DueTime = SceneArgumentFloat(arguments[1]) + s->m_SceneTime;
    // The first two arguments are the name and the delay. With just those two the loop doesn't run
    // and the call is queued without arguments.
    for (int i = 2; i < count; ++i) call->m_Arguments.Add(arguments[i]);
    return result;
  }
  // Once a hook is set its answer is final, and m_ReportUnknowns is not consulted.
  if (s->m_HostCallFunction) return s->m_HostCallFunction(result, name, arguments, count);
  if (s->m_ReportUnknowns) s->m_Script.Error("Unknown function '%s' called", name);
  result.type = kScriptNoValue;
  return result;
}

// The scene has no variables of its own, so a read goes straight to the host's hook, or is
// reported and marked as having no value. The hook gets name as it came; the null test serves the
// message alone.
ScriptArgument& RVM_InteractiveScene::CallbackGetVariable(ScriptArgument& result, const char* name, int index) {
  result = ScriptArgument{};
  RVM_InteractiveScene* s = GetCurrent();
  if (!s) return result;
  if (s->m_HostGetVariable) return s->m_HostGetVariable(result, name, index);
  if (s->m_ReportUnknowns) s->m_Script.Error("Unknown readable variable '%s'", name ? name : "");
  result.type = kScriptNoValue;
  return result;
}

// Counterpart of CallbackGetVariable. The hook's return value is passed on; without a scene or a
// hook the result is 0.
int RVM_InteractiveScene::CallbackSetVariable(const char* name, int index, const ScriptArgument& value) {
  RVM_InteractiveScene* s = GetCurrent();
  if (!s) return 0;
  if (s->m_HostSetVariable) return s->m_HostSetVariable(name, index, value);
  if (s->m_ReportUnknowns) s->m_Script.Error("Unknown writeable variable '%s'", name ? name : "");
  return 0;
}
