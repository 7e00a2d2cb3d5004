#pragma once
// Internal to the script library: the Int plans' quick forms, inline where the statements
// and plans run.

#include "script/ScriptInternal.h"
#include "script/ScriptReader.h"

[[gnu::always_inline]] inline void ScriptReader::EvalPlan(const Plan& plan, ScriptArgument& value, bool wantValue) {
  if (!plan.logicOp) {
    EvalPlanSegment(plan, value, wantValue);
    return;
  }
  EvalPlanChain(plan, value);
}

[[gnu::always_inline]] inline void ScriptReader::EvalPlanSegment(const Plan& plan, ScriptArgument& value, bool wantValue) {
  if (plan.intCandidate) EvalIntPlan(plan, value, wantValue);
  else EvalPlanGeneral(plan, value, wantValue);
}

[[gnu::always_inline]] inline bool ScriptReader::DirectChainValue(const Plan& plan, int32_t& result) {
  if (!(plan.chainDirect && !currentFrame && plan.chainGeneration == globals.GetGeneration())) return false;
  // Where the chain leaves the read position, decided or not.
  tp = plan.terminator + 1;
  return RunDirectSteps(plan.chainSteps.data(), plan.chainSteps.data() + plan.chainSteps.size(), plan.chainResult,
                        result);
}

[[gnu::always_inline]] inline bool ScriptReader::QuickIntValue(const Plan& plan, int32_t& result) {
  if (plan.logicOp) return DirectChainValue(plan, result);
  if (plan.oneStep && OneStepValue(plan, result)) return true;
  if (plan.direct && !currentFrame && plan.namesGeneration == globals.GetGeneration())
    return PlainIntPlanValue(plan, result);
  return false;
}

[[gnu::always_inline]] inline bool ScriptReader::EvalPlanInt(const Plan& plan, int32_t& result, ScriptArgument& value) {
  if (plan.logicOp) return DirectChainValue(plan, result) || ChainIntValue(plan, result, value);
  if (plan.intCandidate) return IntPlanValue(plan, result, value, true);
  EvalPlanGeneral(plan, value, true);
  return false;
}

[[gnu::always_inline]] inline void ScriptReader::EvalIntPlan(const Plan& plan, ScriptArgument& value, bool wantValue) {
  int32_t result;
  // A dropped plain Int is not stored: the caller sets its value before anyone reads it.
  if (IntPlanValue(plan, result, value, wantValue) && wantValue) value.SetInt(result);
}

[[gnu::always_inline]] inline bool ScriptReader::IntPlanValue(const Plan& plan, int32_t& result, ScriptArgument& value, bool wantValue) {
  if (!currentFrame) {
    const uint32_t generation = globals.GetGeneration();
    // A plan of one operation is found once per generation here, as FullIntPlanValue finds
    // the others.
    if (plan.namesGeneration != generation && plan.oneStep) [[unlikely]]
      RefreshPlanNames(plan);
    if (plan.namesGeneration == generation) {
      if (plan.oneDirect) return OneDirectStep(plan, result);
      if (plan.direct) return PlainIntPlanValue(plan, result);
      if (plan.directWithElements && ReadDirectElements(plan)) return PlainIntPlanValue(plan, result);
    }
  }
  if (plan.oneStep && OneStepValue(plan, result)) return true;
  return FullIntPlanValue(plan, result, value, wantValue);
}

[[gnu::always_inline]] inline bool ScriptReader::OneDirectStep(const Plan& plan, int32_t& result) {
  using namespace script_internal;
  const Plan::DirectStep& s = *plan.oneDirect;
  tp = plan.ownEnd + 1;
  const int32_t a = *s.a;
  switch (s.intCode) {
    case kIntAdd: result = WrapAdd(a, *s.b); return true;
    case kIntSub: result = WrapSub(a, *s.b); return true;
    case kIntLess: result = a < *s.b; return true;
    case kIntLessEqual: result = a <= *s.b; return true;
    case kIntGreater: result = a > *s.b; return true;
    case kIntGreaterEqual: result = a >= *s.b; return true;
    case kIntEqual: result = a == *s.b; return true;
    case kIntNotEqual: result = a != *s.b; return true;
    case kIntPostInc: *s.target = WrapAdd(a, 1); result = a; return true;
    case kIntPostDec: *s.target = WrapSub(a, 1); result = a; return true;
    case kIntPreInc: result = *s.target = WrapAdd(a, 1); return true;
    case kIntPreDec: result = *s.target = WrapSub(a, 1); return true;
    default: return RunDirectSteps(&s, &s + 1, plan.directResult, result);
  }
}

[[gnu::always_inline]] inline const int32_t* ScriptReader::PlainIntOperand(const Plan& plan, uint8_t slot) {
  const Plan::Operand& o = plan.slotData[slot];
  if (o.kind != kTokenName) return &o.literalInt;
  ScriptStackVariable* v = LookupOperand(o);
  return v && v->elementCount == 0 && v->value.type == kScriptInt ? &v->value.intValue : nullptr;
}

[[gnu::always_inline]] inline bool ScriptReader::OneStepValue(const Plan& plan, int32_t& result) {
  if (plan.stepCount == 0) {
    // A name or literal alone.
    const int32_t* only = PlainIntOperand(plan, 0);
    if (!only) return false;
    tp = plan.ownEnd + 1;
    result = *only;
    return true;
  }
  const PlanStep& s = plan.stepData[0];
  const int32_t* a = PlainIntOperand(plan, s.a);
  if (!a) return false;
  if (s.kind == 1 || s.kind == 2) {
    // The operand is a name: ++ and -- apply to variables only.
    int32_t* target = const_cast<int32_t*>(a);
    const int32_t old = *target;
    *target = s.op == script_internal::kOpIncrement ? script_internal::WrapAdd(old, 1) : script_internal::WrapSub(old, 1);
    tp = plan.ownEnd + 1;
    result = s.kind == 1 ? *target : old;
    return true;
  }
  const int32_t* b = PlainIntOperand(plan, s.b);
  if (!b) return false;
  const int32_t x = *a, y = *b;
  tp = plan.ownEnd + 1;
  switch (s.op) {
    case script_internal::kOpPlus: result = script_internal::WrapAdd(x, y); return true;
    case script_internal::kOpMinus: result = script_internal::WrapSub(x, y); return true;
    case script_internal::kOpMul: result = script_internal::WrapMul(x, y); return true;
    case script_internal::kOpLess: result = x < y; return true;
    case script_internal::kOpGreater: result = x > y; return true;
    case script_internal::kOpLessEqual: result = x <= y; return true;
    case script_internal::kOpGreaterEqual: result = x >= y; return true;
    case script_internal::kOpEqual: result = x == y; return true;
    case script_internal::kOpNotEqual: result = x != y; return true;
    case script_internal::kOpAnd: result = x & y; return true;
    case script_internal::kOpOr: result = x | y; return true;
    case script_internal::kOpXor: result = x ^ y; return true;
    case script_internal::kOpDiv:
      if (y == 0) Fail("Integer division by zero");
      result = script_internal::SafeDiv(x, y);
      return true;
    default:
      if (y == 0) Fail("Modulo by zero");
      result = script_internal::SafeMod(x, y);
      return true;
  }
}

[[gnu::always_inline]] inline int32_t ScriptReader::ReadPlanIndex(const Plan::Operand& o) {
  tp = o.at + 2;
  CheckStop();
  const Plan& inner = *o.inner;
  if (inner.intCandidate && !inner.logicOp && inner.slotCount == 1 && inner.stepCount == 0) {
    // An Int variable or literal alone, as its plan would read it.
    const Plan::Operand& only = inner.slotData[0];
    const ScriptStackVariable* v = only.kind == kTokenName ? LookupOperand(only) : nullptr;
    if (only.kind == kTokenNumber || (v && v->elementCount == 0 && v->value.type == kScriptInt)) {
      const int32_t index = v ? v->value.intValue : only.literalInt;
      tp = inner.ownEnd + 1;
      if (index < 0) Fail("Index must be positive integer");
      return index;
    }
  }
  return ReadPlanIndexGeneral(o);
}
