// Statement plans: the fast path of the executor for expression pieces without keywords or
// blocks (literals, names, indexed names, calls, parenthesised pieces, operators, "&&" and
// "||"). A plan gives exactly what the general collector and evaluator give: operands are
// read in source order, and the operators apply in the passes' order.
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "script/ScriptInternal.h"
#include "script/ScriptPlanInline.h"
#include "script/ScriptReader.h"

using namespace script_internal;

namespace {

constexpr size_t kMaxPlanOperands = 64;

// The operand slots of one plan run, constructed only as far as the plan needs.
class SlotBuffer {
 public:
  explicit SlotBuffer(size_t n) : count(n) {
    for (size_t i = 0; i < n; ++i) new (data() + i) ScriptArgument();
  }
  SlotBuffer(const SlotBuffer&) = delete;
  SlotBuffer& operator=(const SlotBuffer&) = delete;
  ~SlotBuffer() {
    for (size_t i = 0; i < count; ++i) data()[i].~ScriptArgument();
  }
  ScriptArgument* data() { return reinterpret_cast<ScriptArgument*>(storage); }
  ScriptArgument& operator[](size_t i) { return data()[i]; }

 private:
  size_t count;
  alignas(ScriptArgument) unsigned char storage[sizeof(ScriptArgument) * kMaxPlanOperands];
};

bool IsPlanOperator(uint8_t op) {
  switch (op) {
    case kOpOpenParen:
    case kOpCloseParen:
    case kOpOpenBracket:
    case kOpCloseBracket:
    case kOpOpenBrace:
    case kOpCloseBrace:
    case kOpComma:
    case kOpSemicolon:
    case kOpColon:
    case kOpLogicalAnd:
    case kOpLogicalOr:
      return false;
    default:
      return true;
  }
}


// Plans of Int operands up to this many are first tried on plain integers.
constexpr size_t kMaxIntOperands = 16;

// kind as in PlanStep: 0 unary, 1 and 2 ++/--, 3 binary, 4 assignment.
bool HasIntForm(uint8_t kind, uint8_t op) {
  switch (kind) {
    case 0:
      return op == kOpNot || op == kOpTilde || op == kOpMinus;
    case 1:
    case 2:
      return true;
    case 3:
      return OperatorLevel(op) >= 2 && OperatorLevel(op) <= 6 && op != kOpNoCaseEqual;
    default:
      return OperatorLevel(op) == 8;
  }
}


// For a step with an Int form (kind as in PlanStep).
uint8_t IntCodeOf(uint8_t kind, uint8_t op) {
  switch (kind) {
    case 0:
      return op == kOpNot ? kIntNot : op == kOpTilde ? kIntTilde : kIntNeg;
    case 1:
      return op == kOpIncrement ? kIntPreInc : kIntPreDec;
    case 2:
      return op == kOpIncrement ? kIntPostInc : kIntPostDec;
    case 3:
      switch (op) {
        case kOpMul: return kIntMul;
        case kOpDiv: return kIntDiv;
        case kOpMod: return kIntMod;
        case kOpPlus: return kIntAdd;
        case kOpMinus: return kIntSub;
        case kOpGreater: return kIntGreater;
        case kOpLess: return kIntLess;
        case kOpGreaterEqual: return kIntGreaterEqual;
        case kOpLessEqual: return kIntLessEqual;
        case kOpEqual: return kIntEqual;
        case kOpNotEqual: return kIntNotEqual;
        case kOpAnd: return kIntAnd;
        case kOpOr: return kIntOr;
        default: return kIntXor;
      }
    default:
      switch (op) {
        case kOpAssign: return kIntAssign;
        case kOpPlusAssign: return kIntPlusAssign;
        case kOpMinusAssign: return kIntMinusAssign;
        case kOpMulAssign: return kIntMulAssign;
        case kOpDivAssign: return kIntDivAssign;
        case kOpModAssign: return kIntModAssign;
        case kOpAndAssign: return kIntAndAssign;
        case kOpOrAssign: return kIntOrAssign;
        default: return kIntXorAssign;
      }
  }
}

// Among a plan's items, every operator but the '(' that opens a parenthesised operand.
bool IsOperatorItem(const auto& token) { return token.kind == kTokenOperator && token.op != kOpOpenParen; }

// Deepest nesting of pieces inside one plan.
constexpr int kMaxPlanDepth = 32;

bool IsEndToken(uint8_t op) {
  return op == kOpSemicolon || op == kOpCloseParen || op == kOpCloseBracket || op == kOpComma || op == kOpColon ||
         op == kOpCloseBrace;
}


// Whether a plan ending with the operator end ends a piece read in that mode.
bool EndsPieceOf(SkipMode mode, uint8_t end) {
  switch (mode) {
    case kSkipStatement: return end == kOpSemicolon;
    case kSkipBlock: return end == kOpSemicolon || end == kOpCloseBrace;
    case kSkipParenthesis: return end == kOpCloseParen;
    case kSkipArgument: return end == kOpComma || end == kOpCloseParen;
    case kSkipIndex: return end == kOpCloseBracket;
    default: return end == kOpColon;
  }
}

// The completion of a plan ending with the operator end.
Completion CompletionOf(uint8_t end) {
  switch (end) {
    case kOpSemicolon: return kCompletionSemicolon;
    case kOpCloseParen: return kCompletionCloseParen;
    case kOpCloseBracket: return kCompletionCloseBracket;
    case kOpComma: return kCompletionComma;
    case kOpColon: return kCompletionColon;
    default: return kCompletionCloseBrace;
  }
}

}  // namespace

int32_t ScriptReader::PlanAt(int32_t start, int depth) {
  if (planOf[static_cast<size_t>(start)] == -1) {
    const int32_t id = BuildPlan(start, depth);
    if (id >= 0) {
      Plan& p = plans[static_cast<size_t>(id)];
      p.slotData = p.slots.data();
      p.stepData = p.steps.data();
      p.slotCount = static_cast<uint32_t>(p.slots.size());
      p.stepCount = static_cast<uint32_t>(p.steps.size());
    }
    planOf[static_cast<size_t>(start)] = id;
  }
  return planOf[static_cast<size_t>(start)];
}

int32_t ScriptReader::BuildPlan(int32_t start, int depth) {
  // Pieces nested deeper (parentheses, indices, chains of "&&" and "||") run on the tokens.
  if (depth > kMaxPlanDepth) return -2;
  Plan plan;
  std::vector<const Plan*> inner;  // by operand: its parenthesised piece or index
  auto addOperand = [&](int32_t at, const Plan* piece) {
    plan.items.push_back(at);
    plan.operands.push_back(at);
    plan.callEnds.push_back(0);
    plan.callOf.push_back(-1);
    inner.push_back(piece);
  };
  // The piece starting at that token when it is a plan ending with endOp.
  auto innerPlan = [&](int32_t at, uint8_t endOp) -> const Plan* {
    const int32_t id = PlanAt(at, depth + 1);
    if (id < 0 || plans[static_cast<size_t>(id)].endOp != endOp) return nullptr;
    return &plans[static_cast<size_t>(id)];
  };
  const Plan* rest = nullptr;
  uint8_t logicOp = 0;
  int32_t i = start;
  for (;; ++i) {
    const Token& t = tokens[static_cast<size_t>(i)];
    if (t.kind == kTokenCallName &&
        (t.keyword == kKeyNone || t.keyword == kKeyInt || t.keyword == kKeyFloat || t.keyword == kKeyString)) {
      // A call whose argument list holds no statement or block: its arguments end at its ')'.
      const int32_t j = closeParenOf[static_cast<size_t>(i + 1)];
      if (j < 0) return -2;
      // The arguments as plans of their own when each is one, up to the limit of a call.
      PlanCall call;
      if (j == i + 2) {
        call.direct = true;
      } else if (depth < 8) {
        int32_t at = i + 2;
        for (int count = 1; count <= 32; ++count) {
          int32_t id = PlanAt(at, depth + 1);
          if (id < 0) break;
          const Plan& argument = plans[static_cast<size_t>(id)];
          if (argument.endOp == kOpCloseParen && argument.terminator == j) {
            call.arguments.push_back(&argument);
            call.direct = true;
            break;
          }
          if (argument.endOp != kOpComma || argument.terminator >= j) break;
          call.arguments.push_back(&argument);
          at = argument.terminator + 1;
        }
      }
      if (!call.direct) call.arguments.clear();
      plan.items.push_back(i);
      plan.operands.push_back(i);
      plan.callEnds.push_back(j + 1);
      plan.callOf.push_back(static_cast<int32_t>(plan.calls.size()));
      plan.calls.push_back(std::move(call));
      inner.push_back(nullptr);
      i = j;
      continue;
    }
    const bool indexed = t.kind == kTokenIndexedName && t.keyword == kKeyNone;
    if (indexed || (t.kind == kTokenOperator && t.op == kOpOpenParen)) {
      // The name, its '[' and the index up to its ']'; or a parenthesised piece up to its ')'.
      const Plan* piece = indexed ? innerPlan(i + 2, kOpCloseBracket) : innerPlan(i + 1, kOpCloseParen);
      if (!piece) return -2;
      addOperand(i, piece);
      i = piece->terminator;
      continue;
    }
    if (t.kind == kTokenOperator && (t.op == kOpLogicalAnd || t.op == kOpLogicalOr)) {
      // What stands before it is evaluated first; the rest of the piece is a plan of its own.
      if (plan.items.empty()) return -2;
      const int32_t id = PlanAt(i + 1, depth + 1);
      if (id < 0) return -2;
      rest = &plans[static_cast<size_t>(id)];
      logicOp = t.op;
      break;
    }
    bool simple = t.kind == kTokenNumber || t.kind == kTokenString || (t.kind == kTokenName && t.keyword == kKeyNone) ||
                  (t.kind == kTokenOperator && IsPlanOperator(t.op));
    if (!simple) break;
    if (t.kind == kTokenOperator) plan.items.push_back(i);
    else addOperand(i, nullptr);
  }
  if (plan.operands.size() > kMaxPlanOperands) return -2;
  plan.ownEnd = i;
  if (rest) {
    plan.rest = rest;
    plan.logicOp = logicOp;
    plan.terminator = rest->terminator;
    plan.endOp = rest->endOp;
  } else {
    const Token& end = tokens[static_cast<size_t>(i)];
    if (end.kind != kTokenOperator || !IsEndToken(end.op)) return -2;
    plan.terminator = i;
    plan.endOp = end.op;
  }
  for (size_t k = 0; k < plan.operands.size(); ++k) {
    const int32_t at = plan.operands[k];
    const Token* t = &tokens[static_cast<size_t>(at)];
    Plan::Operand o{t, at, static_cast<uint8_t>(t->kind)};
    o.inner = inner[k];
    o.nameId = t->nameId;
    o.literalInt = t->literal.intValue;
    plan.slots.push_back(o);
  }

  // The passes on the shape of the list, assuming no operand is Void (checked when run).
  struct Record {
    bool isOperator;
    bool isReference;
    uint8_t op;
    int slot;
  };
  std::vector<Record> r;
  int slot = 0;
  for (int32_t item : plan.items) {
    const Token& t = tokens[static_cast<size_t>(item)];
    if (IsOperatorItem(t)) r.push_back({true, false, t.op, -1});
    else r.push_back({false, t.kind == kTokenName || t.kind == kTokenIndexedName, 0, slot++});
  }
  auto erase = [&r](size_t at, size_t n) { r.erase(r.begin() + static_cast<ptrdiff_t>(at), r.begin() + static_cast<ptrdiff_t>(at + n)); };
  bool generic = false;
  for (size_t k = r.size(); k-- > 0 && !generic;) {
    if (!r[k].isOperator) continue;
    const uint8_t op = r[k].op;
    if (op == kOpNot || op == kOpTilde || (op == kOpMinus && (k == 0 || r[k - 1].isOperator))) {
      if (k + 1 >= r.size()) {
        generic = true;
        break;
      }
      plan.steps.push_back({0, op, static_cast<uint8_t>(r[k + 1].slot), 0});
      r[k + 1].isOperator = false;
      r[k + 1].isReference = false;
      if (r[k + 1].slot < 0) generic = true;
      erase(k, 1);
    } else if (op == kOpIncrement || op == kOpDecrement) {
      size_t target;
      if (k + 1 < r.size() && r[k + 1].isReference) target = k + 1;
      else if (k > 0 && r[k - 1].isReference) target = k - 1;
      else {
        generic = true;
        break;
      }
      plan.steps.push_back({static_cast<uint8_t>(target == k + 1 ? 1 : 2), op, static_cast<uint8_t>(r[target].slot), 0});
      erase(k, 1);
    }
  }
  for (int level = 2; level <= 6 && !generic; ++level) {
    size_t k = 0;
    while (k < r.size() && !generic) {
      if (!r[k].isOperator || OperatorLevel(r[k].op) != level) {
        ++k;
        continue;
      }
      const uint8_t op = r[k].op;
      if (k == 0 || k + 1 >= r.size() || r[k - 1].isOperator || r[k + 1].isOperator) {
        // Unary plus, missing operands or operators as operands: the general passes.
        generic = true;
        break;
      }
      plan.steps.push_back({3, op, static_cast<uint8_t>(r[k - 1].slot), static_cast<uint8_t>(r[k + 1].slot)});
      r[k - 1].isReference = false;
      erase(k, 2);
    }
  }
  for (size_t k = r.size(); k-- > 0 && !generic;) {
    if (!r[k].isOperator || OperatorLevel(r[k].op) != 8) continue;
    if (k == 0 || k + 1 >= r.size() || !r[k - 1].isReference || r[k + 1].isOperator) {
      generic = true;
      break;
    }
    plan.steps.push_back({4, r[k].op, static_cast<uint8_t>(r[k - 1].slot), static_cast<uint8_t>(r[k + 1].slot)});
    r[k - 1].isReference = false;
    erase(k, 2);
  }
  if (!generic) {
    if (r.size() > 1 || (r.size() == 1 && r[0].isOperator)) generic = true;
    else plan.resultSlot = r.empty() ? -1 : r[0].slot;
  }
  plan.generic = generic;
  plan.intCandidate = !generic && plan.operands.size() <= kMaxIntOperands;
  for (const Plan::Operand& o : plan.slots)
    if ((o.kind == kTokenNumber || o.kind == kTokenString) && o.token->literal.type != kScriptInt) plan.intCandidate = false;
  for (PlanStep& step : plan.steps) {
    if (!HasIntForm(step.kind, step.op)) plan.intCandidate = false;
    else step.intCode = IntCodeOf(step.kind, step.op);
  }
  if (plan.intCandidate) {
    plan.intSimple = true;
    for (size_t k = 0; k < plan.slots.size(); ++k) {
      const Plan::Operand& o = plan.slots[k];
      if (o.kind == kTokenName) plan.nameSlotData[plan.nameCount++] = static_cast<uint8_t>(k);
      else if (o.kind == kTokenNumber || o.kind == kTokenString) plan.intLiterals[k] = o.literalInt;
      else plan.intSimple = false;
    }
  }
  if (plan.intCandidate) {
    plan.directCandidate = true;
    plan.plainOperands = true;
    for (const Plan::Operand& o : plan.slots) {
      if (o.kind == kTokenOperator) {
        if (!o.inner->foldable) plan.directCandidate = plan.plainOperands = false;
        continue;
      }
      if (o.kind != kTokenIndexedName) {
        if (o.kind != kTokenName && o.kind != kTokenNumber && o.kind != kTokenString)
          plan.directCandidate = plan.plainOperands = false;
        continue;
      }
      plan.plainOperands = false;
      const Plan& index = *o.inner;
      if (!(index.intCandidate && !index.logicOp && index.operands.size() == 1 && index.steps.empty() &&
            (index.slots[0].kind == kTokenName || index.slots[0].kind == kTokenNumber)))
        plan.directCandidate = false;
    }
  }
  plan.foldable = plan.plainOperands && !plan.logicOp && plan.resultSlot >= 0;
  if (plan.logicOp) {
    plan.chainCandidate = true;
    // The rest's flags were set when they were built.
    for (const Plan* p = &plan; p; p = p->rest)
      if (!(p->intCandidate && p->plainOperands && p->resultSlot >= 0)) plan.chainCandidate = false;
  }
  if (plan.intSimple && ((plan.steps.size() == 1 && plan.resultSlot == plan.steps[0].a && plan.steps[0].kind >= 1 &&
                          plan.steps[0].kind <= 3) ||
                         (plan.steps.empty() && plan.slots.size() == 1)))
    plan.oneStep = true;
  if (!generic) {
    // A variable that is only assigned to: the assignment reads it again itself.
    std::vector<int> uses(plan.slots.size()), targets(plan.slots.size());
    for (const PlanStep& step : plan.steps) {
      if (step.kind == 4) ++targets[step.a];
      else ++uses[step.a];
      if (step.kind >= 3) ++uses[step.b];
    }
    for (size_t k = 0; k < plan.slots.size(); ++k) plan.slots[k].targetOnly = targets[k] == 1 && uses[k] == 0;
  }
  plans.push_back(std::move(plan));
  return static_cast<int32_t>(plans.size()) - 1;
}

bool ScriptReader::RunPlan(const Plan& plan, SkipMode mode, size_t base, Completion& completion, ScriptArgument& value) {
  (void)base;
  const uint8_t end = plan.endOp;
  if (!EndsPieceOf(mode, end)) return false;
  // A deciding "&&" or "||" in a block skips to the block's end, past this plan's ';'.
  if (plan.logicOp && mode == kSkipBlock && end == kOpSemicolon) return false;
  EvalPlan(plan, value);
  completion = CompletionOf(end);
  return true;
}

void ScriptReader::ReadPlanCall(const Plan& plan, size_t slot, ScriptArgument& out) {
  const int32_t at = plan.operands[slot];
  const Token& t = tokens[static_cast<size_t>(at)];
  const PlanCall& call = plan.calls[static_cast<size_t>(plan.callOf[slot])];
  tp = at + 2;
  // Calls nested in call arguments recurse through here: bounded as nested blocks are.
  NestingGuard guard(executionDepth, stackBase);
  if (guard.TooDeep()) Fail("Too many nested blocks (>%i)", kMaxNesting);
  if (!call.direct) {
    out = ReadCallArguments(t);
    tp = plan.callEnds[slot];
    return;
  }
  // As the argument reader does it, with each argument's plan found already.
  ArgumentBuffer arguments;
  if (call.arguments.empty()) {
    tp = at + 3;
  } else {
    for (const Plan* argument : call.arguments) {
      CheckStop();
      ScriptArgument& a = arguments.PushEmpty();
      // A plain Int straight into the fresh (Void) argument, as EvalPlan would store it.
      int32_t plain;
      if (QuickIntValue(*argument, plain)) {
        a.intValue = plain;
        a.type = kScriptInt;
      } else {
        EvalPlan(*argument, a);
      }
    }
  }
  // A declared script function first, as CallBuiltin resolves it.
  const ScriptFunctionInfo* function = checkOnly ? nullptr : FindCalledFunction(t, arguments.count);
  if (function)
    CallScriptFunctionInto(*function, arguments.data(), arguments.count, out);
  else if (checkOnly)
    out = CallBuiltin(arguments.count, arguments.data(), t);
  else
    CallNonScriptInto(arguments.count, arguments.data(), t, out);
  tp = plan.callEnds[slot];
}

void ScriptReader::RefreshPlanNames(const Plan& plan) {
  plan.namesGeneration = globals.GetGeneration();
  plan.direct = false;
  plan.directWithElements = false;
  plan.oneDirect = nullptr;
  bool plain = plan.resultSlot >= 0;
  // Where each slot's value is found as the steps reach it: at its variable or literal
  // until a step leaves its result there.
  const int32_t* at[kMaxIntOperands];
  int32_t* variable[kMaxIntOperands];
  for (uint32_t k = 0; k < plan.slotCount; ++k) {
    at[k] = &plan.intLiterals[k];
    variable[k] = nullptr;
  }
  for (uint32_t j = 0; j < plan.nameCount; ++j) {
    const uint8_t k = plan.nameSlotData[j];
    ScriptStackVariable* v = LookupOperand(plan.slotData[k]);
    plan.nameVariables[j] = v;
    if (v && v->elementCount == 0 && v->value.type == kScriptInt) at[k] = variable[k] = &v->value.intValue;
    else plain = false;
  }
  plan.directElements.clear();
  for (uint32_t k = 0; k < plan.slotCount && plain; ++k) {
    const Plan::Operand& o = plan.slotData[k];
    if (o.kind != kTokenIndexedName) continue;
    const Plan::Operand& only = o.inner->slotData[0];
    const int32_t* index = &only.literalInt;
    if (only.kind == kTokenName) {
      ScriptStackVariable* i = LookupOperand(only);
      if (!(i && i->elementCount == 0 && i->value.type == kScriptInt)) plain = false;
      else index = &i->value.intValue;
    }
    ScriptStackVariable* v = LookupOperand(o);
    if (!v || v->elementCount <= 0) plain = false;
    if (!plain) break;
    plan.directElements.push_back({index, v->elements.data(), v->elementCount, static_cast<uint8_t>(k), -1});
    // The element as it was read, before the steps.
    at[k] = &plan.scratch[k];
  }
  if (!plain) return;
  bool fresh[kMaxIntOperands];
  for (uint32_t k = 0; k < plan.slotCount; ++k) fresh[k] = true;
  std::vector<const int32_t*> written;  // the variables the steps so far write
  plan.directSteps.clear();
  // The pieces in parentheses first, in the order they are read; their writes would come
  // before an element's read, which the elements' reading ahead of the steps cannot keep.
  bool pieceWrites = false;
  for (uint32_t k = 0; k < plan.slotCount; ++k) {
    if (plan.slotData[k].kind != kTokenOperator) continue;
    if (!AddFoldedSteps(plan, *plan.slotData[k].inner, written, pieceWrites, at[k], fresh[k], plan.directSteps)) return;
  }
  if (pieceWrites && !plan.directElements.empty()) return;
  const int32_t* resultAt;
  if (!AddDirectSteps(plan, plan, at, variable, fresh, written, resultAt, plan.directSteps)) return;
  plan.directResult = resultAt;
  if (plan.directElements.empty()) plan.direct = true;
  else plan.directWithElements = true;
  if (plan.direct && plan.directSteps.size() == 1) plan.oneDirect = plan.directSteps.data();
}

bool ScriptReader::AddFoldedSteps(const Plan& owner, const Plan& piece, std::vector<const int32_t*>& written,
                                  bool& writes, const int32_t*& value, bool& fresh,
                                  std::vector<Plan::DirectStep>& out) {
  const int32_t* at[kMaxIntOperands];
  int32_t* variable[kMaxIntOperands];
  bool pieceFresh[kMaxIntOperands];
  for (uint32_t k = 0; k < piece.slotCount; ++k) {
    const Plan::Operand& o = piece.slotData[k];
    variable[k] = nullptr;
    pieceFresh[k] = true;
    at[k] = &o.literalInt;
    if (o.kind == kTokenName) {
      ScriptStackVariable* v = LookupOperand(o);
      if (!(v && v->elementCount == 0 && v->value.type == kScriptInt)) return false;
      at[k] = variable[k] = &v->value.intValue;
    } else if (o.kind == kTokenOperator) {
      if (!AddFoldedSteps(owner, *o.inner, written, writes, at[k], pieceFresh[k], out)) return false;
    }
  }
  const size_t before = written.size();
  if (!AddDirectSteps(owner, piece, at, variable, pieceFresh, written, value, out)) return false;
  if (written.size() != before) writes = true;
  // A piece of one operand alone hands over that operand as it stands.
  fresh = piece.stepCount == 0 && pieceFresh[piece.resultSlot];
  return true;
}

bool ScriptReader::AddDirectSteps(const Plan& owner, const Plan& p, const int32_t** at, int32_t** variable,
                                  bool* fresh, std::vector<const int32_t*>& written, const int32_t*& resultAt,
                                  std::vector<Plan::DirectStep>& out) {
  static const int32_t kNone = 0;
  for (uint32_t i = 0; i < p.stepCount; ++i) {
    const PlanStep& step = p.stepData[i];
    const bool binary = step.kind >= 3;
    for (const int32_t* w : written)
      if ((fresh[step.a] && at[step.a] == w) || (binary && fresh[step.b] && at[step.b] == w)) return false;
    const bool writes = step.kind == 1 || step.kind == 2 || step.kind == 4;
    if (writes && !variable[step.a]) {
      // An element written through its slot: by one step only, patched at each run.
      if (&p != &owner || p.slotData[step.a].kind != kTokenIndexedName) return false;
      for (Plan::DirectElement& e : owner.directElements) {
        if (e.slot != step.a) continue;
        if (e.targetStep >= 0) return false;
        e.targetStep = static_cast<int16_t>(out.size());
      }
    }
    Plan::DirectStep d;
    d.intCode = step.intCode;
    d.a = at[step.a];
    d.b = binary ? at[step.b] : &kNone;
    d.result = &p.scratch[step.a];
    d.target = writes ? variable[step.a] : nullptr;
    d.failAt = p.ownEnd + 1;
    if (writes) written.push_back(d.target);
    out.push_back(d);
    at[step.a] = &p.scratch[step.a];
    fresh[step.a] = false;
  }
  resultAt = at[p.resultSlot];
  return true;
}

void ScriptReader::RefreshChain(const Plan& head) {
  head.chainGeneration = globals.GetGeneration();
  head.chainDirect = false;
  head.chainSteps.clear();
  static const int32_t kNone = 0;
  for (const Plan* p = &head;; p = p->rest) {
    // Each plan reads its operands after the one before it ended: its own order only.
    // Laid out as a piece in parentheses is, with its own "&&" or "||" behind its steps.
    std::vector<const int32_t*> written;
    bool writes = false, fresh = false;
    const int32_t* value;
    const size_t first = head.chainSteps.size();
    if (!AddFoldedSteps(head, *p, written, writes, value, fresh, head.chainSteps)) return;
    if (!p->logicOp) {
      head.chainResult = value;
      break;
    }
    Plan::DirectStep* last = head.chainSteps.size() > first ? &head.chainSteps.back() : nullptr;
    if (last && last->result == value && last->intCode >= kIntGreater && last->intCode <= kIntNotEqual) {
      // The plan's value is its last comparison's, which no later plan reads: one step.
      last->intCode = static_cast<uint8_t>(kIntGreaterAnd + 2 * (last->intCode - kIntGreater) +
                                          (p->logicOp == kOpLogicalOr ? 1 : 0));
      continue;
    }
    head.chainSteps.push_back({static_cast<uint8_t>(p->logicOp == kOpLogicalOr ? kIntLogicalOr : kIntLogicalAnd), value,
                               &kNone, nullptr, nullptr, p->ownEnd + 1});
  }
  head.chainDirect = true;
}

bool ScriptReader::ReadDirectElements(const Plan& plan) {
  for (const Plan::DirectElement& e : plan.directElements) {
    const int32_t index = *e.index;
    if (index < 0 || index >= e.count || e.elements[index].type != kScriptInt) return false;
    plan.scratch[e.slot] = e.elements[index].intValue;
    if (e.targetStep >= 0) plan.directSteps[static_cast<size_t>(e.targetStep)].target = &e.elements[index].intValue;
  }
  return true;
}

bool ScriptReader::RunDirectSteps(const Plan::DirectStep* steps, const Plan::DirectStep* end,
                                  const int32_t* resultAt, int32_t& result) {
  // Each operation jumps straight to the next one's code, in the order of IntCode.
  static const void* const kCode[] = {
      &&neg,        &&logicalNot,  &&tilde,     &&preInc,    &&preDec,    &&postInc,   &&postDec,   &&mul,
      &&div,        &&mod,         &&add,       &&sub,       &&greater,   &&less,      &&greaterEqual,
      &&lessEqual,  &&equal,       &&notEqual,  &&bitAnd,    &&bitOr,     &&bitXor,    &&assign,
      &&plusAssign, &&minusAssign, &&mulAssign, &&divAssign, &&modAssign, &&andAssign, &&orAssign,
      &&xorAssign,  &&logicalAnd,  &&logicalOr,
      &&greaterAnd, &&greaterOr, &&lessAnd, &&lessOr, &&greaterEqualAnd, &&greaterEqualOr,
      &&lessEqualAnd, &&lessEqualOr, &&equalAnd, &&equalOr, &&notEqualAnd, &&notEqualOr,
  };
  static_assert(sizeof(kCode) / sizeof(kCode[0]) == kIntNotEqualOr + 1);
  const Plan::DirectStep* s = steps;
#define BRASK_A (*s->a)
#define BRASK_B (*s->b)
#define BRASK_STORE(value)                 \
  do {                                     \
    *s->result = (value);                  \
    if (++s == end) goto stepsDone;        \
    goto* kCode[s->intCode];               \
  } while (0)
  if (s == end) goto stepsDone;
  goto* kCode[s->intCode];
neg:
  BRASK_STORE(WrapSub(0, BRASK_A));
logicalNot:
  BRASK_STORE(BRASK_A == 0);
tilde:
  BRASK_STORE(~BRASK_A);
preInc:
  BRASK_STORE(*s->target = WrapAdd(BRASK_A, 1));
preDec:
  BRASK_STORE(*s->target = WrapSub(BRASK_A, 1));
postInc: {
  const int32_t old = BRASK_A;
  *s->target = WrapAdd(old, 1);
  BRASK_STORE(old);
}
postDec: {
  const int32_t old = BRASK_A;
  *s->target = WrapSub(old, 1);
  BRASK_STORE(old);
}
mul:
  BRASK_STORE(WrapMul(BRASK_A, BRASK_B));
div:
  if (BRASK_B == 0) {
    tp = s->failAt;
    Fail("Integer division by zero");
  }
  BRASK_STORE(SafeDiv(BRASK_A, BRASK_B));
mod:
  if (BRASK_B == 0) {
    tp = s->failAt;
    Fail("Modulo by zero");
  }
  BRASK_STORE(SafeMod(BRASK_A, BRASK_B));
add:
  BRASK_STORE(WrapAdd(BRASK_A, BRASK_B));
sub:
  BRASK_STORE(WrapSub(BRASK_A, BRASK_B));
greater:
  BRASK_STORE(BRASK_A > BRASK_B);
less:
  BRASK_STORE(BRASK_A < BRASK_B);
greaterEqual:
  BRASK_STORE(BRASK_A >= BRASK_B);
lessEqual:
  BRASK_STORE(BRASK_A <= BRASK_B);
equal:
  BRASK_STORE(BRASK_A == BRASK_B);
notEqual:
  BRASK_STORE(BRASK_A != BRASK_B);
bitAnd:
  BRASK_STORE(BRASK_A & BRASK_B);
bitOr:
  BRASK_STORE(BRASK_A | BRASK_B);
bitXor:
  BRASK_STORE(BRASK_A ^ BRASK_B);
  // Assignments read their target again, as the general assignment does.
assign:
  BRASK_STORE(*s->target = BRASK_B);
plusAssign:
  BRASK_STORE(*s->target = WrapAdd(*s->target, BRASK_B));
minusAssign:
  BRASK_STORE(*s->target = WrapSub(*s->target, BRASK_B));
mulAssign:
  BRASK_STORE(*s->target = WrapMul(*s->target, BRASK_B));
divAssign:
  if (BRASK_B == 0) {
    tp = s->failAt;
    Fail("Integer division by zero");
  }
  BRASK_STORE(*s->target = SafeDiv(*s->target, BRASK_B));
modAssign:
  if (BRASK_B == 0) {
    tp = s->failAt;
    Fail("Modulo by zero");
  }
  BRASK_STORE(*s->target = SafeMod(*s->target, BRASK_B));
andAssign:
  BRASK_STORE(*s->target &= BRASK_B);
orAssign:
  BRASK_STORE(*s->target |= BRASK_B);
xorAssign:
  BRASK_STORE(*s->target ^= BRASK_B);
  // A deciding "&&" or "||" ends the program with its 0 or 1.
logicalAnd:
  if (BRASK_A == 0) {
    result = 0;
    return true;
  }
  if (++s == end) goto stepsDone;
  goto* kCode[s->intCode];
logicalOr:
  if (BRASK_A != 0) {
    result = 1;
    return true;
  }
  if (++s == end) goto stepsDone;
  goto* kCode[s->intCode];
  // A comparison and the "&&" or "||" that takes its value.
#define BRASK_DECIDING(name, test)   \
  name##And:                         \
  if (!(test)) {                     \
    result = 0;                      \
    return true;                     \
  }                                  \
  if (++s == end) goto stepsDone;    \
  goto* kCode[s->intCode];           \
  name##Or:                          \
  if (test) {                        \
    result = 1;                      \
    return true;                     \
  }                                  \
  if (++s == end) goto stepsDone;    \
  goto* kCode[s->intCode];
  BRASK_DECIDING(greater, BRASK_A > BRASK_B)
  BRASK_DECIDING(less, BRASK_A < BRASK_B)
  BRASK_DECIDING(greaterEqual, BRASK_A >= BRASK_B)
  BRASK_DECIDING(lessEqual, BRASK_A <= BRASK_B)
  BRASK_DECIDING(equal, BRASK_A == BRASK_B)
  BRASK_DECIDING(notEqual, BRASK_A != BRASK_B)
#undef BRASK_DECIDING
#undef BRASK_STORE
#undef BRASK_B
#undef BRASK_A
stepsDone:
  result = *resultAt;
  return true;
}

// The plan on plain integers while every operand is an Int: a script variable or element,
// an Int literal, or a call or parenthesised piece that gave an Int. The operations are
// those of the general passes for two Ints, with their errors. At the first operand that
// is no Int, before any operator ran, the rest goes the general way with what was read
// (each operand is read once, as the token executor reads it).
bool ScriptReader::FullIntPlanValue(const Plan& plan, int32_t& result, ScriptArgument& value, bool wantValue) {
  const size_t n = plan.slotCount;
  int32_t vals[kMaxIntOperands];
  ScriptArgument* vars[kMaxIntOperands];  // where a reference's Int lives
  int32_t indices[kMaxIntOperands];
  const Plan::Operand* operands = plan.slotData;
  // Script variables and literals are read without the stop check: the statement around
  // them made it, and calls and nested pieces make it behind them.
  // indices hold the elements' indices; the others are set when the rest goes the general way.
  if (plan.intSimple) {
    // Only names and literals: the literals are in place at once, the names read in order.
    // (The empty statement has no slots and no literals to copy.)
    // A copy of fixed size, done in a few moves.
    static_assert(sizeof(plan.intLiterals) == sizeof vals);
    std::memcpy(vals, plan.intLiterals, sizeof vals);
    // Outside a call the names are globals: looked up again only when they changed, then read
    // in order; inside one each is looked up in the call's frame.
    const bool globalNames = !currentFrame;
    if (globalNames && plan.namesGeneration != globals.GetGeneration()) RefreshPlanNames(plan);
    for (uint32_t j = 0; j < plan.nameCount; ++j) {
      const uint8_t k = plan.nameSlotData[j];
      ScriptStackVariable* v = globalNames ? plan.nameVariables[j] : LookupOperand(operands[k]);
      if (v && v->elementCount == 0 && v->value.type == kScriptInt) [[likely]] {
        vals[k] = v->value.intValue;
        vars[k] = &v->value;
        continue;
      }
      ScriptArgument r;
      ReadPlanSlot(plan, k, r, indices[k]);
      EvalPlanAfterInts(plan, vals, indices, k, r, value, wantValue);
      return false;
    }
  } else {
    if (plan.directCandidate && !currentFrame) {
      if (plan.namesGeneration != globals.GetGeneration()) RefreshPlanNames(plan);
      if (plan.direct || (plan.directWithElements && ReadDirectElements(plan))) return PlainIntPlanValue(plan, result);
    }
    for (size_t k = 0; k < n; ++k) {
      const Plan::Operand& o = operands[k];
      switch (o.kind) {
        case kTokenName: {
          ScriptStackVariable* v = LookupOperand(o);
          if (v && v->elementCount == 0 && v->value.type == kScriptInt) {
            vals[k] = v->value.intValue;
            vars[k] = &v->value;
            continue;
          }
          ScriptArgument r;
          ReadPlanSlot(plan, k, r, indices[k]);
          EvalPlanAfterInts(plan, vals, indices, k, r, value, wantValue);
          return false;
        }
        case kTokenIndexedName: {
          const int32_t index = ReadPlanIndex(o);
          indices[k] = index;
          ScriptStackVariable* v = LookupOperand(o);
          if (v && index < v->elementCount && v->elements[static_cast<size_t>(index)].type == kScriptInt) {
            ScriptArgument& e = v->elements[static_cast<size_t>(index)];
            vals[k] = e.intValue;
            vars[k] = &e;
            continue;
          }
          ScriptArgument r;
          ReadPlanElement(o, index, r);
          EvalPlanAfterInts(plan, vals, indices, k, r, value, wantValue);
          return false;
        }
        case kTokenOperator:
          if (o.inner->intCandidate && !o.inner->logicOp) {
            // A parenthesised Int piece, read as ReadPlanSlot reads it but kept a plain Int.
            tp = o.at + 1;
            CheckStop();
            ScriptArgument r;
            if (IntPlanValue(*o.inner, vals[k], r, true)) {
              CheckStop();
              continue;
            }
            CheckStop();
            if (r.type == kScriptInt && r.floatValue == 0.0 && r.text.IsEmpty()) {
              vals[k] = r.intValue;
              continue;
            }
            EvalPlanAfterInts(plan, vals, indices, k, r, value, wantValue);
            return false;
          }
          {
            ScriptArgument r;
            ReadPlanSlot(plan, k, r, indices[k]);
            if (r.type == kScriptInt && r.floatValue == 0.0 && r.text.IsEmpty()) {
              vals[k] = r.intValue;
              continue;
            }
            EvalPlanAfterInts(plan, vals, indices, k, r, value, wantValue);
            return false;
          }
        case kTokenCallName: {
          // As ReadPlanSlot reads a call, its value kept a plain Int where it is one.
          ScriptArgument r;
          indices[k] = -1;
          const bool plain = ReadPlanCallInt(plan, k, vals[k], r);
          CheckStop();
          if (plain) continue;
          if (r.type == kScriptInt && r.floatValue == 0.0 && r.text.IsEmpty()) {
            vals[k] = r.intValue;
            continue;
          }
          EvalPlanAfterInts(plan, vals, indices, k, r, value, wantValue);
          return false;
        }
        default:
          vals[k] = o.literalInt;
          continue;
      }
    }
  }
  tp = plan.ownEnd + 1;
  // Each operation jumps straight to the next one's code (one indirect jump per operation,
  // each predicted on its own), in the order of IntCode.
  static const void* const kCode[] = {
      &&neg,       &&logicalNot, &&tilde,        &&preInc,       &&preDec,    &&postInc,  &&postDec,    &&mul,
      &&div,       &&mod,        &&add,          &&sub,          &&greater,   &&less,     &&greaterEqual,
      &&lessEqual, &&equal,      &&notEqual,     &&bitAnd,       &&bitOr,     &&bitXor,   &&assign,
      &&plusAssign, &&minusAssign, &&mulAssign, &&divAssign, &&modAssign, &&andAssign, &&orAssign, &&xorAssign,
  };
  static_assert(sizeof(kCode) / sizeof(kCode[0]) == kIntXorAssign + 1);
  const PlanStep* step = plan.stepData;
  const PlanStep* const stepEnd = step + plan.stepCount;
#define BRASK_A vals[step->a]
#define BRASK_B vals[step->b]
#define BRASK_TARGET vars[step->a]->intValue
#define BRASK_NEXT                           \
  do {                                       \
    if (++step == stepEnd) goto stepsDone;   \
    goto* kCode[step->intCode];              \
  } while (0)
  if (step == stepEnd) goto stepsDone;
  goto* kCode[step->intCode];
neg:
  BRASK_A = WrapSub(0, BRASK_A);
  BRASK_NEXT;
logicalNot:
  BRASK_A = BRASK_A == 0;
  BRASK_NEXT;
tilde:
  BRASK_A = ~BRASK_A;
  BRASK_NEXT;
preInc:
  BRASK_A = BRASK_TARGET = WrapAdd(BRASK_A, 1);
  BRASK_NEXT;
preDec:
  BRASK_A = BRASK_TARGET = WrapSub(BRASK_A, 1);
  BRASK_NEXT;
postInc:
  BRASK_TARGET = WrapAdd(BRASK_A, 1);
  BRASK_NEXT;
postDec:
  BRASK_TARGET = WrapSub(BRASK_A, 1);
  BRASK_NEXT;
mul:
  BRASK_A = WrapMul(BRASK_A, BRASK_B);
  BRASK_NEXT;
div:
  if (BRASK_B == 0) Fail("Integer division by zero");
  BRASK_A = SafeDiv(BRASK_A, BRASK_B);
  BRASK_NEXT;
mod:
  if (BRASK_B == 0) Fail("Modulo by zero");
  BRASK_A = SafeMod(BRASK_A, BRASK_B);
  BRASK_NEXT;
add:
  BRASK_A = WrapAdd(BRASK_A, BRASK_B);
  BRASK_NEXT;
sub:
  BRASK_A = WrapSub(BRASK_A, BRASK_B);
  BRASK_NEXT;
greater:
  BRASK_A = BRASK_A > BRASK_B;
  BRASK_NEXT;
less:
  BRASK_A = BRASK_A < BRASK_B;
  BRASK_NEXT;
greaterEqual:
  BRASK_A = BRASK_A >= BRASK_B;
  BRASK_NEXT;
lessEqual:
  BRASK_A = BRASK_A <= BRASK_B;
  BRASK_NEXT;
equal:
  BRASK_A = BRASK_A == BRASK_B;
  BRASK_NEXT;
notEqual:
  BRASK_A = BRASK_A != BRASK_B;
  BRASK_NEXT;
bitAnd:
  BRASK_A = BRASK_A & BRASK_B;
  BRASK_NEXT;
bitOr:
  BRASK_A = BRASK_A | BRASK_B;
  BRASK_NEXT;
bitXor:
  BRASK_A = BRASK_A ^ BRASK_B;
  BRASK_NEXT;
  // Assignments read their target again, as the general assignment does.
assign:
  BRASK_A = BRASK_TARGET = BRASK_B;
  BRASK_NEXT;
plusAssign:
  BRASK_A = BRASK_TARGET = WrapAdd(BRASK_TARGET, BRASK_B);
  BRASK_NEXT;
minusAssign:
  BRASK_A = BRASK_TARGET = WrapSub(BRASK_TARGET, BRASK_B);
  BRASK_NEXT;
mulAssign:
  BRASK_A = BRASK_TARGET = WrapMul(BRASK_TARGET, BRASK_B);
  BRASK_NEXT;
divAssign:
  if (BRASK_B == 0) Fail("Integer division by zero");
  BRASK_A = BRASK_TARGET = SafeDiv(BRASK_TARGET, BRASK_B);
  BRASK_NEXT;
modAssign:
  if (BRASK_B == 0) Fail("Modulo by zero");
  BRASK_A = BRASK_TARGET = SafeMod(BRASK_TARGET, BRASK_B);
  BRASK_NEXT;
andAssign:
  BRASK_A = BRASK_TARGET &= BRASK_B;
  BRASK_NEXT;
orAssign:
  BRASK_A = BRASK_TARGET |= BRASK_B;
  BRASK_NEXT;
xorAssign:
  BRASK_A = BRASK_TARGET ^= BRASK_B;
  BRASK_NEXT;
#undef BRASK_NEXT
#undef BRASK_TARGET
#undef BRASK_B
#undef BRASK_A
stepsDone:
  if (plan.resultSlot < 0) {
    value.SetVoid();
    return false;
  }
  result = vals[plan.resultSlot];
  return true;
}


void ScriptReader::EvalPlanAfterInts(const Plan& plan, const int32_t* vals, int32_t* indices, size_t k,
                                     ScriptArgument& read, ScriptArgument& value, bool wantValue) {
  if (plan.slotCount == 1 && plan.stepCount == 0 && !plan.generic) {
    // One operand and no operator, as EvalPlanGeneral takes it: its value is the result.
    value = std::move(read);
    tp = plan.ownEnd + 1;
    return;
  }
  SlotBuffer slots(plan.slotCount);
  for (size_t i = 0; i < k; ++i) {
    slots[i].SetInt(vals[i]);
    if (plan.slotData[i].kind != kTokenIndexedName) indices[i] = -1;
  }
  slots[k] = std::move(read);
  EvalPlanFrom(plan, slots.data(), indices, k + 1, value, wantValue);
}

bool ScriptReader::ChainIntValue(const Plan& plan, int32_t& result, ScriptArgument& value) {
  if (plan.chainCandidate && !currentFrame) {
    if (plan.chainGeneration != globals.GetGeneration()) RefreshChain(plan);
    if (DirectChainValue(plan, result)) return true;
  }
  const Plan* p = &plan;
  for (; p->logicOp; p = p->rest) {
    // As the token executor meets "&&" or "||": what stands before it decides or not.
    int32_t plain;
    bool decides;
    if (!p->intCandidate) {
      EvalPlanGeneral(*p, value, true);
      decides = DecidesLogic(p->logicOp, value);
    } else if (IntPlanValue(*p, plain, value, true)) {
      decides = p->logicOp == kOpLogicalOr ? plain != 0 : plain == 0;
    } else {
      decides = DecidesLogic(p->logicOp, value);
    }
    if (decides) {
      result = p->logicOp == kOpLogicalOr ? 1 : 0;
      tp = p->terminator + 1;
      return true;
    }
  }
  if (p->intCandidate) return IntPlanValue(*p, result, value, true);
  EvalPlanGeneral(*p, value, true);
  return false;
}

int32_t ScriptReader::ReadPlanIndexGeneral(const Plan::Operand& o) {
  ScriptArgument index;
  EvalPlan(*o.inner, index);
  if (index.type != kScriptNoValue && !(index.type == kScriptInt && index.intValue >= 0))
    Fail("Index must be positive integer");
  return index.type == kScriptInt ? index.intValue : 0;
}

void ScriptReader::ReadPlanElement(const Plan::Operand& o, int32_t index, ScriptArgument& out) {
  const ScriptStackVariable* v = LookupOperand(o);
  if (v && index < v->elementCount) {
    const ScriptArgument& e = v->elements[static_cast<size_t>(index)];
    if (o.targetOnly) {
      out.SetVoid();
      out.type = e.type;
    } else {
      out = e;
    }
  } else {
    out = ReadVariable(*o.token, index);
  }
  CheckStop();
}

void ScriptReader::ReadPlanSlot(const Plan& plan, size_t k, ScriptArgument& out, int32_t& index) {
  const Plan::Operand& o = plan.slotData[k];
  index = -1;
  switch (o.kind) {
    case kTokenName: {
      // A script scalar is copied straight from its variable; the rest goes the long way.
      tp = o.at + 1;
      const ScriptStackVariable* v = LookupOperand(o);
      if (v && v->elementCount == 0) {
        if (o.targetOnly) {
          out.SetVoid();
          out.type = v->value.type;
        } else {
          out = v->value;
        }
      } else {
        out = ReadVariable(*o.token, -1);
      }
      CheckStop();
      return;
    }
    case kTokenIndexedName:
      index = ReadPlanIndex(o);
      ReadPlanElement(o, index, out);
      return;
    case kTokenCallName:
      ReadPlanCall(plan, k, out);
      CheckStop();
      return;
    case kTokenOperator:
      // A parenthesised piece.
      tp = o.at + 1;
      CheckStop();
      EvalPlan(*o.inner, out);
      CheckStop();
      return;
    default:
      out = o.token->literal;
      return;
  }
}

void ScriptReader::EvalPlanGeneral(const Plan& plan, ScriptArgument& value, bool wantValue) {
  const size_t n = plan.slotCount;
  if (n == 1 && plan.stepCount == 0 && !plan.generic) {
    // One operand and no operator: its value is the result.
    int32_t index;
    ReadPlanSlot(plan, 0, value, index);
    tp = plan.ownEnd + 1;
    return;
  }
  if (n == 2 && plan.stepCount == 1 && !plan.generic && AppendLiteral(plan, value, wantValue)) return;
  SlotBuffer slots(n);
  int32_t indices[kMaxPlanOperands];
  EvalPlanFrom(plan, slots.data(), indices, 0, value, wantValue);
}

bool ScriptReader::AppendLiteral(const Plan& plan, ScriptArgument& value, bool wantValue) {
  const PlanStep& s = plan.stepData[0];
  const Plan::Operand& target = plan.slotData[0];
  const Plan::Operand& piece = plan.slotData[1];
  if (s.kind != 4 || s.op != kOpPlusAssign || s.a != 0 || s.b != 1 || plan.resultSlot != 0 ||
      target.kind != kTokenName || piece.kind != kTokenString || piece.token->literal.type != kScriptString)
    return false;
  ScriptStackVariable* v = LookupOperand(target);
  if (!(v && v->elementCount == 0 && v->value.type == kScriptString)) return false;
  // What the general passes do for this form, without copying the literal first: the
  // variable read (its stop check), then the literal appended in place.
  tp = target.at + 1;
  CheckStop();
  tp = plan.ownEnd + 1;
  String& text = v->value.text;
  const String& literal = piece.token->literal.text;
  CheckStringLength(static_cast<int64_t>(text.GetLength()) + literal.GetLength());
  text += literal;
  if (wantValue) value = v->value;
  else value.SetVoid();
  return true;
}

void ScriptReader::EvalPlanFrom(const Plan& plan, ScriptArgument* slots, int32_t* indices, size_t first,
                                ScriptArgument& value, bool wantValue) {
  const size_t n = plan.slotCount;
  bool anyVoid = false;
  for (size_t k = 0; k < first; ++k)
    if (slots[k].type == kScriptVoid) anyVoid = true;
  for (size_t k = first; k < n; ++k) {
    ReadPlanSlot(plan, k, slots[k], indices[k]);
    if (slots[k].type == kScriptVoid) anyVoid = true;
  }
  tp = plan.ownEnd + 1;

  if (plan.generic || anyVoid) {
    // The general passes on the captured values.
    const size_t base = list.size();
    size_t k = 0;
    for (int32_t item : plan.items) {
      const Token& t = tokens[static_cast<size_t>(item)];
      CompilerArgument& rec = list.emplace_back();
      rec.token = &t;
      if (IsOperatorItem(t)) {
        rec.kind = kTokenOperator;
        rec.op = t.op;
      } else {
        rec.kind = t.kind == kTokenName || t.kind == kTokenIndexedName ? t.kind : 0;
        rec.index = indices[k];
        rec.value = std::move(slots[k++]);
      }
    }
    value = EvaluateExpression(base);
    return;
  }
  for (uint32_t stepIndex = 0; stepIndex < plan.stepCount; ++stepIndex) {
    const PlanStep& s = plan.stepData[stepIndex];
    ScriptArgument& a = slots[s.a];
    switch (s.kind) {
      case 0:
        ComputeUnary(s.op, a);
        break;
      case 1:
      case 2: {
        const Token& t = *plan.slotData[s.a].token;
        const int32_t index = indices[s.a];
        ScriptStackVariable* v = a.type == kScriptInt && index < 0 ? LookupOperand(plan.slotData[s.a]) : nullptr;
        if (v && v->elementCount == 0 && v->value.type == kScriptInt) {
          // The captured value changed by one and stored, as the general operation does.
          const int32_t old = a.intValue;
          const int32_t changed = s.op == kOpIncrement ? WrapAdd(old, 1) : WrapSub(old, 1);
          v->value.intValue = changed;
          a.intValue = s.kind == 1 ? changed : old;
        } else {
          ComputeIncDec(s.op, a, t, index, s.kind == 1);
        }
        break;
      }
      case 3: {
        ScriptArgument& b = slots[s.b];
        if (a.type == kScriptInt && b.type == kScriptInt) {
          const int32_t x = a.intValue, y = b.intValue;
          switch (s.op) {
            case kOpPlus:
              a.intValue = WrapAdd(x, y);
              continue;
            case kOpMinus:
              a.intValue = WrapSub(x, y);
              continue;
            case kOpMul:
              a.intValue = WrapMul(x, y);
              continue;
            case kOpLess:
              a.SetInt(x < y);
              continue;
            case kOpGreater:
              a.SetInt(x > y);
              continue;
            case kOpLessEqual:
              a.SetInt(x <= y);
              continue;
            case kOpGreaterEqual:
              a.SetInt(x >= y);
              continue;
            case kOpEqual:
              a.SetInt(x == y);
              continue;
            case kOpNotEqual:
              a.SetInt(x != y);
              continue;
            case kOpMod:
              if (y != 0 && y != -1) {
                a.intValue = x % y;
                continue;
              }
              break;
            default:
              break;
          }
        }
        ComputeBinary(s.op, a, b);
        break;
      }
      default: {
        ScriptArgument& b = slots[s.b];
        const Token& t = *plan.slotData[s.a].token;
        const int32_t index = indices[s.a];
        if (b.type == kScriptInt && (s.op == kOpAssign || s.op == kOpPlusAssign || s.op == kOpMinusAssign)) {
          ScriptStackVariable* v = LookupOperand(plan.slotData[s.a]);
          ScriptArgument* target = nullptr;
          if (v && index < 0 && v->elementCount == 0) target = &v->value;
          else if (v && index >= 0 && index < v->elementCount) target = &v->elements[static_cast<size_t>(index)];
          if (target && target->type == kScriptInt) {
            // An Int into an Int variable or element: what the general assignment computes
            // and stores.
            const int32_t old = target->intValue;
            const int32_t stored = s.op == kOpAssign       ? b.intValue
                                   : s.op == kOpPlusAssign ? WrapAdd(old, b.intValue)
                                                           : WrapSub(old, b.intValue);
            target->intValue = stored;
            a.SetInt(stored);
            break;
          }
        }
        if (b.type == kScriptString && s.op == kOpPlusAssign && index < 0) {
          ScriptStackVariable* v = LookupOperand(plan.slotData[s.a]);
          if (v && v->elementCount == 0 && v->value.type == kScriptString) {
            // A String appended to a String variable in place: building a string piece by
            // piece costs time linear in its length.
            String& text = v->value.text;
            CheckStringLength(static_cast<int64_t>(text.GetLength()) + b.text.GetLength());
            text += b.text;
            const bool dropped = !wantValue && stepIndex + 1 == plan.stepCount && static_cast<int32_t>(s.a) == plan.resultSlot;
            if (dropped) a.SetVoid();
            else a = v->value;
            break;
          }
        }
        ComputeAssign(s.op, t, index, a, b);
        break;
      }
    }
  }
  if (plan.resultSlot >= 0) value = std::move(slots[plan.resultSlot]);
  else value.SetVoid();
}

void ScriptReader::EnsureCompiledTables() {
  if (planOf.size() == tokens.size()) return;
  ForgetCompiled();
  planOf.assign(tokens.size(), -1);
  blockOf.assign(tokens.size(), -1);
  stmtOf.assign(tokens.size(), -1);
  // Every '(' with its ')', found once: a plan's call takes its argument list from here
  // instead of scanning it again at every level of nested calls.
  closeParenOf.assign(tokens.size(), -1);
  std::vector<std::pair<int32_t, int32_t>> open;  // a '(' and the barriers seen before it
  int32_t barriers = 0;  // ';', '{' and '}' so far: a call's arguments hold none
  for (int32_t i = 0; i < static_cast<int32_t>(tokens.size()); ++i) {
    const Token& t = tokens[static_cast<size_t>(i)];
    if (t.kind != kTokenOperator) continue;
    if (t.op == kOpSemicolon || t.op == kOpOpenBrace || t.op == kOpCloseBrace) {
      ++barriers;
    } else if (t.op == kOpOpenParen) {
      open.emplace_back(i, barriers);
    } else if (t.op == kOpCloseParen && !open.empty()) {
      if (open.back().second == barriers) closeParenOf[static_cast<size_t>(open.back().first)] = i;
      open.pop_back();
    }
  }
}

void ScriptReader::ForgetCompiled() {
  ++compiledEpoch;
  planOf.clear();
  plans.clear();
  nodes.clear();
  blockOf.clear();
  stmtOf.clear();
  closeParenOf.clear();
}

ScriptArgument ScriptReader::ExecutePiece(SkipMode mode, Completion& completion) {
  if (!checkOnly && compiling) {
    CheckStop();
    if (!IsDirectEnd()) {
      EnsureCompiledTables();
      ScriptArgument value;
      if (mode == kSkipBlock && compiling) {
        const int32_t block = CompiledBlockAt(tp);
        if (block >= 0) {
          completion = RunBlock(nodes[static_cast<size_t>(block)], value);
          return value;
        }
      }
      const int32_t id = PlanAt(tp);
      if (id >= 0 && RunPlan(plans[static_cast<size_t>(id)], mode, list.size(), completion, value)) {
        // A block goes on with its next statement, as a fresh execution of the block would.
        if (!(mode == kSkipBlock && completion == kCompletionSemicolon)) return value;
      }
    }
  }
  return ExecuteStatement(mode, completion, kScriptNoType);
}
