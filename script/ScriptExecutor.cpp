// The statement executor and the skipper: they walk the token array with the language's
// rules of order, collecting one expression's operands and operators at a time.
#include <cstring>

#include "script/ScriptInternal.h"
#include "script/ScriptReader.h"

using namespace script_internal;

namespace {

bool IsNameKind(int kind) { return kind == kTokenName || kind == kTokenCallName || kind == kTokenIndexedName; }
bool IsUnwinding(Completion c) {
  return c == kCompletionReturn || c == kCompletionExit || c == kCompletionStopped;
}

// The completion a deciding "&&" or "||" reports: the end its piece would have had.
Completion EndOfMode(SkipMode mode) {
  switch (mode) {
    case kSkipStatement:
      return kCompletionSemicolon;
    case kSkipParenthesis:
      return kCompletionCloseParen;
    case kSkipBlock:
      return kCompletionCloseBrace;
    case kSkipIndex:
      return kCompletionCloseBracket;
    case kSkipArgument:
      return kCompletionComma;
    default:
      return kCompletionColon;
  }
}

}  // namespace

void ScriptReader::Advance() {
  if (tp < static_cast<int>(tokens.size()) - 1) ++tp;
}

bool ScriptReader::IsDirectEnd() const {
  int at = tp > 0 ? tokens[tp - 1].end : 0;
  return at >= static_cast<int>(text.size());
}

bool ScriptReader::ExecuteBody(Completion& completion, ScriptArgument& value) {
  if (Next().op == kOpOpenBrace && Next().kind == kTokenOperator) {
    Advance();
    value = ExecutePiece(kSkipBlock, completion);
    return true;
  }
  value = ExecutePiece(kSkipStatement, completion);
  return false;
}

bool ScriptReader::ExecuteBranch(Completion& c, ScriptArgument& value) {
  const bool block = ExecuteBody(c, value);
  if (block && c != kCompletionCloseBrace) {
    SkipPiece(kSkipBlock);
    return false;
  }
  return block || c == kCompletionSemicolon;
}

ScriptReader::LoopPass ScriptReader::ExecuteLoopPass(bool truth, Completion& c, ScriptArgument& value) {
  if (!truth) {
    SkipBody();
    return kLoopEnds;
  }
  const bool block = ExecuteBody(c, value);
  if (c == kCompletionBreak) {
    if (block) SkipPiece(kSkipBlock);
    return kLoopEnds;
  }
  return IsUnwinding(c) || c == kCompletionEndOfText ? kLoopLeaves : kLoopGoesOn;
}

bool ScriptReader::ConditionTruth(const ScriptArgument& condition, bool noValue, bool voidIsTrue,
                                  const char* message) {
  if (condition.type == kScriptInt) return condition.intValue != 0;
  if (condition.type == kScriptFloat) return condition.floatValue != 0.0;
  if (condition.type == kScriptNoValue) return noValue;
  if (condition.type == kScriptVoid && voidIsTrue) return true;
  Fail("%s", message);
}

void ScriptReader::SkipBody() {
  if (Next().kind == kTokenOperator && Next().op == kOpOpenBrace) {
    Advance();
    SkipPiece(kSkipBlock);
  } else {
    SkipPiece(kSkipStatement);
  }
}

void ScriptReader::SkipStatement(SkipMode mode) { SkipPiece(mode); }

Completion ScriptReader::SkipPiece(SkipMode mode) {
  NestingGuard guard(executionDepth, stackBase);
  if (guard.TooDeep()) Fail("Too many nested blocks (>%i)", kMaxNesting);
  bool first = true;
  bool keywordMet = false;
  bool ifSkipped = false;     // an if statement was just passed over
  bool statementDone = false;  // in statement mode: a whole keyword statement was passed over
  for (;;) {
    CheckStop();
    const Token& t = Next();
    if (t.kind == kTokenEnd) {
      switch (mode) {
        case kSkipStatement:
          return kCompletionEndOfText;
        case kSkipParenthesis:
          Fail("Unexpected end of file: Missing ')'");
        case kSkipBlock:
          Fail("Unexpected end of file: Missing '}'");
        case kSkipIndex:
          Fail("Unexpected end of file: Missing ']'");
        case kSkipArgument:
          Fail("Unexpected end of file");
        default:
          Fail("Unexpected end of file: Missing ':'");
      }
    }
    if (statementDone) {
      bool isElse = IsNameKind(t.kind) && t.keyword == kKeyElse;
      if (!(isElse && ifSkipped)) {
        if (IsNameKind(t.kind) || t.kind == kTokenNumber || t.kind == kTokenString || t.kind == kTokenDirective)
          return kCompletionSemicolon;
        statementDone = false;
      }
    }
    Advance();
    bool wasIf = false;
    if (IsNameKind(t.kind) && t.keyword != kKeyNone) {
      switch (t.keyword) {
        case kKeyIf:
          if (t.kind != kTokenCallName) Fail("Keyword 'if' without paramters");
          Advance();
          SkipPiece(kSkipParenthesis);
          SkipBody();
          keywordMet = true;
          wasIf = true;
          if (mode == kSkipStatement) statementDone = true;
          break;
        case kKeyElse:
          if (!ifSkipped && !first) Fail("Misplaced 'else'");
          SkipBody();
          keywordMet = true;
          if (mode == kSkipStatement) return kCompletionSemicolon;
          break;
        case kKeyWhile:
        case kKeyFor:
        case kKeySwitch:
          // Passed over whole, head and body, as an if statement is.
          if (mode == kSkipStatement && t.kind == kTokenCallName) {
            Advance();
            SkipPiece(kSkipParenthesis);
            SkipBody();
            keywordMet = true;
            statementDone = true;
          }
          break;
        case kKeyDo:
          if (mode == kSkipStatement) {
            SkipBody();
            keywordMet = true;
            if (Next().kind == kTokenCallName && Next().keyword == kKeyWhile) {
              Advance();
              Advance();
              SkipPiece(kSkipParenthesis);
              statementDone = true;
            }
          }
          break;
        default:
          break;
      }
    } else if (t.kind == kTokenOperator) {
      switch (t.op) {
        case kOpOpenParen:
          SkipPiece(kSkipParenthesis);
          break;
        case kOpOpenBrace:
          SkipPiece(kSkipBlock);
          break;
        case kOpOpenBracket:
          SkipPiece(kSkipIndex);
          break;
        case kOpCloseParen:
          if (mode == kSkipParenthesis || mode == kSkipArgument) return kCompletionCloseParen;
          Fail("Encountered invalid ')'");
        case kOpCloseBrace:
          if (mode == kSkipBlock) return kCompletionCloseBrace;
          if (mode == kSkipStatement && keywordMet) {
            --tp;
            return kCompletionSemicolon;
          }
          Fail("Encountered invalid '}'");
        case kOpCloseBracket:
          if (mode == kSkipIndex) return kCompletionCloseBracket;
          Fail("Encountered invalid ']'");
        case kOpSemicolon:
          if (mode == kSkipStatement) return kCompletionSemicolon;
          break;
        case kOpColon:
          if (mode == kSkipLabel) return kCompletionColon;
          break;
        case kOpComma:
          if (mode == kSkipArgument) return kCompletionComma;
          break;
        default:
          break;
      }
    }
    ifSkipped = wasIf;
    first = false;
  }
}

int ScriptReader::FindBlockLabel(const Token*& name) {
  int parens = 0, brackets = 0, braces = 1;
  for (;;) {
    CheckStop();
    const Token& t = Next();
    if (t.kind == kTokenEnd) return -1;
    Advance();
    if (t.kind == kTokenOperator) {
      switch (t.op) {
        case kOpOpenParen:
          ++parens;
          break;
        case kOpCloseParen:
          if (parens == 0) Fail("Invalid () block found");
          --parens;
          break;
        case kOpOpenBracket:
          ++brackets;
          break;
        case kOpCloseBracket:
          if (brackets == 0) Fail("Invalid [] block found");
          --brackets;
          break;
        case kOpOpenBrace:
          ++braces;
          break;
        case kOpCloseBrace:
          if (braces == 1) {
            if (parens > 0) Fail("Invalid () block found");
            if (brackets > 0) Fail("Invalid [] block found");
            return 0;
          }
          --braces;
          break;
        default:
          break;
      }
    } else if (IsNameKind(t.kind) && parens == 0 && brackets == 0 && braces == 1) {
      name = &t;
      return t.kind;
    }
  }
}

ScriptArgument ScriptReader::ExecuteStatement(SkipMode mode, Completion& completion, int declarationType) {
  return ExecuteStatementFrom(mode, completion, declarationType, 0, false, false);
}

// ifState: 0 none, 1 the last if was false, 2 it was true. A compiled statement that hands
// the rest of its piece back passes the state this execution would have reached.
ScriptArgument ScriptReader::ExecuteStatementFrom(SkipMode mode, Completion& completion, int declarationType,
                                                  int ifState, bool ifDone, bool keywordDone) {
  NestingGuard guard(executionDepth, stackBase);
  if (guard.TooDeep()) Fail("Too many nested blocks (>%i)", kMaxNesting);
  const size_t base = list.size();
  ScriptArgument value;
  Completion c = kCompletionSemicolon;

  auto finish = [&](Completion how) {
    completion = how;
    list.resize(base);
  };
  auto evaluate = [&]() { return EvaluateExpression(base); };

  for (;;) {
    CheckStop();
    if (IsDirectEnd()) {
      finish(kCompletionEndOfText);
      return ScriptArgument();
    }
    const Token& t = Next();
    const bool isName = IsNameKind(t.kind);
    const bool isElse = isName && t.keyword == kKeyElse;
    if (ifDone && mode == kSkipStatement && isName && !isElse) {
      value = evaluate();
      finish(kCompletionSemicolon);
      return value;
    }
    if (ifState != 0 && mode != kSkipStatement && !isElse) ifState = 0;
    if (!ifDone && list.size() == base && declarationType == kScriptNoType && !checkOnly && compiling) {
      EnsureCompiledTables();
      if (compiling && isName && (t.keyword == kKeyIf || t.keyword == kKeyWhile || t.keyword == kKeyFor)) {
        const int32_t node = CompiledStatementAt(tp);
        if (node >= 0) {
          const Node& n = nodes[static_cast<size_t>(node)];
          CheckStop();
          c = RunNode(n, mode == kSkipBlock, value);
          keywordDone = true;
          if (n.kind == kNodeIf) {
            ifDone = true;
            ifState = lastIfState;
          }
          if (c != kCompletionSemicolon) {
            finish(c);
            return value;
          }
          continue;
        }
      }
      const int32_t id = PlanAt(tp);
      if (id >= 0 && RunPlan(plans[static_cast<size_t>(id)], mode, base, c, value)) {
        if (mode == kSkipBlock && c == kCompletionSemicolon) continue;
        finish(c);
        return value;
      }
    }
    Advance();

    if (isName && t.keyword != kKeyNone &&
        !(t.kind == kTokenCallName && (t.keyword == kKeyInt || t.keyword == kKeyFloat || t.keyword == kKeyString))) {
      keywordDone = true;
      switch (t.keyword) {
        case kKeyIf: {
          if (t.kind != kTokenCallName) Fail("Keyword 'if' without paramters");
          Advance();
          ScriptArgument condition = ExecutePiece(kSkipParenthesis, c);
          if (c != kCompletionCloseParen) Fail("Invalid arguments in 'if'");
          const bool truth = ConditionTruth(condition, true, false, "Invalid parameters for 'if' keyword");
          ifState = truth ? 2 : 1;
          ifDone = true;
          if (!truth || checkOnly) {
            SkipBody();
          } else if (!ExecuteBranch(c, value)) {
            finish(c);
            return value;
          }
          continue;
        }
        case kKeyElse: {
          if (ifState == 0) Fail("Misplaced 'else'");
          bool run = ifState == 1 && !checkOnly;
          ifState = 0;
          if (!run) {
            SkipBody();
          } else if (!ExecuteBranch(c, value)) {
            finish(c);
            return value;
          }
          continue;
        }
        case kKeyWhile: {
          if (t.kind != kTokenCallName) Fail("Keyword 'while' without parameters");
          Advance();
          const int conditionAt = tp;
          for (;;) {
            tp = conditionAt;
            ScriptArgument condition = ExecutePiece(kSkipParenthesis, c);
            const bool truth = ConditionTruth(condition, true, false, "Invalid parameters for 'while' keyword");
            const LoopPass pass = ExecuteLoopPass(truth && !checkOnly, c, value);
            if (pass == kLoopEnds) break;
            if (pass == kLoopLeaves) {
              finish(c);
              return value;
            }
          }
          continue;
        }
        case kKeyDo: {
          const int bodyAt = tp;
          for (;;) {
            tp = bodyAt;
            bool block = ExecuteBody(c, value);
            if (block && (c == kCompletionBreak || c == kCompletionContinue)) SkipPiece(kSkipBlock);
            if (IsUnwinding(c) || c == kCompletionEndOfText) {
              finish(c);
              return value;
            }
            CheckStop();
            if (!(Next().kind == kTokenCallName && Next().keyword == kKeyWhile)) Fail("'do' without valid 'while'");
            Advance();
            Advance();
            if (c == kCompletionBreak) {
              SkipPiece(kSkipParenthesis);
              break;
            }
            ScriptArgument condition = ExecutePiece(kSkipParenthesis, c);
            if (c != kCompletionCloseParen) Fail("Invalid argument in 'while'");
            if (!ConditionTruth(condition, false, false, "Invalid parameters for 'while' keyword")) break;
          }
          continue;
        }
        case kKeyFor: {
          if (t.kind != kTokenCallName) Fail("'for' without parameters");
          Advance();
          ExecutePiece(kSkipStatement, c);
          if (c != kCompletionSemicolon) continue;
          const int conditionAt = tp;
          for (;;) {
            tp = conditionAt;
            ScriptArgument condition = ExecutePiece(kSkipStatement, c);
            if (c != kCompletionSemicolon) Fail("Invalid condition argument in 'for'");
            const bool truth = ConditionTruth(condition, false, true, "Invalid condition argument in 'for'");
            const int stepAt = tp;
            SkipPiece(kSkipParenthesis);
            const LoopPass pass = ExecuteLoopPass(truth, c, value);
            if (pass == kLoopEnds) break;
            if (pass == kLoopLeaves) {
              finish(c);
              return value;
            }
            tp = stepAt;
            ExecutePiece(kSkipParenthesis, c);
            if (c != kCompletionCloseParen) Fail("Invalid argument in 'for'");
          }
          continue;
        }
        case kKeySwitch: {
          if (list.size() != base) Fail("Invalid 'switch'");
          if (t.kind != kTokenCallName) Fail("'switch' without parameter block");
          Advance();
          ScriptArgument switchValue = ExecutePiece(kSkipParenthesis, c);
          if (c != kCompletionCloseParen) Fail("Invalid paramters in 'switch'");
          if (!(Next().kind == kTokenOperator && Next().op == kOpOpenBrace)) Fail("Invalid 'switch' block - '{' not found");
          Advance();
          const int blockAt = tp;
          bool run = false;
          int found;
          for (;;) {
            const Token* label = nullptr;
            found = FindBlockLabel(label);
            if (found <= 0) break;
            if (label->keyword != kKeyCase) continue;
            ScriptArgument caseValue = ExecutePiece(kSkipLabel, c);
            if (c != kCompletionColon) Fail("Invalid 'case' argument");
            if (switchValue.Equals(caseValue)) {
              run = true;
              break;
            }
          }
          if (!run) {
            if (found < 0) Fail("End of file reached in switch block");
            tp = blockAt;
            for (;;) {
              const Token* label = nullptr;
              found = FindBlockLabel(label);
              if (found <= 0) break;
              if (label->keyword == kKeyDefault) {
                if (!(Next().kind == kTokenOperator && Next().op == kOpColon)) Fail("Invalid 'default' keyword");
                Advance();
                run = true;
                break;
              }
            }
          }
          if (run) {
            value = ExecutePiece(kSkipBlock, c);
            if (c == kCompletionBreak) {
              SkipPiece(kSkipBlock);
            } else if (c == kCompletionContinue || IsUnwinding(c)) {
              finish(c);
              return value;
            } else if (c != kCompletionCloseBrace) {
              Fail("Invalid 'switch' block");
            }
          }
          continue;
        }
        case kKeyContinue:
        case kKeyBreak: {
          const Token& n = Next();
          if (!(n.kind == kTokenOperator && n.op == kOpSemicolon))
            Fail(t.keyword == kKeyBreak ? "Invalid break statement" : "Invalid continue statement");
          Advance();
          finish(t.keyword == kKeyBreak ? kCompletionBreak : kCompletionContinue);
          return ScriptArgument();
        }
        case kKeyReturn: {
          value = ExecutePiece(kSkipStatement, c);
          if (yieldMode.load() && threaded && std::this_thread::get_id() == scriptThreadId) {
            YieldValue(value);
            CheckStop();
            if (mode == kSkipBlock) {
              list.resize(base);
              continue;
            }
            finish(kCompletionSemicolon);
            return value;
          }
          finish(kCompletionReturn);
          return value;
        }
        case kKeyExit: {
          if (checkOnly) continue;
          value = ExecutePiece(kSkipStatement, c);
          finish(kCompletionExit);
          return value;
        }
        case kKeyInt:
        case kKeyFloat:
        case kKeyString:
        case kKeyVoid: {
          const Token& n = Next();
          bool isVoid = t.keyword == kKeyVoid;
          if (isVoid && (t.kind == kTokenCallName || (n.kind == kTokenOperator && n.op == kOpCloseParen)))
            Fail("Invalid 'void'");
          if (n.kind == kTokenOperator && n.op == kOpCloseParen)
            Fail(t.keyword == kKeyInt ? "Type conversion only valid as function (missing ';' ?)"
                                       : "Type conversion only valid as function");
          int type = t.keyword == kKeyInt     ? kScriptInt
                     : t.keyword == kKeyFloat ? kScriptFloat
                     : t.keyword == kKeyString ? kScriptString
                                               : kScriptVoid;
          bool began = list.size() == base;
          value = ExecuteStatement(kSkipStatement, c, type);
          if (c == kCompletionFunctionDeclared) {
            if (!began) Fail("Invalid position for function decleration");
          } else if (c != kCompletionSemicolon && c != kCompletionEndOfText) {
            Fail(isVoid ? "Invalid 'void'" : "Invalid variable declaration");
          }
          if (mode == kSkipBlock && c != kCompletionEndOfText) {
            list.resize(base);
            continue;
          }
          finish(c);
          return value;
        }
        case kKeyCase:
          SkipPiece(kSkipLabel);
          continue;
        case kKeyDefault: {
          const Token& n = Next();
          if (!(n.kind == kTokenOperator && n.op == kOpColon)) Fail("Invalid 'default' keyword");
          Advance();
          continue;
        }
        default:
          continue;
      }
    }

    switch (t.kind) {
      case kTokenNumber:
      case kTokenString: {
        CompilerArgument& r = list.emplace_back();
        r.kind = 0;
        r.value = t.literal;
        continue;
      }
      case kTokenName: {
        bool declare = list.size() == base && declarationType != kScriptNoType;
        ScriptArgument v = declare ? DeclareNamed(t, -1, declarationType) : ReadVariable(t, -1);
        CompilerArgument& r = list.emplace_back();
        r.kind = kTokenName;
        r.token = &t;
        r.index = -1;
        r.value = std::move(v);
        continue;
      }
      case kTokenIndexedName: {
        bool declare = list.size() == base && declarationType != kScriptNoType;
        Advance();
        ScriptArgument index = ExecutePiece(kSkipIndex, c);
        if (index.type != kScriptNoValue && !(index.type == kScriptInt && index.intValue >= 0))
          Fail("Index must be positive integer");
        int i = index.type == kScriptInt ? index.intValue : 0;
        ScriptArgument v = declare ? DeclareNamed(t, i, declarationType) : ReadVariable(t, i);
        CompilerArgument& r = list.emplace_back();
        r.kind = kTokenIndexedName;
        r.token = &t;
        r.index = i;
        r.value = std::move(v);
        continue;
      }
      case kTokenCallName: {
        Advance();
        if (list.size() == base && declarationType != kScriptNoType) {
          DeclareFunction(t, declarationType);
          finish(kCompletionFunctionDeclared);
          return ScriptArgument();
        }
        ScriptArgument v = ReadCallArguments(t);
        CompilerArgument& r = list.emplace_back();
        r.kind = 0;
        r.value = std::move(v);
        continue;
      }
      case kTokenDirective:
        Fail("Invalid precompiler command: '%s'", t.text.c_str());
      case kTokenEnd:
        switch (mode) {
          case kSkipStatement:
            if (list.size() != base) Fail("Unexpected end of file");
            finish(kCompletionEndOfText);
            return ScriptArgument();
          case kSkipParenthesis:
            Fail("Unexpected end of file: Missing ')'");
          case kSkipBlock:
            Fail("Unexpected end of file: Missing '}'");
          case kSkipIndex:
            Fail("Unexpected end of file: Missing ']'");
          case kSkipArgument:
            Fail("Unexpected end of file");
          default:
            finish(kCompletionEndOfText);
            return ScriptArgument();
        }
      default:
        break;
    }

    // Operators.
    switch (t.op) {
      case kOpSemicolon:
        if (mode == kSkipStatement || mode == kSkipArgument) {
          value = evaluate();
          finish(kCompletionSemicolon);
          return value;
        }
        if (mode == kSkipBlock) {
          evaluate();
          continue;
        }
        Fail("Encountered invalid ';'");
      case kOpOpenParen: {
        ScriptArgument v = ExecutePiece(kSkipParenthesis, c);
        if (IsUnwinding(c)) {
          finish(c);
          return v;
        }
        CompilerArgument& r = list.emplace_back();
        r.kind = 0;
        r.value = std::move(v);
        continue;
      }
      case kOpOpenBrace: {
        ScriptArgument v = ExecutePiece(kSkipBlock, c);
        if (c == kCompletionCloseBrace) {
          list.resize(base);
          continue;
        }
        finish(c);
        return v;
      }
      case kOpOpenBracket:
        Fail("Encountered invalid '['");
      case kOpCloseParen:
        if (mode == kSkipParenthesis || mode == kSkipArgument) {
          value = evaluate();
          finish(kCompletionCloseParen);
          return value;
        }
        Fail("Encountered invalid ')'");
      case kOpCloseBrace:
        if (mode == kSkipBlock) {
          value = evaluate();
          finish(kCompletionCloseBrace);
          return value;
        }
        if (mode == kSkipStatement && keywordDone) {
          value = evaluate();
          --tp;
          finish(kCompletionSemicolon);
          return value;
        }
        Fail("Encountered invalid '}'");
      case kOpCloseBracket:
        if (mode == kSkipIndex) {
          value = evaluate();
          finish(kCompletionCloseBracket);
          return value;
        }
        Fail("Encountered invalid ']'");
      case kOpComma:
        if (mode == kSkipArgument) {
          value = evaluate();
          finish(kCompletionComma);
          return value;
        }
        if (mode == kSkipIndex) Fail("Invalid ',' in [] Block");
        evaluate();
        continue;
      case kOpColon:
        if (mode == kSkipLabel) {
          value = evaluate();
          finish(kCompletionColon);
          return value;
        }
        if (list.size() - base == 1) {
          list.resize(base);
          continue;
        }
        Fail("Encountered invalid ':'");
      case kOpLogicalAnd:
      case kOpLogicalOr: {
        bool isOr = t.op == kOpLogicalOr;
        if (list.size() == base) Fail(isOr ? "Encountered invalid '||'" : "Encountered invalid '&&'");
        ScriptArgument left = evaluate();
        if (DecidesLogic(t.op, left)) {
          Completion end = SkipPiece(mode);
          if (mode != kSkipArgument) end = EndOfMode(mode);
          value.SetInt(isOr ? 1 : 0);
          finish(end == kCompletionEndOfText ? EndOfMode(mode) : end);
          return value;
        }
        continue;
      }
      default: {
        CompilerArgument& r = list.emplace_back();
        r.kind = kTokenOperator;
        r.op = t.op;
        r.token = &t;
        continue;
      }
    }
  }
}

bool ScriptReader::DecidesLogic(uint8_t op, const ScriptArgument& left) {
  const bool isOr = op == kOpLogicalOr;
  if (left.type == kScriptInt) return isOr ? left.intValue != 0 : left.intValue == 0;
  if (left.type == kScriptFloat) return isOr ? left.floatValue != 0.0 : left.floatValue == 0.0;
  if (left.type == kScriptNoValue) return false;
  Fail(isOr ? "Invalid parameters for logical operator '||'" : "Invalid parameters for logical operator '&&'");
}

Completion ScriptReader::RunLoop() {
  if (!callFunction || !getVariable || !setVariable) Fail("Callback functions not set");
  ScriptArgument value;
  Completion c = kCompletionSemicolon;
  try {
    for (;;) {
      value = ExecutePiece(kSkipStatement, c);
      if (c == kCompletionSemicolon || c == kCompletionFunctionDeclared) continue;
      if (IsUnwinding(c)) break;
      if (c == kCompletionEndOfText) {
        value.SetVoid();
        break;
      }
      if (c == kCompletionBreak) Fail("Invalid break statement");
      if (c == kCompletionContinue) Fail("Invalid continue statement");
      Fail("Unexpected end of file");
    }
  } catch (const ScriptStopped&) {
    ClearFrames();
    c = kCompletionStopped;
    value.SetVoid();
  } catch (...) {
    ClearFrames();
    throw;
  }
  result = value;
  finished.store(1);
  SignalRunEvent();
  return c;
}

void ScriptReader::ClearFrames() {
  while (frameDepth > 0) PopFrame();
  list.clear();
  executionDepth = 0;
}
