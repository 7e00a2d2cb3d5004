// Compiled statements: blocks, conditions, loops and jumps worked out once from the tokens
// into nodes whose pieces are plans. Running a node does what the token executor does for
// the same tokens, in the same order, with the read position where the executor would have
// it at every read, call and error; only the walking of tokens is gone.
#include <thread>

#include "script/ScriptInternal.h"
#include "script/ScriptPlanInline.h"
#include "script/ScriptReader.h"

using namespace script_internal;

namespace {

// Nested blocks compiled at once; deeper ones run on the tokens (which bound the nesting).
constexpr int kMaxCompileDepth = 48;

bool IsNameKind(int kind) { return kind == kTokenName || kind == kTokenCallName || kind == kTokenIndexedName; }
bool IsUnwinding(Completion c) { return c == kCompletionReturn || c == kCompletionExit || c == kCompletionStopped; }

}  // namespace

int32_t ScriptReader::CompiledBlockAt(int32_t at) {
  int32_t& id = blockOf[static_cast<size_t>(at)];
  if (id == -1) {
    const int32_t compiled = CompileBlock(at, 0);
    // CompileBlock records what it compiled; a failure is recorded here only.
    if (compiled < 0) blockOf[static_cast<size_t>(at)] = -2;
  }
  return blockOf[static_cast<size_t>(at)];
}

int32_t ScriptReader::CompiledStatementAt(int32_t at) {
  int32_t& id = stmtOf[static_cast<size_t>(at)];
  if (id == -1) {
    const int32_t compiled = CompileStatement(at, false, 0);
    const bool fits = compiled >= 0 && (nodes[static_cast<size_t>(compiled)].kind == kNodeIf ||
                                        nodes[static_cast<size_t>(compiled)].kind == kNodeWhile ||
                                        nodes[static_cast<size_t>(compiled)].kind == kNodeFor);
    stmtOf[static_cast<size_t>(at)] = fits ? compiled : -2;
  }
  return stmtOf[static_cast<size_t>(at)];
}

// The token index behind the ';' of a statement that holds no keyword, no brace and no
// "&&" or "||" outside brackets, so that it runs alike as a statement or inside a block;
// -1 for any other.
int32_t ScriptReader::PlainStatementEnd(int32_t at) const {
  std::vector<uint8_t> open;
  for (int32_t i = at;; ++i) {
    const Token& t = tokens[static_cast<size_t>(i)];
    switch (t.kind) {
      case kTokenNumber:
      case kTokenString:
        continue;
      case kTokenName:
      case kTokenIndexedName:
        if (t.keyword != kKeyNone) return -1;
        continue;
      case kTokenCallName:
        if (t.keyword != kKeyNone && t.keyword != kKeyInt && t.keyword != kKeyFloat && t.keyword != kKeyString)
          return -1;
        continue;
      case kTokenOperator:
        break;
      default:
        return -1;
    }
    switch (t.op) {
      case kOpOpenBrace:
      case kOpCloseBrace:
        return -1;
      case kOpOpenParen:
      case kOpOpenBracket:
        if (open.size() >= 64) return -1;
        open.push_back(t.op);
        continue;
      case kOpCloseParen:
      case kOpCloseBracket:
        if (open.empty() || open.back() != (t.op == kOpCloseParen ? kOpOpenParen : kOpOpenBracket)) return -1;
        open.pop_back();
        continue;
      case kOpSemicolon:
        return open.empty() ? i + 1 : -1;
      case kOpLogicalAnd:
      case kOpLogicalOr:
      case kOpColon:
        if (open.empty()) return -1;
        continue;
      default:
        continue;
    }
  }
}

namespace {

template <class Plans, class Nodes, class N>
void Resolve(N& n, const Plans& plans, const Nodes& nodes) {
  auto plan = [&plans](int32_t id) { return id >= 0 ? &plans[static_cast<size_t>(id)] : nullptr; };
  auto node = [&nodes](int32_t id) { return id >= 0 ? &nodes[static_cast<size_t>(id)] : nullptr; };
  n.planP = plan(n.plan);
  n.plan2P = plan(n.plan2);
  n.plan3P = plan(n.plan3);
  n.tailP = plan(n.tail);
  n.bodyP = node(n.body);
  n.elseP = node(n.elseBody);
  for (int32_t id : n.children) n.childrenP.push_back(node(id));
}

}  // namespace

int32_t ScriptReader::CompileBlock(int32_t at, int depth) {
  if (depth > kMaxCompileDepth) return -1;
  if (blockOf[static_cast<size_t>(at)] >= 0) return blockOf[static_cast<size_t>(at)];
  Node block;
  block.kind = kNodeBlock;
  block.at = at;
  int32_t i = at;
  for (;;) {
    const Token& t = tokens[static_cast<size_t>(i)];
    if (t.kind == kTokenEnd) return -1;
    if (t.kind == kTokenOperator && t.op == kOpCloseBrace) {
      block.end = i + 1;
      break;
    }
    if (!(IsNameKind(t.kind) && t.keyword != kKeyNone) && !(t.kind == kTokenOperator && t.op == kOpOpenBrace)) {
      const int32_t id = PlanAt(i);
      if (id >= 0 && plans[static_cast<size_t>(id)].endOp == kOpCloseBrace) {
        // The value standing directly before the '}'.
        block.tail = id;
        block.end = plans[static_cast<size_t>(id)].terminator + 1;
        break;
      }
    }
    const int32_t child = CompileStatement(i, true, depth);
    if (child < 0) return -1;
    block.children.push_back(child);
    i = nodes[static_cast<size_t>(child)].end;
  }
  Resolve(block, plans, nodes);
  nodes.push_back(std::move(block));
  const int32_t id = static_cast<int32_t>(nodes.size()) - 1;
  blockOf[static_cast<size_t>(at)] = id;
  return id;
}

int32_t ScriptReader::CompileBody(int32_t at, int depth) {
  const Token& t = tokens[static_cast<size_t>(at)];
  if (t.kind == kTokenOperator && t.op == kOpOpenBrace) return CompileBlock(at + 1, depth + 1);
  const int32_t id = CompileStatement(at, false, depth + 1);
  if (id < 0) return -1;
  switch (nodes[static_cast<size_t>(id)].kind) {
    case kNodeExpr:
    case kNodeWalk:
    case kNodeDeclare:
    case kNodeReturn:
    case kNodeExit:
    case kNodeBreak:
    case kNodeContinue:
      return id;
    default:
      // A statement body that is itself a keyword statement goes on collecting behind it.
      return -1;
  }
}

int32_t ScriptReader::CompileStatement(int32_t at, bool blockMode, int depth) {
  if (depth > kMaxCompileDepth) return -1;
  const Token& t = tokens[static_cast<size_t>(at)];
  Node n;
  n.at = at;
  auto planEnding = [this](int32_t start, uint8_t endOp) -> int32_t {
    const int32_t id = PlanAt(start);
    if (id < 0 || plans[static_cast<size_t>(id)].endOp != endOp) return -1;
    return id;
  };
  auto planEnd = [this](int32_t id) { return plans[static_cast<size_t>(id)].terminator + 1; };
  auto body = [&](int32_t bodyAt) -> bool {
    n.bodyAt = bodyAt;
    n.body = CompileBody(bodyAt, depth);
    if (n.body < 0) return false;
    n.bodyEnd = nodes[static_cast<size_t>(n.body)].end;
    n.end = n.bodyEnd;
    return true;
  };

  const bool conversionCall =
      t.kind == kTokenCallName && (t.keyword == kKeyInt || t.keyword == kKeyFloat || t.keyword == kKeyString);
  if (IsNameKind(t.kind) && t.keyword != kKeyNone && !conversionCall) {
    switch (t.keyword) {
      case kKeyIf: {
        if (t.kind != kTokenCallName) return -1;
        n.kind = kNodeIf;
        n.plan = planEnding(at + 2, kOpCloseParen);
        if (n.plan < 0 || !body(planEnd(n.plan))) return -1;
        const Token& after = tokens[static_cast<size_t>(n.bodyEnd)];
        if (IsNameKind(after.kind) && after.keyword == kKeyElse) {
          n.elseAt = n.bodyEnd + 1;
          n.elseBody = CompileBody(n.elseAt, depth);
          if (n.elseBody < 0) return -1;
          n.elseEnd = nodes[static_cast<size_t>(n.elseBody)].end;
          n.end = n.elseEnd;
        }
        break;
      }
      case kKeyWhile:
        if (t.kind != kTokenCallName) return -1;
        n.kind = kNodeWhile;
        n.plan = planEnding(at + 2, kOpCloseParen);
        if (n.plan < 0 || !body(planEnd(n.plan))) return -1;
        break;
      case kKeyFor:
        if (t.kind != kTokenCallName) return -1;
        n.kind = kNodeFor;
        n.plan = planEnding(at + 2, kOpSemicolon);
        if (n.plan < 0) return -1;
        n.plan2 = planEnding(planEnd(n.plan), kOpSemicolon);
        if (n.plan2 < 0) return -1;
        n.plan3 = planEnding(planEnd(n.plan2), kOpCloseParen);
        if (n.plan3 < 0 || !body(planEnd(n.plan3))) return -1;
        break;
      case kKeyReturn:
      case kKeyExit:
        n.kind = t.keyword == kKeyReturn ? kNodeReturn : kNodeExit;
        n.plan = planEnding(at + 1, kOpSemicolon);
        if (n.plan >= 0) {
          n.end = planEnd(n.plan);
        } else {
          n.walkAt = at + 1;
          n.end = PlainStatementEnd(at + 1);
          if (n.end < 0) return -1;
        }
        break;
      case kKeyBreak:
      case kKeyContinue: {
        const Token& next = tokens[static_cast<size_t>(at + 1)];
        if (!(next.kind == kTokenOperator && next.op == kOpSemicolon)) return -1;
        n.kind = t.keyword == kKeyBreak ? kNodeBreak : kNodeContinue;
        n.end = at + 2;
        break;
      }
      case kKeyInt:
      case kKeyFloat:
      case kKeyString: {
        // A declaration of variables (a function declaration has its body in braces).
        const Token& first = tokens[static_cast<size_t>(at + 1)];
        if (!((first.kind == kTokenName || first.kind == kTokenIndexedName) && first.keyword == kKeyNone)) return -1;
        n.kind = kNodeDeclare;
        n.declarationType = t.keyword == kKeyInt ? kScriptInt : t.keyword == kKeyFloat ? kScriptFloat : kScriptString;
        n.walkAt = at + 1;
        n.end = PlainStatementEnd(at + 1);
        if (n.end < 0) return -1;
        break;
      }
      default:
        return -1;
    }
  } else if (t.kind == kTokenOperator && t.op == kOpOpenBrace) {
    if (!blockMode) return -1;
    return CompileBlock(at + 1, depth + 1);
  } else {
    n.plan = planEnding(at, kOpSemicolon);
    // A deciding "&&" or "||" skips to the end of the piece, which differs between a
    // statement and a block: such a statement stays with the token executor.
    if (n.plan >= 0 && plans[static_cast<size_t>(n.plan)].logicOp) n.plan = -1;
    if (n.plan >= 0) {
      n.kind = kNodeExpr;
      n.end = planEnd(n.plan);
    } else {
      n.kind = kNodeWalk;
      n.walkAt = at;
      n.end = PlainStatementEnd(at);
      if (n.end < 0) return -1;
    }
  }
  Resolve(n, plans, nodes);
  nodes.push_back(std::move(n));
  return static_cast<int32_t>(nodes.size()) - 1;
}

// --- running -------------------------------------------------------------------------------

Completion ScriptReader::RunBlock(const Node& block, ScriptArgument& value) {
  NestingGuard guard(executionDepth, stackBase);
  if (guard.TooDeep()) Fail("Too many nested blocks (>%i)", kMaxNesting);
  const Node* const* children = block.childrenP.data();
  const size_t count = block.childrenP.size();
  for (size_t i = 0; i < count; ++i) {
    const Node& child = *children[i];
    CheckStop();
    if (child.kind == kNodeExpr) {
      // A plan ends where its statement does; the next statement replaces its value.
      EvalPlan(*child.planP, value, false);
      continue;
    }
    int32_t plain;
    if (child.kind == kNodeIf && !child.elseP && child.bodyP->kind == kNodeExpr &&
        (tp = child.at + 2, QuickIntValue(*child.planP, plain))) {
      // An if of one statement and no else whose condition a direct form gives, as RunNode
      // runs it.
      CheckStop();
      if (plain) {
        tp = child.bodyAt;
        EvalPlan(*child.bodyP->planP, value);
        lastIfState = 2;
      } else {
        tp = child.bodyEnd;
        lastIfState = 1;
      }
    } else {
      const Completion c = RunNode(child, true, value);
      if (c != kCompletionSemicolon) return c;
    }
    if (tp != child.end) {
      // The token executor would go on from here (a skip that ended early): so does the
      // rest, knowing what the statements so far were.
      bool ifDone = false;
      bool keywordDone = false;
      for (size_t j = 0; j <= i; ++j) {
        const NodeKind kind = children[j]->kind;
        if (kind == kNodeIf) ifDone = true;
        if (kind != kNodeExpr && kind != kNodeWalk && kind != kNodeBlock) keywordDone = true;
      }
      Completion rest;
      value = ExecuteStatementFrom(kSkipBlock, rest, kScriptNoType, child.kind == kNodeIf ? lastIfState : 0, ifDone,
                                   keywordDone);
      return rest;
    }
  }
  CheckStop();
  if (block.tailP) {
    EvalPlan(*block.tailP, value);
  } else {
    value.SetVoid();
    tp = block.end;
  }
  return kCompletionCloseBrace;
}

bool ScriptReader::DirectReady(const Plan& plan) {
  const uint32_t generation = globals.GetGeneration();
  if (plan.logicOp) {
    if (!plan.chainCandidate) return false;
    if (plan.chainGeneration != generation) RefreshChain(plan);
    return plan.chainDirect;
  }
  if (!plan.intCandidate || !(plan.directCandidate || plan.oneStep)) return false;
  if (plan.namesGeneration != generation) RefreshPlanNames(plan);
  return plan.direct;
}

[[gnu::always_inline]] inline int32_t ScriptReader::DirectValue(const Plan& plan) {
  int32_t result;
  if (plan.logicOp) {
    tp = plan.terminator + 1;
    RunDirectSteps(plan.chainSteps.data(), plan.chainSteps.data() + plan.chainSteps.size(), plan.chainResult, result);
  } else if (plan.oneDirect) {
    OneDirectStep(plan, result);
  } else {
    PlainIntPlanValue(plan, result);
  }
  return result;
}

bool ScriptReader::RunDirectLoop(const Node& node, const Plan& condition, const Plan* step, ScriptArgument& value) {
  const Node& body = *node.bodyP;
  if (currentFrame || body.kind != kNodeBlock || body.tailP || !DirectReady(condition) || (step && !DirectReady(*step)))
    return false;
  for (const Node* child : body.childrenP) {
    if (child->kind == kNodeExpr) {
      if (!DirectReady(*child->planP)) return false;
      continue;
    }
    // An if of one statement and no else, which ends where its statement does.
    if (child->kind != kNodeIf || child->elseP || child->bodyP->kind != kNodeExpr || child->bodyEnd != child->end ||
        child->bodyP->planP->terminator + 1 != child->bodyEnd || !DirectReady(*child->planP) ||
        !DirectReady(*child->bodyP->planP))
      return false;
  }
  // The body's block is one level deeper, as RunBlock takes it; nothing inside nests further.
  NestingGuard guard(executionDepth, stackBase);
  bool ran = false;
  const Node* const* children = body.childrenP.data();
  const size_t count = body.childrenP.size();
  const int32_t conditionAt = tp;
  for (;;) {
    tp = conditionAt;
    CheckStop();
    if (!DirectValue(condition)) break;
    if (!ran) {
      tp = node.bodyAt + 1;
      if (guard.TooDeep()) Fail("Too many nested blocks (>%i)", kMaxNesting);
      ran = true;
    }
    for (size_t i = 0; i < count; ++i) {
      const Node& child = *children[i];
      if (child.kind == kNodeExpr) {
        DirectValue(*child.planP);
        continue;
      }
      tp = child.at + 2;
      if (DirectValue(*child.planP)) {
        DirectValue(*child.bodyP->planP);
        lastIfState = 2;
      } else {
        lastIfState = 1;
      }
    }
    if (step) DirectValue(*step);
  }
  if (ran) value.SetVoid();
  CheckStop();
  tp = node.bodyEnd;
  return true;
}

[[gnu::always_inline]] inline Completion ScriptReader::RunBody(const Node& b, int32_t bodyAt, ScriptArgument& value) {
  if (b.kind == kNodeBlock) {
    // The block checks the stop flag before its first statement.
    tp = bodyAt + 1;
    return RunBlock(b, value);
  }
  CheckStop();
  tp = bodyAt;
  return RunNode(b, false, value);
}

bool ScriptReader::RunBranchEnds(const Node& body, int32_t bodyAt, Completion& c, ScriptArgument& value) {
  const bool block = body.kind == kNodeBlock;
  c = RunBody(body, bodyAt, value);
  if (block && c != kCompletionCloseBrace) {
    SkipPiece(kSkipBlock);
    return true;
  }
  return !block && c != kCompletionSemicolon;
}

ScriptReader::LoopPass ScriptReader::RunLoopPass(const Node& node, bool truth, Completion& c, ScriptArgument& value) {
  if (!truth) {
    CheckStop();
    tp = node.bodyEnd;
    return kLoopEnds;
  }
  c = RunBody(*node.bodyP, node.bodyAt, value);
  if (c == kCompletionBreak) {
    if (node.bodyP->kind == kNodeBlock) SkipPiece(kSkipBlock);
    return kLoopEnds;
  }
  return IsUnwinding(c) || c == kCompletionEndOfText ? kLoopLeaves : kLoopGoesOn;
}

Completion ScriptReader::RunNode(const Node& node, bool blockMode, ScriptArgument& value) {
  switch (node.kind) {
    case kNodeBlock: {
      // A block inside a block: its end goes on with the next statement.
      tp = node.at;
      CheckStop();
      const Completion c = RunBlock(node, value);
      return c == kCompletionCloseBrace ? kCompletionSemicolon : c;
    }
    case kNodeExpr:
      EvalPlan(*node.planP, value);
      return kCompletionSemicolon;
    case kNodeWalk: {
      tp = node.walkAt;
      Completion c;
      value = ExecutePiece(kSkipStatement, c);
      return c;
    }
    case kNodeDeclare: {
      tp = node.walkAt;
      Completion c;
      value = ExecuteStatement(kSkipStatement, c, node.declarationType);
      if (c != kCompletionSemicolon && c != kCompletionEndOfText && c != kCompletionFunctionDeclared)
        Fail("Invalid variable declaration");
      if (blockMode) return c == kCompletionEndOfText ? c : kCompletionSemicolon;
      return c;
    }
    case kNodeReturn:
    case kNodeExit: {
      tp = node.at + 1;
      if (node.planP) {
        // The block or body around the statement checked the stop flag just now.
        EvalPlan(*node.planP, value);
      } else {
        Completion c;
        value = ExecutePiece(kSkipStatement, c);
      }
      if (node.kind == kNodeExit) return kCompletionExit;
      if (yieldMode.load() && threaded && std::this_thread::get_id() == scriptThreadId) {
        YieldValue(value);
        CheckStop();
        return kCompletionSemicolon;
      }
      return kCompletionReturn;
    }
    case kNodeBreak:
    case kNodeContinue:
      tp = node.end;
      value.SetVoid();
      return node.kind == kNodeBreak ? kCompletionBreak : kCompletionContinue;
    case kNodeIf: {
      // The block around the statement (or the executor) checked the stop flag just now.
      tp = node.at + 2;
      int32_t plain;
      bool truth;
      if (QuickIntValue(*node.planP, plain)) {
        truth = plain != 0;
      } else {
        ScriptArgument condition;
        truth = EvalPlanInt(*node.planP, plain, condition)
                    ? plain != 0
                    : ConditionTruth(condition, true, false, "Invalid parameters for 'if' keyword");
      }
      if (!truth) {
        CheckStop();
        tp = node.bodyEnd;
      } else {
        Completion c = kCompletionSemicolon;
        if (RunBranchEnds(*node.bodyP, node.bodyAt, c, value)) return c;
        if (tp != node.bodyEnd) {
          lastIfState = 2;
          return kCompletionSemicolon;
        }
      }
      if (!node.elseP) {
        lastIfState = truth ? 2 : 1;
        return kCompletionSemicolon;
      }
      CheckStop();
      tp = node.elseAt;
      if (truth) {
        CheckStop();
        tp = node.elseEnd;
      } else {
        Completion c = kCompletionSemicolon;
        if (RunBranchEnds(*node.elseP, node.elseAt, c, value)) return c;
      }
      lastIfState = 0;
      return kCompletionSemicolon;
    }
    case kNodeWhile: {
      const Plan& condition = *node.planP;
      tp = node.at + 2;
      if (RunDirectLoop(node, condition, nullptr, value)) return kCompletionSemicolon;
      ScriptArgument v;
      for (;;) {
        tp = node.at + 2;
        CheckStop();
        int32_t plain;
        const bool truth = EvalPlanInt(condition, plain, v)
                               ? plain != 0
                               : ConditionTruth(v, true, false, "Invalid parameters for 'while' keyword");
        Completion c = kCompletionSemicolon;
        const LoopPass pass = RunLoopPass(node, truth, c, value);
        if (pass == kLoopEnds) break;
        if (pass == kLoopLeaves) return c;
      }
      return kCompletionSemicolon;
    }
    case kNodeFor: {
      const Plan& condition = *node.plan2P;
      const Plan& step = *node.plan3P;
      ScriptArgument v;
      tp = node.at + 2;
      CheckStop();
      EvalPlan(*node.planP, v);
      const int32_t conditionAt = tp;
      if (RunDirectLoop(node, condition, &step, value)) return kCompletionSemicolon;
      for (;;) {
        tp = conditionAt;
        CheckStop();
        int32_t plain;
        const bool truth = EvalPlanInt(condition, plain, v)
                               ? plain != 0
                               : ConditionTruth(v, false, true, "Invalid condition argument in 'for'");
        const int32_t stepAt = tp;
        // Both ways on check the stop flag before anything else runs.
        tp = step.terminator + 1;
        Completion c = kCompletionSemicolon;
        const LoopPass pass = RunLoopPass(node, truth, c, value);
        if (pass == kLoopEnds) break;
        if (pass == kLoopLeaves) return c;
        tp = stepAt;
        CheckStop();
        int32_t dropped;
        EvalPlanInt(step, dropped, v);
      }
      return kCompletionSemicolon;
    }
  }
  return kCompletionSemicolon;
}
