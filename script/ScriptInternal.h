#pragma once
// Internal to the script library: the codes the tokenizer gives operators, keywords and
// built-in function names, so that the interpreter compares small integers, not texts.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "core/String.h"
#include "script/ScriptArgument.h"

namespace script_internal {

// Bound on nested pieces (blocks, parentheses, calls), so that hostile nesting ends in a
// script error instead of exhausting the thread's stack.
constexpr int kMaxNesting = 3000;
// Stack the nested pieces of one run may use; threads have 8 MB, and the host's own
// frames and callbacks need the rest.
constexpr ptrdiff_t kStackBudget = 5 * 1024 * 1024;

struct NestingGuard {
  NestingGuard(int& depth, const char*& base) : depth(depth) {
    char here;
    if (depth++ == 0) base = &here;
    used = base - &here;
  }
  ~NestingGuard() { --depth; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  // used outside [-kStackBudget, kStackBudget], in one unsigned comparison.
  bool TooDeep() const {
    return depth > kMaxNesting || static_cast<size_t>(used + kStackBudget) > static_cast<size_t>(2 * kStackBudget);
  }
  int& depth;
  ptrdiff_t used;
};

// Most script function calls running at once ("Stack overflow: more than 256 function
// iterations" beyond).
constexpr size_t kMaxFrames = 256;

// Longest String a script may build (by concatenation, by putting a string in place of a
// character, by the built-ins, as a literal); longer ones are a script error, not an
// exhausted heap. Every such String is checked by ScriptReader::CheckStringLength.
constexpr int64_t kMaxStringBytes = 4 * 1024 * 1024;

// Up to 32 call arguments on the stack, constructed only as they are read.
class ArgumentBuffer {
 public:
  ArgumentBuffer() = default;
  ArgumentBuffer(const ArgumentBuffer&) = delete;
  ArgumentBuffer& operator=(const ArgumentBuffer&) = delete;
  ~ArgumentBuffer() {
    for (int i = 0; i < count; ++i) data()[i].~ScriptArgument();
  }
  ScriptArgument* data() { return reinterpret_cast<ScriptArgument*>(storage); }
  ScriptArgument& PushEmpty() { return *new (data() + count++) ScriptArgument(); }
  void Push(ScriptArgument&& value) { new (data() + count++) ScriptArgument(std::move(value)); }
  int count = 0;

 private:
  alignas(ScriptArgument) unsigned char storage[sizeof(ScriptArgument) * 32];
};

enum Keyword : uint8_t {
  kKeyNone = 0,
  kKeyIf = 1,
  kKeyElse,
  kKeyWhile,
  kKeyContinue,
  kKeyBreak,
  kKeyReturn,
  kKeyExit,
  kKeyDo,
  kKeyFor,
  kKeySwitch,
  kKeyCase,
  kKeyDefault,
  kKeyInt,
  kKeyFloat,
  kKeyString,
  kKeyVoid,
};

enum Operator : uint8_t {
  kOpNone = 0,
  kOpNot,         // !
  kOpMod,         // %
  kOpAnd,         // &
  kOpQuote,       // '
  kOpOpenParen,   // (
  kOpCloseParen,  // )
  kOpMul,         // *
  kOpPlus,        // +
  kOpComma,       // ,
  kOpMinus,       // -
  kOpDot,         // .
  kOpDiv,         // /
  kOpColon,       // :
  kOpSemicolon,   // ;
  kOpLess,        // <
  kOpAssign,      // =
  kOpGreater,     // >
  kOpQuestion,    // ?
  kOpAt,          // @
  kOpOpenBracket,   // [
  kOpBackslash,     // backslash
  kOpCloseBracket,  // ]
  kOpXor,           // ^
  kOpOpenBrace,     // {
  kOpOr,            // |
  kOpCloseBrace,    // }
  kOpTilde,         // ~
  kOpGreaterEqual,  // >=
  kOpLessEqual,     // <=
  kOpNotEqual,      // !=
  kOpXorAssign,     // ^=
  kOpAndAssign,     // &=
  kOpModAssign,     // %=
  kOpOrAssign,      // |=
  kOpMulAssign,     // *=
  kOpDivAssign,     // /=
  kOpPlusAssign,    // +=
  kOpMinusAssign,   // -=
  kOpIncrement,     // ++
  kOpDecrement,     // --
  kOpEqual,         // ==
  kOpLogicalOr,     // ||
  kOpLogicalAnd,    // &&
  kOpNoCaseEqual,   // ~=
};

// Int arithmetic wraps at 32 bits.
inline int32_t WrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t WrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// The smallest Int divided by -1 wraps to itself, and its remainder is 0.
inline int32_t SafeDiv(int32_t a, int32_t b) { return (b == -1) ? WrapSub(0, a) : a / b; }
inline int32_t SafeMod(int32_t a, int32_t b) { return (b == -1) ? 0 : a % b; }

// The pass in which an operator is applied (2 products, 3 sums, 4 relations, 5 equality,
// 6 bitwise, 8 assignments; 0 for tokens that are not binary operators).
inline int OperatorLevel(uint8_t op) {
  switch (op) {
    case kOpMul:
    case kOpDiv:
    case kOpMod:
      return 2;
    case kOpPlus:
    case kOpMinus:
      return 3;
    case kOpGreater:
    case kOpLess:
    case kOpGreaterEqual:
    case kOpLessEqual:
      return 4;
    case kOpEqual:
    case kOpNotEqual:
    case kOpNoCaseEqual:
      return 5;
    case kOpAnd:
    case kOpOr:
    case kOpXor:
      return 6;
    case kOpAssign:
    case kOpPlusAssign:
    case kOpMinusAssign:
    case kOpMulAssign:
    case kOpDivAssign:
    case kOpModAssign:
    case kOpAndAssign:
    case kOpOrAssign:
    case kOpXorAssign:
      return 8;
    default:
      return 0;
  }
}

enum Builtin : uint8_t {
  kBuiltinNone = 0,
  kBuiltinFloat,
  kBuiltinExp,
  kBuiltinAbs,
  kBuiltinCos,
  kBuiltinAcos,
  kBuiltinAsin,
  kBuiltinAtan,
  kBuiltinDeg,
  kBuiltinInt,
  kBuiltinLog,
  kBuiltinLoadString,
  kBuiltinString,
  kBuiltinPow,
  kBuiltinSqrt,
  kBuiltinRand,
  kBuiltinRandInt,
  kBuiltinRad,
  kBuiltinStrlen,
  kBuiltinStrtrim,
  kBuiltinSin,
  kBuiltinTan,
  kBuiltinMin,
  kBuiltinMax,
};

uint8_t KeywordOf(const char* name);
uint8_t OperatorOf(const char* text);
uint8_t BuiltinOf(const char* name);
const char* OperatorText(uint8_t op);

// Fills a String with bytes that may hold zero bytes (the String's length counts them all).
void AssignBytes(String& out, const std::string& bytes);

// The generator behind "rand" and "randInt": the next 32-bit value.
uint32_t NextRandom32();

// The operations of plans on plain integers, kind and operator in one.
enum IntCode : uint8_t {
  kIntNeg,
  kIntNot,
  kIntTilde,
  kIntPreInc,
  kIntPreDec,
  kIntPostInc,
  kIntPostDec,
  kIntMul,
  kIntDiv,
  kIntMod,
  kIntAdd,
  kIntSub,
  kIntGreater,
  kIntLess,
  kIntGreaterEqual,
  kIntLessEqual,
  kIntEqual,
  kIntNotEqual,
  kIntAnd,
  kIntOr,
  kIntXor,
  kIntAssign,
  kIntPlusAssign,
  kIntMinusAssign,
  kIntMulAssign,
  kIntDivAssign,
  kIntModAssign,
  kIntAndAssign,
  kIntOrAssign,
  kIntXorAssign,
  // Only in direct programs of chains: "&&" and "||" on the value before them.
  kIntLogicalAnd,
  kIntLogicalOr,
  // A comparison whose value a "&&" or "||" takes at once: the two in one step, by
  // comparison in the order of kIntGreater to kIntNotEqual, "&&" before "||".
  kIntGreaterAnd,
  kIntGreaterOr,
  kIntLessAnd,
  kIntLessOr,
  kIntGreaterEqualAnd,
  kIntGreaterEqualOr,
  kIntLessEqualAnd,
  kIntLessEqualOr,
  kIntEqualAnd,
  kIntEqualOr,
  kIntNotEqualAnd,
  kIntNotEqualOr,
};

}  // namespace script_internal
