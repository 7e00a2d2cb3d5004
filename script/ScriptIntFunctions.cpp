// Int functions on plain integers: an Int function of Int parameters whose body holds only
// if, while and for statements, blocks, "return", "break", "continue", declarations of Int
// locals and Int statements on its parameters, those locals, Int globals, Int literals,
// "&&" and "||" and calls of such functions is laid out once into operations on registers. Its calls then
// build no argument objects, look up no names and walk no statement nodes. Each call still
// gets its frame, holding the parameters as the general call's frame would, so that a yield
// (and whatever the host does meanwhile) finds the same state.
//
// Such a body calls no host: it reads and writes its own variables and Int globals, and
// calls only such bodies. A stop request comes from another thread then, at any moment:
// a stop found at a later check than the general call's next one is one made a little
// later. So the stop flag is checked as each call begins, at each round of a loop and
// before each error; the nesting and the stack once where the general evaluation enters a
// body, for every level of calls the bodies can add (see IntBodiesFit); the globals, which
// only a host could declare, once there for every body it may reach (IntBodyReady).
//
// A local is declared only in the body's own block, before any "return" (a yield there
// goes on behind it, and the frame must then be as it was laid out), so that each
// declaration runs once per call and the frame holds the parameters and then the locals,
// each at the index of its register.
#include <algorithm>
#include <cstring>
#include <thread>

#include "script/ScriptInternal.h"
#include "script/ScriptReader.h"

using namespace script_internal;

namespace {

// The operations besides those of the IntCode kinds.
enum BodyCode : uint8_t {
  kBodyMove = kIntNotEqualOr + 1,  // d = a: an operand read as it stands, before an operator writes it
  kBodyJumpIfZero,                 // to extra when a is 0
  kBodyJump,                       // to extra
  kBodyCall,                       // d = the value of calls[extra]
  kBodyReturn,                     // "return" with a's value, unless a yield hands it over
  kBodyLeave,                      // the value before the body's '}'
  kBodyNoValue,                    // the body ends without a value
  kBodyStop,                       // a loop's round begins: the stop flag
  kBodyDeclare,                    // the local of register target is declared, 0 (at: its name)
  kBodyJumpIfNonZero,              // to extra when a is not 0
  kBodyGlobal,                     // d = the Int of global extra
};

// An operation's target at or above this is a global (by its index behind it).
constexpr uint8_t kGlobalTarget = 0x80;
constexpr size_t kMaxGlobals = 64;

// Registers while a body is laid out: parameters by index, constants and values tagged
// (placed behind the parameters once their counts are known).
constexpr uint16_t kConstantTag = 0x8000;
constexpr uint16_t kValueTag = 0x4000;
constexpr uint16_t kIndexMask = 0x0FFF;
// Stack one level of compiled calls may take, generously (sanitizer builds included).
constexpr ptrdiff_t kStackPerLevel = 4096;
// Functions laid out inside one another's layout at most.
constexpr size_t kMaxNestedLayouts = 64;

}  // namespace

struct ScriptReader::IntBodyBuilder {
  IntBodyBuilder(ScriptReader& reader, const ScriptFunctionInfo& function, ScriptIntBody& out)
      : r(reader), f(function), body(out) {}
  ScriptReader& r;
  const ScriptFunctionInfo& f;
  ScriptIntBody& body;
  uint32_t values = 0;     // value registers of the statement being laid out
  uint32_t maxValues = 0;  // over all statements: a value lives only within its statement
  // The statement writes a parameter: each name is read into a register of its own where
  // the general evaluation reads it, so that an operator sees the value as it was read.
  bool capture = false;
  bool full = false;  // out of registers
  std::vector<int32_t> locals;  // the names of the locals declared so far, in order
  int blockDepth = 0;           // blocks around the statement inside the body's own
  bool returned = false;        // a "return" is laid out
  // The loop the statement is in: the jumps of its "continue" and "break" to patch, and
  // bareDepth at its body (a "break" or "continue" in a block of its own there skips on the
  // tokens to that block's end only, which the general call then goes on from).
  struct Loop {
    std::vector<size_t> continues;  // jumps to patch
    std::vector<size_t> breaks;
    int bareDepth = 0;
  };
  Loop* loop = nullptr;
  int bareDepth = 0;  // blocks of their own (not an if's or a loop's body) around the statement

  uint16_t Constant(int32_t value) {
    for (size_t i = 0; i < body.constants.size(); ++i)
      if (body.constants[i] == value) return static_cast<uint16_t>(kConstantTag | i);
    if (body.constants.size() >= ScriptIntBody::kMaxRegisters) full = true;
    body.constants.push_back(value);
    return static_cast<uint16_t>(kConstantTag | ((body.constants.size() - 1) & kIndexMask));
  }
  uint16_t Value() {
    if (values >= ScriptIntBody::kMaxRegisters) full = true;
    const uint16_t id = static_cast<uint16_t>(kValueTag | (values++ & kIndexMask));
    if (values > maxValues) maxValues = values;
    return id;
  }
  // The index of the global named at token index at.
  int Global(int32_t nameId, int32_t at) {
    for (size_t i = 0; i < body.globalNames.size(); ++i)
      if (r.tokens[static_cast<size_t>(body.globalNames[i])].nameId == nameId) return static_cast<int>(i);
    if (body.globalNames.size() >= kMaxGlobals) return -1;
    body.globalNames.push_back(at);
    return static_cast<int>(body.globalNames.size()) - 1;
  }
  // The register (and frame index) of a parameter or local declared so far, or -1.
  int Parameter(int32_t nameId) const {
    if (nameId < 0) return -1;
    for (int32_t i = 0; i < f.parameterCount; ++i)
      if (f.parameterIds[static_cast<size_t>(i)] == nameId) return i;
    for (size_t i = 0; i < locals.size(); ++i)
      if (locals[i] == nameId) return f.parameterCount + static_cast<int>(i);
    return -1;
  }
  size_t Emit(uint8_t code, uint16_t d = 0, uint16_t a = 0, uint16_t b = 0, int32_t at = 0) {
    ScriptIntBody::Op op{code};
    op.d = d;
    op.a = a;
    op.b = b;
    op.at = at;
    body.ops.push_back(op);
    return body.ops.size() - 1;
  }

  // Whether evaluating the plan (its pieces and call arguments included) writes a variable.
  static bool Writes(const Plan& p) {
    for (uint32_t i = 0; i < p.stepCount; ++i)
      if (p.stepData[i].kind == 1 || p.stepData[i].kind == 2 || p.stepData[i].kind == 4) return true;
    for (uint32_t k = 0; k < p.slotCount; ++k)
      if (p.slotData[k].kind == kTokenOperator && p.slotData[k].inner && Writes(*p.slotData[k].inner)) return true;
    for (const PlanCall& call : p.calls)
      for (const Plan* argument : call.arguments)
        if (Writes(*argument)) return true;
    return p.rest && Writes(*p.rest);
  }

  // A chain of "&&" and "||" as ChainIntValue evaluates it: each plan's value decides the
  // chain (0 or 1) or hands over to the next; the last plan's value is the chain's.
  int32_t Chain(const Plan& head) {
    const uint16_t result = Value();
    std::vector<size_t> zero, one;
    for (const Plan* q = &head;; q = q->rest) {
      const int32_t v = Piece(*q, true, false);
      if (v < 0) return -1;
      if (!q->logicOp) {
        Emit(kBodyMove, result, static_cast<uint16_t>(v));
        break;
      }
      const bool isOr = q->logicOp == kOpLogicalOr;
      (isOr ? one : zero).push_back(Emit(isOr ? kBodyJumpIfNonZero : kBodyJumpIfZero, 0, static_cast<uint16_t>(v)));
    }
    std::vector<size_t> ends{Emit(kBodyJump)};
    auto decided = [&](const std::vector<size_t>& jumps, int32_t value) {
      if (jumps.empty()) return;
      for (size_t j : jumps) body.ops[j].extra = static_cast<int32_t>(body.ops.size());
      Emit(kBodyMove, result, Constant(value));
      ends.push_back(Emit(kBodyJump));
    };
    decided(zero, 0);
    decided(one, 1);
    for (size_t j : ends) body.ops[j].extra = static_cast<int32_t>(body.ops.size());
    return result;
  }

  // Lays out the plan as FullIntPlanValue evaluates it: operands in order, then the steps
  // (for a chain head, the whole chain unless whole is false). The register of its value (0 when
  // it has none), or -1 when it is not of the kinds here.
  int32_t Piece(const Plan& p, bool needValue, bool whole = true) {
    if (p.logicOp && whole) return Chain(p);
    if (!p.intCandidate || p.slotCount > Plan::kMaxIntOperands) return -1;
    if (needValue && p.resultSlot < 0) return -1;
    uint16_t reg[Plan::kMaxIntOperands];
    for (uint32_t k = 0; k < p.slotCount; ++k) {
      const Plan::Operand& o = p.slotData[k];
      switch (o.kind) {
        case kTokenName: {
          const int q = Parameter(o.nameId);
          if (q < 0) {
            // A global, read where it stands.
            const int g = o.nameId >= 0 ? Global(o.nameId, o.at) : -1;
            if (g < 0) return -1;
            reg[k] = Value();
            const size_t load = Emit(kBodyGlobal, reg[k]);
            body.ops[load].extra = g;
            break;
          }
          reg[k] = static_cast<uint16_t>(q);
          if (capture) {
            reg[k] = Value();
            Emit(kBodyMove, reg[k], static_cast<uint16_t>(q));
          }
          break;
        }
        case kTokenNumber:
        case kTokenString:
          reg[k] = Constant(o.literalInt);
          break;
        case kTokenOperator: {
          const int32_t v = o.inner ? Piece(*o.inner, true) : -1;
          if (v < 0) return -1;
          reg[k] = static_cast<uint16_t>(v);
          break;
        }
        case kTokenCallName: {
          const int32_t v = Call(p, k);
          if (v < 0) return -1;
          reg[k] = static_cast<uint16_t>(v);
          break;
        }
        default:
          return -1;
      }
    }
    for (uint32_t i = 0; i < p.stepCount; ++i) {
      const PlanStep& s = p.stepData[i];
      ScriptIntBody::Op op{s.intCode};
      op.at = p.ownEnd + 1;
      op.a = reg[s.a];
      if (s.kind == 1 || s.kind == 2 || s.kind == 4) {
        const Plan::Operand& target = p.slotData[s.a];
        if (target.kind != kTokenName) return -1;
        int q = Parameter(target.nameId);
        if (q < 0) {
          const int g = target.nameId >= 0 ? Global(target.nameId, target.at) : -1;
          if (g < 0) return -1;
          q = kGlobalTarget + g;
        }
        op.target = static_cast<uint8_t>(q);
        if (s.kind == 4) op.b = reg[s.b];
        // A postfix ++ or -- leaves the operand's value as it was read.
        if (s.kind != 2) reg[s.a] = op.d = Value();
      } else {
        if (s.kind == 3) op.b = reg[s.b];
        reg[s.a] = op.d = Value();
      }
      body.ops.push_back(op);
    }
    return p.resultSlot >= 0 ? reg[p.resultSlot] : 0;
  }

  // A call in slot k of p, as ReadPlanCallInt makes it: the register of its value or -1.
  int32_t Call(const Plan& p, uint32_t k) {
    const PlanCall& call = p.calls[static_cast<size_t>(p.callOf[k])];
    const size_t count = call.arguments.size();
    if (!call.direct || count > ScriptIntBody::kMaxArguments) return -1;
    const ScriptFunctionInfo* g = r.FindCalledFunction(*p.slotData[k].token, static_cast<int>(count));
    if (!g || !g->intOnly || g->parameterCount != static_cast<int32_t>(count)) return -1;
    // A body being laid out (this one, or one that calls this one) is taken as it will be.
    if (!g->intBodyBusy && !r.IntBodyOf(*g)) return -1;
    ScriptIntBody::Call c{g, g->intBody.get(), static_cast<uint32_t>(count), {}};
    for (size_t j = 0; j < count; ++j) {
      const int32_t v = Piece(*call.arguments[j], true);
      if (v < 0) return -1;
      c.arguments[j] = static_cast<uint16_t>(v);
    }
    const uint16_t d = Value();
    const size_t op = Emit(kBodyCall, d, 0, 0, p.slotData[k].at);
    body.ops[op].extra = static_cast<int32_t>(body.calls.size());
    body.calls.push_back(c);
    return d;
  }

  // A statement's plan: its value's register or -1.
  int32_t StatementPiece(const Plan& p, bool needValue) {
    values = 0;
    capture = Writes(p);
    return Piece(p, needValue);
  }

  bool Statement(const Node& n) {
    switch (n.kind) {
      case kNodeExpr:
        return StatementPiece(*n.planP, false) >= 0;
      case kNodeReturn: {
        if (!n.planP) return false;
        const int32_t v = StatementPiece(*n.planP, true);
        if (v < 0) return false;
        Emit(kBodyReturn, 0, static_cast<uint16_t>(v), 0, n.end);
        returned = true;
        return true;
      }
      case kNodeBlock: {
        ++bareDepth;
        const bool ok = Block(n, false);
        --bareDepth;
        return ok;
      }
      case kNodeDeclare:
        return Declare(n);
      case kNodeWhile:
      case kNodeFor:
        return LoopStatement(n);
      case kNodeBreak:
      case kNodeContinue: {
        if (!loop || bareDepth != loop->bareDepth) return false;
        const size_t jump = Emit(kBodyJump);
        if (n.kind == kNodeBreak) loop->breaks.push_back(jump);
        else loop->continues.push_back(jump);
        return true;
      }
      case kNodeIf: {
        const int32_t condition = StatementPiece(*n.planP, true);
        if (condition < 0) return false;
        const size_t skip = Emit(kBodyJumpIfZero, 0, static_cast<uint16_t>(condition));
        if (!Body(*n.bodyP)) return false;
        if (n.elseP) {
          const size_t over = Emit(kBodyJump);
          body.ops[skip].extra = static_cast<int32_t>(body.ops.size());
          if (!Body(*n.elseP)) return false;
          body.ops[over].extra = static_cast<int32_t>(body.ops.size());
        } else {
          body.ops[skip].extra = static_cast<int32_t>(body.ops.size());
        }
        return true;
      }
      default:
        return false;
    }
  }

  bool Body(const Node& b) {
    if (b.kind == kNodeBlock) return Block(b, false);
    if (b.kind == kNodeExpr || b.kind == kNodeReturn || b.kind == kNodeBreak || b.kind == kNodeContinue)
      return Statement(b);
    return false;
  }

  // "int name;" or "int name = piece;": the token executor declares the name, then
  // evaluates the statement from the name on, which is the plan there.
  bool Declare(const Node& n) {
    if (n.declarationType != kScriptInt || blockDepth != 0 || returned || loop) return false;
    const Token& name = r.tokens[static_cast<size_t>(n.walkAt)];
    if (name.kind != kTokenName || name.keyword != kKeyNone || Parameter(name.nameId) >= 0 || name.nameId < 0)
      return false;
    const int32_t id = r.PlanAt(n.walkAt);
    if (id < 0) return false;
    const Plan& p = r.plans[static_cast<size_t>(id)];
    if (p.endOp != kOpSemicolon || p.terminator + 1 != n.end || p.slotCount == 0 || p.operands[0] != n.walkAt)
      return false;
    if (f.parameterCount + locals.size() + 1 > ScriptIntBody::kMaxLocals) return false;
    const size_t op = Emit(kBodyDeclare, 0, 0, 0, n.walkAt);
    body.ops[op].target = static_cast<uint8_t>(f.parameterCount + static_cast<int32_t>(locals.size()));
    locals.push_back(name.nameId);
    return StatementPiece(p, false) >= 0;
  }

  // As RunNode runs a while or for loop: the stop flag, the condition, the body, the step.
  bool LoopStatement(const Node& n) {
    Loop here;
    here.bareDepth = bareDepth;
    Loop* outer = loop;
    if (n.kind == kNodeFor && StatementPiece(*n.planP, false) < 0) return false;
    const size_t head = body.ops.size();
    Emit(kBodyStop);
    const Plan& condition = n.kind == kNodeFor ? *n.plan2P : *n.planP;
    size_t exit = 0;
    bool tested = true;
    if (n.kind == kNodeFor && condition.resultSlot < 0) {
      // No condition: the loop runs until something leaves it.
      if (StatementPiece(condition, false) < 0) return false;
      tested = false;
    } else {
      const int32_t c = StatementPiece(condition, true);
      if (c < 0) return false;
      exit = Emit(kBodyJumpIfZero, 0, static_cast<uint16_t>(c));
    }
    loop = &here;
    const bool ok = Body(*n.bodyP);
    loop = outer;
    if (!ok) return false;
    size_t continueAt = head;
    if (n.kind == kNodeFor) {
      continueAt = body.ops.size();
      if (StatementPiece(*n.plan3P, false) < 0) return false;
    }
    const size_t back = Emit(kBodyJump);
    body.ops[back].extra = static_cast<int32_t>(head);
    for (size_t j : here.continues) body.ops[j].extra = static_cast<int32_t>(continueAt);
    const int32_t end = static_cast<int32_t>(body.ops.size());
    if (tested) body.ops[exit].extra = end;
    for (size_t j : here.breaks) body.ops[j].extra = end;
    return true;
  }

  bool Block(const Node& block, bool top) {
    if (!top) ++blockDepth;
    for (const Node* child : block.childrenP)
      if (!Statement(*child)) return false;
    if (!top) --blockDepth;
    const bool valued = block.tailP && block.tailP->resultSlot >= 0;
    if (block.tailP) {
      const int32_t v = StatementPiece(*block.tailP, valued);
      if (v < 0) return false;
      if (valued && top) Emit(kBodyLeave, 0, static_cast<uint16_t>(v));
    }
    if (!valued && top) Emit(kBodyNoValue, 0, 0, 0, block.end);
    return true;
  }

  bool Build() {
    const Node* block = r.CompiledFunctionBody(f);
    if (!block || !f.intOnly || f.parameterCount > static_cast<int32_t>(ScriptIntBody::kMaxArguments)) return false;
    body.paramCount = static_cast<uint32_t>(f.parameterCount);
    if (!Block(*block, true) || full) return false;
    body.variableCount = body.paramCount + static_cast<uint32_t>(locals.size());
    const uint32_t constants = static_cast<uint32_t>(body.constants.size());
    body.registerCount = body.variableCount + constants + maxValues;
    if (body.registerCount > ScriptIntBody::kMaxRegisters) return false;
    const uint32_t first = body.variableCount;
    auto place = [&](uint16_t& id) {
      if (id & kConstantTag) id = static_cast<uint16_t>(first + (id & kIndexMask));
      else if (id & kValueTag) id = static_cast<uint16_t>(first + constants + (id & kIndexMask));
    };
    for (ScriptIntBody::Op& op : body.ops) {
      place(op.d);
      place(op.a);
      place(op.b);
    }
    for (ScriptIntBody::Call& c : body.calls)
      for (uint32_t i = 0; i < c.count; ++i) place(c.arguments[i]);
    // Nesting levels a call of the body adds: a general call would make a guard for fewer
    // than each brace, parenthesis or bracket around the place of the guard (a call's, a
    // block's or a skip's), one for its call and one for its body: from the body's guard to
    // that of a call's body, and to any guard of the body itself.
    int32_t depth = 1, most = 1, callRise = 0;
    for (int32_t i = f.bodyStart; i < block->end; ++i) {
      const Token& t = r.tokens[static_cast<size_t>(i)];
      if (t.kind == kTokenCallName) callRise = std::max(callRise, depth + 2);
      if (t.kind != kTokenOperator) continue;
      if (t.op == kOpOpenBrace || t.op == kOpOpenParen || t.op == kOpOpenBracket) most = std::max(most, ++depth);
      else if (t.op == kOpCloseBrace || t.op == kOpCloseParen || t.op == kOpCloseBracket) --depth;
    }
    r.intBodyCallRise = std::max(r.intBodyCallRise, callRise);
    r.intBodyInnerRise = std::max(r.intBodyInnerRise, most + 2);
    return true;
  }
};

const ScriptIntBody* ScriptReader::IntBodyOf(const ScriptFunctionInfo& function) {
  if (function.intBodyEpoch == compiledEpoch && function.intBodyGeneration == functionGeneration)
    return function.intBody.get();
  if (!function.intOnly || checkOnly || !compiling || intBodySession.size() >= kMaxNestedLayouts) return nullptr;
  if (intBodyRuns == 0) retiredIntBodies.clear();
  const size_t first = intBodySession.size();
  intBodySession.push_back(&function);
  function.intBodyBusy = true;
  RetireIntBody(function);
  // In place before it is laid out: the calls of bodies laid out meanwhile point at it.
  function.intBody = std::make_unique<ScriptIntBody>();
  bool ok = false;
  try {
    IntBodyBuilder builder(*this, function, *function.intBody);
    ok = builder.Build();
  } catch (...) {
    function.intBodyBusy = false;
    for (const ScriptFunctionInfo* f : intBodySession) {
      f->intBodyGeneration = ~0u;
      RetireIntBody(*f);
    }
    intBodySession.clear();
    throw;
  }
  function.intBodyBusy = false;
  function.intBodyEpoch = compiledEpoch;
  function.intBodyGeneration = functionGeneration;
  // The bodies laid out within this one may call it: none of them is kept without it.
  if (!ok)
    for (size_t i = first; i < intBodySession.size(); ++i) RetireIntBody(*intBodySession[i]);
  if (first == 0) intBodySession.clear();
  return function.intBody.get();
}

void ScriptReader::YieldIntValue(int32_t value) {
  ScriptArgument handed;
  handed.SetInt(value);
  YieldValue(handed);
  CheckStop();
}

void ScriptReader::RetireIntBody(const ScriptFunctionInfo& function) {
  // A body may run still, held by a yield, while another run of the reader lays out anew.
  if (function.intBody && intBodyRuns > 0) retiredIntBodies.push_back(std::move(function.intBody));
  function.intBody.reset();
}

bool ScriptReader::FindIntBodyGlobals(const ScriptIntBody& body) {
  body.globalValues.resize(body.globalNames.size());
  for (size_t i = 0; i < body.globalNames.size(); ++i) {
    // No frame holds the name: the body's own variables are its parameters and locals.
    ScriptStackVariable* v = LookupGlobal(tokens[static_cast<size_t>(body.globalNames[i])]);
    if (!v || v->elementCount != 0 || v->value.type != kScriptInt) return false;
    body.globalValues[i] = &v->value.intValue;
  }
  body.globalsGeneration = globals.GetGeneration();
  return true;
}

bool ScriptReader::IntBodyReady(const ScriptIntBody& body) {
  const uint32_t generation = globals.GetGeneration();
  if (body.readyGeneration != generation) {
    // Every body the calls may reach, with its globals found for this generation.
    std::vector<const ScriptIntBody*> open{&body}, seen;
    bool named = false;
    while (!open.empty()) {
      const ScriptIntBody* b = open.back();
      open.pop_back();
      if (std::find(seen.begin(), seen.end(), b) != seen.end()) continue;
      seen.push_back(b);
      if (b->globalsGeneration != generation && !FindIntBodyGlobals(*b)) return false;
      if (!b->globalNames.empty()) named = true;
      for (const ScriptIntBody::Call& c : b->calls) open.push_back(c.body);
    }
    body.readyGeneration = generation;
    body.treeHasGlobals = named;
  }
  // In yield mode a return hands its value over; bodies that hold where globals live do not.
  if (body.treeHasGlobals && yieldMode.load()) return false;
  return IntBodiesFit();
}

bool ScriptReader::IntBodiesFit() {
  // Every call from here on may be one more level, up to the frame limit.
  const int64_t levels = static_cast<int64_t>(kMaxFrames) - static_cast<int64_t>(frameDepth) + 1;
  if (executionDepth + 1 + levels * intBodyCallRise + intBodyInnerRise > kMaxNesting) return false;
  char here;
  const ptrdiff_t used = stackBase && executionDepth > 0 ? stackBase - &here : 0;
  const ptrdiff_t room = kStackBudget - levels * kStackPerLevel;
  return used <= room && used >= -room;
}

[[gnu::always_inline]] inline int32_t ScriptReader::EnterIntBody(const ScriptFunctionInfo& function,
                                                                 const ScriptIntBody& body, const int32_t* arguments) {
  // As CallScriptFunctionInto: the frame limit, the frame with the parameters, the body.
  if (frameDepth >= kMaxFrames) [[unlikely]] {
    CheckStop();
    tp = function.bodyStart;
    Fail("Stack overflow: more than 256 function iterations");
  }
  Frame* frame = PushFrame();
  const uint32_t n = body.paramCount;
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t id = function.parameterIds[i];
    if (frame->TryPushInt(id, arguments[i])) continue;
    ScriptStackVariable& v = frame->Push(id, function.parameters[i].name.CStr());
    v.value.type = kScriptInt;
    v.value.intValue = arguments[i];
  }
  CheckStop();
  const int32_t value = RunIntBody(function, body, frame->variables.data(), arguments);
  PopFrame();
  return value;
}

int32_t ScriptReader::CallIntBody(const ScriptFunctionInfo& function, const ScriptIntBody& body,
                                  const int32_t* arguments) {
  struct Running {
    ScriptReader& r;
    bool holding;
    Running(ScriptReader& reader, bool globals) : r(reader), holding(reader.intBodiesHoldGlobals) {
      ++r.intBodyRuns;
      if (globals) r.intBodiesHoldGlobals = true;
    }
    ~Running() {
      --r.intBodyRuns;
      r.intBodiesHoldGlobals = holding;
    }
  } running(*this, body.treeHasGlobals);
  return EnterIntBody(function, body, arguments);
}

int32_t ScriptReader::RunIntBody(const ScriptFunctionInfo& function, const ScriptIntBody& body,
                                 ScriptStackVariable* frameVariables, const int32_t* arguments) {
  int32_t R[ScriptIntBody::kMaxRegisters];
  const uint32_t n = body.paramCount;
  for (uint32_t i = 0; i < n; ++i) R[i] = arguments[i];
  const int32_t* constants = body.constants.data();
  const uint32_t constantCount = static_cast<uint32_t>(body.constants.size());
  for (uint32_t i = 0; i < constantCount; ++i) R[body.variableCount + i] = constants[i];
  const ScriptIntBody::Op* op = body.ops.data();
  // Each operation jumps straight to the next one's code, by IntCode and then BodyCode.
  static const void* const kCode[] = {
      &&neg,        &&logicalNot,  &&tilde,     &&preInc,    &&preDec,    &&postInc,   &&postDec,   &&mul,
      &&div,        &&mod,         &&add,       &&sub,       &&greater,   &&less,      &&greaterEqual,
      &&lessEqual,  &&equal,       &&notEqual,  &&bitAnd,    &&bitOr,     &&bitXor,    &&assign,
      &&plusAssign, &&minusAssign, &&mulAssign, &&divAssign, &&modAssign, &&andAssign, &&orAssign,
      &&xorAssign,  &&invalid,     &&invalid,   &&invalid,   &&invalid,   &&invalid,   &&invalid,
      &&invalid,    &&invalid,     &&invalid,   &&invalid,   &&invalid,   &&invalid,   &&invalid,
      &&invalid,    &&move,        &&jumpIfZero, &&jump,     &&call,      &&ret,       &&leave,
      &&noValue,    &&stop,        &&declare,   &&jumpIfNonZero, &&global,
  };
  static_assert(sizeof(kCode) / sizeof(kCode[0]) == kBodyGlobal + 1);
#define BRASK_A R[op->a]
#define BRASK_B R[op->b]
#define BRASK_NEXT          \
  do {                      \
    ++op;                   \
    goto* kCode[op->code];  \
  } while (0)
  int32_t* const* const globalValues = body.globalValues.data();
  // A variable written: a parameter or local in its register and in the frame, or a global.
#define BRASK_WRITE(written)                                         \
  do {                                                               \
    const int32_t value_ = (written);                                \
    if (op->target >= kGlobalTarget) {                               \
      *globalValues[op->target - kGlobalTarget] = value_;            \
    } else {                                                         \
      R[op->target] = value_;                                        \
      frameVariables[op->target].value.intValue = value_;            \
    }                                                                \
  } while (0)
#define BRASK_TARGET \
  (op->target >= kGlobalTarget ? *globalValues[op->target - kGlobalTarget] : R[op->target])
#define BRASK_ZERO_CHECK(message) \
  do {                            \
    if (BRASK_B == 0) {           \
      CheckStop();                \
      tp = op->at;                \
      Fail(message);              \
    }                             \
  } while (0)
  goto* kCode[op->code];
neg:
  R[op->d] = WrapSub(0, BRASK_A);
  BRASK_NEXT;
logicalNot:
  R[op->d] = BRASK_A == 0;
  BRASK_NEXT;
tilde:
  R[op->d] = ~BRASK_A;
  BRASK_NEXT;
preInc:
  BRASK_WRITE(WrapAdd(BRASK_A, 1));
  R[op->d] = BRASK_TARGET;
  BRASK_NEXT;
preDec:
  BRASK_WRITE(WrapSub(BRASK_A, 1));
  R[op->d] = BRASK_TARGET;
  BRASK_NEXT;
postInc:
  BRASK_WRITE(WrapAdd(BRASK_A, 1));
  BRASK_NEXT;
postDec:
  BRASK_WRITE(WrapSub(BRASK_A, 1));
  BRASK_NEXT;
mul:
  R[op->d] = WrapMul(BRASK_A, BRASK_B);
  BRASK_NEXT;
div:
  BRASK_ZERO_CHECK("Integer division by zero");
  R[op->d] = SafeDiv(BRASK_A, BRASK_B);
  BRASK_NEXT;
mod:
  BRASK_ZERO_CHECK("Modulo by zero");
  R[op->d] = SafeMod(BRASK_A, BRASK_B);
  BRASK_NEXT;
add:
  R[op->d] = WrapAdd(BRASK_A, BRASK_B);
  BRASK_NEXT;
sub:
  R[op->d] = WrapSub(BRASK_A, BRASK_B);
  BRASK_NEXT;
greater:
  R[op->d] = BRASK_A > BRASK_B;
  BRASK_NEXT;
less:
  R[op->d] = BRASK_A < BRASK_B;
  BRASK_NEXT;
greaterEqual:
  R[op->d] = BRASK_A >= BRASK_B;
  BRASK_NEXT;
lessEqual:
  R[op->d] = BRASK_A <= BRASK_B;
  BRASK_NEXT;
equal:
  R[op->d] = BRASK_A == BRASK_B;
  BRASK_NEXT;
notEqual:
  R[op->d] = BRASK_A != BRASK_B;
  BRASK_NEXT;
bitAnd:
  R[op->d] = BRASK_A & BRASK_B;
  BRASK_NEXT;
bitOr:
  R[op->d] = BRASK_A | BRASK_B;
  BRASK_NEXT;
bitXor:
  R[op->d] = BRASK_A ^ BRASK_B;
  BRASK_NEXT;
  // Assignments read their target again, as the general assignment does.
assign:
  BRASK_WRITE(BRASK_B);
  R[op->d] = BRASK_TARGET;
  BRASK_NEXT;
plusAssign:
  BRASK_WRITE(WrapAdd(BRASK_TARGET, BRASK_B));
  R[op->d] = BRASK_TARGET;
  BRASK_NEXT;
minusAssign:
  BRASK_WRITE(WrapSub(BRASK_TARGET, BRASK_B));
  R[op->d] = BRASK_TARGET;
  BRASK_NEXT;
mulAssign:
  BRASK_WRITE(WrapMul(BRASK_TARGET, BRASK_B));
  R[op->d] = BRASK_TARGET;
  BRASK_NEXT;
divAssign:
  BRASK_ZERO_CHECK("Integer division by zero");
  BRASK_WRITE(SafeDiv(BRASK_TARGET, BRASK_B));
  R[op->d] = BRASK_TARGET;
  BRASK_NEXT;
modAssign:
  BRASK_ZERO_CHECK("Modulo by zero");
  BRASK_WRITE(SafeMod(BRASK_TARGET, BRASK_B));
  R[op->d] = BRASK_TARGET;
  BRASK_NEXT;
andAssign:
  BRASK_WRITE(BRASK_TARGET & BRASK_B);
  R[op->d] = BRASK_TARGET;
  BRASK_NEXT;
orAssign:
  BRASK_WRITE(BRASK_TARGET | BRASK_B);
  R[op->d] = BRASK_TARGET;
  BRASK_NEXT;
xorAssign:
  BRASK_WRITE(BRASK_TARGET ^ BRASK_B);
  R[op->d] = BRASK_TARGET;
  BRASK_NEXT;
move:
  R[op->d] = BRASK_A;
  BRASK_NEXT;
jumpIfZero:
  if (BRASK_A == 0) {
    op = body.ops.data() + op->extra;
    goto* kCode[op->code];
  }
  BRASK_NEXT;
jumpIfNonZero:
  if (BRASK_A != 0) {
    op = body.ops.data() + op->extra;
    goto* kCode[op->code];
  }
  BRASK_NEXT;
jump:
  op = body.ops.data() + op->extra;
  goto* kCode[op->code];
call: {
  const ScriptIntBody::Call& c = body.calls[static_cast<size_t>(op->extra)];
  int32_t values[ScriptIntBody::kMaxArguments];
  for (uint32_t i = 0; i < c.count; ++i) values[i] = R[c.arguments[i]];
  R[op->d] = EnterIntBody(*c.function, *c.body, values);
  BRASK_NEXT;
}
ret:
  if (yieldMode.load(std::memory_order_relaxed) && !intBodiesHoldGlobals && threaded &&
      std::this_thread::get_id() == scriptThreadId) [[unlikely]] {
    // The value is handed over and the body goes on behind the statement, as RunNode has
    // it; the host may have changed the parameters meanwhile.
    tp = op->at;
    YieldIntValue(BRASK_A);
    frameVariables = currentFrame->variables.data();
    for (uint32_t i = 0; i < body.variableCount; ++i) R[i] = frameVariables[i].value.intValue;
    BRASK_NEXT;
  }
  return BRASK_A;
leave:
  return BRASK_A;
stop:
  CheckStop();
  BRASK_NEXT;
global:
  R[op->d] = *globalValues[op->extra];
  BRASK_NEXT;
declare: {
  // As DeclareVariable declares a local: the frame's next variable, an Int of 0.
  Frame& frame = *currentFrame;
  const Token& name = tokens[static_cast<size_t>(op->at)];
  if (!frame.TryPushInt(name.nameId, 0)) frame.Push(name.nameId, name.text.c_str()).value.type = kScriptInt;
  frameVariables = frame.variables.data();
  R[op->target] = 0;
  BRASK_NEXT;
}
noValue:
  CheckStop();
  tp = op->at;
  Fail("Invalid return type for function '%s'", function.name.CStr());
invalid:
  Fail("Internal error: invalid operation in a compiled function");
#undef BRASK_ZERO_CHECK
#undef BRASK_TARGET
#undef BRASK_WRITE
#undef BRASK_NEXT
#undef BRASK_B
#undef BRASK_A
}
