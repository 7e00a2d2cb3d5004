// Statement plans: the fast path of the executor for statements without calls, brackets or
// keywords. A plan gives exactly what the general collector and evaluator give: operands
// are read in source order, and the operators apply in the passes' order.
#include <new>
#include <utility>
#include <vector>

#include "script/ScriptInternal.h"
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

bool IsEndToken(uint8_t op) {
  return op == kOpSemicolon || op == kOpCloseParen || op == kOpCloseBracket || op == kOpComma || op == kOpColon ||
         op == kOpCloseBrace;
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
  Plan plan;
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
      i = j;
      continue;
    }
    bool simple = t.kind == kTokenNumber || t.kind == kTokenString || (t.kind == kTokenName && t.keyword == kKeyNone) ||
                  (t.kind == kTokenOperator && IsPlanOperator(t.op));
    if (!simple) break;
    plan.items.push_back(i);
    if (t.kind != kTokenOperator) {
      plan.operands.push_back(i);
      plan.callEnds.push_back(0);
      plan.callOf.push_back(-1);
    }
  }
  const Token& end = tokens[static_cast<size_t>(i)];
  if (end.kind != kTokenOperator || !IsEndToken(end.op) || plan.operands.size() > kMaxPlanOperands) return -2;
  plan.terminator = i;
  plan.endOp = end.op;
  for (int32_t at : plan.operands) {
    const Token* t = &tokens[static_cast<size_t>(at)];
    plan.slots.push_back({t, at, static_cast<uint8_t>(t->kind)});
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
    if (t.kind == kTokenOperator) r.push_back({true, false, t.op, -1});
    else r.push_back({false, t.kind == kTokenName, 0, slot++});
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
    if (o.kind != kTokenName && o.kind != kTokenCallName && o.token->literal.type != kScriptInt) plan.intCandidate = false;
  for (const PlanStep& step : plan.steps)
    if (!HasIntForm(step.kind, step.op)) plan.intCandidate = false;
  plans.push_back(std::move(plan));
  return static_cast<int32_t>(plans.size()) - 1;
}

bool ScriptReader::RunPlan(const Plan& plan, SkipMode mode, size_t base, Completion& completion, ScriptArgument& value) {
  (void)base;
  const uint8_t end = plan.endOp;
  switch (mode) {
    case kSkipStatement:
      if (end != kOpSemicolon) return false;
      break;
    case kSkipBlock:
      if (end != kOpSemicolon && end != kOpCloseBrace) return false;
      break;
    case kSkipParenthesis:
      if (end != kOpCloseParen) return false;
      break;
    case kSkipArgument:
      if (end != kOpComma && end != kOpCloseParen) return false;
      break;
    case kSkipIndex:
      if (end != kOpCloseBracket) return false;
      break;
    default:
      if (end != kOpColon) return false;
      break;
  }
  EvalPlan(plan, value);
  switch (end) {
    case kOpSemicolon:
      completion = kCompletionSemicolon;
      break;
    case kOpCloseParen:
      completion = kCompletionCloseParen;
      break;
    case kOpCloseBracket:
      completion = kCompletionCloseBracket;
      break;
    case kOpComma:
      completion = kCompletionComma;
      break;
    case kOpColon:
      completion = kCompletionColon;
      break;
    default:
      completion = kCompletionCloseBrace;
      break;
  }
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
      EvalPlan(*argument, arguments.PushEmpty());
    }
  }
  // A declared script function first, as CallBuiltin resolves it.
  const ScriptFunctionInfo* function = checkOnly ? nullptr : FindCalledFunction(t, arguments.count);
  if (function)
    CallScriptFunctionInto(*function, arguments.data(), arguments.count, out);
  else
    out = CallBuiltin(arguments.count, arguments.data(), t);
  tp = plan.callEnds[slot];
}

// The plan on plain integers while every operand is an Int: a script variable, an Int
// literal or a call that gave an Int. The operations are those of the general passes for
// two Ints, with their errors. Gives false, before any operator ran, at the first operand
// that is no Int; the general path then reads the operands again (only script variables
// and literals were read, so nothing has happened), except that a call's value is taken
// as it came.
bool ScriptReader::EvalIntPlan(const Plan& plan, ScriptArgument& value) {
  const size_t n = plan.slotCount;
  int32_t vals[kMaxIntOperands];
  ScriptStackVariable* vars[kMaxIntOperands];
  const Plan::Operand* operands = plan.slotData;
  for (size_t k = 0; k < n; ++k) {
    const Plan::Operand& o = operands[k];
    if (o.kind == kTokenName) {
      tp = o.at + 1;
      ScriptStackVariable* v = LookupVariable(*o.token);
      if (!v || v->elementCount != 0 || v->value.type != kScriptInt) return false;
      vals[k] = v->value.intValue;
      vars[k] = v;
      CheckStop();
    } else if (o.kind == kTokenCallName) {
      ScriptArgument r;
      ReadPlanCall(plan, k, r);
      CheckStop();
      if (r.type != kScriptInt || r.floatValue != 0.0 || !r.text.IsEmpty()) {
        // The rest goes the general way, keeping what was read.
        EvalPlanAfterCall(plan, vals, k, r, value);
        return true;
      }
      vals[k] = r.intValue;
      vars[k] = nullptr;
    } else {
      vals[k] = o.token->literal.intValue;
      vars[k] = nullptr;
    }
  }
  tp = plan.terminator + 1;
  const PlanStep* step = plan.stepData;
  const PlanStep* const stepEnd = step + plan.stepCount;
  for (; step != stepEnd; ++step) {
    const PlanStep& s = *step;
    int32_t& a = vals[s.a];
    switch (s.kind) {
      case 0:
        a = s.op == kOpNot ? (a == 0) : s.op == kOpTilde ? ~a : WrapSub(0, a);
        break;
      case 1:
      case 2: {
        const int32_t changed = s.op == kOpIncrement ? WrapAdd(a, 1) : WrapSub(a, 1);
        vars[s.a]->value.intValue = changed;
        if (s.kind == 1) a = changed;
        break;
      }
      case 3: {
        const int32_t b = vals[s.b];
        switch (s.op) {
          case kOpMul: a = WrapMul(a, b); break;
          case kOpDiv:
            if (b == 0) Fail("Integer division by zero");
            a = SafeDiv(a, b);
            break;
          case kOpMod:
            if (b == 0) Fail("Modulo by zero");
            a = SafeMod(a, b);
            break;
          case kOpPlus: a = WrapAdd(a, b); break;
          case kOpMinus: a = WrapSub(a, b); break;
          case kOpGreater: a = a > b; break;
          case kOpLess: a = a < b; break;
          case kOpGreaterEqual: a = a >= b; break;
          case kOpLessEqual: a = a <= b; break;
          case kOpEqual: a = a == b; break;
          case kOpNotEqual: a = a != b; break;
          case kOpAnd: a = a & b; break;
          case kOpOr: a = a | b; break;
          default: a = a ^ b; break;
        }
        break;
      }
      default: {
        // The target is read again, as the general assignment does.
        const int32_t b = vals[s.b];
        int32_t& target = vars[s.a]->value.intValue;
        switch (s.op) {
          case kOpAssign: target = b; break;
          case kOpPlusAssign: target = WrapAdd(target, b); break;
          case kOpMinusAssign: target = WrapSub(target, b); break;
          case kOpMulAssign: target = WrapMul(target, b); break;
          case kOpDivAssign:
            if (b == 0) Fail("Integer division by zero");
            target = SafeDiv(target, b);
            break;
          case kOpModAssign:
            if (b == 0) Fail("Modulo by zero");
            target = SafeMod(target, b);
            break;
          case kOpAndAssign: target &= b; break;
          case kOpOrAssign: target |= b; break;
          default: target ^= b; break;
        }
        a = target;
        break;
      }
    }
  }
  if (plan.resultSlot >= 0) value.SetInt(vals[plan.resultSlot]);
  else value.SetVoid();
  return true;
}

void ScriptReader::EvalPlanAfterCall(const Plan& plan, const int32_t* vals, size_t k, ScriptArgument& call,
                                     ScriptArgument& value) {
  SlotBuffer slots(plan.slots.size());
  for (size_t i = 0; i < k; ++i) slots[i].SetInt(vals[i]);
  slots[k] = std::move(call);
  EvalPlanFrom(plan, slots.data(), k + 1, value);
}

void ScriptReader::EvalPlanGeneral(const Plan& plan, ScriptArgument& value) {
  const size_t n = plan.operands.size();
  if (n == 1 && plan.steps.empty() && !plan.generic) {
    // One operand and no operator: its value is the result.
    const int32_t at = plan.slots[0].at;
    const Token& t = *plan.slots[0].token;
    if (plan.slots[0].kind == kTokenName) {
      tp = at + 1;
      const ScriptStackVariable* v = LookupVariable(t);
      if (v && v->elementCount == 0) value = v->value;
      else value = ReadVariable(t, -1);
      CheckStop();
    } else if (plan.slots[0].kind == kTokenCallName) {
      ReadPlanCall(plan, 0, value);
      CheckStop();
    } else {
      value = t.literal;
    }
    tp = plan.terminator + 1;
    return;
  }
  SlotBuffer slots(n);
  EvalPlanFrom(plan, slots.data(), 0, value);
}

void ScriptReader::EvalPlanFrom(const Plan& plan, ScriptArgument* slots, size_t first, ScriptArgument& value) {
  const size_t n = plan.slots.size();
  bool anyVoid = false;
  for (size_t k = 0; k < first; ++k)
    if (slots[k].type == kScriptVoid) anyVoid = true;
  for (size_t k = first; k < n; ++k) {
    const int32_t at = plan.slots[k].at;
    const Token& t = *plan.slots[k].token;
    const uint8_t kind = plan.slots[k].kind;
    if (kind == kTokenName) {
      // A script scalar is copied straight from its variable; the rest goes the long way.
      tp = at + 1;
      const ScriptStackVariable* v = LookupVariable(t);
      if (v && v->elementCount == 0) slots[k] = v->value;
      else slots[k] = ReadVariable(t, -1);
      CheckStop();
    } else if (kind == kTokenCallName) {
      ReadPlanCall(plan, k, slots[k]);
      CheckStop();
    } else {
      slots[k] = t.literal;
    }
    if (slots[k].type == kScriptVoid) anyVoid = true;
  }
  tp = plan.terminator + 1;

  if (plan.generic || anyVoid) {
    // The general passes on the captured values.
    const size_t base = list.size();
    size_t k = 0;
    for (int32_t item : plan.items) {
      const Token& t = tokens[static_cast<size_t>(item)];
      CompilerArgument& rec = list.emplace_back();
      if (t.kind == kTokenOperator) {
        rec.kind = kTokenOperator;
        rec.op = t.op;
        rec.token = &t;
      } else {
        rec.kind = t.kind == kTokenName ? kTokenName : 0;
        rec.token = &t;
        rec.index = -1;
        rec.value = std::move(slots[k++]);
      }
    }
    value = EvaluateExpression(base);
    return;
  }
  for (const PlanStep& s : plan.steps) {
    ScriptArgument& a = slots[s.a];
    switch (s.kind) {
      case 0:
        ComputeUnary(s.op, a);
        break;
      case 1:
      case 2: {
        const Token& t = *plan.slots[s.a].token;
        ScriptStackVariable* v = a.type == kScriptInt ? LookupVariable(t) : nullptr;
        if (v && v->elementCount == 0 && v->value.type == kScriptInt) {
          // The captured value changed by one and stored, as the general operation does.
          const int32_t old = a.intValue;
          const int32_t changed = s.op == kOpIncrement ? WrapAdd(old, 1) : WrapSub(old, 1);
          v->value.intValue = changed;
          a.intValue = s.kind == 1 ? changed : old;
        } else {
          ComputeIncDec(s.op, a, t, -1, s.kind == 1);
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
        if (b.type == kScriptInt && (s.op == kOpAssign || s.op == kOpPlusAssign || s.op == kOpMinusAssign)) {
          const Token& t = *plan.slots[s.a].token;
          ScriptStackVariable* v = LookupVariable(t);
          if (v && v->elementCount == 0 && v->value.type == kScriptInt) {
            // An Int into an Int scalar: what the general assignment computes and stores.
            const int32_t old = v->value.intValue;
            const int32_t stored = s.op == kOpAssign       ? b.intValue
                                   : s.op == kOpPlusAssign ? WrapAdd(old, b.intValue)
                                                           : WrapSub(old, b.intValue);
            v->value.intValue = stored;
            a.SetInt(stored);
            break;
          }
        }
        ComputeAssign(s.op, *plan.slots[s.a].token, -1, a, b);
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
  if (!checkOnly) {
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
