/*
 * Answers names that a running script uses but does not define, by trying one layer after another
 * until one claims the name. A call goes through the global scripts, the message and AI functions
 * handled here, the controller's game functions, and last the engine table picked by the name's
 * first letter. Reads and writes of variables go through the script object's variables, the
 * built-in names of two tables, and then the variables found by the controller. The layers signal
 * through a bool or through the type kScriptNoType, so their order decides which meaning of a name
 * wins.
 */
#include "game/scriptapi/ScriptHostBinding.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstring>
#include <strings.h>

#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"
#include "game/data/KI_Strategy.h"
#include "game/scriptapi/ScriptCall.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

int g_ScriptNumberOfDigits = 2;

namespace {

// ReadBuiltIn sets this value before it checks the index, so a rejected read still hands the
// script a result of type kScriptNoType.
ScriptArgument NotHandled() {
  ScriptArgument result;
  result.type = kScriptNoType;
  return result;
}

// "Message", "DebugMessage" and "LogMessage": an optional leading display time, then every
// argument printed without separators.
void RunMessageFunction(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  // A debug message that is switched off ends here, before the argument check and the relay, so
  // even a call without arguments reports nothing.
  const bool debugMessage = std::strcmp(name, "DebugMessage") == 0;
  if (debugMessage && !(g_DebugMode && game.engineSettings.debugMessages)) return;
  ScriptCall call(game, name, arguments, count);
  if (count < 1) {
    call.InvalidArguments();
    return;
  }
  // A leading number counts as the time only when something follows it: Message(5) prints "5" for
  // 1.5 seconds, while Message(5, "a") prints "a" for 5 seconds.
  float seconds = 1.5f;
  int first = 0;
  if (count >= 2 && call.IsNum(0)) {
    seconds = call.Float(0);
    first = 1;
  }
  const std::string text = call.Text(first);
  const wString wide(text.c_str());
  // The text is passed as an argument of the format and not as the format itself, so a percent
  // sign written by a script is printed as it stands.
  if (std::strcmp(name, "Message") == 0)
    game.ShowObjectMessage(seconds, u"%s", wide.CStr());
  else
    game.GetWorld().AddLogMessage(wide, seconds, false);
  // The relay passes on the arguments as the script gave them, display time included, so the
  // receiver can split them in the same way.
  game.RelayScriptCall(name, arguments, count, nullptr, 1, 1);
}

// RunMessageFunction treats every name other than "Message" as a log message, so a name added here
// without its own branch there ends up in the log.
bool IsMessageFunction(const char* name) {
  return std::strcmp(name, "Message") == 0 || std::strcmp(name, "DebugMessage") == 0 ||
         std::strcmp(name, "LogMessage") == 0;
}

// The target of an AI entry named by a text: a target keyword goes into both target fields;
// otherwise the element of that worldID ("Hero" the main character), reported when none has it.
WorldElem* TextTarget(const ScriptCall& call, const String& text, KI_StratEntry& entry) {
  // Keywords are tried first, so an element whose worldID equals a keyword can't be reached by
  // that text. With a keyword the result is null and the choice travels in the entry alone; a null
  // with a report means an empty or unknown name.
  const int keyword = ParseTargetName(text.CStr());
  if (keyword >= 0) {
    entry.target = entry.positionTarget = keyword;
    return nullptr;
  }
  WorldElem* target = text.IsEmpty() ? nullptr : call.world.FindObjByName(text.CStr(), nullptr);
  if (!target) call.game.ScriptError("AI target not found for %s", call.Str(1).CStr());
  return target;
}

// "SetAI" and "AddAI": a strategy entry built from the arguments, handed to the creature's
// strategy-entry execution (replacing its current entry, or appended to its queue), after
// which the creature's current AI action runs once.
void RunAIFunction(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(game, name, arguments, count);
  // Argument 0 is the creature's id, 1 the AI type, 2 an id text or a target, 3 a target; what
  // follows from 4 on differs between the two functions.
  if (count < 3 || !call.IsInt(0) || !call.IsString(1)) {
    call.InvalidArguments();
    return;
  }
  // An id that leads to no creature ends the call without a report.
  auto* creature = dynamic_cast<CreatureObj*>(call.Obj(0));
  if (!creature || !creature->IsCreature()) return;
  const bool append = std::strcmp(name, "AddAI") == 0;
  const String type = call.Str(1);
  KI_StratEntry entry;
  if (strcasecmp(type.CStr(), "ACTION") == 0) {
    entry.kind = kStratAction;
  } else {
    entry.kind = ParseMovementKeyword(type.CStr());
    if (entry.kind == kStratUnknown) game.ScriptError("Unknown AI type in script: %s", type.CStr());
  }
  // The third text is kept as the entry's id for every kind, even where the code below also uses
  // it to find the target.
  if (call.IsString(2)) entry.id = call.Str(2);

  WorldElem* target = nullptr;
  if (entry.kind == kStratGoto || entry.kind == kStratAimAt) {
    if (call.IsString(2)) {
      // A keyword of the third or else the fourth argument; else the worldID of the third,
      // or of the fourth when the third is empty.
      const String third = call.Str(2), fourth = call.Str(3);
      const bool thirdIsKeyword = ParseTargetName(third.CStr()) >= 0;
      // A keyword in the fourth argument beats a plain worldID in the third: with "gate" third and
      // a keyword fourth, the keyword is the target and "gate" remains only as the id.
      const bool fourthIsKeyword = !thirdIsKeyword && ParseTargetName(fourth.CStr()) >= 0;
      target = TextTarget(call, thirdIsKeyword || (!fourthIsKeyword && !third.IsEmpty()) ? third : fourth, entry);
    } else {
      // Keywords are 0 or above, so -1 in both fields says that the target is the element itself,
      // given by number.
      entry.target = entry.positionTarget = -1;
      target = call.Obj(2);
    }
  } else if (call.IsString(3) && !call.Str(3).IsEmpty()) {
    target = TextTarget(call, call.Str(3), entry);
  } else if (call.IsInt(3)) {
    entry.target = entry.positionTarget = -1;
    target = call.Obj(3);
  } else {
    // With no usable fourth argument the creature is its own target.
    target = creature;
  }

  if (!append) {
    // SetAI reads priority, force time, flee distance and finish script from arguments 4 to 7,
    // with 100 and 1000 standing in for the first two.
    entry.prior = count > 4 ? call.Int(4) : 100;
    entry.maxForceTime = count > 5 ? call.Float(5) : 1000.0f;
    if (count > 6) entry.fleeDist = call.Float(6);
    if (call.IsString(7)) entry.FinishScript = call.Str(7);
  } else {
    // AddAI takes neither priority nor force time, so its flee distance and finish script sit at 4
    // and 5, and the other two fields keep the entry's own defaults.
    if (count > 4) entry.fleeDist = call.Float(4);
    if (call.IsString(5)) entry.FinishScript = call.Str(5);
  }
  entry.FindBetterWay = false;
  // The entry must be in place before StartAIAction, which runs whatever action is current after
  // it.
  creature->ExecuteStrategyEntry(nullptr, entry, target, append);
  creature->StartAIAction();
}


// --- built-in variables -----------------------------------------------------------------------

enum class IndexKind { None, NoneOrZero, Array };

// The size is the first index that is out of range; it is not looked at for names of kind None.
struct BuiltIn {
  const char* name;
  IndexKind index;
  int size;
};

// The read order of the built-in names.
constexpr BuiltIn kReadable[] = {
    {"mc_Name", IndexKind::None, 0},       {"mc_ID", IndexKind::NoneOrZero, 1},
    {"mc_posX", IndexKind::None, 0},       {"mc_posY", IndexKind::None, 0},
    {"dlgAnswer", IndexKind::None, 0},     {"obj", IndexKind::Array, WorldCtrl::kScriptObjectCount},
    {"objList", IndexKind::Array, WorldCtrl::kIdScratchSize}, {"iTmp", IndexKind::Array, ScriptVariablesGame::kTempCount},
    {"fTmp", IndexKind::Array, ScriptVariablesGame::kTempCount}, {"sTmp", IndexKind::Array, ScriptVariablesGame::kTempCount},
};

// The write order of the built-in names.
constexpr BuiltIn kWritable[] = {
    {"iTmp", IndexKind::Array, ScriptVariablesGame::kTempCount},
    {"fTmp", IndexKind::Array, ScriptVariablesGame::kTempCount},
    {"sTmp", IndexKind::Array, ScriptVariablesGame::kTempCount},
    {"mc_Name", IndexKind::None, 0},
    {"mc_Level", IndexKind::None, 0},
    {"mc_ID", IndexKind::NoneOrZero, 1},
    {"dlgAnswer", IndexKind::None, 0},
    {"obj", IndexKind::Array, WorldCtrl::kScriptObjectCount},
    {"objList", IndexKind::Array, WorldCtrl::kIdScratchSize},
};

// The search is exact and case-sensitive, and null means that the name is no built-in of this
// table.
template <size_t N>
const BuiltIn* FindBuiltIn(const BuiltIn (&table)[N], const char* name) {
  for (const BuiltIn& b : table)
    if (std::strcmp(b.name, name) == 0) return &b;
  return nullptr;
}

// Checks the index of a built-in; -1 counts as 0 for the names that take one. False after a
// report (reads report a stray index, writes ignore it).
bool CheckBuiltInIndex(GameCtrl& game, const BuiltIn& b, const char* name, int& index, bool reading) {
  if (b.index == IndexKind::None) {
    if (index != -1 && reading) {
      game.ScriptError("Variable '%s' has no index", name);
      return false;
    }
    index = 0;
    return true;
  }
  // Both remaining kinds share this path: a plain iTmp means iTmp[0], and the size of 1 lets mc_ID
  // take no index or 0 only. An index of -2 is not turned into 0 and gets reported.
  if (index == -1) index = 0;
  if (index < 0 || index >= b.size) {
    game.ScriptError("Invalid index (%i) for variable '%s'", index, name);
    return false;
  }
  return true;
}

// The return value says that the name is a built-in, not that the read worked. After a bad index
// it is still true, which keeps ScriptGetVariableCallback from searching the other variables and
// reporting the name a second time.
bool ReadBuiltIn(GameCtrl& game, const char* name, int index, ScriptArgument& result) {
  const BuiltIn* b = FindBuiltIn(kReadable, name);
  if (!b) return false;
  result = NotHandled();
  if (!CheckBuiltInIndex(game, *b, name, index, true)) return true;
  ScriptVariablesGame& vars = game.GetScriptVariables();
  WorldCtrl& world = game.GetWorld();
  CreatureObj* hero = game.GetMainCharacterMember();
  if (std::strcmp(name, "mc_Name") == 0) {
    // The read gives this fixed text, whatever name was last written to mc_Name.
    result.SetString("@Hero");
  } else if (std::strcmp(name, "mc_ID") == 0) {
    CreatureObj* main = game.GetMainCharacter();
    if (!main) game.ScriptError("Tried to get mc_ID, but no main character exists");
    result.SetInt(main ? main->objectId : 0);
  } else if (std::strcmp(name, "mc_posX") == 0 || std::strcmp(name, "mc_posY") == 0) {
    if (!hero) game.ScriptError("Tried to get %s, but no main character exists", name);
    // Character 6 is the one after "mc_pos", so it tells X from Y. Without a main character the
    // script gets 0.0 after the report.
    result.SetFloat(hero ? (name[6] == 'X' ? hero->GetPos().x : hero->GetPos().y) : 0.0f);
  } else if (std::strcmp(name, "dlgAnswer") == 0) {
    result.SetInt(vars.dlgAnswer);
  } else if (std::strcmp(name, "obj") == 0) {
    result.SetInt(world.GetScriptObject(index));
  } else if (std::strcmp(name, "objList") == 0) {
    result.SetInt(world.GetObjList()[index]);
  } else if (std::strcmp(name, "iTmp") == 0) {
    result.SetInt(vars.iTmp[index]);
  } else if (std::strcmp(name, "fTmp") == 0) {
    result.SetFloat(vars.fTmp[index]);
  } else {
    // This branch takes whatever name is left, at present sTmp alone; a name added to kReadable
    // needs its own branch above.
    result.SetString(vars.sTmp[index]);
  }
  return true;
}

bool WriteBuiltIn(GameCtrl& game, const char* name, int index, const ScriptArgument& value) {
  const BuiltIn* b = FindBuiltIn(kWritable, name);
  if (!b) return false;
  // The read-only names stand in kWritable so that a write to them is claimed and reported here.
  // mc_posX and mc_posY are not in that table, so a write to them goes on to the script variables.
  if (std::strcmp(name, "mc_Level") == 0 || std::strcmp(name, "mc_ID") == 0 ||
      std::strcmp(name, "dlgAnswer") == 0) {
    game.ScriptError("Variable '%s' is read only ", name);
    return true;
  }
  if (!CheckBuiltInIndex(game, *b, name, index, false)) return true;
  ScriptVariablesGame& vars = game.GetScriptVariables();
  WorldCtrl& world = game.GetWorld();
  if (std::strcmp(name, "iTmp") == 0) {
    // The three scratch arrays don't convert: a value of another type stores zero or an empty
    // text, so Int 3 written to fTmp[0] leaves 0.0 there. obj and objList go through GetInt
    // instead.
    vars.iTmp[index] = value.type == kScriptInt ? value.intValue : 0;
  } else if (std::strcmp(name, "fTmp") == 0) {
    vars.fTmp[index] = value.type == kScriptFloat ? float(value.floatValue) : 0.0f;
  } else if (std::strcmp(name, "sTmp") == 0) {
    vars.sTmp[index] = value.type == kScriptString ? value.text : String();
  } else if (std::strcmp(name, "mc_Name") == 0) {
    // Without a main character there is nobody to rename.
    if (CreatureObj* hero = game.GetMainCharacterMember())
      hero->SetName(wString(value.type == kScriptString ? value.text.CStr() : ""));
  } else if (std::strcmp(name, "obj") == 0) {
    world.SetScriptObject(index, value.GetInt());
  } else {
    world.GetObjList()[index] = value.GetInt();
  }
  return true;
}

}  // namespace

// The first character of a name chooses the table: a lower-case ASCII letter counts as its
// upper-case form; below 'H' in signed byte order (so every byte of 128 and above too) is A-G.
bool IsAtoGName(const char* name) {
  // The explicit signed type keeps the split the same where plain char is unsigned. "getX" gives
  // 'G' and is true, "hide" gives 'H' and is false; a digit or an empty name is true, an
  // underscore false.
  signed char c = static_cast<signed char>(name[0]);
  if (c >= 'a' && c <= 'z') c = static_cast<signed char>(c - 'a' + 'A');
  return c < 'H';
}

ScriptArgument ScriptCallFunctionCallback(GameCtrl& game, const char* name, ScriptArgument* arguments, int count) {
  return DispatchGameScriptFunction(game, name, arguments, count, 0);
}

ScriptArgument DispatchGameScriptFunction(GameCtrl& game, const char* name, ScriptArgument* arguments, int count,
                                          uint8_t remote) {
  ScriptArgument result;
  // Global scripts come first, so a script function can take the place of any engine function of
  // the same name, even Message or SetAI.
  if (game.GetWorld().CallGlobalScriptFunction(name, arguments, count, result)) return result;
  // The failed attempt had the result by reference, so it is reset before the next layers use it.
  result = ScriptArgument();
  if (IsMessageFunction(name)) {
    RunMessageFunction(game, name, arguments, count);
    return result;
  }
  if (std::strcmp(name, "SetAI") == 0 || std::strcmp(name, "AddAI") == 0) {
    RunAIFunction(game, name, arguments, count);
    return result;
  }
  // A function that claims the call but leaves the type kScriptNoType counts as not handled, and
  // the engine tables get their turn.
  if (game.CallGameScriptFunction(result, name, arguments, count, remote) && result.type != kScriptNoType)
    return result;
  return IsAtoGName(name) ? RunGameScriptFunctionAtoG(game, name, arguments, count)
                          : RunGameScriptFunctionHtoZ(game, name, arguments, count);
}

ScriptArgument ScriptGetVariableCallback(GameCtrl& game, const char* name, int index) {
  ScriptArgument result;
  // An object variable hides a built-in of the same name, and a built-in hides a script variable.
  if (game.GetScriptObjectVariable(result, name, index) && result.type != kScriptNoType) return result;
  if (ReadBuiltIn(game, name, index, result)) return result;
  bool found = false;
  if (ScriptArgument* variable = game.FindScriptVariable(index, name, &found)) return *variable;
  // A null variable with found set draws no "not defined" report, but the read still fails.
  if (!found) game.ScriptError("Variable '%s' is not defined", name);
  return NotHandled();
}

void ScriptSetVariableCallback(GameCtrl& game, const char* name, int index, const ScriptArgument& value) {
  // The layers are asked in the same order as in a read, so a name that both accept leads to the
  // same place.
  if (game.SetScriptObjectVariable(name, index, value)) return;
  if (WriteBuiltIn(game, name, index, value)) return;
  bool found = false;
  if (ScriptArgument* variable = game.FindScriptVariable(index, name, &found)) {
    *variable = value;
    return;
  }
  if (!found) game.ScriptError("Variable '%s' is not defined", name);
}

String GetCurrentScriptName(WorldCtrl& world, String& script) {
  ScriptReaderGameEngine* reader = world.GetRunningScriptReader();
  String label;
  if (!reader) {
    world.Warning("Internal error: Can not determine current script");
    return label;
  }
  const char* file = reader->GetCurrentFileName();
  label.Format("*inline:RunScript:'%s',line:%i*", file ? file : "", reader->GetCurrentLine());
  const int length = script.GetLength();
  auto endsWith = [&](const char* suffix) {
    // The length test comes first, since a script text shorter than the suffix would put the
    // compared pointer before its start.
    const int n = int(std::strlen(suffix));
    return length >= n && strcasecmp(script.CStr() + length - n, suffix) == 0;
  };
  // Only a text that ends like a file name, in upper or lower case, is changed; inline code stays
  // as it came. Without a running reader the function has already returned an empty label and left
  // the text alone.
  if (endsWith(".c") || endsWith(".cpp")) reader->ResolvePathFromCurrentFile(script);
  return label;
}
