// Calls: argument lists, script functions with their call frames, the built-in functions
// and the host's call-function callback.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "script/ScriptInternal.h"
#include "script/ScriptPlanInline.h"
#include "script/ScriptReader.h"

using namespace script_internal;

namespace {

constexpr int kMaxArguments = 32;
// Calls of Int functions with up to this many arguments pass them as plain integers.
constexpr size_t kMaxIntCallArguments = ScriptIntBody::kMaxArguments;

// The name id fills the upper 32 bits and the argument count the lower ones, so one name may stand
// for several functions as long as their counts differ. The unsigned cast keeps a count from
// spreading its sign into the id half.
int64_t FunctionKey(int32_t lowerId, int count) { return (static_cast<int64_t>(lowerId) << 32) | static_cast<uint32_t>(count); }

bool IsNumber(const ScriptArgument& a) { return a.type == kScriptInt || a.type == kScriptFloat; }
double AsDouble(const ScriptArgument& a) { return a.type == kScriptInt ? static_cast<double>(a.intValue) : a.floatValue; }

// A random float in [0, limit) for positive limits, never the limit itself.
float BelowLimit(float value, float limit) {
  // A product such as r * limit can round up to the limit in single precision although r is below
  // 1; the next float toward 0 then takes its place. Zero, negative and NaN limits leave the value
  // as it is.
  if (limit > 0.0f && value >= limit) return std::nextafter(limit, 0.0f);
  return value;
}

// The text of an Int as "%i" prints it, into buffer (12 bytes at least); its length.
int FormatInt(int32_t value, char* buffer) {
  // The longest text, "-2147483648", has 11 characters and fills the 12 bytes of the caller's
  // buffer together with the terminator.
  char digits[12];
  int n = 0;
  // Taken in 64 bits: the smallest Int has no positive counterpart in 32.
  int64_t rest = value < 0 ? -static_cast<int64_t>(value) : value;
  // The digits come out last first: 120 gives 0, 2, 1, which the later loop writes in reverse.
  // Testing at the end lets 0 yield one digit.
  do {
    digits[n++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest);
  int length = 0;
  if (value < 0) buffer[length++] = '-';
  while (n) buffer[length++] = digits[--n];
  buffer[length] = 0;
  return length;
}

// A text read as a double and truncated to an Int. A text of only an optional sign and 1 to
// 9 decimal digits, which strtod reads exactly, is read at once.
int32_t TextToInt(const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int32_t value = 0;
  int digits = 0;
  // Nine digits reach 999999999 at most, so the sum can not overflow an Int.
  for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits) value = value * 10 + (*p - '0');
  // Anything left over, be it a tenth digit, a point or a blank, sends the whole text to strtod
  // from its start: "12.9" gives 12, "3000000000" the smallest Int, and a text without a number 0.
  if (*p || digits == 0) return ScriptDoubleToInt(std::strtod(text, nullptr));
  return negative ? -value : value;
}

}  // namespace

// Expects the reader just behind the opening parenthesis. It reads the parameters, notes where the
// body starts and skips the body without running it; a later call jumps to that position.
void ScriptReader::DeclareFunction(const Token& nameToken, int returnType) {
  ScriptFunctionInfo info;
  info.name = nameToken.text.c_str();
  info.returnType = returnType;
  const Token* n = &Next();
  if (n->kind == kTokenOperator && n->op == kOpCloseParen) {
    Advance();
  } else {
    for (;;) {
      const Token& type = Next();
      Advance();
      if (type.kind != kTokenName || !(type.keyword == kKeyInt || type.keyword == kKeyFloat || type.keyword == kKeyString))
        Fail("Invalid function declaration");
      const Token& name = Next();
      Advance();
      if (name.kind != kTokenName || name.keyword != kKeyNone) Fail("Invalid function declaration");
      ScriptStackVariable& p = info.parameters.emplace_back();
      p.name = name.text.c_str();
      info.parameterIds.push_back(name.nameId);
      p.value.type = type.keyword == kKeyInt ? kScriptInt : type.keyword == kKeyFloat ? kScriptFloat : kScriptString;
      const Token& after = Next();
      Advance();
      if (after.kind == kTokenOperator && after.op == kOpComma) continue;
      if (after.kind == kTokenOperator && after.op == kOpCloseParen) break;
      Fail("Invalid function declaration");
    }
  }
  info.parameterCount = static_cast<int32_t>(info.parameters.size());
  // A function without parameters keeps this flag too, as the loop then finds nothing against it.
  info.intOnly = returnType == kScriptInt;
  for (const ScriptStackVariable& parameter : info.parameters)
    if (parameter.value.type != kScriptInt) info.intOnly = false;
  if (info.intOnly) {
    // Two parameters of one name: sorted, so that a long list costs no more than its sort.
    std::vector<int32_t> ids = info.parameterIds;
    std::sort(ids.begin(), ids.end());
    // Clearing the flag sends calls down the general path of CallScriptFunctionInto, whose check
    // reports the repeated name. The integer paths have no such check and rely on this.
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) info.intOnly = false;
  }
  const Token& open = Next();
  Advance();
  if (open.kind == kTokenOperator && open.op == kOpSemicolon) Fail("Function prototypes not supported");
  if (!(open.kind == kTokenOperator && open.op == kOpOpenBrace)) Fail("Invalid function declaration");
  // The position of the first token behind the opening brace, to be taken before the skip moves tp
  // past the block.
  info.bodyStart = tp;
  SkipPiece(kSkipBlock);
  // A checking pass has now read the declaration and leaves the function table as it was.
  if (checkOnly) return;
  // Only the name and the number of parameters tell functions apart: f(int a) and f(int a, int b)
  // can live together, f(int a) and f(string a) can not.
  auto [it, inserted] = functions.try_emplace(FunctionKey(nameToken.lowerId, info.parameterCount));
  if (!inserted) Fail("Overloaded function '%s' must be distinguishable by number of arguments", nameToken.text.c_str());
  it->second = std::move(info);
  // Name tokens cache their lookups together with this number, failed ones included. Without the
  // step, a call site that found nothing earlier could go on missing the new function.
  ++functionGeneration;
}

// Runs the arguments from left to right and hands them to CallBuiltin, which looks for a script
// function first. A checking pass skips the parenthesis unread and answers with the no-value type.
ScriptArgument ScriptReader::ReadCallArguments(const Token& nameToken) {
  if (checkOnly) {
    SkipPiece(kSkipParenthesis);
    ScriptArgument none;
    none.type = kScriptNoValue;
    return none;
  }
  ArgumentBuffer arguments;
  const Token& first = Next();
  if (first.kind == kTokenOperator && first.op == kOpCloseParen) {
    Advance();
  } else {
    Completion c;
    for (;;) {
      // Tested before the next argument runs, so that a 33rd one fails without having had any
      // effect.
      if (arguments.count == kMaxArguments) Fail("Too many arguments (>%i) in function call", kMaxArguments);
      // The completion names what ended the argument: a comma asks for another, a closing
      // parenthesis ends the list, and anything else is an error.
      arguments.Push(ExecutePiece(kSkipArgument, c));
      if (c != kCompletionComma) break;
    }
    if (c != kCompletionCloseParen) Fail("Invalid block in function call");
  }
  return CallBuiltin(arguments.count, arguments.data(), nameToken);
}

// The result tells whether a function of this name and count exists, not how its run went; errors
// leave as exceptions.
bool ScriptReader::TryCallScriptFunctionById(int32_t lowerId, const char* name, ScriptArgument* arguments, int count,
                                             ScriptArgument* out) {
  if (functions.empty()) return false;
  auto it = functions.find(FunctionKey(lowerId, count));
  if (it == functions.end()) return false;
  // For a checking pass the existence is enough: the function does not run and out stays
  // untouched.
  if (checkOnly) return true;
  (void)name;  // kept for the callers' messages; the key is the interned lower-case name
  ScriptArgument value = CallScriptFunction(it->second, arguments, count);
  if (out) *out = std::move(value);
  return true;
}

bool ScriptReader::TryCallScriptFunction(const String& name, ScriptArgument* arguments, int count, ScriptArgument* out) {
  std::string lower(name.CStr());
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  // Looks the name up without adding it. A name that has no id can not belong to a declared
  // function, so hosts may ask for unknown names without growing the table.
  auto id = nameIds.find(lower);
  if (id == nameIds.end()) return false;
  return TryCallScriptFunctionById(id->second, name.CStr(), arguments, count, out);
}

// The host's entry to script functions by name. False means that no function has this name and
// count; a run that was stopped or aborted still counts as handled and returns true, with out
// possibly unchanged.
bool ScriptReader::CallFunction(const char* name, ScriptArgument* arguments, int count, ScriptArgument* out) {
  // The call may come from another thread's stack than a held run's (a yielded script).
  const int savedTp = tp;
  const int savedDepth = executionDepth;
  const char* savedBase = stackBase;
  char here;
  // The depth already counted applies only if its stack base lies within 16 MiB of this frame. On
  // another stack the count starts again at zero, and the destructor of restore puts the old depth
  // and base back however the call ends.
  const bool sameStack = executionDepth > 0 && stackBase && std::llabs(stackBase - &here) < 16 * 1024 * 1024;
  if (!sameStack) executionDepth = 0;
  struct Restore {
    ScriptReader& r;
    int depth;
    const char* base;
    ~Restore() {
      r.executionDepth = depth;
      r.stackBase = base;
    }
  } restore{*this, savedDepth, savedBase};
  // The marks for unwind. A normal return does not need them, because CallScriptFunctionInto pops
  // its own frame and restores tp itself; an exception passes over both steps.
  const size_t savedFrames = frameDepth;
  const size_t savedList = list.size();
  // A call that ends by an error or a stop leaves no frame behind for the next one.
  auto unwind = [&]() {
    while (frameDepth > savedFrames) PopFrame();
    if (list.size() > savedList) list.resize(savedList);
    tp = savedTp;
  };
  try {
    return TryCallScriptFunction(String(name), arguments, count, out);
  } catch (const ScriptStopped&) {
    unwind();
    return true;
  } catch (const ScriptAbort&) {
    unwind();
    return true;
  } catch (...) {
    // Other exceptions still reach the caller, but with the frames, the list and the position put
    // back first.
    unwind();
    throw;
  }
}

ScriptArgument ScriptReader::CallScriptFunction(const ScriptFunctionInfo& function, ScriptArgument* arguments, int count) {
  ScriptArgument out;
  CallScriptFunctionInto(function, arguments, count, out);
  return out;
}

// Binds the arguments to a new frame, runs the body from its own position and converts the result
// to the declared type. It takes one of three ways: a body on plain integers, the compiled block,
// or the tokens read from tp. The frame and tp are put back on normal return only.
void ScriptReader::CallScriptFunctionInto(const ScriptFunctionInfo& function, ScriptArgument* arguments, int count,
                                          ScriptArgument& out) {
  // The lookup key holds the count, so a mismatch means that the function was found for another
  // number of arguments.
  if (function.parameterCount != count) Fail("Internal error: inconsistent number of arguments");
  const int savedTp = tp;
  tp = function.bodyStart;
  if (frameDepth >= kMaxFrames) Fail("Stack overflow: more than 256 function iterations");
  if (function.intOnly && compiling && !checkOnly && count <= static_cast<int>(kMaxIntCallArguments)) {
    // Int arguments to a body compiled on plain integers: no conversion, the same value.
    int32_t values[kMaxIntCallArguments];
    int plain = 0;
    // Stops at the first argument that is not an Int. With 1, 2.5, 3 plain ends at 1, which
    // differs from count, and the general path below converts all three.
    while (plain < count && arguments[plain].type == kScriptInt) {
      values[plain] = arguments[plain].intValue;
      ++plain;
    }
    const ScriptIntBody* body = plain == count ? IntBodyOf(function) : nullptr;
    if (body && IntBodyReady(*body)) {
      out.SetInt(CallIntBody(function, *body, values));
      tp = savedTp;
      return;
    }
  }
  Frame* frame = PushFrame();
  // Each argument converted to its parameter's type (no conversion is an error).
  for (int i = 0; i < count; ++i) {
    const ScriptStackVariable& p = function.parameters[static_cast<size_t>(i)];
    const int32_t id = function.parameterIds[static_cast<size_t>(i)];
    // Entry k of the new frame belongs to parameter k, so comparing with the entries before i
    // finds an earlier parameter of the same name.
    for (int k = 0; k < i; ++k)
      if (frame->ids[static_cast<size_t>(k)] == id) Fail("Variable '%s' already in stack", p.name.CStr());
    ScriptArgument& a = arguments[i];
    if (p.value.type == kScriptInt && a.type == kScriptInt && frame->TryPushInt(id, a.intValue)) continue;
    ScriptStackVariable& v = frame->Push(id, p.name.CStr());
    // The type has to be set before ConvertFrom, which converts to the type its target already
    // has. An Int 3 for a float parameter becomes 3.0, while a String for an int parameter becomes
    // 0.
    v.value.type = p.value.type;
    if (p.value.type == kScriptInt && a.type == kScriptInt) v.value.intValue = a.intValue;
    else v.value.ConvertFrom(a);
  }
  Completion c;
  ScriptArgument value;
  // Done before the test below, which reads compiledBody: a pointer left from an older epoch is
  // renewed here. A body without a compiled block is run from its tokens instead.
  if (!checkOnly) CompiledFunctionBody(function);
  if (compiling && function.compiledBody && !checkOnly) {
    CheckStop();
    c = RunBlock(*static_cast<const Node*>(function.compiledBody), value);
  } else {
    value = ExecutePiece(kSkipBlock, c);
  }
  // Only a missing or a surplus value is an error here. A value of another type, such as a Float
  // from an int function, passes these checks and is converted further down.
  if (value.type == kScriptVoid && function.returnType != kScriptVoid)
    Fail("Invalid return type for function '%s'", function.name.CStr());
  if (c != kCompletionCloseBrace && c != kCompletionReturn && c != kCompletionExit)
    Fail("Invalid return type for function '%s'", function.name.CStr());
  if (value.type != kScriptVoid && function.returnType == kScriptVoid)
    Fail("Function '%s' can not return a value", function.name.CStr());
  // value is held outside the frame, so the result outlives the variables it was computed from.
  PopFrame();
  if (function.returnType == kScriptInt && value.type == kScriptInt) {
    out.SetInt(value.intValue);
  } else if (function.returnType == kScriptString && value.type == kScriptString) {
    // Clears the numbers that out may still hold, then moves the text in without copying it.
    out.SetVoid();
    out.type = kScriptString;
    out.text = std::move(value.text);
  } else {
    // An int function that returns 2.7 gives 2, and a string function that returns a number gives
    // an empty text. A Float passes through here as well and is rounded to single precision by
    // ConvertFrom.
    ScriptArgument converted;
    converted.type = function.returnType;
    converted.ConvertFrom(value);
    out = std::move(converted);
  }
  tp = savedTp;
}

// The pointer into nodes holds for one compiledEpoch; a new epoch makes the next call look the
// block up again. A null result is cached too, so a body without a block is not searched for at
// each call.
const ScriptReader::Node* ScriptReader::CompiledFunctionBody(const ScriptFunctionInfo& function) {
  if (function.compiledEpoch != compiledEpoch) {
    // The body's block as the piece executor would find it.
    EnsureCompiledTables();
    const int32_t block = CompiledBlockAt(function.bodyStart);
    function.compiledBody = block >= 0 ? &nodes[static_cast<size_t>(block)] : nullptr;
    function.compiledEpoch = compiledEpoch;
  }
  return static_cast<const Node*>(function.compiledBody);
}

// Returns true with the value in result and out not filled, or false with the complete value in
// out. The caller has to test the return value before it reads either one.
bool ScriptReader::ReadPlanCallInt(const Plan& plan, size_t slot, int32_t& result, ScriptArgument& out) {
  const PlanCall& call = plan.calls[static_cast<size_t>(plan.callOf[slot])];
  const size_t count = call.arguments.size();
  const ScriptFunctionInfo* function = nullptr;
  // Finding the function before its arguments changes nothing: the lookup only caches.
  if (call.direct && !checkOnly && compiling && count <= kMaxIntCallArguments)
    function = FindCalledFunction(*plan.slotData[slot].token, static_cast<int>(count));
  // The body is compiled here rather than at its first general call, so that a compiled
  // form of it serves the first call too.
  if (!function || !function->intOnly || frameDepth >= kMaxFrames || !CompiledFunctionBody(*function)) {
    // No argument has been evaluated yet, so the general call can take over as a whole without
    // repeating any effect.
    ReadPlanCall(plan, slot, out);
    return false;
  }
  // What ReadPlanCall and CallScriptFunctionInto do, in the same order, with the
  // arguments and the parameters kept as plain integers.
  const int32_t at = plan.slotData[slot].at;
  // With at on the function's name, the parenthesis is at + 1 and the first argument at + 2.
  tp = at + 2;
  NestingGuard guard(executionDepth, stackBase);
  if (guard.TooDeep()) Fail("Too many nested blocks (>%i)", kMaxNesting);
  int32_t values[kMaxIntCallArguments];
  // An empty list has its closing parenthesis at at + 2, so the position moves one token further
  // to lie behind it.
  if (count == 0) tp = at + 3;
  {
    ScriptArgument other;
    for (size_t j = 0; j < count; ++j) {
      CheckStop();
      // True leaves a plain integer in values[j]; otherwise the argument's value is in other.
      if (EvalPlanInt(*call.arguments[j], values[j], other)) continue;
      // An argument of another kind: the general call from here on.
      ArgumentBuffer arguments;
      // The arguments before j are rebuilt from their stored integers, since evaluating them again
      // would repeat their effects. In f(1, 2.5, g()) the 1 is copied, the 2.5 moved, and g() runs
      // for the first time below.
      for (size_t i = 0; i < j; ++i) arguments.PushEmpty().SetInt(values[i]);
      arguments.Push(std::move(other));
      for (size_t i = j + 1; i < count; ++i) {
        CheckStop();
        EvalPlan(*call.arguments[i], arguments.PushEmpty());
      }
      CallScriptFunctionInto(*function, arguments.data(), arguments.count, out);
      // CallScriptFunctionInto returned tp to where the arguments left it; reading has to go on
      // behind the whole call.
      tp = plan.callEnds[slot];
      return false;
    }
  }
  if (function->compiledEpoch != compiledEpoch || !compiling) {
    // The arguments' own calls forgot the compiled body.
    ArgumentBuffer arguments;
    // The values are already computed, so they are only wrapped again; CallScriptFunctionInto then
    // finds the body anew for the current epoch.
    for (size_t i = 0; i < count; ++i) arguments.PushEmpty().SetInt(values[i]);
    CallScriptFunctionInto(*function, arguments.data(), arguments.count, out);
    tp = plan.callEnds[slot];
    return false;
  }
  if (const ScriptIntBody* body = IntBodyOf(*function); body && IntBodyReady(*body)) {
    result = CallIntBody(*function, *body, values);
    tp = plan.callEnds[slot];
    return true;
  }
  tp = function->bodyStart;
  Frame* frame = PushFrame();
  // No check for repeated names is needed here: DeclareFunction clears intOnly for such functions,
  // and they never get this far.
  for (size_t i = 0; i < count; ++i) {
    const int32_t id = function->parameterIds[i];
    if (frame->TryPushInt(id, values[i])) continue;
    ScriptStackVariable& v = frame->Push(id, function->parameters[i].name.CStr());
    v.value.type = kScriptInt;
    v.value.intValue = values[i];
  }
  // The block checks the stop flag before its first statement.
  ScriptArgument value;
  const Completion c = RunBlock(*static_cast<const Node*>(function->compiledBody), value);
  if (value.type == kScriptVoid) Fail("Invalid return type for function '%s'", function->name.CStr());
  if (c != kCompletionCloseBrace && c != kCompletionReturn && c != kCompletionExit)
    Fail("Invalid return type for function '%s'", function->name.CStr());
  PopFrame();
  tp = plan.callEnds[slot];
  if (value.type == kScriptInt) {
    result = value.intValue;
    return true;
  }
  // The body returned another type, for instance 2.7, which becomes Int 2 in out. A false return
  // therefore does not mean that the value is not an Int.
  ScriptArgument converted;
  converted.type = kScriptInt;
  converted.ConvertFrom(value);
  out = std::move(converted);
  return false;
}

// Stores the outcome in the token along with the generation and the count it is valid for. A
// failed search is stored as null, which spares built-in and host calls from searching the table
// again.
const ScriptFunctionInfo* ScriptReader::FindCalledFunctionSlow(const Token& nameToken, int count) {
  auto it = functions.find(FunctionKey(nameToken.lowerId, count));
  nameToken.cachedFunction = it == functions.end() ? nullptr : &it->second;
  nameToken.cachedGeneration = functionGeneration;
  nameToken.cachedCount = count;
  return nameToken.cachedFunction;
}

// A script function goes before a built-in or host function of the same name and count: a declared
// abs with one parameter replaces the built-in one for calls with one argument.
ScriptArgument ScriptReader::CallBuiltin(int count, ScriptArgument* arguments, const Token& nameToken) {
  ScriptArgument out;
  if (const ScriptFunctionInfo* function = FindCalledFunction(nameToken, count)) {
    if (checkOnly) return out;
    return CallScriptFunction(*function, arguments, count);
  }
  if (checkOnly) {
    out.type = kScriptNoValue;
    return out;
  }
  CallNonScriptInto(count, arguments, nameToken, out);
  return out;
}

// Tries the built-in function first and then the host. A built-in that returns false, such as deg
// with two arguments, is passed on to the host under its name.
void ScriptReader::CallNonScriptInto(int count, ScriptArgument* arguments, const Token& nameToken, ScriptArgument& out) {
  // The built-ins and the host fill a Void value, as a fresh one is.
  out.SetVoid();
  const char* name = nameToken.text.c_str();
  if (nameToken.builtin != kBuiltinNone && CallBuiltinFunction(nameToken.builtin, count, arguments, name, out)) return;
  if (!callFunction) Fail("Callback functions not set");
  // The host hands back the value it filled, out itself as a rule.
  const ScriptArgument& given = callFunction(out, name, arguments, count);
  // Copies only when the host answered with a value of its own, which also avoids assigning out to
  // itself.
  if (&given != &out) out = given;
}

// True means that out holds the result, false that the call is left to the host. Depending on the
// function, a wrong number of arguments either fails or returns false.
bool ScriptReader::CallBuiltinFunction(int code, int count, ScriptArgument* a, const char* name, ScriptArgument& out) {
  auto invalid = [&]() { Fail("Invalid parameters for function '%s'", name); };
  switch (code) {
    case kBuiltinFloat:
      if (count != 1) invalid();
      // The type is tested here because the plain getters give 0 for a String, whereas this
      // conversion reads the number in its text. A Float also keeps its full double precision.
      if (a[0].type == kScriptInt) out.SetDouble(a[0].intValue);
      else if (a[0].type == kScriptFloat) out.SetDouble(a[0].floatValue);
      else if (a[0].type == kScriptString) out.SetDouble(std::strtod(a[0].text.CStr(), nullptr));
      else Fail("Can not convert 'Void' to 'Float'");
      return true;
    case kBuiltinInt:
      if (count != 1) invalid();
      if (a[0].type == kScriptInt) out.SetInt(a[0].intValue);
      else if (a[0].type == kScriptFloat) out.SetInt(ScriptDoubleToInt(a[0].floatValue));
      else if (a[0].type == kScriptString) out.SetInt(TextToInt(a[0].text.CStr()));
      else Fail("Can not convert 'Void' to 'Int'");
      return true;
    case kBuiltinString: {
      if (count != 1) invalid();
      char buffer[64];
      if (a[0].type == kScriptInt) {
        CheckStringLength(FormatInt(a[0].intValue, buffer));
        out.SetString(buffer);
      } else if (a[0].type == kScriptFloat) {
        // "%g" prints six significant digits, so 1234567.0 becomes "1.23457e+06" and reading the
        // text back need not give the same number.
        CheckStringLength(std::snprintf(buffer, sizeof buffer, "%g", a[0].floatValue));
        out.SetString(buffer);
      } else if (a[0].type == kScriptString) {
        // A host's String may be longer than any the script could build.
        CheckStringLength(a[0].text.GetLength());
        out.SetString(a[0].text);
      } else {
        Fail("Can not convert 'Void' to 'String'");
      }
      return true;
    }
    case kBuiltinExp:
    case kBuiltinLog:
    case kBuiltinSqrt:
    case kBuiltinSin:
    case kBuiltinCos:
    case kBuiltinTan:
    case kBuiltinAsin:
    case kBuiltinAcos:
    case kBuiltinAtan:
    case kBuiltinAbs: {
      if (count != 1 || !IsNumber(a[0])) invalid();
      // Calculated in double, and the result is a Float even for an Int: abs(-3) gives 3.0. Values
      // outside a function's domain raise no script error; sqrt(-1) gives NaN.
      double x = AsDouble(a[0]);
      double r;
      switch (code) {
        case kBuiltinExp: r = std::exp(x); break;
        case kBuiltinLog: r = std::log(x); break;
        case kBuiltinSqrt: r = std::sqrt(x); break;
        case kBuiltinSin: r = std::sin(x); break;
        case kBuiltinCos: r = std::cos(x); break;
        case kBuiltinTan: r = std::tan(x); break;
        case kBuiltinAsin: r = std::asin(x); break;
        case kBuiltinAcos: r = std::acos(x); break;
        case kBuiltinAtan: r = std::atan(x); break;
        default: r = std::fabs(x); break;
      }
      out.SetDouble(r);
      return true;
    }
    case kBuiltinDeg:
    case kBuiltinRad:
      if (count != 1) return false;
      out.SetFloat(a[0].GetFloat() * (code == kBuiltinDeg ? 57.29578f : 0.01745329f));
      return true;
    case kBuiltinPow:
      if (count != 2) invalid();
      // The operands are rounded to single precision before the power is taken: pow(16777217, 1)
      // gives 16777216.
      out.SetFloat(static_cast<float>(std::pow(static_cast<double>(a[0].GetFloat()), static_cast<double>(a[1].GetFloat()))));
      return true;
    case kBuiltinRand: {
      if (count > 2) return false;
      // The shift leaves 24 bits, which a float holds exactly, so the largest r is
      // 16777215/16777216. With all 32 bits the rounding could reach 1.
      float r = static_cast<float>(static_cast<double>(NextRandom32() >> 8) / 16777216.0);
      if (count == 0) {
        out.SetFloat(r);
      } else if (count == 1) {
        float x = a[0].GetFloat();
        out.SetFloat(BelowLimit(r * x, x));
      } else {
        float lo = a[0].GetFloat(), hi = a[1].GetFloat();
        float v = lo + r * (hi - lo);
        // The sum can round up to hi: with lo 1, hi 2 and the largest r, the exact sum lies
        // halfway between 2 and the float before it. Stepping toward lo keeps hi out of the range.
        if (hi > lo && v >= hi) v = std::nextafter(hi, lo);
        out.SetFloat(v);
      }
      return true;
    }
    case kBuiltinRandInt: {
      if (count != 2) invalid();
      const int32_t lo = a[0].GetInt(), hi = a[1].GetInt();
      // The division is exact in double and r stays below 1. For lo 1 and hi 6 it is scaled by
      // 5.99999, so the truncated step runs from 0 to 5 and both ends can come up.
      const double r = static_cast<double>(NextRandom32()) / 4294967296.0;
      // Taken in 64 bits: the step from lo spans up to the whole 32-bit range, and the sum
      // always lies between the two ends.
      const double step = std::trunc(r * (static_cast<double>(hi) - static_cast<double>(lo) + 0.99999));
      out.SetInt(static_cast<int32_t>(static_cast<int64_t>(lo) + static_cast<int64_t>(step)));
      return true;
    }
    case kBuiltinStrlen:
      if (count != 1 || a[0].type != kScriptString) invalid();
      out.SetInt(a[0].text.GetLength());
      return true;
    case kBuiltinStrtrim: {
      // Both positions count from 0 and are inclusive: "hello" with 1 and 3 gives "ell".
      if (count != 3 || a[0].type != kScriptString) invalid();
      const String& s = a[0].text;
      int last = s.GetLength() - 1;
      int from = a[1].GetInt(), to = a[2].GetInt();
      // Set ahead of the early returns, so that an empty source or an end before the start gives
      // an empty String instead of Void.
      out.type = kScriptString;
      if (last < 0) return true;
      if (from < 0) from = 0;
      // A start behind the end moves back to the last character: "hello" with 9 and 9 gives "o".
      if (from > last) from = last;
      if (to > last) to = last;
      if (to < from) return true;
      CheckStringLength(to - from + 1);
      out.text.NewBuffer(to - from + 1);
      std::memcpy(out.text.GetBuffer(), s.CStr() + from, static_cast<size_t>(to - from + 1));
      return true;
    }
    case kBuiltinMin:
    case kBuiltinMax: {
      // The first argument alone decides the type of the comparison and of the result. min(3, 2.9)
      // compares 3 with 2 and gives Int 2, while min(2.9, 3) gives Float 2.9; a String as the
      // second argument counts as 0.
      if (count != 2 || !IsNumber(a[0])) invalid();
      bool isMin = code == kBuiltinMin;
      if (a[0].type == kScriptInt) {
        int x = a[0].intValue, y = a[1].GetInt();
        out.SetInt(isMin ? (x < y ? x : y) : (x > y ? x : y));
      } else {
        double x = a[0].floatValue, y = a[1].GetFloat();
        out.SetFloat(static_cast<float>(isMin ? (x < y ? x : y) : (x > y ? x : y)));
      }
      return true;
    }
    case kBuiltinLoadString: {
      if (count != 1 || a[0].type != kScriptString) invalid();
      String contents;
      OpenFile(a[0].text.CStr(), contents);
      // The length is known only once the file has been read, so the limit for script strings is
      // applied to its contents here.
      CheckStringLength(contents.GetLength());
      out.SetString(contents);
      return true;
    }
    default:
      return false;
  }
}
