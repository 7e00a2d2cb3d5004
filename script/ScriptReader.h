#pragma once
// The interpreter of the game's script language. One reader holds one program (a script
// file with every file it includes, or an inline text): it loads and checks the text once,
// keeps it as a token array, compiles each statement into a plan or node the first time it
// runs, and executes it with the language's rules of order, either on
// the calling thread or on a script thread of its own that can hand a value back (yield)
// and be continued on a later run. Everything a script does to the game goes through the
// three host callbacks.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/Error.h"
#include "core/String.h"
#include "platform/win32/QuitRequest.h"
#include "script/ScriptArgument.h"
#include "script/VariableStack.h"

enum TokenKind : int8_t {
  kTokenEnd = -1,
  kTokenInvalid = -2,
  kTokenNumber = 1,
  kTokenOperator = 2,
  kTokenCallName = 3,
  kTokenIndexedName = 4,
  kTokenName = 5,
  kTokenString = 6,
  kTokenDirective = 7,
};

// Where a piece of source ends.
enum SkipMode : int8_t {
  kSkipStatement = 0,
  kSkipParenthesis = 1,
  kSkipBlock = 2,
  kSkipIndex = 3,
  kSkipArgument = 4,
  kSkipLabel = 5,
};

// How an execution ended.
enum Completion : int8_t {
  kCompletionSemicolon = 0,
  kCompletionCloseParen = 1,
  kCompletionCloseBrace = 2,
  kCompletionCloseBracket = 3,
  kCompletionComma = 4,
  kCompletionColon = 5,
  kCompletionFunctionDeclared = 6,
  kCompletionEndOfText = -1,
  kCompletionContinue = -2,
  kCompletionBreak = -3,
  kCompletionReturn = -4,
  kCompletionExit = -5,
  kCompletionStopped = -6,
};

struct ScriptFunctionInfo;

// The body of an Int function of Int parameters compiled to operations on plain integers:
// registers [0, paramCount) hold the parameters, the locals follow up to variableCount
// (each at its index in the call's frame), then the constants, then the values the
// operations leave. Every operation reads and writes registers; a variable written is
// written to the call's frame as well, which always holds what the general call would.
// Other names are the globals', each read where it is read and written where it is
// written, found again whenever the globals change.
struct ScriptIntBody {
  static constexpr uint32_t kMaxRegisters = 48;
  static constexpr uint32_t kMaxArguments = 8;
  static constexpr uint32_t kMaxLocals = 24;  // parameters included
  struct Op {
    uint8_t code;        // an IntCode of one operation, or a code of ScriptIntFunctions.cpp
    uint8_t target = 0;  // the variable an operation writes (a register, or a global from 0x80 on)
    uint16_t d = 0;      // where its value goes
    uint16_t a = 0;
    uint16_t b = 0;
    int32_t at = 0;      // the read position an error or a yield reports
    int32_t extra = 0;   // a jump's target, a call's index
  };
  struct Call {
    const ScriptFunctionInfo* function;
    const ScriptIntBody* body;  // the function's, as it was laid out
    uint32_t count;
    uint16_t arguments[kMaxArguments];
  };
  std::vector<Op> ops;
  std::vector<Call> calls;
  std::vector<int32_t> constants;
  // The globals the body names (by a token of the name), where each one's Int lives while
  // the globals' generation is globalsGeneration, and the generation for which the body
  // and every body it may call were found to have theirs (every one an Int scalar).
  std::vector<int32_t> globalNames;
  mutable std::vector<int32_t*> globalValues;
  mutable uint32_t globalsGeneration = ~0u;
  mutable uint32_t readyGeneration = ~0u;
  mutable bool treeHasGlobals = false;  // with readyGeneration: a body it may call names globals
  uint32_t paramCount = 0;
  uint32_t variableCount = 0;
  uint32_t registerCount = 0;
};

// A declared script function; parameters are scalars with a name and a type.
struct ScriptFunctionInfo {
  String name;
  int32_t bodyStart = 0;  // token index just behind the body's '{'
  std::vector<ScriptStackVariable> parameters;
  std::vector<int32_t> parameterIds;  // the parameters' interned names
  int32_t parameterCount = 0;
  int32_t returnType = kScriptVoid;
  // Returns an Int and takes only Int parameters of distinct names: calls from Int plans
  // pass their arguments as plain integers.
  bool intOnly = false;
  // The body's compiled block (null: none), valid while compiledEpoch is the reader's.
  mutable const void* compiledBody = nullptr;
  mutable uint32_t compiledEpoch = 0;
  // The body on plain integers (null: it has none) while the reader's compiled epoch is
  // intBodyEpoch and no function was declared since intBodyGeneration.
  mutable std::unique_ptr<ScriptIntBody> intBody;
  mutable uint32_t intBodyEpoch = 0;
  mutable uint32_t intBodyGeneration = ~0u;
  mutable bool intBodyBusy = false;  // being compiled
};

// Reads a name no script scope declares; fills and returns result.
using ScriptGetVariableFunction = std::function<ScriptArgument&(ScriptArgument& result, const char* name, int index)>;
// Calls a name that is neither a script function nor a built-in; fills and returns result.
using ScriptCallFunctionFunction =
    std::function<ScriptArgument&(ScriptArgument& result, const char* name, ScriptArgument* arguments, int count)>;
// Writes a name no script scope declares; the result is ignored.
using ScriptSetVariableFunction = std::function<int(const char* name, int index, const ScriptArgument& value)>;

class ThreadContainer;

class ScriptReader : public ErrorClass {
 public:
  struct PathReplace {
    String from;
    String to;
  };

  ScriptReader();
  ~ScriptReader() override;
  ScriptReader(const ScriptReader&) = delete;
  ScriptReader& operator=(const ScriptReader&) = delete;

  // Loading. Failures are shown through OnScriptError and give false.
  bool LoadFile(const char* fileName);
  bool LoadInline(const char* text, const char* name = nullptr);
  // Back to the loaded program with no functions or variables, ready to run from its start.
  void Reset();
  void ClearAll();

  // Running (on a script thread unless threading is switched off); returns the value of
  // the finished run or the value a yield handed over.
  ScriptArgument Run();
  // Asks a running or yielded script thread to end and waits up to 2000 ms for it.
  void StopThread();
  // Only sets the stop flag; safe from any thread and from the host's callbacks. The run
  // ends at its next token with the completion "stopped".
  void RequestStop() { stop.store(1); }
  // Calls a declared script function by name; false when none of that name and argument
  // count exists.
  bool CallFunction(const char* name, ScriptArgument* arguments, int count, ScriptArgument* result);

  void SetCallbacks(ScriptGetVariableFunction get, ScriptCallFunctionFunction call, ScriptSetVariableFunction set);
  void SetThreaded(bool enable) { threaded = enable ? 1 : 0; }
  // Script threads come from this pool (not owned) instead of being created per run.
  void SetWorkerPool(ThreadContainer* pool) { workerPool = pool; }
  bool IsThreaded() const { return threaded != 0; }
  void SetErrorsThrow(bool enable) { errorsThrow = enable ? 1 : 0; }
  // While set, "return" on a script thread hands its value over instead of ending the run.
  void SetYieldMode(bool enable) { yieldMode.store(enable ? 1 : 0); }
  void SetCheckOnly(bool enable) { checkOnly = enable ? 1 : 0; }
  // Compiled statements are on by default; off, every statement runs on its tokens (tests
  // compare the two).
  void SetCompiling(bool enable) { compiling = enable; }
  bool IsSuspended() const { return suspended.load() != 0; }
  bool IsFinished() const { return finished.load() != 0; }
  bool HasError() const { return errorFlag.load() != 0; }
  const ErrorMsg& GetLastScriptError() const { return lastError; }
  const ScriptArgument& GetResult() const { return result; }
  int GetSourceCompression() const { return sourceCompression; }
  // The records the operator passes have visited or moved since the reader was made: the
  // work of evaluating expressions, which grows with their length.
  uint64_t GetExpressionSteps() const { return expressionSteps; }

  // Variables. The globals are the program's; frames hold the running calls' locals.
  VariableStack& GetGlobals() { return globals; }
  ScriptArgument AccessVariable(const char* name, int index, int declarationType);
  ScriptStackVariable* FindVariable(const char* name, bool frameOnly);
  void SetVariable(const char* name, int index, const ScriptArgument& value);
  ScriptStackVariable* DeclareVariable(const char* name, int type, int count);

  // Paths: relative names are looked up next to the file that names them.
  void AddPathReplace(const char* from, const char* to);
  bool ResolvePath(String& path, const char* baseFileName);
  bool ResolvePathFromCurrentFile(String& path);
  bool OpenIncludeFile(int textPosition, String& text, const char* name);
  bool OpenFile(const char* name, String& text);

  // Positions, lines and files of the joined text.
  const char* GetCurrentFileName();
  int GetCurrentLine();
  const char* GetMainFileName() const;
  const char* GetFileNameOfLine(int line, bool report);
  int GetLineNumber(int line, bool report);
  int FindLineOfPosition(int textPosition) const;
  void SetPosition(int textPosition);
  int GetPosition();
  bool AtEnd();
  bool IsValidLine(int line) const { return line >= 0 && line < static_cast<int>(lineTable.size()); }
  int GetLineLength(int line) const;
  int CountLines() const { return static_cast<int>(lineTable.size()); }
  const std::string& GetText() const { return text; }
  int GetFileCount() const { return static_cast<int>(fileNames.size()); }

  // Script errors carry the file, the line and the three lines around it.
  void FormatErrorText(String& out, const char* message, bool report);
  void Error(const char* format, ...) override BRASK_PRINTF(2, 3);
  // Error for the interpreter's own use: never returns.
  [[noreturn]] void Fail(const char* format, ...) BRASK_PRINTF(2, 3);
  void Warning(const char* format, ...) override BRASK_PRINTF(2, 3);
  virtual void OnScriptError(const String& message);

  // The language's operations (used by the interpreter and by tests of its pieces).
  ScriptArgument ExecuteStatement(SkipMode mode, Completion& completion, int declarationType);
  void SkipStatement(SkipMode mode);
  Completion RunLoop();
  bool TryCallScriptFunction(const String& name, ScriptArgument* arguments, int count, ScriptArgument* result);

  static int ThreadBody(ScriptReader* reader);
  bool HasScriptThread() const { return thread.joinable() || bodyActive.load() != 0; }

 protected:
  // The dialog of OnScriptError: true to continue. Without a window (tests, the server)
  // the answer is "continue"; the client's reader shows a Yes/No box.
  virtual bool AskContinueAfterScriptError(const String& text);
  // The box of a script error that is not thrown; without a window it is only logged.
  virtual void ShowScriptErrorBox(const String& text);

 private:
  // How one round of a loop ended: the loop goes on, it is over, or the statement ends with
  // the round's completion.
  enum LoopPass { kLoopGoesOn, kLoopEnds, kLoopLeaves };
  struct LineRecord {
    int32_t start;
    int32_t line;
    int32_t file;
  };

  struct Token {
    int8_t kind = kTokenEnd;
    uint8_t keyword = 0;
    uint8_t op = 0;
    uint8_t builtin = 0;
    int32_t start = 0;  // first byte of the token
    int32_t end = 0;    // read position after scanning it
    int32_t nameId = -1;
    int32_t lowerId = -1;
    std::string text;
    ScriptArgument literal;
    // The script function a call name found last, valid while functionGeneration holds.
    mutable const ScriptFunctionInfo* cachedFunction = nullptr;
    mutable uint32_t cachedGeneration = ~0u;
    mutable int32_t cachedCount = -1;
  };

  struct CompilerArgument {
    int8_t kind = 0;  // token kind, or 0 for a computed value
    uint8_t op = 0;
    int32_t index = -1;
    const Token* token = nullptr;  // the name of a variable reference, the operator's token
    ScriptArgument value;
  };

  // An expression piece up to its end token, made of literals, names, indexed names, calls,
  // parenthesised pieces and operators: its operands are captured in order as the executor
  // would, and the operator passes, which depend only on the order of its tokens, are worked
  // out once into steps. A piece holding "&&" or "||" is a chain of such plans, each ending
  // with its logical operator, the last with the piece's end.
  struct PlanStep {
    uint8_t kind;  // 0 unary, 1 prefix ++/--, 2 postfix ++/--, 3 binary, 4 assignment
    uint8_t op;
    uint8_t a;  // the operand (or left operand) slot
    uint8_t b;  // the right operand slot
    uint8_t intCode = 0;  // kind and operator in one, for plans on plain integers
  };
  // A call inside a plan whose arguments are plans themselves, each ending with ',' or
  // with the call's ')'.
  struct Plan;
  struct PlanCall {
    std::vector<const Plan*> arguments;
    bool direct = false;  // false: the arguments are read the long way
  };
  struct Plan {
    int32_t terminator = 0;          // token index of the end token
    std::vector<int32_t> items;      // token index of every operand and operator, in order
    std::vector<int32_t> operands;   // token index of every operand, by slot
    std::vector<int32_t> callEnds;   // by slot: token index behind a call's ')', 0 for others
    std::vector<int32_t> callOf;     // by slot: index into calls, -1 for others
    std::vector<PlanCall> calls;
    struct Operand {
      const Token* token;
      int32_t at;
      uint8_t kind;             // token kind; kTokenOperator for a parenthesised piece
      bool targetOnly = false;  // only assigned to: its current value is not needed
      const Plan* inner = nullptr;  // the piece in parentheses, or an indexed name's index
      int32_t nameId = -1;          // a name's interned id
      int32_t literalInt = 0;       // an Int literal's value
      // The global the name stood for (null: the host's) while no call runs and the
      // globals' generation is cachedGeneration.
      mutable ScriptStackVariable* cachedVariable = nullptr;
      mutable uint32_t cachedGeneration = ~0u;
      // Where in a call's frame the name was found last (a frame holds each name once).
      mutable uint32_t frameSlot = 0;
    };
    std::vector<Operand> slots;      // by slot: the operand's token, its index and kind
    std::vector<PlanStep> steps;
    // The same two, as the evaluator walks them (set once the plan has its place).
    const Operand* slotData = nullptr;
    const PlanStep* stepData = nullptr;
    uint32_t slotCount = 0;
    uint32_t stepCount = 0;
    int32_t resultSlot = -1;         // -1: the empty statement
    int32_t ownEnd = 0;              // token index of this plan's own end ("&&", "||" or terminator)
    const Plan* rest = nullptr;      // the chain's next plan behind "&&" or "||"
    uint8_t logicOp = 0;             // kOpLogicalAnd, kOpLogicalOr or 0 (the chain's last)
    uint8_t endOp = 0;               // the operator that ends the piece
    bool intCandidate = false;       // every step has an Int form (see EvalIntPlan)
    // An Int plan whose operands are all plain names and Int literals: the literals are
    // laid out by slot in intLiterals (0 for the names), the names' slots listed in order
    // in nameSlotData.
    bool intSimple = false;
    // An Int plan of one name or literal alone, or of one unary-free operation (++, --, or
    // a binary operator but no assignment) whose value is its first operand's slot.
    bool oneStep = false;
    static constexpr size_t kMaxIntOperands = 16;  // Int plans have at most this many slots
    int32_t intLiterals[kMaxIntOperands] = {};
    uint8_t nameCount = 0;
    uint8_t nameSlotData[kMaxIntOperands] = {};
    // The globals the names stood for (null: the host's) while no call runs and the
    // globals' generation is namesGeneration: one check for all of a plan's names.
    mutable ScriptStackVariable* nameVariables[kMaxIntOperands] = {};
    mutable uint32_t namesGeneration = ~0u;
    // Found with nameVariables: every name is an Int scalar, every operator's target a name,
    // the plan has a value and no operator writes a variable that a later one reads as it
    // stood. A global keeps its type and size while the generation holds, so such a plan
    // (direct) runs directSteps, which read each operand where it lives (a global's Int, a
    // literal, or an earlier step's result in scratch) and write targets in place.
    struct DirectStep {
      uint8_t intCode;
      const int32_t* a;
      const int32_t* b;
      int32_t* result;
      int32_t* target;  // the variable an operator writes, or null
      int32_t failAt;   // the read position a division by zero reports (its own piece's end)
    };
    mutable std::vector<DirectStep> directSteps;
    // An element of a global Int array with an index of one Int global or literal: read
    // into scratch before the steps run, as every operand is read before any operator,
    // and written through the one step that assigns it (targetStep, -1: none).
    struct DirectElement {
      const int32_t* index;
      ScriptArgument* elements;
      int32_t count;
      uint8_t slot;
      int16_t targetStep;
    };
    mutable std::vector<DirectElement> directElements;
    // Every operand is a name, an Int literal, such an element or a foldable parenthesised
    // piece (a direct plan may be made).
    bool directCandidate = false;
    // An Int piece with a value, no "&&" or "||", of names, Int literals and foldable pieces
    // in parentheses only: in parentheses, its steps join those of the plan around it, run
    // where the piece is read (before every operator of that plan).
    bool foldable = false;
    // Every operand is a name, an Int literal or a foldable piece in parentheses.
    bool plainOperands = false;
    // A chain head whose every plan is an Int plan with a value and plain operands: while
    // no call runs, the whole chain is one direct program (chainSteps, found for
    // chainGeneration), each "&&" or "||" a step that ends it with 0 or 1 where it decides.
    bool chainCandidate = false;
    mutable bool chainDirect = false;
    mutable uint32_t chainGeneration = ~0u;
    mutable std::vector<DirectStep> chainSteps;
    mutable const int32_t* chainResult = nullptr;
    mutable bool direct = false;              // direct, of names and literals only
    mutable bool directWithElements = false;  // direct, with elements
    mutable const int32_t* directResult = nullptr;
    mutable const DirectStep* oneDirect = nullptr;  // direct, of names and literals, in one step
    mutable int32_t scratch[kMaxIntOperands] = {};
    bool generic = false;            // the passes must run on a list (errors, Void operands)
  };

  // A statement compiled once from its tokens: the executor's keywords with their pieces
  // resolved to plans and blocks, so that running it walks no tokens. Every node leaves the
  // read position where the token executor would, so messages keep their lines; where the
  // token executor would go on somewhere else (an odd skip), the rest runs on the tokens.
  enum NodeKind : uint8_t {
    kNodeBlock,     // statements up to a '}' (children), optionally ending with a tail value
    kNodeExpr,      // a plan ending with ';'
    kNodeWalk,      // a statement without keywords or braces, run by the token executor
    kNodeDeclare,   // "int", "float" or "string" and the rest of the statement
    kNodeIf,
    kNodeWhile,
    kNodeFor,
    kNodeReturn,
    kNodeExit,
    kNodeBreak,
    kNodeContinue,
  };
  struct Node {
    NodeKind kind = kNodeBlock;
    uint8_t declarationType = 0;
    int32_t at = 0;        // token index where the statement begins
    int32_t end = 0;       // token index behind it
    int32_t plan = -1;     // expression, condition, or the for loop's initialisation
    int32_t plan2 = -1;    // the for loop's condition
    int32_t plan3 = -1;    // the for loop's step
    int32_t walkAt = -1;   // the piece the token executor runs (walk, declare, return value)
    int32_t body = -1;     // node of the body (a block or one statement)
    int32_t bodyAt = 0;    // token index of the body ('{' for a block)
    int32_t bodyEnd = 0;   // token index behind the body
    int32_t elseBody = -1;
    int32_t elseAt = 0;    // token index behind "else"
    int32_t elseEnd = 0;
    int32_t tail = -1;     // block: plan of the value before '}'
    std::vector<int32_t> children;
    // The same, resolved (plans and nodes keep their places once made).
    const Plan* planP = nullptr;
    const Plan* plan2P = nullptr;
    const Plan* plan3P = nullptr;
    const Plan* tailP = nullptr;
    const Node* bodyP = nullptr;
    const Node* elseP = nullptr;
    std::vector<const Node*> childrenP;
  };

  // One running call's variables, found by interned name: variables[0, count) are the
  // call's; those behind are kept from earlier calls so that a new call allocates nothing.
  struct Frame {
    std::vector<ScriptStackVariable> variables;
    // By variable: its interned name (behind count: the name the kept slot last held).
    std::vector<int32_t> ids;
    size_t count = 0;
    size_t Count() const { return count; }
    // A fresh scalar named name, of no type yet, for the interned id.
    ScriptStackVariable& Push(int32_t id, const char* name);
    // Push of an Int scalar into a kept slot that last held the same name; false when the
    // slot is new or was another name's, for Push to do it.
    bool TryPushInt(int32_t id, int32_t value) {
      const size_t k = count;
      if (id < 0 || k >= variables.size() || ids[k] != id) return false;
      ScriptStackVariable& v = variables[k];
      if (!v.elements.empty() || v.value.text.GetText()) return false;
      ++count;
      v.value.floatValue = 0.0;
      v.value.intValue = value;
      v.value.type = kScriptInt;
      v.elementCount = 0;
      return true;
    }
    void Clear() { count = 0; }
  };

  // Thrown after a script error that is shown without being thrown: the run ends quietly.
  struct ScriptAbort {};
  // Thrown when the stop flag is found set: unwinds every piece and call to the run loop.
  struct ScriptStopped {};

  // Lexing and loading.
  bool PrepareSource();
  void BuildLineTable();
  void Preprocess(int depth);
  void Tokenize(std::vector<Token>& out, bool forIncludePass);
  void SkipWhitespace();
  int ScanToken(Token& token);
  void ReadName(std::string& name);
  void ReadNumber(std::string& number);
  char PeekChar();
  char ReadChar();
  int32_t InternName(const std::string& name);
  bool IsPathAllowed(const std::string& path) const;
  bool ReadWholeFile(const String& path, String& out);

  // Execution.
  int32_t BuildPlan(int32_t start, int depth = 0);
  int32_t PlanAt(int32_t start, int depth = 0);
  // Evaluates a plan whose end suits the piece; leaves the read position behind its end.
  // Without wantValue the caller drops the value, which then need not be a copy of what a
  // final assignment stored (a plain Int is then not stored at all).
  // (EvalPlan, EvalPlanSegment, EvalPlanInt, EvalIntPlan and the Int plans' quick forms
  // are defined in ScriptPlanInline.h, where the plans run.)
  inline void EvalPlan(const Plan& plan, ScriptArgument& value, bool wantValue = true);
  inline void EvalPlanSegment(const Plan& plan, ScriptArgument& value, bool wantValue);
  // EvalPlan for a plan whose value is mostly a plain Int: true with that Int in result
  // (value untouched), false with the value in value.
  inline bool EvalPlanInt(const Plan& plan, int32_t& result, ScriptArgument& value);
  // A chain's direct program, when it is found for the current generation and no call
  // runs: true with the chain's value in result; false, having changed nothing, otherwise.
  inline bool DirectChainValue(const Plan& plan, int32_t& result);
  // The value of an Int plan or chain where one of the direct forms gives it: true with it
  // in result; false, having changed nothing, for EvalPlanInt to find it.
  inline bool QuickIntValue(const Plan& plan, int32_t& result);
  // The Int plan's own evaluation: true with its Int in result, false when it went the
  // general way (or is the empty statement) with its value in value.
  inline bool IntPlanValue(const Plan& plan, int32_t& result, ScriptArgument& value, bool wantValue);
  bool FullIntPlanValue(const Plan& plan, int32_t& result, ScriptArgument& value, bool wantValue);
  // A direct plan whose globals were found for the current generation (its elements read
  // already): its value, as FullIntPlanValue gives it.
  bool PlainIntPlanValue(const Plan& plan, int32_t& result) {
    tp = plan.ownEnd + 1;
    if (plan.directSteps.empty()) {
      // One name or literal alone.
      result = *plan.directResult;
      return true;
    }
    return RunDirectSteps(plan.directSteps.data(), plan.directSteps.data() + plan.directSteps.size(), plan.directResult,
                          result);
  }
  // PlainIntPlanValue of a plan of one direct step.
  inline bool OneDirectStep(const Plan& plan, int32_t& result);
  // Runs direct steps; true with the value found at resultAt behind them, or with the 0 or 1
  // of a deciding "&&" or "||".
  bool RunDirectSteps(const Plan::DirectStep* steps, const Plan::DirectStep* end, const int32_t* resultAt,
                      int32_t& result);
  // Lays out a chain head's direct program for the current generation (no call runs).
  void RefreshChain(const Plan& head);
  // Reads a direct plan's elements into its scratch and points the steps that assign them
  // at them; false, having changed nothing that counts, when an index is out of its array
  // or an element no Int (the plan then goes the full way).
  bool ReadDirectElements(const Plan& plan);
  // Finds an intSimple plan's globals again for the current generation (no call runs) and
  // works out whether it is direct.
  void RefreshPlanNames(const Plan& plan);
  // Appends p's steps to owner's direct steps, at[k] being where p's slot k is found (fresh[k]:
  // still a variable's own value, variable[k] the variable an operator may write); written
  // holds the variables the steps so far write. False when the steps cannot be direct (an
  // operand read fresh after a step wrote it, an element written twice). resultAt gets
  // where p's value is found behind its steps.
  bool AddDirectSteps(const Plan& owner, const Plan& p, const int32_t** at, int32_t** variable, bool* fresh,
                      std::vector<const int32_t*>& written, const int32_t*& resultAt,
                      std::vector<Plan::DirectStep>& out);
  // Lays out a foldable piece in parentheses of owner's with its own pieces first, its names
  // found for the current generation; false when it cannot be direct. writes is set when one
  // of its steps writes a variable; value and fresh tell where its value is found.
  bool AddFoldedSteps(const Plan& owner, const Plan& piece, std::vector<const int32_t*>& written, bool& writes,
                      const int32_t*& value, bool& fresh, std::vector<Plan::DirectStep>& out);
  // An Int scalar's value behind a name or an Int literal of a plan, or null.
  inline const int32_t* PlainIntOperand(const Plan& plan, uint8_t slot);
  // A oneStep plan whose names are Int scalars: true with
  // its value in result, as the full evaluation gives it; false (having changed nothing)
  // when an operand is of another kind.
  inline bool OneStepValue(const Plan& plan, int32_t& result);
  void EvalPlanChain(const Plan& plan, ScriptArgument& value) {
    int32_t result;
    if (ChainIntValue(plan, result, value)) value.SetInt(result);
  }
  // The chain's value: true with it in result when it is a plain Int (a deciding "&&" or
  // "||" gives one), false with it in value.
  bool ChainIntValue(const Plan& plan, int32_t& result, ScriptArgument& value);
  // Whether what stands before "&&" or "||" (op) decides the piece; its error if it cannot.
  bool DecidesLogic(uint8_t op, const ScriptArgument& left);
  void EvalPlanGeneral(const Plan& plan, ScriptArgument& value, bool wantValue);
  // A String literal appended to a String variable ("s += \"x\""), as EvalPlanFrom does it,
  // without a copy of the literal; false (nothing read) for any other plan.
  bool AppendLiteral(const Plan& plan, ScriptArgument& value, bool wantValue);
  inline void EvalIntPlan(const Plan& plan, ScriptArgument& value, bool wantValue);
  // The general evaluation behind slot k, the Int operands before it read into vals and
  // slot k's value into read.
  void EvalPlanAfterInts(const Plan& plan, const int32_t* vals, int32_t* indices, size_t k, ScriptArgument& read,
                         ScriptArgument& value, bool wantValue);
  // The general evaluation from slot first on, slots before it read already.
  void EvalPlanFrom(const Plan& plan, ScriptArgument* slots, int32_t* indices, size_t first, ScriptArgument& value,
                    bool wantValue);
  // Reads one operand as the token executor collects it; index gets an element's index.
  void ReadPlanSlot(const Plan& plan, size_t slot, ScriptArgument& out, int32_t& index);
  // An indexed name's index, read and checked as the token executor does.
  // (Defined in ScriptPlanInline.h.)
  inline int32_t ReadPlanIndex(const Plan::Operand& operand);
  // ReadPlanIndex for an index that is not a plain Int name or literal.
  int32_t ReadPlanIndexGeneral(const Plan::Operand& operand);
  // The element (or character) at index of an indexed name.
  void ReadPlanElement(const Plan::Operand& operand, int32_t index, ScriptArgument& out);
  void ReadPlanCall(const Plan& plan, size_t slot, ScriptArgument& out);
  // ReadPlanCall for an Int plan: true with the call's value in result when it is a plain
  // Int, false with it in out. A script function of Int parameters and Int result gets its
  // arguments as plain integers, without the argument list of the general call.
  bool ReadPlanCallInt(const Plan& plan, size_t slot, int32_t& result, ScriptArgument& out);
  void EnsureCompiledTables();
  void ForgetCompiled();
  // The function's compiled body block for the current epoch (null: none).
  const Node* CompiledFunctionBody(const ScriptFunctionInfo& function);
  // Int functions whose bodies hold only Int statements on their own variables, Int globals,
  // literals and calls of such functions run on plain integers (ScriptIntFunctions.cpp).
  struct IntBodyBuilder;
  // The function's body on plain integers, compiled on first use; null when it has none.
  const ScriptIntBody* IntBodyOf(const ScriptFunctionInfo& function);
  // Whether a call of a compiled Int body can run from here: it and every call it makes in
  // turn stay within the nesting bounds that the general call checks (it then checks none
  // of them itself), and every global that it or a body it may call names is an Int scalar.
  bool IntBodyReady(const ScriptIntBody& body);
  bool IntBodiesFit();
  bool FindIntBodyGlobals(const ScriptIntBody& body);
  // A call of an Int function with a compiled body from the general evaluation: its frame,
  // its body, its value.
  int32_t CallIntBody(const ScriptFunctionInfo& function, const ScriptIntBody& body, const int32_t* arguments);
  // The same from a compiled body.
  inline int32_t EnterIntBody(const ScriptFunctionInfo& function, const ScriptIntBody& body, const int32_t* arguments);
  int32_t RunIntBody(const ScriptFunctionInfo& function, const ScriptIntBody& body, ScriptStackVariable* frameVariables,
                     const int32_t* arguments);
  // "return" of a compiled Int body in yield mode: the value handed over, then the stop flag.
  void YieldIntValue(int32_t value);
  // Takes the function's compiled Int body away, keeping it while one may run.
  void RetireIntBody(const ScriptFunctionInfo& function);
  // Compiling statements; -1 when the statement is not of the compiled kinds.
  int32_t CompileBlock(int32_t at, int depth);
  int32_t CompileStatement(int32_t at, bool blockMode, int depth);
  int32_t CompileBody(int32_t at, int depth);
  int32_t PlainStatementEnd(int32_t at) const;
  int32_t CompiledBlockAt(int32_t at);
  int32_t CompiledStatementAt(int32_t at);
  Completion RunBlock(const Node& block, ScriptArgument& value);
  Completion RunNode(const Node& node, bool blockMode, ScriptArgument& value);
  Completion RunBody(const Node& body, int32_t bodyAt, ScriptArgument& value);
  // One round of a compiled loop whose condition gave truth: the body runs, or the loop ends
  // at the body's end when the condition is false.
  LoopPass RunLoopPass(const Node& node, bool truth, Completion& completion, ScriptArgument& value);
  // Runs a taken branch of a compiled if; true where its completion ends the statement (a
  // block is skipped to its end first).
  bool RunBranchEnds(const Node& body, int32_t bodyAt, Completion& completion, ScriptArgument& value);
  // A piece that runs in its direct form (no call, no host, every name an Int global laid
  // out for the current generation); made ready for it where it can be.
  bool DirectReady(const Plan& plan);
  // A piece's value in its direct form (DirectReady said it has one).
  inline int32_t DirectValue(const Plan& plan);
  // A while loop (step null) or the rounds of a for loop (from its condition on) whose
  // condition, step and body block of statements and ifs without else all run in their
  // direct forms: no host code can run inside, so the rounds run without the statements'
  // nodes, the stop flag checked once a round. False, having run nothing, for other loops.
  bool RunDirectLoop(const Node& node, const Plan& condition, const Plan* step, ScriptArgument& value);
  ScriptArgument ExecuteStatementFrom(SkipMode mode, Completion& completion, int declarationType, int ifState,
                                      bool ifDone, bool keywordDone);
  // ExecuteStatement without a declaration type, trying the piece's plan first.
  ScriptArgument ExecutePiece(SkipMode mode, Completion& completion);
  bool RunPlan(const Plan& plan, SkipMode mode, size_t base, Completion& completion, ScriptArgument& value);
  int32_t SyncPosition();
  const Token& Next() { return tokens[tp]; }
  void Advance();
  bool IsDirectEnd() const;
  ScriptArgument EvaluateExpression(size_t base);
  void ApplyUnaryPass(size_t base);
  void ApplyBinaryPass(size_t base, int level);
  void ApplyAssignmentPass(size_t base);
  void EndRightToLeftPass(size_t base, size_t w, size_t end, size_t moves);
  void ComputeUnary(uint8_t op, ScriptArgument& operand);
  void ComputeIncDec(uint8_t op, ScriptArgument& value, const Token& token, int index, bool prefix);
  void ComputeBinary(uint8_t op, ScriptArgument& left, ScriptArgument& right);
  void ComputeAssign(uint8_t op, const Token& token, int index, ScriptArgument& target, ScriptArgument& right);
  // Every String the language builds passes this check of its length first.
  void CheckStringLength(int64_t length);
  // out = a + b (out may be a or b).
  void JoinStrings(String& out, const String& a, const String& b);
  // The character at index (inside s) replaced by the whole of insert (which may be s).
  void ReplaceCharacter(String& s, int index, const String& insert);
  bool ExecuteBody(Completion& completion, ScriptArgument& value);
  // Runs the body of a branch that is taken; false where its completion ends the statement
  // around it (a block is skipped to its end first).
  bool ExecuteBranch(Completion& completion, ScriptArgument& value);
  void SkipBody();
  // One round of a token-run loop whose condition gave truth: the body runs, or is skipped
  // when the condition is false.
  LoopPass ExecuteLoopPass(bool truth, Completion& completion, ScriptArgument& value);
  // The truth of an 'if', 'while' or 'for' condition: an Int or Float is true when not zero,
  // no value counts as noValue, void (an empty 'for' condition) as true where voidIsTrue;
  // every other type fails with the message.
  bool ConditionTruth(const ScriptArgument& condition, bool noValue, bool voidIsTrue, const char* message);
  Completion SkipPiece(SkipMode mode);
  // The reader's own stop request, or the program's quit request, which stops every run.
  void CheckStop() {
    if (stop.load(std::memory_order_relaxed) || platform::IsQuitRequested()) throw ScriptStopped{};
  }
  void ClearFrames();
  // The frame of a new call, empty, as currentFrame.
  Frame* PushFrame() {
    if (frameDepth == frames.size()) frames.push_back(new Frame);
    currentFrame = frames[frameDepth++];
    return currentFrame;
  }
  // Ends the innermost call's frame.
  void PopFrame() {
    currentFrame->Clear();
    --frameDepth;
    currentFrame = frameDepth ? frames[frameDepth - 1] : nullptr;
  }
  int FindBlockLabel(const Token*& name);
  void DeclareFunction(const Token& nameToken, int returnType);
  ScriptArgument ReadCallArguments(const Token& nameToken);
  ScriptArgument CallBuiltin(int count, ScriptArgument* arguments, const Token& nameToken);
  // CallBuiltin's call of a name that is no script function (a built-in, else the host's),
  // run (not only checked), with its value left in out.
  void CallNonScriptInto(int count, ScriptArgument* arguments, const Token& nameToken, ScriptArgument& out);
  bool CallBuiltinFunction(int code, int count, ScriptArgument* arguments, const char* name, ScriptArgument& out);
  bool TryCallScriptFunctionById(int32_t lowerId, const char* name, ScriptArgument* arguments, int count,
                                 ScriptArgument* out);
  ScriptArgument CallScriptFunction(const ScriptFunctionInfo& function, ScriptArgument* arguments, int count);
  // The same, with the function's value given in out.
  void CallScriptFunctionInto(const ScriptFunctionInfo& function, ScriptArgument* arguments, int count,
                              ScriptArgument& out);
  // The declared script function a call of that many arguments reaches, or null.
  const ScriptFunctionInfo* FindCalledFunction(const Token& nameToken, int count) {
    if (nameToken.cachedGeneration == functionGeneration && nameToken.cachedCount == count)
      return nameToken.cachedFunction;
    return FindCalledFunctionSlow(nameToken, count);
  }
  const ScriptFunctionInfo* FindCalledFunctionSlow(const Token& nameToken, int count);
  // The variable a name token stands for in the current frame or the globals; null for
  // the host's. The globals are cached by interned name while they stay unchanged.
  ScriptStackVariable* LookupVariable(const Token& nameToken) { return LookupVariable(nameToken.nameId, nameToken); }
  // The same, with the token's interned name given.
  ScriptStackVariable* LookupVariable(int32_t nameId, const Token& nameToken) {
    if (currentFrame) {
      const Frame& f = *currentFrame;
      const size_t n = f.count;
      for (size_t k = 0; k < n; ++k)
        if (f.ids[k] == nameId) return const_cast<ScriptStackVariable*>(&f.variables[k]);
    }
    const size_t id = static_cast<size_t>(nameId);
    if (globalCacheGeneration == globals.GetGeneration() && id < globalCache.size()) {
      ScriptStackVariable* cached = globalCache[id];
      if (cached == AbsentVariable()) return nullptr;
      if (cached) return cached;
    }
    return LookupGlobal(nameToken);
  }
  ScriptStackVariable* LookupGlobal(const Token& nameToken);
  // LookupVariable for a plan's operand, remembering what it found among the globals.
  [[gnu::always_inline]] ScriptStackVariable* LookupOperand(const Plan::Operand& o) {
    if (currentFrame) [[unlikely]]
      return LookupFrameOperand(o);
    const uint32_t generation = globals.GetGeneration();
    if (o.cachedGeneration != generation) {
      o.cachedVariable = LookupVariable(o.nameId, *o.token);
      o.cachedGeneration = generation;
    }
    return o.cachedVariable;
  }
  // LookupOperand inside a call.
  ScriptStackVariable* LookupFrameOperand(const Plan::Operand& o);
  static ScriptStackVariable* AbsentVariable() { return reinterpret_cast<ScriptStackVariable*>(uintptr_t{1}); }
  ScriptArgument ReadVariable(const Token& nameToken, int index);
  void StoreVariable(const Token& nameToken, int index, const ScriptArgument& value);
  ScriptArgument ReadVariableOf(ScriptStackVariable* variable, const char* name, int index);
  void StoreVariableOf(ScriptStackVariable* variable, const char* name, int index, const ScriptArgument& value);
  ScriptArgument DeclareNamed(const Token& nameToken, int index, int type);
  void YieldValue(const ScriptArgument& value);
  void SignalRunEvent();
  void JoinThread();

  // Source state.
  std::string text;
  std::vector<String> fileNames;
  std::vector<LineRecord> lineTable;
  std::vector<Token> tokens;
  int32_t position = 0;  // byte position while loading; while running see SyncPosition
  int32_t tp = 0;        // token index while running
  bool tokensValid = false;
  std::vector<std::string> names;  // interned names, by id
  std::unordered_map<std::string, int32_t> nameIds;

  // Functions, keyed by the lower-case name's id and the parameter count.
  std::unordered_map<int64_t, ScriptFunctionInfo> functions;
  uint32_t functionGeneration = 0;

  // Variables.
  VariableStack globals;
  std::vector<ScriptStackVariable*> globalCache;  // by name id; kAbsent when not a global
  uint32_t globalCacheGeneration = ~0u;
  // Every frame made (owned): [0, frameDepth) are the running calls', the last of them
  // currentFrame (null while no call runs); those behind wait for the next calls.
  std::vector<Frame*> frames;
  size_t frameDepth = 0;
  Frame* currentFrame = nullptr;
  std::vector<CompilerArgument> list;  // the token lists of all running executions
  uint64_t expressionSteps = 0;
  std::vector<int32_t> planOf;         // by token index: -1 not yet looked at, -2 none, else a plan
  std::deque<Plan> plans;  // a deque: running plans keep their place while new ones are made
  std::deque<Node> nodes;  // compiled statements, for the same reason a deque
  std::vector<int32_t> blockOf;  // by token index behind a '{': -1 not yet looked at, -2 none
  std::vector<int32_t> stmtOf;   // by token index: an if, while or for statement node
  // By token index of a '(': its ')' when no ';', '{' or '}' stands between them, else -1.
  std::vector<int32_t> closeParenOf;
  uint32_t compiledEpoch = 1;  // changes whenever the compiled statements are forgotten
  // Over every compiled Int body laid out: the most nesting levels from a body's own guard
  // to that of a body it calls, and to any guard of its own.
  int32_t intBodyCallRise = 0;
  int32_t intBodyInnerRise = 0;
  std::vector<const ScriptFunctionInfo*> intBodySession;  // the bodies being laid out, in order
  int32_t intBodyRuns = 0;                                // calls of compiled bodies from the general evaluation running
  // The compiled bodies running name globals: their returns hand over no value in yield
  // mode (as if the mode had been set behind them), so that no host runs while they hold
  // where the globals live.
  bool intBodiesHoldGlobals = false;
  std::vector<std::unique_ptr<ScriptIntBody>> retiredIntBodies;
  int lastIfState = 0;
  bool compiling = true;  // what the token executor would hold after the last compiled if
  int executionDepth = 0;
  const char* stackBase = nullptr;  // of the outermost running piece

  std::vector<PathReplace> pathReplacements;
  String resolvedIncludePath;  // set by OpenIncludeFile
  int32_t sourceCompression = 0;

  // Run state.
  std::atomic<int32_t> suspended{0};
  std::atomic<int32_t> finished{0};
  std::atomic<int32_t> stop{0};
  std::atomic<int32_t> yieldMode{0};
  std::atomic<int32_t> errorFlag{0};
  int32_t threaded = 1;
  int32_t errorsThrow = 1;
  int32_t checkOnly = 0;
  std::thread::id scriptThreadId;
  ErrorMsg lastError;
  ScriptArgument result;

  std::thread thread;
  ThreadContainer* workerPool = nullptr;
  std::atomic<int32_t> bodyActive{0};  // a script thread is inside ThreadBody
  std::vector<std::thread> parkedThreads;
  std::mutex runMutex;
  std::condition_variable runEvent;
  bool runEventSet = false;
  std::condition_variable resumeEvent;

  ScriptGetVariableFunction getVariable;
  ScriptCallFunctionFunction callFunction;
  ScriptSetVariableFunction setVariable;
};
