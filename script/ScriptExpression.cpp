// The expression evaluator (operator passes over one collected list) and variable access.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "script/ScriptInternal.h"
#include "script/ScriptReader.h"

using namespace script_internal;

namespace {

const char* TypeName(int type) {
  switch (type) {
    case kScriptVoid:
      return "Void";
    case kScriptInt:
      return "Int";
    case kScriptFloat:
      return "Float";
    default:
      return "String";
  }
}


double FloatModulo(double x, double m) {
  double am = std::fabs(m);
  int32_t q = ScriptDoubleToInt(x / am);
  if (x >= 0) return x - q * am;
  return x + (1 - static_cast<double>(q)) * am;
}

double AsDouble(const ScriptArgument& a) { return a.type == kScriptInt ? static_cast<double>(a.intValue) : a.floatValue; }
bool IsNumber(const ScriptArgument& a) { return a.type == kScriptInt || a.type == kScriptFloat; }
bool IsVariableReference(int kind) { return kind == kTokenName || kind == kTokenIndexedName; }

std::string_view ViewOf(const String& s) { return {s.CStr(), static_cast<size_t>(s.GetLength())}; }

// out becomes the pieces, n bytes in all, one after another (freed when n is 0). The pieces
// may lie in out itself: out is replaced only once they are copied.
void JoinPieces(String& out, std::initializer_list<std::string_view> pieces, int64_t n) {
  if (n <= 0) {
    out.Free();
    return;
  }
  String joined;
  joined.NewBuffer(static_cast<int>(n));
  char* at = joined.GetBuffer();
  for (std::string_view piece : pieces) {
    if (!piece.empty()) std::memcpy(at, piece.data(), piece.size());
    at += piece.size();
  }
  out = std::move(joined);
}

}  // namespace

// --- building strings ------------------------------------------------------------------------

void ScriptReader::CheckStringLength(int64_t length) {
  if (length > kMaxStringBytes) Fail("String too long (more than %i bytes)", static_cast<int>(kMaxStringBytes));
}

void ScriptReader::JoinStrings(String& out, const String& a, const String& b) {
  const int64_t n = static_cast<int64_t>(a.GetLength()) + b.GetLength();
  CheckStringLength(n);
  JoinPieces(out, {ViewOf(a), ViewOf(b)}, n);
}

void ScriptReader::ReplaceCharacter(String& s, int index, const String& insert) {
  const int64_t n = static_cast<int64_t>(s.GetLength()) - 1 + insert.GetLength();
  CheckStringLength(n);
  const std::string_view whole = ViewOf(s);
  JoinPieces(s, {whole.substr(0, static_cast<size_t>(index)), ViewOf(insert), whole.substr(static_cast<size_t>(index) + 1)},
             n);
}

// --- evaluation ----------------------------------------------------------------------------

ScriptArgument ScriptReader::EvaluateExpression(size_t base) {
  ScriptArgument out;
  if (list.size() == base) return out;
  if (checkOnly) {
    list.resize(base);
    out.type = kScriptNoValue;
    return out;
  }
  // A single operand needs no pass, and a pass runs only when its operators are present.
  if (list.size() - base > 1 || list[base].kind == kTokenOperator) {
    unsigned levels = 0;
    for (size_t i = base; i < list.size(); ++i)
      if (list[i].kind == kTokenOperator) levels |= 1u << OperatorLevel(list[i].op);
    if (levels & (1u | (1u << 3))) ApplyUnaryPass(base);
    for (int level = 2; level <= 6; ++level)
      if (levels & (1u << level)) ApplyBinaryPass(base, level);
    if (levels & (1u << 8)) ApplyAssignmentPass(base);
    for (size_t i = base; i < list.size(); ++i)
      if (list[i].kind == kTokenOperator) Fail("Unknown operator '%s'", OperatorText(list[i].op));
    if (list.size() - base > 1) Fail("Invalid statement. Missing ';' ?");
  }
  out = std::move(list[base].value);
  list.resize(base);
  return out;
}

// --- the operations, shared by the passes and by the statement plans ------------------------

void ScriptReader::ComputeUnary(uint8_t op, ScriptArgument& r) {
  switch (op) {
    case kOpNot:
    case kOpTilde: {
      int value = 0;
      if (op == kOpNot) {
        if (r.type == kScriptInt) value = r.intValue == 0;
        else if (r.type == kScriptFloat) value = r.floatValue == 0.0;
        else Fail("Operator '!' not applicable on '%s'", TypeName(r.type));
      } else {
        if (r.type == kScriptInt) value = ~r.intValue;
        else Fail("Operator '~' not applicable on '%s'", TypeName(r.type));
      }
      r.SetInt(value);
      break;
    }
    case kOpMinus:
      if (r.type == kScriptInt) r.intValue = WrapSub(0, r.intValue);
      else if (r.type == kScriptFloat) r.floatValue = -r.floatValue;
      else if (r.type == kScriptVoid) Fail("Operator '-' not applicable on 'Void'");
      else Fail("Unary operator '-' not applicable on 'String'");
      break;
    default:  // unary +
      if (r.type == kScriptVoid) Fail("Operator '+' not applicable on 'Void'");
      if (r.type == kScriptString) Fail("Unary operator '+' not applicable on 'String'");
      break;
  }
}

void ScriptReader::ComputeIncDec(uint8_t op, ScriptArgument& v, const Token& token, int index, bool prefix) {
  if (v.type != kScriptInt) Fail("Operator '%s' not applicable on '%s'", OperatorText(op), TypeName(v.type));
  int32_t old = v.intValue;
  ScriptArgument changed;
  changed.SetInt(op == kOpIncrement ? WrapAdd(old, 1) : WrapSub(old, 1));
  StoreVariable(token, index, changed);
  v.intValue = prefix ? changed.intValue : old;
}

void ScriptReader::ComputeBinary(uint8_t op, ScriptArgument& l, ScriptArgument& r) {
  if (op == kOpMinus && l.type == kScriptVoid) Fail("Compiler error: '-'");
  if (r.type == kScriptVoid) Fail("Operator '%s' not applicable on 'Void'", OperatorText(op));
  switch (op) {
    case kOpMul:
    case kOpDiv:
    case kOpMod:
    case kOpMinus: {
      if (r.type == kScriptString || !IsNumber(l)) Fail("Operator '%s' not applicable on 'String'", OperatorText(op));
      if (l.type == kScriptInt && r.type == kScriptInt) {
        int32_t a = l.intValue, b = r.intValue;
        if (op == kOpMul) l.intValue = WrapMul(a, b);
        else if (op == kOpMinus) l.intValue = WrapSub(a, b);
        else if (op == kOpDiv) {
          if (b == 0) Fail("Integer division by zero");
          l.intValue = SafeDiv(a, b);
        } else {
          if (b == 0) Fail("Modulo by zero");
          l.intValue = SafeMod(a, b);
        }
      } else {
        double a = AsDouble(l), b = AsDouble(r);
        double v;
        if (op == kOpMul) v = a * b;
        else if (op == kOpMinus) v = a - b;
        else if (op == kOpDiv) v = l.type == kScriptInt ? (1.0 / b) * a : a / b;
        else {
          if (b == 0.0) Fail("Modulo by zero");
          v = FloatModulo(a, b);
        }
        l.SetDouble(v);
      }
      return;
    }
    case kOpPlus: {
      if (r.type == kScriptString && l.type == kScriptString) {
        JoinStrings(l.text, l.text, r.text);
      } else if (r.type == kScriptString || !IsNumber(l)) {
        Fail("String Operator '+' can only operate on 'String'");
      } else if (l.type == kScriptInt && r.type == kScriptInt) {
        l.intValue = WrapAdd(l.intValue, r.intValue);
      } else {
        l.SetDouble(AsDouble(l) + AsDouble(r));
      }
      return;
    }
    case kOpGreater:
    case kOpLess:
    case kOpGreaterEqual:
    case kOpLessEqual:
    case kOpEqual:
    case kOpNotEqual: {
      int cmp;
      if (l.type == kScriptString && r.type == kScriptString) {
        if (op == kOpEqual || op == kOpNotEqual) {
          cmp = std::strcmp(l.text.CStr(), r.text.CStr());
        } else {
          size_t a = std::strlen(l.text.CStr()), b = std::strlen(r.text.CStr());
          cmp = a < b ? -1 : (a > b ? 1 : 0);
        }
      } else if (r.type == kScriptString || l.type == kScriptString || !IsNumber(l)) {
        Fail("Operator '%s' can not compare 'String' with type other than 'String'", OperatorText(op));
      } else if (l.type == kScriptInt && r.type == kScriptInt) {
        cmp = l.intValue < r.intValue ? -1 : (l.intValue > r.intValue ? 1 : 0);
      } else {
        double a = AsDouble(l), b = AsDouble(r);
        // Unordered (NaN) compares as neither less, greater nor equal.
        cmp = a < b ? -1 : (a > b ? 1 : (a == b ? 0 : 2));
      }
      bool truth;
      switch (op) {
        case kOpGreater:
          truth = cmp == 1;
          break;
        case kOpLess:
          truth = cmp == -1;
          break;
        case kOpGreaterEqual:
          truth = cmp == 1 || cmp == 0;
          break;
        case kOpLessEqual:
          truth = cmp == -1 || cmp == 0;
          break;
        case kOpEqual:
          truth = cmp == 0;
          break;
        default:
          truth = cmp != 0;
          break;
      }
      l.SetInt(truth ? 1 : 0);
      return;
    }
    case kOpNoCaseEqual:
      if (l.type != kScriptString || r.type != kScriptString) Fail("Operator '~=' can only compare 'String' with 'String'");
      l.SetInt(StrICmp(l.text.CStr(), r.text.CStr()) == 0 ? 1 : 0);
      return;
    default: {  // & | ^
      if (r.type == kScriptString) Fail("Operator '%s' can not operate on 'String'", OperatorText(op));
      if (r.type != kScriptInt || l.type != kScriptInt) Fail("Operator '%s' can not operate on 'Float'", OperatorText(op));
      int32_t a = l.intValue, b = r.intValue;
      l.intValue = op == kOpAnd ? (a & b) : op == kOpOr ? (a | b) : (a ^ b);
      return;
    }
  }
}

void ScriptReader::ComputeAssign(uint8_t op, const Token& token, int index, ScriptArgument& target, ScriptArgument& r) {
  // The target's current value; an element past an array's end reads as its type's zero
  // here, so that the store reports it ("Index out of range: %i").
  ScriptArgument l;
  ScriptStackVariable* variable = LookupVariable(token);
  if (variable && variable->elementCount > 0 && index >= variable->elementCount) l.type = variable->value.type;
  else if (variable && op == kOpAssign && index < 0) l.type = variable->value.type;  // only its type counts
  else l = ReadVariable(token, index);
  if (r.type == kScriptVoid) Fail("Operator '%s' not applicable on 'Void'", OperatorText(op));
  ScriptArgument out;
  auto mismatch = [&]() { Fail("Operator '%s' type mismatch", OperatorText(op)); };
  switch (op) {
    case kOpAssign:
      if (r.type == kScriptInt) {
        if (l.type == kScriptInt) out.SetInt(r.intValue);
        else if (l.type == kScriptFloat) out.SetDouble(r.intValue);
        else if (l.type == kScriptString && index >= 0) out.SetInt(r.intValue);
        else mismatch();
      } else if (r.type == kScriptFloat) {
        if (l.type == kScriptInt) out.SetInt(ScriptDoubleToInt(r.floatValue));
        else if (l.type == kScriptFloat) out.SetDouble(r.floatValue);
        else mismatch();
      } else {
        if (l.type == kScriptString) {
          out.type = kScriptString;
          out.text = std::move(r.text);
        } else {
          mismatch();
        }
      }
      break;
    case kOpPlusAssign:
    case kOpMinusAssign:
    case kOpMulAssign: {
      if (r.type == kScriptString) {
        if (op != kOpPlusAssign) Fail("Operator '%s' not applicable on 'String'", OperatorText(op));
        if (l.type != kScriptString) mismatch();
        out.type = kScriptString;
        JoinStrings(out.text, l.text, r.text);
        break;
      }
      if (l.type == kScriptInt) {
        int32_t b = r.type == kScriptInt ? r.intValue : ScriptDoubleToInt(r.floatValue);
        out.SetInt(op == kOpPlusAssign ? WrapAdd(l.intValue, b)
                   : op == kOpMinusAssign ? WrapSub(l.intValue, b)
                                          : WrapMul(l.intValue, b));
      } else if (l.type == kScriptFloat) {
        double b = AsDouble(r);
        out.SetDouble(op == kOpPlusAssign ? l.floatValue + b : op == kOpMinusAssign ? l.floatValue - b : l.floatValue * b);
      } else {
        mismatch();
      }
      break;
    }
    case kOpDivAssign:
      if (r.type == kScriptString) Fail("Operator '%s' not applicable on 'String'", OperatorText(op));
      if (l.type == kScriptInt) {
        int32_t b = r.type == kScriptInt ? r.intValue : ScriptDoubleToInt(r.floatValue);
        if (b == 0) Fail("Integer division by zero");
        out.SetInt(SafeDiv(l.intValue, b));
      } else if (l.type == kScriptFloat) {
        out.SetDouble(l.floatValue / AsDouble(r));
      } else {
        mismatch();
      }
      break;
    case kOpModAssign:
      if (r.type == kScriptString) Fail("Operator '%s' not applicable on 'String'", OperatorText(op));
      if (AsDouble(r) == 0.0) Fail("Modulo by zero");
      if (r.type == kScriptInt && l.type == kScriptInt) out.SetInt(SafeMod(l.intValue, r.intValue));
      else if (l.type == kScriptFloat) out.SetDouble(FloatModulo(l.floatValue, AsDouble(r)));
      else mismatch();
      break;
    default:  // &= |= ^=
      if (r.type == kScriptFloat) Fail("Operator '%s' not applicable on 'Float'", OperatorText(op));
      if (r.type == kScriptString) Fail("Operator '%s' not applicable on 'String'", OperatorText(op));
      if (l.type != kScriptInt) mismatch();
      out.SetInt(op == kOpAndAssign ? (l.intValue & r.intValue)
                 : op == kOpOrAssign ? (l.intValue | r.intValue)
                                     : (l.intValue ^ r.intValue));
      break;
  }
  if (variable && !checkOnly) StoreVariableOf(variable, token.text.c_str(), index, out);
  else StoreVariable(token, index, out);
  target = std::move(out);
}

// --- the passes over a collected list ------------------------------------------------------
//
// Each pass walks the list once and compacts it in place behind a write position: the
// records a pass keeps are moved down over the ones it removed, so a pass costs one step per
// record however many operators it applies. The left-to-right passes write from the front:
// the record before an operator is the last one written. The right-to-left passes write from
// the back: the record after an operator is the last one written, and the kept records are
// moved down to the list's start when the pass ends.

void ScriptReader::ApplyUnaryPass(size_t base) {
  const size_t end = list.size();
  size_t w = end;  // the kept records are [w, end)
  size_t moves = 0;
  for (size_t i = end; i-- > base;) {
    CompilerArgument& r = list[i];
    bool removed = false;
    if (r.kind == kTokenOperator) {
      const uint8_t op = r.op;
      switch (op) {
        case kOpNot:
        case kOpTilde:
          if (w >= end) Fail("No R-value for '%s'", OperatorText(op));
          ComputeUnary(op, list[w].value);
          list[w].kind = 0;
          removed = true;
          break;
        case kOpIncrement:
        case kOpDecrement: {
          const bool prefix = w < end && IsVariableReference(list[w].kind);
          if (!prefix && !(i > base && IsVariableReference(list[i - 1].kind)))
            Fail("Invalid L-value for '%s'", OperatorText(op));
          CompilerArgument& target = prefix ? list[w] : list[i - 1];
          ComputeIncDec(op, target.value, *target.token, target.index, prefix);
          removed = true;
          break;
        }
        case kOpMinus:
          if (!(i == base || list[i - 1].value.type == kScriptVoid)) break;
          if (w >= end) Fail("No R-value for '-'");
          ComputeUnary(op, list[w].value);
          list[w].kind = 0;
          removed = true;
          break;
        default:
          break;
      }
    }
    if (removed) continue;
    if (--w != i) {
      list[w] = std::move(list[i]);
      ++moves;
    }
  }
  EndRightToLeftPass(base, w, end, moves);
}

void ScriptReader::ApplyBinaryPass(size_t base, int level) {
  const size_t end = list.size();
  size_t w = base;  // the kept records are [base, w)
  size_t moves = 0;
  size_t i = base;
  // A chain of Strings joined by "+" grows here, once, and becomes the value of the record
  // before the operators when the chain ends: joining each pair anew would copy the text
  // built so far at every term.
  std::string chain;
  bool chaining = false;
  auto endChain = [&]() {
    if (!chaining) return;
    AssignBytes(list[w - 1].value.text, chain);
    chaining = false;
  };
  while (i < end) {
    if (level == 3 && list[i].op == kOpPlus && list[i].kind == kTokenOperator && w > base && i + 1 < end &&
        list[w - 1].value.type == kScriptString && list[i + 1].value.type == kScriptString) {
      const String& left = list[w - 1].value.text;
      const String& right = list[i + 1].value.text;
      if (!chaining) {
        CheckStringLength(static_cast<int64_t>(left.GetLength()) + right.GetLength());
        chain.assign(left.CStr(), static_cast<size_t>(left.GetLength()));
        chaining = true;
      } else {
        CheckStringLength(static_cast<int64_t>(chain.size()) + right.GetLength());
      }
      chain.append(right.CStr(), static_cast<size_t>(right.GetLength()));
      list[w - 1].kind = 0;
      i += 2;
      continue;
    }
    endChain();
    if (list[i].kind != kTokenOperator || OperatorLevel(list[i].op) != level) {
      if (w != i) {
        list[w] = std::move(list[i]);
        ++moves;
      }
      ++w;
      ++i;
      continue;
    }
    const uint8_t op = list[i].op;
    const char* text = OperatorText(op);
    if (op == kOpPlus && (w == base || list[w - 1].value.type == kScriptVoid)) {
      if (i + 1 >= end) Fail("No R-value for '+'");
      ComputeUnary(op, list[i + 1].value);
      list[i + 1].kind = 0;
      ++i;
      continue;
    }
    if (w == base) Fail("No L-value for operator '%s'", text);
    if (i + 1 >= end) Fail("No R-value for '%s'", text);
    ComputeBinary(op, list[w - 1].value, list[i + 1].value);
    list[w - 1].kind = 0;
    i += 2;
  }
  endChain();
  expressionSteps += (end - base) + moves;
  list.resize(w);
}

void ScriptReader::ApplyAssignmentPass(size_t base) {
  const size_t end = list.size();
  size_t w = end;  // the kept records are [w, end)
  size_t moves = 0;
  for (size_t i = end; i-- > base;) {
    if (list[i].kind != kTokenOperator || OperatorLevel(list[i].op) != 8) {
      if (--w != i) {
        list[w] = std::move(list[i]);
        ++moves;
      }
      continue;
    }
    const uint8_t op = list[i].op;
    const char* text = OperatorText(op);
    if (i == base) Fail("No L-value for operator '%s'", text);
    if (w >= end) Fail("No R-value for '%s'", text);
    CompilerArgument& target = list[i - 1];
    if (!IsVariableReference(target.kind)) Fail("Invalid L-value for '%s'", text);
    ComputeAssign(op, *target.token, target.index, target.value, list[w].value);
    target.kind = 0;
    ++w;  // the right operand is used up
  }
  EndRightToLeftPass(base, w, end, moves);
}

// The kept records [w, end) of a right-to-left pass move down to the list's start.
void ScriptReader::EndRightToLeftPass(size_t base, size_t w, size_t end, size_t moves) {
  expressionSteps += (end - base) + moves;
  if (w == base) return;
  expressionSteps += end - w;
  list.erase(list.begin() + static_cast<ptrdiff_t>(base), list.begin() + static_cast<ptrdiff_t>(w));
}

// --- variables -----------------------------------------------------------------------------

ScriptStackVariable& ScriptReader::Frame::Push(int32_t id, const char* name) {
  const size_t k = count++;
  if (k == variables.size()) {
    variables.emplace_back();
    ids.push_back(-1);
  }
  ScriptStackVariable& v = variables[k];
  // A slot reused for the same interned name keeps its name.
  if (id < 0 || ids[k] != id) {
    if (std::strcmp(v.name.CStr(), name) != 0) v.name = name;
    ids[k] = id;
  }
  v.value.SetVoid();
  v.elements.clear();
  v.elementCount = 0;
  return v;
}

ScriptStackVariable* ScriptReader::LookupFrameOperand(const Plan::Operand& o) {
  Frame& f = *currentFrame;
  const uint32_t k = o.frameSlot;
  if (k < f.count && f.ids[k] == o.nameId && o.nameId >= 0) return &f.variables[k];
  for (size_t j = 0; j < f.count; ++j)
    if (f.ids[j] == o.nameId) {
      o.frameSlot = static_cast<uint32_t>(j);
      return &f.variables[j];
    }
  return LookupVariable(o.nameId, *o.token);
}

ScriptStackVariable* ScriptReader::LookupGlobal(const Token& nameToken) {
  if (globalCacheGeneration != globals.GetGeneration()) {
    globalCache.assign(names.size(), nullptr);
    globalCacheGeneration = globals.GetGeneration();
  }
  if (nameToken.nameId < 0) return globals.Find(nameToken.text.c_str());
  if (static_cast<size_t>(nameToken.nameId) >= globalCache.size()) globalCache.resize(names.size(), nullptr);
  ScriptStackVariable*& cached = globalCache[static_cast<size_t>(nameToken.nameId)];
  if (!cached) {
    ScriptStackVariable* v = globals.Find(nameToken.text.c_str());
    cached = v ? v : AbsentVariable();
  }
  return cached == AbsentVariable() ? nullptr : cached;
}

ScriptStackVariable* ScriptReader::FindVariable(const char* name, bool frameOnly) {
  if (currentFrame) {
    Frame& f = *currentFrame;
    for (size_t k = 0; k < f.Count(); ++k)
      if (std::strcmp(f.variables[k].name.CStr(), name) == 0) return &f.variables[k];
  }
  if (frameOnly) return nullptr;
  return globals.Find(name);
}

ScriptStackVariable* ScriptReader::DeclareVariable(const char* name, int type, int count) {
  // More is a script error, not an exhausted heap.
  if (count > ScriptStackVariable::kMaxElements)
    Fail("Array too big (more than %i elements)", ScriptStackVariable::kMaxElements);
  if (!currentFrame) return globals.AddVariable(name, type, count);
  Frame& f = *currentFrame;
  for (size_t k = 0; k < f.Count(); ++k)
    if (std::strcmp(f.variables[k].name.CStr(), name) == 0) Fail("Variable '%s' already in stack", name);
  auto it = nameIds.find(name);
  ScriptStackVariable& v = f.Push(it == nameIds.end() ? -1 : it->second, name);
  v.value.type = type;
  v.elementCount = count > 0 ? count : 0;
  if (count > 0) {
    v.elements.resize(static_cast<size_t>(count));
    for (ScriptArgument& e : v.elements) e.type = type;
  }
  return &v;
}

ScriptArgument ScriptReader::DeclareNamed(const Token& nameToken, int index, int type) {
  const char* name = nameToken.text.c_str();
  if (currentFrame && FindVariable(name, true)) Fail("Variable '%s' already defined", name);
  if (checkOnly) {
    ScriptArgument none;
    none.type = kScriptNoValue;
    return none;
  }
  ScriptStackVariable* v = DeclareVariable(name, type, index > 0 ? index : 0);
  if (!v) return ScriptArgument();
  return v->elementCount > 0 ? v->elements[0] : v->value;
}

ScriptArgument ScriptReader::AccessVariable(const char* name, int index, int declarationType) {
  if (declarationType != kScriptNoType) {
    Token t;
    t.text = name;
    auto it = nameIds.find(name);
    t.nameId = it == nameIds.end() ? -1 : it->second;
    return DeclareNamed(t, index, declarationType);
  }
  ScriptStackVariable* v = FindVariable(name, false);
  if (!v) {
    ScriptArgument out;
    if (!getVariable) Fail("Callback functions not set");
    return getVariable(out, name, index);
  }
  return ReadVariableOf(v, name, index);
}

ScriptArgument ScriptReader::ReadVariable(const Token& nameToken, int index) {
  ScriptStackVariable* v = LookupVariable(nameToken);
  if (!v) {
    ScriptArgument out;
    if (!getVariable) Fail("Callback functions not set");
    return getVariable(out, nameToken.text.c_str(), index);
  }
  return ReadVariableOf(v, nameToken.text.c_str(), index);
}

ScriptArgument ScriptReader::ReadVariableOf(ScriptStackVariable* v, const char* name, int index) {
  if (index < 0) return v->elementCount > 0 ? v->elements[0] : v->value;
  if (v->elementCount == 0) {
    if (v->value.type == kScriptString) {
      if (index >= v->value.text.GetLength()) Fail("Invalid string position %i in variable '%s'", index, name);
      ScriptArgument out;
      out.type = kScriptString;
      out.text.NewBuffer(1);
      out.text.GetBuffer()[0] = v->value.text.CStr()[index];
      return out;
    }
    Fail("Variable '%s' is none array", name);
  }
  if (index >= v->elementCount) Fail("Index %i out of range for variable '%s'", index, name);
  return v->elements[static_cast<size_t>(index)];
}

void ScriptReader::SetVariable(const char* name, int index, const ScriptArgument& value) {
  if (checkOnly) return;
  ScriptStackVariable* v = FindVariable(name, false);
  if (!v) {
    if (!setVariable) Fail("Callback functions not set");
    setVariable(name, index, value);
    return;
  }
  StoreVariableOf(v, name, index, value);
}

void ScriptReader::StoreVariable(const Token& nameToken, int index, const ScriptArgument& value) {
  if (checkOnly) return;
  ScriptStackVariable* v = LookupVariable(nameToken);
  if (!v) {
    if (!setVariable) Fail("Callback functions not set");
    setVariable(nameToken.text.c_str(), index, value);
    return;
  }
  StoreVariableOf(v, nameToken.text.c_str(), index, value);
}

void ScriptReader::StoreVariableOf(ScriptStackVariable* v, const char* name, int index, const ScriptArgument& value) {
  ScriptArgument* target;
  if (index >= 0) {
    if (v->elementCount == 0) {
      if (v->value.type == kScriptString) {
        String& s = v->value.text;
        int length = s.GetLength();
        if (index >= length) Fail("Invalid string position %i in variable '%s'", index, name);
        if (value.type == kScriptInt) {
          s.GetBuffer()[index] = static_cast<char>(value.intValue & 0xFF);
        } else if (value.type == kScriptString) {
          // The character gives way to the whole string (which may be the variable itself).
          ReplaceCharacter(s, index, value.text);
        } else {
          Fail("String elements can only be set to characters");
        }
        return;
      }
      Fail("Variable '%s' is none array", name);
    }
    if (index >= v->elementCount) Fail("Index out of range: %i", index);
    target = &v->elements[static_cast<size_t>(index)];
  } else {
    target = v->elementCount > 0 ? &v->elements[0] : &v->value;
  }
  switch (target->type) {
    case kScriptInt:
      if (value.type == kScriptInt) target->intValue = value.intValue;
      else if (value.type == kScriptFloat) target->intValue = ScriptDoubleToInt(value.floatValue);
      else if (value.type == kScriptString) Fail("Can not convert 'String' to 'Int'");
      else Fail("Variables can not be set 'Void'");
      break;
    case kScriptFloat:
      if (value.type == kScriptInt) target->floatValue = value.intValue;
      else if (value.type == kScriptFloat) target->floatValue = value.floatValue;
      else if (value.type == kScriptString) Fail("Can not convert 'String' to 'Float'");
      else Fail("Variables can not be set 'Void'");
      break;
    case kScriptString:
      if (value.type == kScriptString) target->text = value.text;
      else if (value.type == kScriptInt) Fail("Can not convert 'Int' to 'String'");
      else if (value.type == kScriptFloat) Fail("Can not convert 'Float' to 'String'");
      else Fail("Variables can not be set 'Void'");
      break;
    default:
      Fail("Void variables can not be set");
  }
}
