// Statement plans: the fast path of the executor for statements without calls, brackets or
// keywords. A plan gives exactly what the general collector and evaluator give: operands
// are read in source order, and the operators apply in the passes' order.
#include <new>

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

bool IsEndToken(uint8_t op) {
  return op == kOpSemicolon || op == kOpCloseParen || op == kOpCloseBracket || op == kOpComma || op == kOpColon ||
         op == kOpCloseBrace;
}


}  // namespace

int32_t ScriptReader::BuildPlan(int32_t start) {
  Plan plan;
  int32_t i = start;
  for (;; ++i) {
    const Token& t = tokens[static_cast<size_t>(i)];
    if (t.kind == kTokenCallName &&
        (t.keyword == kKeyNone || t.keyword == kKeyInt || t.keyword == kKeyFloat || t.keyword == kKeyString)) {
      // A call whose argument list holds no statement or block: its arguments end at its ')'.
      int32_t depth = 0, j = i + 1;
      for (;; ++j) {
        const Token& a = tokens[static_cast<size_t>(j)];
        if (a.kind == kTokenEnd) return -2;
        if (a.kind == kTokenOperator) {
          if (a.op == kOpSemicolon || a.op == kOpOpenBrace || a.op == kOpCloseBrace) return -2;
          if (a.op == kOpOpenParen) ++depth;
          if (a.op == kOpCloseParen && --depth == 0) break;
        }
      }
      plan.items.push_back(i);
      plan.operands.push_back(i);
      plan.callEnds.push_back(j + 1);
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
    }
  }
  const Token& end = tokens[static_cast<size_t>(i)];
  if (end.kind != kTokenOperator || !IsEndToken(end.op) || plan.operands.size() > kMaxPlanOperands) return -2;
  plan.terminator = i;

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
  plans.push_back(std::move(plan));
  return static_cast<int32_t>(plans.size()) - 1;
}

bool ScriptReader::RunPlan(const Plan& plan, SkipMode mode, size_t base, Completion& completion, ScriptArgument& value) {
  const uint8_t end = tokens[static_cast<size_t>(plan.terminator)].op;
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

  const size_t n = plan.operands.size();
  SlotBuffer slots(n);
  bool anyVoid = false;
  for (size_t k = 0; k < n; ++k) {
    const Token& t = tokens[static_cast<size_t>(plan.operands[k])];
    tp = plan.operands[k] + 1;
    if (t.kind == kTokenName) {
      // A script scalar is copied straight from its variable; the rest goes the long way.
      const ScriptStackVariable* v = LookupVariable(t);
      if (v && v->elementCount == 0) slots[k] = v->value;
      else slots[k] = ReadVariable(t, -1);
      CheckStop();
    } else if (t.kind == kTokenCallName) {
      tp = plan.operands[k] + 2;
      slots[k] = ReadCallArguments(t);
      tp = plan.callEnds[k];
      CheckStop();
    } else {
      slots[k] = t.literal;
    }
    if (slots[k].type == kScriptVoid) anyVoid = true;
  }
  tp = plan.terminator + 1;

  if (plan.generic || anyVoid) {
    // The general passes on the captured values.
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
  } else {
    for (const PlanStep& s : plan.steps) {
      switch (s.kind) {
        case 0:
          ComputeUnary(s.op, slots[s.a]);
          break;
        case 1:
        case 2:
          ComputeIncDec(s.op, slots[s.a], tokens[static_cast<size_t>(plan.operands[s.a])], -1, s.kind == 1);
          break;
        case 3:
          ComputeBinary(s.op, slots[s.a], slots[s.b]);
          break;
        default:
          ComputeAssign(s.op, tokens[static_cast<size_t>(plan.operands[s.a])], -1, slots[s.a], slots[s.b]);
          break;
      }
    }
    if (plan.resultSlot >= 0) value = std::move(slots[plan.resultSlot]);
    else value.SetVoid();
  }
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

ScriptArgument ScriptReader::ExecutePiece(SkipMode mode, Completion& completion) {
  if (!checkOnly) {
    CheckStop();
    if (!IsDirectEnd()) {
      if (planOf.size() != tokens.size()) {
        planOf.assign(tokens.size(), -1);
        plans.clear();
      }
      int32_t& id = planOf[static_cast<size_t>(tp)];
      if (id == -1) id = BuildPlan(tp);
      ScriptArgument value;
      if (id >= 0 && RunPlan(plans[static_cast<size_t>(id)], mode, list.size(), completion, value)) {
        // A block goes on with its next statement, as a fresh execution of the block would.
        if (!(mode == kSkipBlock && completion == kCompletionSemicolon)) return value;
      }
    }
  }
  return ExecuteStatement(mode, completion, kScriptNoType);
}
