#pragma once
// One call of a game script function as every function table sees it: the name, the
// arguments (those past the count read as void), the conversions of the argument types and
// the checks and reports the tables share.

#include <string>

#include "script/ScriptArgument.h"

class GameCtrl;
class VSD_LightIntern;
class VSD_WallIntern;
class WorldCtrl;
class WorldElem;

class ScriptCall {
 public:
  ScriptCall(GameCtrl& game, const char* name, ScriptArgument* arguments, int count);

  const char* Name() const { return name; }
  int Count() const { return count; }
  // The arguments as the handler received them (for relays).
  ScriptArgument* Arguments() const { return arguments; }
  // The argument; a void value past the count.
  const ScriptArgument& Arg(int i) const;
  int Type(int i) const { return Arg(i).type; }
  bool IsInt(int i) const { return Type(i) == kScriptInt; }
  bool IsFloat(int i) const { return Type(i) == kScriptFloat; }
  bool IsNum(int i) const { return IsInt(i) || IsFloat(i); }
  bool IsString(int i) const { return Type(i) == kScriptString; }

  // Int: unchanged; Float: truncated toward zero; String and void: 0.
  int Int(int i) const;
  // A 1-based number (a slot, a variable, a cycle) as a 0-based index: Int less one; the
  // lowest Int, which has no number below it, stays itself (out of every range).
  int Index(int i) const;
  // Int converted, Float narrowed to single precision; String and void: 0. A number that is no
  // single-precision number (NaN, an infinity, beyond the float range) is the script error
  // "Invalid number in function %s" and reads as 0: the functions never see it.
  float Float(int i) const;
  // The text of a String; the empty text for every other type.
  String Str(int i) const;

  // The arguments from first on printed one after another without separators, as the message
  // and log functions write them: an Int as "%i", a Float with the scripts' digit count of
  // decimals, a String as its text, any other type as nothing; at most kTextLimit characters.
  static constexpr int kTextLimit = 4095;
  std::string Text(int first) const;

  // Reports "Invalid arguments in function %s" through the controller's script message.
  void InvalidArguments() const;
  // Whether the count lies in [least, most] (most below 0: no upper bound); otherwise the
  // report above and false.
  bool Accepts(int least, int most) const;
  // The report above when the arguments are bad (a required type missing); answers bad.
  bool Refuse(bool bad) const {
    if (bad) InvalidArguments();
    return bad;
  }
  static constexpr int kAnyCount = 32;
  // The element of the argument's id; an id that names nothing raises world control's
  // script error "Invalid object: %i", which ends the handler and the running script.
  WorldElem* Obj(int i) const;
  // The wall or light of the argument's id, raising "Invalid wall: %i" ("Invalid light: %i")
  // like Obj.
  VSD_WallIntern* Wall(int i) const;
  VSD_LightIntern* Light(int i) const;
  // Hands the call on to the controller's relay with the element and the two flags.
  void Relay(WorldElem* element, int flag1, int flag2) const;

  // The results the handlers give: a float result keeps single precision, a double its own.
  static ScriptArgument IntResult(int value);
  static ScriptArgument FloatResult(float value);
  static ScriptArgument FloatResult(double value);
  static ScriptArgument TextResult(const String& value);

  GameCtrl& game;
  WorldCtrl& world;

 private:
  const char* name;
  ScriptArgument* arguments;
  int count;
};
