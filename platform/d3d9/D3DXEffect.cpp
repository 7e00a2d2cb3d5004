/*
 * Reads the text of a Direct3D effect whose shaders are written in GLSL and runs it on OpenGL.
 * Lexer and Parser turn the text into an EffectSource of parameters, shader blocks and techniques;
 * BuildStageSource wraps a block into a full GLSL stage, and Compile links a program for each
 * distinct pair of blocks. D3DXCreateEffectFromFileA runs these steps in that order. Drawing goes
 * Begin, BeginPass, DrawPrimitiveUP, EndPass, End: BeginPass sets the pass's render states, a draw
 * sends the current parameter values, and End puts saved states back. Without a device, parsing,
 * handles and values work, but nothing is linked or drawn.
 */
#include "platform/d3d9/D3DXEffect.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/d3d9/D3D9DeviceState.h"
#include "platform/fs/PathResolver.h"

namespace platform::d3dx {
namespace {

// 4u << 20 is 4,194,304 bytes. D3DXCreateEffectFromFileA stops reading a file at this limit, and
// ParseEffect checks it again for text handed to it directly.
constexpr size_t kMaxEffectBytes = 4u << 20;
// Largest array size a declaration or an annotation may state. It bounds the storage a few
// characters can ask for: a float4x4 array of 1024 takes 16 * 1024 = 16384 floats.
constexpr uint32_t kMaxElements = 1024;

// The lengths must agree first, so a prefix is no match. The casts to unsigned char are needed
// because std::tolower is undefined for the negative values a plain char above 127 may have.
bool EqualsNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A default token is the end token, which Next relies on at the end of the text. For a string,
// text leaves the quotes out while begin and end take them in.
struct Token {
  enum Kind { kName, kNumber, kString, kPunct, kEnd } kind = kEnd;
  std::string text;
  size_t begin = 0, end = 0;  // byte range in the text
  int line = 1;
};

// Splits the text into names, numbers, quoted strings and single punctuation characters;
// comments ("//" to the line end, "/* */") are skipped.
class Lexer {
 public:
  // Keeps the pointer and copies nothing, so the text must outlive the lexer. It needs no closing
  // zero, as reads are bounded by size.
  Lexer(const char* text, size_t size) : text(text), size(size) {}

  // Reads the token at the current position. The end of the text is no failure: it gives a kEnd
  // token and true, however often it is asked for. False comes only from an unterminated string,
  // with error set.
  bool Next(Token& token) {
    SkipBlanks();
    token = Token();
    token.line = line;
    token.begin = at;
    if (at >= size) {
      token.end = at;
      return true;
    }
    char c = text[at];
    if (IsNameStart(c)) {
      while (at < size && IsNameChar(text[at])) ++at;
      token.kind = Token::kName;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && at + 1 < size && std::isdigit(static_cast<unsigned char>(text[at + 1])))) {
      // Letters and digits are taken together, which lets suffixes and hexadecimal through; the
      // conversion is left to strtof or strtoul. A sign belongs to the number only straight after
      // an e: "1.5e-3f" is one token, while "2-1" gives "2", "-" and "1".
      while (at < size && (IsNameChar(text[at]) || text[at] == '.' ||
                           ((text[at] == '+' || text[at] == '-') && (text[at - 1] == 'e' || text[at - 1] == 'E'))))
        ++at;
      token.kind = Token::kNumber;
    } else if (c == '"') {
      // Strings know no escapes and may not cross a line: the next quote ends them, and a newline
      // or the end of the text before it is an error.
      ++at;
      while (at < size && text[at] != '"' && text[at] != '\n') ++at;
      if (at >= size || text[at] != '"') {
        error = "unterminated string";
        return false;
      }
      token.kind = Token::kString;
      token.text.assign(text + token.begin + 1, at - token.begin - 1);
      ++at;
      token.end = at;
      return true;
    } else {
      ++at;
      token.kind = Token::kPunct;
    }
    token.end = at;
    token.text.assign(text + token.begin, token.end - token.begin);
    return true;
  }

  // The raw text up to the brace that closes one already read (the braces of the code
  // balance); at stands after the closing brace. False when it is missing.
  bool RawBlock(std::string& code) {
    // Starts at 1 for the brace already read. The caller must not have advanced past that "{"
    // token, or the first token of the code would be lost. Comments are passed by SkipBlanks and
    // strings by Next, so braces inside them do not count, yet both stay in the copied text.
    int depth = 1;
    size_t start = at;
    while (at < size) {
      SkipBlanks();
      if (at >= size) break;
      char c = text[at];
      if (c == '"') {
        Token skipped;
        if (!Next(skipped)) return false;
        continue;
      }
      ++at;
      if (c == '\n') ++line;
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) {
        // Here at is one past the closing brace, so the length at - 1 - start leaves that brace
        // out.
        code.assign(text + start, at - 1 - start);
        return true;
      }
    }
    error = "unbalanced braces in a code block";
    return false;
  }

  // Since blanks are skipped before a token and not after it, this is the line of the last token
  // read, which is what an error message wants.
  int Line() const { return line; }
  std::string error;

 private:
  // Newlines are counted here, in blanks and in block comments, to keep the line of error messages
  // right. A line comment stops in front of its newline, which the next round then counts.
  void SkipBlanks() {
    while (at < size) {
      char c = text[at];
      if (c == '\n') {
        ++line;
        ++at;
      } else if (static_cast<unsigned char>(c) <= ' ') {
        ++at;
      } else if (c == '/' && at + 1 < size && text[at + 1] == '/') {
        while (at < size && text[at] != '\n') ++at;
      } else if (c == '/' && at + 1 < size && text[at + 1] == '*') {
        at += 2;
        while (at + 1 < size && !(text[at] == '*' && text[at + 1] == '/')) {
          if (text[at] == '\n') ++line;
          ++at;
        }
        // An unterminated block comment swallows the rest of the text; the minimum keeps at from
        // passing size.
        at = std::min(size, at + 2);
      } else {
        break;
      }
    }
  }

  const char* text;
  size_t size;
  size_t at = 0;
  int line = 1;
};

// A vector is one row of several columns, and more than one row means a matrix. GlslType and
// SendParameters choose the GLSL type and the upload call by this shape.
struct TypeInfo {
  const char* name;
  D3DXPARAMETER_TYPE type;
  uint32_t rows, columns;
};

// Names match with their case. A half is stored and sent as a float. A declaration whose type is
// not listed is passed over as shader-language code, while an annotation of an unlisted type is an
// error.
const TypeInfo kTypes[] = {
    {"bool", D3DXPT_BOOL, 1, 1},       {"int", D3DXPT_INT, 1, 1},         {"float", D3DXPT_FLOAT, 1, 1},
    {"half", D3DXPT_FLOAT, 1, 1},      {"float2", D3DXPT_FLOAT, 1, 2},    {"float3", D3DXPT_FLOAT, 1, 3},
    {"float4", D3DXPT_FLOAT, 1, 4},    {"half4", D3DXPT_FLOAT, 1, 4},     {"int2", D3DXPT_INT, 1, 2},
    {"int3", D3DXPT_INT, 1, 3},        {"int4", D3DXPT_INT, 1, 4},        {"float3x3", D3DXPT_FLOAT, 3, 3},
    {"float4x4", D3DXPT_FLOAT, 4, 4},  {"matrix", D3DXPT_FLOAT, 4, 4},    {"texture", D3DXPT_TEXTURE, 1, 1},
    {"texture2D", D3DXPT_TEXTURE, 1, 1}, {"string", D3DXPT_STRING, 1, 1},
};

// The result points into the static table and is null for an unknown name.
const TypeInfo* FindType(const std::string& name) {
  for (const TypeInfo& type : kTypes)
    if (name == type.name) return &type;
  return nullptr;
}

// Render states a pass may set, and the names their values may take.
enum class ValueKind { kNumber, kBlend, kCompare, kCull, kFill, kBlendOp, kStencilOp };
// The kind selects which names of kValueNames a value may use. kNumber has none there, so such a
// state takes only a numeral, true or false.
struct StateInfo {
  const char* name;
  D3DRENDERSTATETYPE state;
  ValueKind kind;
};
// Looked up without regard to case by ParseState. A state name that is not listed fails the whole
// effect, so a new state needs its row here.
const StateInfo kStates[] = {
    {"ZEnable", D3DRS_ZENABLE, ValueKind::kNumber},
    {"ZWriteEnable", D3DRS_ZWRITEENABLE, ValueKind::kNumber},
    {"ZFunc", D3DRS_ZFUNC, ValueKind::kCompare},
    {"AlphaBlendEnable", D3DRS_ALPHABLENDENABLE, ValueKind::kNumber},
    {"SrcBlend", D3DRS_SRCBLEND, ValueKind::kBlend},
    {"DestBlend", D3DRS_DESTBLEND, ValueKind::kBlend},
    {"BlendOp", D3DRS_BLENDOP, ValueKind::kBlendOp},
    {"CullMode", D3DRS_CULLMODE, ValueKind::kCull},
    {"AlphaTestEnable", D3DRS_ALPHATESTENABLE, ValueKind::kNumber},
    {"AlphaFunc", D3DRS_ALPHAFUNC, ValueKind::kCompare},
    {"AlphaRef", D3DRS_ALPHAREF, ValueKind::kNumber},
    {"ColorWriteEnable", D3DRS_COLORWRITEENABLE, ValueKind::kNumber},
    {"FillMode", D3DRS_FILLMODE, ValueKind::kFill},
    {"FogEnable", D3DRS_FOGENABLE, ValueKind::kNumber},
    {"Lighting", D3DRS_LIGHTING, ValueKind::kNumber},
    {"SpecularEnable", D3DRS_SPECULARENABLE, ValueKind::kNumber},
    {"StencilEnable", D3DRS_STENCILENABLE, ValueKind::kNumber},
    {"StencilFunc", D3DRS_STENCILFUNC, ValueKind::kCompare},
    {"StencilRef", D3DRS_STENCILREF, ValueKind::kNumber},
    {"StencilMask", D3DRS_STENCILMASK, ValueKind::kNumber},
    {"StencilWriteMask", D3DRS_STENCILWRITEMASK, ValueKind::kNumber},
    {"StencilPass", D3DRS_STENCILPASS, ValueKind::kStencilOp},
    {"StencilFail", D3DRS_STENCILFAIL, ValueKind::kStencilOp},
    {"StencilZFail", D3DRS_STENCILZFAIL, ValueKind::kStencilOp},
    {"TextureFactor", D3DRS_TEXTUREFACTOR, ValueKind::kNumber},
    {"ScissorTestEnable", D3DRS_SCISSORTESTENABLE, ValueKind::kNumber},
};
// The kind is part of the key because a name can serve two kinds: "Zero" is both a blend factor
// and a stencil operation, with separate values.
struct NamedValue {
  ValueKind kind;
  const char* name;
  uint32_t value;
};
const NamedValue kValueNames[] = {
    {ValueKind::kBlend, "Zero", D3DBLEND_ZERO},
    {ValueKind::kBlend, "One", D3DBLEND_ONE},
    {ValueKind::kBlend, "SrcColor", D3DBLEND_SRCCOLOR},
    {ValueKind::kBlend, "InvSrcColor", D3DBLEND_INVSRCCOLOR},
    {ValueKind::kBlend, "SrcAlpha", D3DBLEND_SRCALPHA},
    {ValueKind::kBlend, "InvSrcAlpha", D3DBLEND_INVSRCALPHA},
    {ValueKind::kBlend, "DestAlpha", D3DBLEND_DESTALPHA},
    {ValueKind::kBlend, "InvDestAlpha", D3DBLEND_INVDESTALPHA},
    {ValueKind::kBlend, "DestColor", D3DBLEND_DESTCOLOR},
    {ValueKind::kBlend, "InvDestColor", D3DBLEND_INVDESTCOLOR},
    {ValueKind::kBlend, "SrcAlphaSat", D3DBLEND_SRCALPHASAT},
    {ValueKind::kBlend, "BlendFactor", D3DBLEND_BLENDFACTOR},
    {ValueKind::kBlend, "InvBlendFactor", D3DBLEND_INVBLENDFACTOR},
    {ValueKind::kCompare, "Never", D3DCMP_NEVER},
    {ValueKind::kCompare, "Less", D3DCMP_LESS},
    {ValueKind::kCompare, "Equal", D3DCMP_EQUAL},
    {ValueKind::kCompare, "LessEqual", D3DCMP_LESSEQUAL},
    {ValueKind::kCompare, "Greater", D3DCMP_GREATER},
    {ValueKind::kCompare, "NotEqual", D3DCMP_NOTEQUAL},
    {ValueKind::kCompare, "GreaterEqual", D3DCMP_GREATEREQUAL},
    {ValueKind::kCompare, "Always", D3DCMP_ALWAYS},
    {ValueKind::kCull, "None", D3DCULL_NONE},
    {ValueKind::kCull, "CW", D3DCULL_CW},
    {ValueKind::kCull, "CCW", D3DCULL_CCW},
    {ValueKind::kFill, "Point", D3DFILL_POINT},
    {ValueKind::kFill, "Wireframe", D3DFILL_WIREFRAME},
    {ValueKind::kFill, "Solid", D3DFILL_SOLID},
    {ValueKind::kBlendOp, "Add", D3DBLENDOP_ADD},
    {ValueKind::kBlendOp, "Subtract", D3DBLENDOP_SUBTRACT},
    {ValueKind::kBlendOp, "RevSubtract", D3DBLENDOP_REVSUBTRACT},
    {ValueKind::kBlendOp, "Min", D3DBLENDOP_MIN},
    {ValueKind::kBlendOp, "Max", D3DBLENDOP_MAX},
    {ValueKind::kStencilOp, "Keep", D3DSTENCILOP_KEEP},
    {ValueKind::kStencilOp, "Zero", D3DSTENCILOP_ZERO},
    {ValueKind::kStencilOp, "Replace", D3DSTENCILOP_REPLACE},
    {ValueKind::kStencilOp, "IncrSat", D3DSTENCILOP_INCRSAT},
    {ValueKind::kStencilOp, "DecrSat", D3DSTENCILOP_DECRSAT},
    {ValueKind::kStencilOp, "Invert", D3DSTENCILOP_INVERT},
    {ValueKind::kStencilOp, "Incr", D3DSTENCILOP_INCR},
    {ValueKind::kStencilOp, "Decr", D3DSTENCILOP_DECR},
};

// Recursive descent with one token of look-ahead. A parse method starts with token on the first
// token of its construct and, on success, leaves it on the first one after it. False means failure
// and is passed straight up to Run.
class Parser {
 public:
  Parser(const char* text, size_t size, EffectSource& source) : lexer(text, size), source(source) {}

  // Builds messages such as "effect(12): ';' expected ...". D3DXCreateEffectFromFileA cuts off the
  // first six characters, the word "effect", to put the file name there, so the prefix must keep
  // its length.
  bool Run(std::string& errors) {
    bool ok = ParseFile();
    if (!ok) {
      char line[32];
      std::snprintf(line, sizeof line, "(%i): ", lexer.Line());
      errors = std::string("effect") + line + (message.empty() ? lexer.error : message);
    }
    return ok;
  }

 private:
  // Only the first message is kept, so callers that fail in turn cannot hide the cause. It returns
  // false to let callers write return Fail(...).
  bool Fail(const std::string& text) {
    if (message.empty()) message = text;
    return false;
  }
  bool Advance() {
    if (!lexer.Next(token)) return Fail(lexer.error);
    return true;
  }
  bool Is(const char* punct) const { return token.kind == Token::kPunct && token.text == punct; }
  // Demands this punctuation and steps over it. On a mismatch the token stays where it was.
  bool Expect(const char* punct) {
    if (!Is(punct)) return Fail(std::string("'") + punct + "' expected");
    return Advance();
  }

  // Shader blocks must stand before the technique that names them, because ParseState looks only
  // among the blocks read so far. Parameters may stand anywhere at the top level.
  bool ParseFile() {
    if (!Advance()) return false;
    while (token.kind != Token::kEnd) {
      if (token.kind == Token::kName && token.text == "technique") {
        if (!ParseTechnique()) return false;
      } else if (token.kind == Token::kName &&
                 (token.text == "GLSL" || token.text == "GLSLVertex" || token.text == "GLSLPixel")) {
        if (!ParseBlock()) return false;
      } else if (!ParseStatement()) {
        return false;
      }
    }
    if (source.techniques.empty()) return Fail("no technique");
    // Every shader a pass names must exist.
    for (EffectTechnique& technique : source.techniques)
      for (EffectPass& pass : technique.passes) {
        if (pass.vertexBlock == -2 || pass.pixelBlock == -2) return Fail("pass '" + pass.name + "' names an unknown shader block");
      }
    return true;
  }

  // A "GLSL" block has no name and is shared by both stages; the other two need one. Vertex and
  // pixel blocks share a single set of names, so the same name in both is a duplicate.
  bool ParseBlock() {
    EffectBlock block;
    bool common = token.text == "GLSL";
    block.vertex = token.text == "GLSLVertex";
    if (!Advance()) return false;
    if (!common) {
      if (token.kind != Token::kName) return Fail("shader block without name");
      block.name = token.text;
      for (const EffectBlock& other : source.blocks)
        if (other.name == block.name) return Fail("shader block '" + block.name + "' declared twice");
      if (!Advance()) return false;
    }
    if (!Is("{")) return Fail("'{' expected after a shader block's name");
    // Called while token is still the "{": the lexer then stands right after the brace. Calling
    // Advance first would take the first token out of the code. The Advance at the end of this
    // method fetches what follows the block.
    if (!lexer.RawBlock(common ? commonCode : block.code)) return Fail(lexer.error);
    // Several GLSL blocks add up in file order. The member commonCode is only a buffer for the one
    // just read and is cleared below.
    if (common) source.commonCode += commonCode + "\n";
    else source.blocks.push_back(block);
    commonCode.clear();
    return Advance();
  }

  // A declaration up to its ';', or a construct of the shader language (a function, a
  // structure, a sampler block) that is passed over.
  bool ParseStatement() {
    // Holds the tokens of the statement for Declare, without annotations and with a braced value
    // flattened: "float4 c : COLOR = {1, 0};" becomes float4, c, :, COLOR, =, {}, 1, 0.
    std::vector<Token> head;
    while (true) {
      if (token.kind == Token::kEnd) return Fail("';' expected at the end of the file");
      if (Is("}")) return Fail("'}' without '{'");
      if (Is(";")) {
        if (!Advance()) return false;
        return Declare(head);
      }
      if (Is("{")) {
        // A brace straight after "=" opens a value, and the statement goes on to its ";". Any
        // other brace is the body of a function, structure or the like, which ends the statement
        // without needing a ";" and drops the head.
        bool isValue = !head.empty() && head.back().kind == Token::kPunct && head.back().text == "=";
        if (!SkipBraces()) return false;
        if (!isValue) {
          if (Is(";") && !Advance()) return false;
          return true;
        }
        Token marker;
        marker.kind = Token::kPunct;
        marker.text = "{}";
        head.push_back(marker);
        head.insert(head.end(), braceNumbers.begin(), braceNumbers.end());
        continue;
      }
      // A "<" opens annotations only after something has been read and before a "=" or "("; later
      // it counts as an ordinary token, such as a comparison. The annotations wait in
      // pendingAnnotations until Declare takes them.
      if (Is("<") && !head.empty() && !HasPunct(head, "=") && !HasPunct(head, "(")) {
        if (!ParseAnnotations(pendingAnnotations)) return false;
        continue;
      }
      head.push_back(token);
      if (!Advance()) return false;
    }
  }

  static bool HasPunct(const std::vector<Token>& tokens, const char* punct) {
    for (const Token& t : tokens)
      if (t.kind == Token::kPunct && t.text == punct) return true;
    return false;
  }

  // Skips a brace block (token is its "{"), keeping the numbers in it for a value.
  bool SkipBraces() {
    // Nesting and commas are lost: "{ {1, 2}, {3, -4} }" keeps 1, 2, 3, -, 4. That suits values,
    // which are stored as one flat run of numbers.
    braceNumbers.clear();
    int depth = 0;
    // The test stands at the end because depth is 0 until the first round has counted the opening
    // brace. The loop leaves token after the matching "}".
    do {
      if (token.kind == Token::kEnd) return Fail("unbalanced braces");
      if (Is("{")) ++depth;
      else if (Is("}")) --depth;
      else if (token.kind == Token::kNumber || (token.kind == Token::kPunct && token.text == "-") ||
               (token.kind == Token::kName && (token.text == "true" || token.text == "false")))
        braceNumbers.push_back(token);
      if (!Advance()) return false;
    } while (depth > 0);
    return true;
  }

  // Picks numbers out of the tokens and ignores names, commas and brackets. A "-" flips the sign
  // of the next number only: the tokens -, 2, 3 give -2 and 3. true and false count as 1 and 0,
  // and of several strings the last one stays.
  static bool ReadNumbers(const std::vector<Token>& tokens, size_t from, std::vector<float>& numbers, std::string& text,
                          bool& isText) {
    float sign = 1.0f;
    isText = false;
    for (size_t i = from; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (t.kind == Token::kString) {
        text = t.text;
        isText = true;
      } else if (t.kind == Token::kPunct && t.text == "-") {
        sign = -sign;
      } else if (t.kind == Token::kNumber) {
        numbers.push_back(sign * std::strtof(t.text.c_str(), nullptr));
        sign = 1.0f;
      } else if (t.kind == Token::kName && (t.text == "true" || t.text == "false")) {
        numbers.push_back(t.text == "true" ? 1.0f : 0.0f);
      }
    }
    return true;
  }

  // "[modifiers] type name[count] [: SEMANTIC] [= value]", with annotations read already.
  bool Declare(std::vector<Token>& head) {
    // Taken over before any return below, so that the annotations of a statement that declares
    // nothing do not end up on the next parameter.
    std::vector<EffectValue> annotations;
    annotations.swap(pendingAnnotations);
    // A "(" anywhere marks the statement as shader-language code, such as a prototype, and it
    // declares nothing.
    if (head.empty() || HasPunct(head, "(")) return true;
    size_t at = 0;
    bool isStatic = false;
    while (at < head.size() && head[at].kind == Token::kName &&
           (head[at].text == "uniform" || head[at].text == "static" || head[at].text == "const" ||
            head[at].text == "shared" || head[at].text == "extern")) {
      if (head[at].text == "static") isStatic = true;
      ++at;
    }
    // head.size() stands for "not there". Only a ":" before the "=" counts. For float4, c, :,
    // COLOR, =, {}, 1, 0 the colon is at 2 and the equals sign at 4.
    size_t colon = head.size(), equals = head.size();
    for (size_t i = at; i < head.size(); ++i) {
      if (head[i].kind != Token::kPunct) continue;
      if (head[i].text == ":" && colon == head.size() && equals == head.size()) colon = i;
      if (head[i].text == "=" && equals == head.size()) equals = i;
    }
    if (colon < head.size()) {
      size_t end = std::min(equals, head.size());
      if (colon + 1 >= end || head[colon + 1].kind != Token::kName) return Fail("parameter without semantic after ':'");
    }
    // A declaration needs a type and a name side by side. Without them the statement is passed
    // over, unless a ":" was found, which makes it an error.
    if (at + 1 >= head.size() || head[at].kind != Token::kName || head[at + 1].kind != Token::kName)
      return colon < head.size() ? Fail("malformed declaration") : true;
    const TypeInfo* type = FindType(head[at].text);
    if (!type || isStatic) return true;  // samplers, structures and constants are no parameters
    EffectValue value;
    value.name = head[at + 1].text;
    value.type = type->type;
    value.rows = type->rows;
    value.columns = type->columns;
    // Walks on from the name over an array size, if there is one, to where the semantic, the value
    // or the end must follow.
    size_t next = at + 2;
    if (next < head.size() && head[next].kind == Token::kPunct && head[next].text == "[") {
      if (next + 2 >= head.size() || head[next + 1].kind != Token::kNumber || head[next + 2].text != "]")
        return Fail("malformed array size");
      // 1 to 1024 are accepted. An elements value of 0 means "no array", so [1] remains distinct
      // from a plain value.
      long count = std::strtol(head[next + 1].text.c_str(), nullptr, 10);
      if (count < 1 || count > long(kMaxElements)) return Fail("array size out of range");
      value.elements = uint32_t(count);
      next += 3;
    }
    // Nothing may stand between the name or array size and the next part. In "float4 a b;" next is
    // 2 while the statement ends at 3, so it is refused.
    if (next != std::min(colon, equals)) return Fail("malformed declaration of '" + value.name + "'");
    if (colon < head.size()) value.semantic = head[colon + 1].text;
    for (const EffectValue& other : source.parameters)
      if (other.name == value.name) return Fail("parameter '" + value.name + "' declared twice");
    // At least four numbers, so that a value always reads as a vector.
    value.numbers.assign(std::max<size_t>(4, size_t(value.rows) * value.columns * std::max<uint32_t>(value.elements, 1)), 0.0f);
    // Numbers beyond the value's size are dropped and missing ones stay 0. With a single number,
    // "float3 v = 0.5" stores 0.5, 0.5, 0.5 and leaves the fourth, padding number at 0.
    if (equals < head.size()) {
      std::vector<float> numbers;
      bool isText = false;
      ReadNumbers(head, equals + 1, numbers, value.text, isText);
      for (size_t i = 0; i < numbers.size() && i < value.numbers.size(); ++i) value.numbers[i] = numbers[i];
      // A single number fills a vector, as a scalar converts in the shader language.
      if (numbers.size() == 1 && value.elements == 0 && value.rows == 1)
        std::fill(value.numbers.begin(), value.numbers.begin() + value.columns, numbers[0]);
    }
    value.annotations = std::move(annotations);
    source.parameters.push_back(std::move(value));
    return true;
  }

  // "< type name = value; ... >"; token is the "<".
  bool ParseAnnotations(std::vector<EffectValue>& out) {
    // Appends to out, one value for each "type name = value;". Unlike a parameter, an annotation
    // needs a value and has no semantic.
    if (!Advance()) return false;
    while (!Is(">")) {
      if (token.kind == Token::kEnd) return Fail("'>' expected after annotations");
      if (token.kind != Token::kName) return Fail("annotation type expected");
      const TypeInfo* type = FindType(token.text);
      if (!type) return Fail("unknown annotation type '" + token.text + "'");
      EffectValue value;
      value.type = type->type;
      value.rows = type->rows;
      value.columns = type->columns;
      if (!Advance()) return false;
      if (token.kind != Token::kName) return Fail("annotation name expected");
      value.name = token.text;
      if (!Advance()) return false;
      if (Is("[")) {
        if (!Advance()) return false;
        if (token.kind != Token::kNumber) return Fail("malformed array size");
        long count = std::strtol(token.text.c_str(), nullptr, 10);
        if (count < 1 || count > long(kMaxElements)) return Fail("array size out of range");
        value.elements = uint32_t(count);
        if (!Advance() || !Expect("]")) return false;
      }
      if (!Expect("=")) return false;
      std::vector<Token> tokens;
      if (!ReadUpToSemicolon(tokens, ">", "';' expected after an annotation")) return false;
      std::vector<float> numbers;
      bool isText = false;
      ReadNumbers(tokens, 0, numbers, value.text, isText);
      value.numbers = numbers;
      // Grows to at least four numbers, or to the size of the type, but also keeps any extra
      // numbers given. A single number does not fill a vector here: 2 is stored as 2, 0, 0, 0.
      value.numbers.resize(std::max({numbers.size(), size_t(4), size_t(value.rows) * value.columns * std::max<uint32_t>(value.elements, 1)}), 0.0f);
      out.push_back(std::move(value));
    }
    return Advance();
  }

  // The tokens up to the next ";", which is passed over; the failure at the end of the text or
  // at the closer of the enclosing block.
  bool ReadUpToSemicolon(std::vector<Token>& tokens, const char* closer, const std::string& failure) {
    // Stopping at the closer reports a missing ";" within its own block instead of running on into
    // the text behind it. The ";" itself is not put into tokens.
    while (!Is(";")) {
      if (token.kind == Token::kEnd || Is(closer)) return Fail(failure);
      tokens.push_back(token);
      if (!Advance()) return false;
    }
    return Advance();
  }

  // What follows the keyword of a technique or a pass: its name if any, its annotations if
  // any, and the "{" of its body.
  template <class Block>
  bool ParseBlockHead(Block& block) {
    // Steps over the keyword, which the caller has already checked. Block may be any type with
    // name and annotations members; here it is EffectTechnique or EffectPass. An unnamed block
    // keeps its name empty.
    if (!Advance()) return false;
    if (token.kind == Token::kName) {
      block.name = token.text;
      if (!Advance()) return false;
    }
    if (Is("<") && !ParseAnnotations(block.annotations)) return false;
    return Expect("{");
  }

  // Passes and techniques are added only once complete, in file order. That order gives the pass
  // number for BeginPass and the first index of the program table that Compile builds.
  bool ParseTechnique() {
    EffectTechnique technique;
    if (!ParseBlockHead(technique)) return false;
    while (!Is("}")) {
      if (token.kind != Token::kName || token.text != "pass") return Fail("'pass' expected in technique");
      EffectPass pass;
      if (!ParseBlockHead(pass)) return false;
      while (!Is("}")) {
        if (!ParseState(pass)) return false;
      }
      if (!Advance()) return false;
      technique.passes.push_back(std::move(pass));
    }
    if (!Advance()) return false;
    source.techniques.push_back(std::move(technique));
    return true;
  }

  // "State = value;" inside a pass.
  bool ParseState(EffectPass& pass) {
    if (token.kind != Token::kName) return Fail("state name expected in pass");
    std::string name = token.text;
    if (!Advance() || !Expect("=")) return false;
    std::vector<Token> value;
    if (!ReadUpToSemicolon(value, "}", "';' expected after state '" + name + "'")) return false;
    if (value.empty()) return Fail("state '" + name + "' without value");
    // Handled ahead of the state table because the value names a shader block and ends up as its
    // index in source.blocks, not as a render state.
    if (EqualsNoCase(name, "VertexShader") || EqualsNoCase(name, "PixelShader")) {
      bool vertex = EqualsNoCase(name, "VertexShader");
      // "compile profile Name()" names the block as well.
      size_t at = value[0].text == "compile" ? 2 : 0;
      // -2 means not found and becomes an error below; -1, from NULL in any case of letters,
      // selects the built-in shader of the stage. In "compile vs_3_0 Wave()" the name is token 2,
      // after the profile, which is not used.
      int block = -2;
      if (at < value.size() && (EqualsNoCase(value[at].text, "NULL"))) {
        block = -1;
      } else if (at < value.size()) {
        // The stage must match as well as the name, so a pixel block given to VertexShader is
        // reported as unknown.
        for (size_t i = 0; i < source.blocks.size(); ++i)
          if (source.blocks[i].name == value[at].text && source.blocks[i].vertex == vertex) block = int(i);
      }
      if (block == -2) return Fail("unknown " + std::string(vertex ? "vertex" : "pixel") + " shader block in state '" + name + "'");
      (vertex ? pass.vertexBlock : pass.pixelBlock) = block;
      return true;
    }
    const StateInfo* info = nullptr;
    for (const StateInfo& state : kStates)
      if (EqualsNoCase(name, state.name)) info = &state;
    if (!info) return Fail("unknown state '" + name + "'");
    uint32_t number = 0;
    const Token& first = value[0];
    if (first.kind == Token::kNumber) {
      // Base 0 reads the prefix: "15" and "0x0F" both give 15, and "010" is octal 8. Only the
      // first token of the value is looked at.
      number = uint32_t(std::strtoul(first.text.c_str(), nullptr, 0));
    } else if (first.kind == Token::kName && (first.text == "true" || first.text == "TRUE" || first.text == "false" ||
                                              first.text == "FALSE")) {
      number = (first.text == "true" || first.text == "TRUE") ? 1 : 0;
    } else {
      bool found = false;
      for (const NamedValue& named : kValueNames)
        if (named.kind == info->kind && EqualsNoCase(first.text, named.name)) {
          number = named.value;
          found = true;
        }
      if (!found) return Fail("unknown value '" + first.text + "' of state '" + name + "'");
    }
    // A state written twice is kept twice. BeginPass sets the states in this order, so the last
    // one wins.
    pass.states.push_back({info->state, number});
    return true;
  }

  Lexer lexer;
  // Filled while the text is being read, so a failed parse leaves behind what was read up to the
  // error.
  EffectSource& source;
  Token token;
  std::string message;
  std::string commonCode;
  std::vector<Token> braceNumbers;
  std::vector<EffectValue> pendingAnnotations;
};

// Null means that the type has no uniform: BuildStageSource leaves strings out. For floats the
// rows decide first, then the columns, in the same way as the upload in SendParameters; the two
// must agree.
const char* GlslType(const EffectValue& value) {
  switch (value.type) {
    case D3DXPT_BOOL: return "bool";
    case D3DXPT_INT: return value.columns == 1 ? "int" : value.columns == 2 ? "ivec2" : value.columns == 3 ? "ivec3" : "ivec4";
    case D3DXPT_TEXTURE: return "sampler2D";
    case D3DXPT_FLOAT:
      if (value.rows == 4) return "mat4";
      if (value.rows == 3) return "mat3";
      return value.columns == 1 ? "float" : value.columns == 2 ? "vec2" : value.columns == 3 ? "vec3" : "vec4";
    default: return nullptr;
  }
}

// Used when a pass has no vertex block. On a target 4 pixels wide, x = 0 gives 0.5 / 4 * 2 - 1 =
// -0.75, the centre of the first pixel in GL's range. Depth 0 to 1 becomes -1 to 1.
const char* kDefaultVertex = R"(
uniform vec2 brask_TargetSize;
void main() {
  // Pre-transformed vertices are in pixels of the render target, with Direct3D's pixel
  // centres at whole coordinates, in the device's row order.
  gl_Position = vec4((inPosition.xy + vec2(0.5)) / brask_TargetSize * 2.0 - vec2(1.0), inPosition.z * 2.0 - 1.0, 1.0);
  vColour = inColour;
  vTexCoord = inTexCoord;
}
)";
const char* kDefaultPixel = "\nvoid main() { outColour = vColour; }\n";

}  // namespace

bool ParseEffect(const char* text, size_t size, EffectSource& source, std::string& errors) {
  // Clears the result of an earlier parse, so the same EffectSource can be filled again. Handles
  // into its old records end here.
  source = EffectSource();
  errors.clear();
  if (!text || size > kMaxEffectBytes) {
    errors = "effect: file too large";
    return false;
  }
  // The shader texts are later passed on as zero-terminated strings, and a zero byte would cut
  // them short without notice.
  if (std::memchr(text, 0, size)) {
    errors = "effect: the text holds a zero byte";
    return false;
  }
  Parser parser(text, size, source);
  return parser.Run(errors);
}

// Puts one stage together in an order GLSL demands: the version line first, then inputs, outputs
// and uniforms, then the common code that may use them, then the block. A block index outside
// source.blocks, such as -1, gives the built-in shader.
std::string BuildStageSource(const EffectSource& source, int block, bool vertex) {
  std::string out = "#version 330 core\n";
  if (vertex) {
    // These locations are an agreement with DrawPrimitiveUP, which binds position, colour, first
    // texture coordinates, normal and specular to 0 to 4 and the further sets to 5 to 11. Change
    // both together.
    out += "layout(location = 0) in vec4 inPosition;\nlayout(location = 1) in vec4 inColour;\n"
           "layout(location = 2) in vec2 inTexCoord;\nlayout(location = 3) in vec3 inNormal;\n"
           "layout(location = 4) in vec4 inSpecular;\nout vec4 vColour;\nout vec2 vTexCoord;\n";
    // The further texture-coordinate sets of the vertex format (1 to 7), missing components
    // as GL fills them (0, 0, 0, 1).
    for (int set = 1; set < 8; ++set)
      out += "layout(location = " + std::to_string(4 + set) + ") in vec4 inTexCoord" + std::to_string(set) + ";\n";
  } else {
    out += "in vec4 vColour;\nin vec2 vTexCoord;\nlayout(location = 0) out vec4 outColour;\n";
  }
  for (const EffectValue& value : source.parameters) {
    const char* type = GlslType(value);
    if (!type) continue;
    out += "uniform ";
    out += type;
    out += " " + value.name;
    if (value.elements) out += "[" + std::to_string(value.elements) + "]";
    out += ";\n";
  }
  out += source.commonCode;
  // Restarts the line count after the generated text, so that the GL compiler's messages count
  // from the start of the code that follows.
  out += "#line 1\n";
  // The macro below renames the block's main to brask_EffectMain, and a new main wraps it; the
  // #undef has to come before that wrapper. The built-in vertex shader is left unwrapped, as it
  // already writes GL positions. In the vertex wrapper, z = 0.25 with w = 1 becomes 0.25 * 2 - 1 =
  // -0.5.
  const bool own = block >= 0 && size_t(block) < source.blocks.size();
  // An effect's vertex block writes Direct3D's clip space (y up, depth 0 to w); the targets
  // keep Direct3D's rows, top first, as the fixed-function programs draw them, so the
  // position is turned into GL's clip space after the block's own main.
  // A pixel block's colour then meets the device's alpha test (D3DRS_ALPHATESTENABLE,
  // D3DRS_ALPHAFUNC and D3DRS_ALPHAREF, sent with every draw), as the fixed-function stages'
  // colour does: the alpha as a byte against the reference.
  if ((own && vertex) || !vertex) out += "#define main brask_EffectMain\n#line 1\n";
  if (own) out += source.blocks[size_t(block)].code;
  else out += vertex ? kDefaultVertex : kDefaultPixel;
  out += "\n";
  if (own && vertex)
    out += "#undef main\nvoid main() {\n  brask_EffectMain();\n"
           "  gl_Position = vec4(gl_Position.x, -gl_Position.y, gl_Position.z * 2.0 - gl_Position.w, gl_Position.w);\n}\n";
  // Numbers 1 to 8 are the D3DCMP values, from never to always. Alpha 0.5 becomes floor(127.5 +
  // 0.5) = 128, so with reference 128 function 7 (greater or equal) keeps the pixel and function 5
  // (greater) discards it.
  if (!vertex)
    out += "#undef main\nuniform int brask_AlphaFunc;\nuniform float brask_AlphaRef;\nvoid main() {\n"
           "  brask_EffectMain();\n"
           "  float v = floor(clamp(outColour.a, 0.0, 1.0) * 255.0 + 0.5), r = brask_AlphaRef;\n"
           "  bool passes = brask_AlphaFunc == 2 ? v < r : brask_AlphaFunc == 3 ? v == r : brask_AlphaFunc == 4 ? v <= r"
           " : brask_AlphaFunc == 5 ? v > r : brask_AlphaFunc == 6 ? v != r : brask_AlphaFunc == 7 ? v >= r"
           " : brask_AlphaFunc != 1;\n"
           "  if (!passes) discard;\n}\n";
  return out;
}

}  // namespace platform::d3dx

using platform::d3dx::EffectPass;
using platform::d3dx::EffectSource;
using platform::d3dx::EffectTechnique;
using platform::d3dx::EffectValue;

// Handles point at the records: parameters, annotations, techniques and passes, which stay
// where they are once the file is read.

ID3DXEffect::~ID3DXEffect() {
  // The context must be current before programs are deleted, and the device is let go only
  // afterwards. Compile gives passes with the same blocks the same program, hence the list of
  // those already deleted.
  if (device) {
    device->MakeCurrent();
    std::vector<uint32_t> deleted;
    for (auto& passes : programs)
      for (uint32_t program : passes)
        if (program && std::find(deleted.begin(), deleted.end(), program) == deleted.end()) {
          glDeleteProgram(program);
          deleted.push_back(program);
        }
    device->Release();
  }
}

// Compares addresses and never follows the handle, so a foreign or outdated one gives null. The
// setters go through here, which keeps annotations read-only.
EffectValue* ID3DXEffect::Parameter(D3DXHANDLE handle) {
  for (EffectValue& value : source.parameters)
    if (&value == handle) return &value;
  return nullptr;
}

// Finds annotations of parameters, techniques and passes as well as parameters. Most getters use
// it, so an annotation can be read like a parameter.
EffectValue* ID3DXEffect::AnyValue(D3DXHANDLE handle) {
  if (!handle) return nullptr;
  if (EffectValue* value = Parameter(handle)) return value;
  auto inList = [&](std::vector<EffectValue>& list) -> EffectValue* {
    for (EffectValue& value : list)
      if (&value == handle) return &value;
    return nullptr;
  };
  for (EffectValue& parameter : source.parameters)
    if (EffectValue* value = inList(parameter.annotations)) return value;
  for (EffectTechnique& technique : source.techniques) {
    if (EffectValue* value = inList(technique.annotations)) return value;
    for (EffectPass& pass : technique.passes)
      if (EffectValue* value = inList(pass.annotations)) return value;
  }
  return nullptr;
}

// Turns a handle into the index shared by source.techniques and programs; -1 for null or a handle
// of anything else.
int ID3DXEffect::TechniqueIndex(D3DXHANDLE handle) const {
  for (size_t i = 0; i < source.techniques.size(); ++i)
    if (&source.techniques[i] == handle) return int(i);
  return -1;
}

HRESULT ID3DXEffect::GetDesc(D3DXEFFECT_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {"Brask effect reader", uint32_t(source.parameters.size()), uint32_t(source.techniques.size()), 0};
  return D3D_OK;
}

// Parameters have no members here, so a parent handle finds nothing.
D3DXHANDLE ID3DXEffect::GetParameter(D3DXHANDLE parent, uint32_t index) {
  if (parent || index >= source.parameters.size()) return nullptr;
  return &source.parameters[index];
}

D3DXHANDLE ID3DXEffect::GetParameterByName(D3DXHANDLE parent, const char* name) {
  if (parent || !name) return nullptr;
  for (EffectValue& value : source.parameters)
    if (value.name == name) return &value;
  return nullptr;
}

// Unlike the lookup by name, this ignores case. The first match in file order wins, and parameters
// without a semantic are passed over.
D3DXHANDLE ID3DXEffect::GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) {
  if (parent || !semantic) return nullptr;
  for (EffectValue& value : source.parameters)
    if (!value.semantic.empty() && platform::d3dx::EqualsNoCase(value.semantic, semantic)) return &value;
  return nullptr;
}

// The strings point into the effect's own record and last no longer than the effect. The byte size
// is that of the stored numbers, of which there are at least four, so a plain float reports 16.
HRESULT ID3DXEffect::GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) {
  EffectValue* value = AnyValue(parameter);
  if (!value || !desc) return D3DERR_INVALIDCALL;
  D3DXPARAMETER_CLASS kind = value->type == D3DXPT_TEXTURE || value->type == D3DXPT_STRING ? D3DXPC_OBJECT
                             : value->rows > 1                                             ? D3DXPC_MATRIX_ROWS
                             : value->columns > 1                                          ? D3DXPC_VECTOR
                                                                                           : D3DXPC_SCALAR;
  *desc = {value->name.c_str(), value->semantic.empty() ? nullptr : value->semantic.c_str(), kind, value->type,
           value->rows, value->columns, value->elements, uint32_t(value->annotations.size()), 0, 0,
           uint32_t(value->numbers.size() * 4)};
  return D3D_OK;
}

// Accepts a parameter, technique or pass. Null or any other handle, including an annotation's,
// gives null.
std::vector<EffectValue>* ID3DXEffect::AnnotationsOf(D3DXHANDLE object) {
  std::vector<EffectValue>* list = nullptr;
  if (EffectValue* parameter = Parameter(object)) list = &parameter->annotations;
  for (EffectTechnique& technique : source.techniques) {
    if (&technique == object) list = &technique.annotations;
    for (EffectPass& pass : technique.passes)
      if (&pass == object) list = &pass.annotations;
  }
  return list;
}

D3DXHANDLE ID3DXEffect::GetAnnotationByName(D3DXHANDLE object, const char* name) {
  if (!object || !name) return nullptr;
  std::vector<EffectValue>* list = AnnotationsOf(object);
  if (!list) return nullptr;
  for (EffectValue& value : *list)
    if (value.name == name) return &value;
  return nullptr;
}

D3DXHANDLE ID3DXEffect::GetAnnotation(D3DXHANDLE object, uint32_t index) {
  std::vector<EffectValue>* list = AnnotationsOf(object);
  return list && index < list->size() ? &(*list)[index] : nullptr;
}

D3DXHANDLE ID3DXEffect::GetTechnique(uint32_t index) {
  return index < source.techniques.size() ? &source.techniques[index] : nullptr;
}

// Case matters. The parser does not refuse two techniques of one name; the first is returned.
D3DXHANDLE ID3DXEffect::GetTechniqueByName(const char* name) {
  if (!name) return nullptr;
  for (EffectTechnique& technique : source.techniques)
    if (technique.name == name) return &technique;
  return nullptr;
}

HRESULT ID3DXEffect::GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) {
  int index = TechniqueIndex(technique);
  if (index < 0 || !desc) return D3DERR_INVALIDCALL;
  const EffectTechnique& t = source.techniques[size_t(index)];
  *desc = {t.name.c_str(), uint32_t(t.passes.size()), uint32_t(t.annotations.size())};
  return D3D_OK;
}

D3DXHANDLE ID3DXEffect::GetPass(D3DXHANDLE technique, uint32_t index) {
  int t = TechniqueIndex(technique);
  if (t < 0 || index >= source.techniques[size_t(t)].passes.size()) return nullptr;
  return &source.techniques[size_t(t)].passes[index];
}

// Searches the passes of all techniques, as a pass handle does not tell its technique. A stage
// without a block of its own gets a null code pointer.
HRESULT ID3DXEffect::GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  // The code fields point at a marker only: there is no byte code to hand out.
  static const uint32_t kCodeMarker = 0xFFFE0300u;
  for (EffectTechnique& technique : source.techniques)
    for (EffectPass& p : technique.passes)
      if (&p == pass) {
        *desc = {p.name.c_str(), uint32_t(p.annotations.size()), p.vertexBlock >= 0 ? &kCodeMarker : nullptr,
                 p.pixelBlock >= 0 ? &kCodeMarker : nullptr};
        return D3D_OK;
      }
  return D3DERR_INVALIDCALL;
}

// Fills programs so that programs[t][p] belongs to pass p of technique t; SendParameters and
// DrawPrimitiveUP index it that way. Without a device the lists stay empty, and nothing may be
// drawn.
void ID3DXEffect::Compile() {
  programs.assign(source.techniques.size(), {});
  if (!device) return;
  device->MakeCurrent();
  // Programs already built, by their pair of blocks. Passes that differ only in render states
  // share one program.
  std::map<std::pair<int, int>, uint32_t> built;
  for (size_t t = 0; t < source.techniques.size(); ++t) {
    EffectTechnique& technique = source.techniques[t];
    for (EffectPass& pass : technique.passes) {
      auto key = std::make_pair(pass.vertexBlock, pass.pixelBlock);
      auto found = built.find(key);
      if (found != built.end()) {
        programs[t].push_back(found->second);
        continue;
      }
      std::string where = "technique '" + technique.name + "', pass '" + pass.name + "'";
      const std::string vertexText = platform::d3dx::BuildStageSource(source, pass.vertexBlock, true);
      const std::string pixelText = platform::d3dx::BuildStageSource(source, pass.pixelBlock, false);
      const GLuint program = D3DLinkProgram(vertexText.c_str(), pixelText.c_str(), &compileMessages, where);
      // A program of 0 is stored too, so a pair that failed is not tried again and reports its
      // messages once, under the first pass that uses it. The effect is still created;
      // ValidateTechnique and DrawPrimitiveUP refuse the 0.
      built[key] = program;
      programs[t].push_back(program);
      ++device->state->programsLinked;
    }
  }
}

// With a device, a technique is valid when every pass has a program. One bad pass rules out the
// whole technique.
HRESULT ID3DXEffect::ValidateTechnique(D3DXHANDLE technique) {
  int t = TechniqueIndex(technique);
  if (t < 0) return D3DERR_INVALIDCALL;
  // Read without a device (the dedicated server, the tools), a technique is as good as its
  // text, which has been read.
  if (!device) return D3D_OK;
  for (uint32_t program : programs[size_t(t)])
    if (!program) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// Starts after the given technique, or at the first for null; an unknown handle has index -1 and
// so starts at the first as well. Running out of techniques is also D3D_OK, so callers must look
// at next and not at the result.
HRESULT ID3DXEffect::FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) {
  if (!next) return D3DERR_INVALIDCALL;
  *next = nullptr;
  size_t from = technique ? size_t(TechniqueIndex(technique) + 1) : 0;
  for (size_t t = from; t < source.techniques.size(); ++t)
    if (SUCCEEDED(ValidateTechnique(&source.techniques[t]))) {
      *next = &source.techniques[t];
      return D3D_OK;
    }
  return D3D_OK;
}

// Refused between Begin and End, while the pass numbers and programs in use belong to the active
// technique.
HRESULT ID3DXEffect::SetTechnique(D3DXHANDLE technique) {
  if (begun || TechniqueIndex(technique) < 0) return D3DERR_INVALIDCALL;
  current = technique;
  return D3D_OK;
}

// The common end of the number setters. Writes from the first number on: too many are cut off at
// the stored size, and too few leave the rest as it was. SetFloat on a float4 therefore changes
// only its x.
HRESULT ID3DXEffect::SetNumbers(D3DXHANDLE parameter, const float* values, size_t count) {
  EffectValue* value = Parameter(parameter);
  if (!value || !values) return D3DERR_INVALIDCALL;
  std::copy(values, values + std::min(count, value->numbers.size()), value->numbers.begin());
  return D3D_OK;
}

HRESULT ID3DXEffect::SetBool(D3DXHANDLE parameter, int32_t value) {
  float number = value ? 1.0f : 0.0f;
  return SetNumbers(parameter, &number, 1);
}

// Numbers are stored as floats, so an integer is exact only up to 16,777,216; 16,777,217 is read
// back as 16,777,216.
HRESULT ID3DXEffect::SetInt(D3DXHANDLE parameter, int32_t value) {
  float number = float(value);
  return SetNumbers(parameter, &number, 1);
}

HRESULT ID3DXEffect::SetFloat(D3DXHANDLE parameter, float value) { return SetNumbers(parameter, &value, 1); }

HRESULT ID3DXEffect::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* value) {
  if (!value) return D3DERR_INVALIDCALL;
  const float numbers[4] = {value->x, value->y, value->z, value->w};
  return SetNumbers(parameter, numbers, 4);
}

// Takes only four-row parameters, so a float3x3 is refused. The sixteen numbers are stored row by
// row as they lie in memory. For a matrix array this sets the first element.
HRESULT ID3DXEffect::SetMatrix(D3DXHANDLE parameter, const D3DMATRIX* value) {
  if (!value) return D3DERR_INVALIDCALL;
  EffectValue* target = Parameter(parameter);
  if (!target || target->rows != 4) return D3DERR_INVALIDCALL;
  return SetNumbers(parameter, &value->m[0][0], 16);
}

HRESULT ID3DXEffect::SetFloatArray(D3DXHANDLE parameter, const float* values, uint32_t count) {
  return SetNumbers(parameter, values, count);
}

// The null check has to come before the conversion, which reads the values ahead of SetNumbers'
// own check.
HRESULT ID3DXEffect::SetIntArray(D3DXHANDLE parameter, const int32_t* values, uint32_t count) {
  if (!values) return D3DERR_INVALIDCALL;
  std::vector<float> numbers(values, values + count);
  return SetNumbers(parameter, numbers.data(), numbers.size());
}

// Requires a parameter of four columns and one row, because the vectors are copied as one run of
// floats and would be out of step with any other width. Three vectors for an array of two are 12
// numbers, of which 8 are stored.
HRESULT ID3DXEffect::SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* values, uint32_t count) {
  if (!values) return D3DERR_INVALIDCALL;
  EffectValue* target = Parameter(parameter);
  if (!target || target->columns != 4 || target->rows != 1) return D3DERR_INVALIDCALL;
  return SetNumbers(parameter, &values[0].x, size_t(count) * 4);
}

HRESULT ID3DXEffect::SetMatrixArray(D3DXHANDLE parameter, const D3DMATRIX* values, uint32_t count) {
  if (!values) return D3DERR_INVALIDCALL;
  EffectValue* target = Parameter(parameter);
  if (!target || target->rows != 4) return D3DERR_INVALIDCALL;
  return SetNumbers(parameter, &values[0].m[0][0], size_t(count) * 16);
}

// A null texture is allowed and lets an annotation "Stage" take effect again when SendParameters
// runs.
HRESULT ID3DXEffect::SetTexture(D3DXHANDLE parameter, IDirect3DTexture9* texture) {
  EffectValue* value = Parameter(parameter);
  if (!value || value->type != D3DXPT_TEXTURE) return D3DERR_INVALIDCALL;
  value->texture = texture;
  return D3D_OK;
}

HRESULT ID3DXEffect::GetBool(D3DXHANDLE parameter, int32_t* value) {
  EffectValue* v = AnyValue(parameter);
  if (!v || !value || v->numbers.empty()) return D3DERR_INVALIDCALL;
  *value = v->numbers[0] != 0.0f;
  return D3D_OK;
}

HRESULT ID3DXEffect::GetInt(D3DXHANDLE parameter, int32_t* value) {
  EffectValue* v = AnyValue(parameter);
  if (!v || !value || v->numbers.empty() || v->type == D3DXPT_STRING) return D3DERR_INVALIDCALL;
  // Converting a float outside the range of the integer is undefined in C++, so infinities, NaN
  // and magnitudes from 2.0e9 up read as 0. Others are cut toward zero: -1.7 gives -1.
  float number = v->numbers[0];
  *value = std::isfinite(number) && std::fabs(number) < 2.0e9f ? int32_t(number) : 0;
  return D3D_OK;
}

HRESULT ID3DXEffect::GetFloat(D3DXHANDLE parameter, float* value) {
  EffectValue* v = AnyValue(parameter);
  if (!v || !value || v->numbers.empty() || v->type == D3DXPT_STRING) return D3DERR_INVALIDCALL;
  *value = v->numbers[0];
  return D3D_OK;
}

HRESULT ID3DXEffect::GetVector(D3DXHANDLE parameter, D3DXVECTOR4* value) {
  float numbers[4] = {};
  // GetFloatArray does the checks; on failure value stays untouched.
  HRESULT result = GetFloatArray(parameter, numbers, 4);
  if (SUCCEEDED(result)) *value = {numbers[0], numbers[1], numbers[2], numbers[3]};
  return result;
}

// Numbers asked for beyond the stored ones are given as 0, so count may exceed the size of the
// parameter.
HRESULT ID3DXEffect::GetFloatArray(D3DXHANDLE parameter, float* values, uint32_t count) {
  EffectValue* v = AnyValue(parameter);
  if (!v || !values || v->type == D3DXPT_STRING || v->type == D3DXPT_TEXTURE) return D3DERR_INVALIDCALL;
  for (uint32_t i = 0; i < count; ++i) values[i] = i < v->numbers.size() ? v->numbers[i] : 0.0f;
  return D3D_OK;
}

// Hands out a pointer into the record, not a copy: it must not be used after the effect is gone.
HRESULT ID3DXEffect::GetString(D3DXHANDLE parameter, const char** value) {
  EffectValue* v = AnyValue(parameter);
  if (!v || !value || v->type != D3DXPT_STRING) return D3DERR_INVALIDCALL;
  *value = v->text.c_str();
  return D3D_OK;
}

HRESULT ID3DXEffect::GetTexture(D3DXHANDLE parameter, IDirect3DTexture9** texture) {
  EffectValue* v = Parameter(parameter);
  if (!v || !texture || v->type != D3DXPT_TEXTURE) return D3DERR_INVALIDCALL;
  *texture = v->texture;
  return D3D_OK;
}

// Opens the Begin and End bracket. Without a SetTechnique the first technique is taken and stays
// current. Begin calls do not nest. No render state changes until BeginPass.
HRESULT ID3DXEffect::Begin(uint32_t* passes, uint32_t flags) {
  if (begun) return D3DERR_INVALIDCALL;
  if (!current) current = source.techniques.empty() ? nullptr : &source.techniques[0];
  activeTechnique = TechniqueIndex(current);
  if (activeTechnique < 0) return D3DERR_INVALIDCALL;
  begun = true;
  beginFlags = flags;
  saved.clear();
  if (passes) *passes = uint32_t(source.techniques[size_t(activeTechnique)].passes.size());
  return D3D_OK;
}

// Needs Begin before it and no pass still active. Without a device it only keeps track of the
// active pass.
HRESULT ID3DXEffect::BeginPass(uint32_t pass) {
  if (!begun || activePass >= 0) return D3DERR_INVALIDCALL;
  const EffectTechnique& technique = source.techniques[size_t(activeTechnique)];
  if (pass >= technique.passes.size()) return D3DERR_INVALIDCALL;
  // Set ahead of the render states, so the pass counts as active, and EndPass is due, even when
  // one of them fails below.
  activePass = int(pass);
  if (!device) return D3D_OK;
  for (const platform::d3dx::EffectState& state : technique.passes[pass].states) {
    if (!(beginFlags & D3DXFX_DONOTSAVESTATE)) {
      bool known = false;
      // A state is saved once for the whole bracket, with the value from before its first change.
      // If it was 3 and two passes set it to 1 and then 2, only the 3 is saved, and End brings it
      // back.
      for (const platform::d3dx::EffectState& old : saved) known = known || old.state == state.state;
      uint32_t value = 0;
      if (!known && SUCCEEDED(device->GetRenderState(state.state, &value))) saved.push_back({state.state, value});
    }
    HRESULT result = device->SetRenderState(state.state, state.value);
    if (FAILED(result)) return result;
  }
  return D3D_OK;
}

// Nothing needs to be sent here: DrawPrimitiveUP sends the current values with every draw. It only
// checks that a pass is active.
HRESULT ID3DXEffect::CommitChanges() { return begun && activePass >= 0 ? D3D_OK : D3DERR_INVALIDCALL; }

// Leaves the pass's render states in place; they are put back by End, so the next pass starts from
// them.
HRESULT ID3DXEffect::EndPass() {
  if (activePass < 0) return D3DERR_INVALIDCALL;
  activePass = -1;
  return D3D_OK;
}

// Also closes a pass that is still active. With D3DXFX_DONOTSAVESTATE nothing was saved, and the
// states of the passes remain on the device.
HRESULT ID3DXEffect::End() {
  if (!begun) return D3DERR_INVALIDCALL;
  activePass = -1;
  begun = false;
  if (device)
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) device->SetRenderState(it->state, it->value);
  saved.clear();
  return D3D_OK;
}

// The current values of every parameter go to the program's uniforms, textures on units 0
// and up.
void ID3DXEffect::SendParameters() {
  // The program must already be in use, as glUniform calls act on the current one. DrawPrimitiveUP
  // calls glUseProgram first.
  GLuint program = programs[size_t(activeTechnique)][size_t(activePass)];
  GLint unit = 0;
  std::vector<GLint> integers;
  for (const EffectValue& value : source.parameters) {
    // A parameter the linked shaders do not use has no location. Skipping it here also keeps an
    // unused texture from taking up a unit.
    GLint location = glGetUniformLocation(program, value.name.c_str());
    if (location < 0) continue;
    GLsizei count = GLsizei(std::max<uint32_t>(value.elements, 1));
    // Declare sized this to rows * columns * elements or more, so the uploads below stay inside it
    // for count elements.
    const float* numbers = value.numbers.data();
    switch (value.type) {
      case D3DXPT_FLOAT:
        // The rows are sent untransposed and become the columns of GLSL's matrix, so matrix *
        // vector in a block gives what vector * matrix gives in Direct3D's row-vector convention.
        if (value.rows == 4) glUniformMatrix4fv(location, count, GL_FALSE, numbers);
        else if (value.rows == 3) glUniformMatrix3fv(location, count, GL_FALSE, numbers);
        else if (value.columns == 1) glUniform1fv(location, count, numbers);
        else if (value.columns == 2) glUniform2fv(location, count, numbers);
        else if (value.columns == 3) glUniform3fv(location, count, numbers);
        else glUniform4fv(location, count, numbers);
        break;
      case D3DXPT_INT:
      case D3DXPT_BOOL:
        // The integer uniform calls need real integers, so the stored floats are converted into a
        // buffer reused between parameters, with the same range guard as in GetInt.
        integers.assign(value.numbers.size(), 0);
        for (size_t i = 0; i < value.numbers.size(); ++i)
          integers[i] = std::isfinite(numbers[i]) && std::fabs(numbers[i]) < 2.0e9f ? GLint(numbers[i]) : 0;
        if (value.columns == 1) glUniform1iv(location, count, integers.data());
        else if (value.columns == 2) glUniform2iv(location, count, integers.data());
        else if (value.columns == 3) glUniform3iv(location, count, integers.data());
        else glUniform4iv(location, count, integers.data());
        break;
      case D3DXPT_TEXTURE: {
        // Sixteen units are what OpenGL 3.3 guarantees a fragment shader. Textures beyond them are
        // not bound.
        if (unit >= 16) break;
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        // A texture parameter with the annotation "Stage" and no texture of its own samples
        // the texture of that device stage with the stage's sampler states, as a sampler
        // register does.
        IDirect3DTexture9* stageTexture = nullptr;
        int stage = -1;
        for (const EffectValue& annotation : value.annotations)
          if (annotation.name == "Stage" && !annotation.numbers.empty()) stage = int(annotation.numbers[0]);
        // The parameter's own texture comes first. The stage number must lie in 0 to 7 to index
        // the device's textures; without a usable stage the name is 0 and the unit is left without
        // a texture.
        if (!value.texture && stage >= 0 && stage < 8) stageTexture = device->state->textures[stage];
        GLuint name = value.texture ? value.texture->GetGlName() : stageTexture ? stageTexture->GetGlName() : 0;
        glBindTexture(GL_TEXTURE_2D, name);
        // Sampler settings belong to the bound texture object, not to the unit, so they are set
        // again for each draw. A parameter's own texture gets fixed ones: repeat, linear, and
        // mipmaps only if it has more than one level.
        if (name && stageTexture) {
          D3DApplySamplerStates(device->state->samplerStates[stage], stageTexture->GetLevelCount());
        } else if (name) {
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                          value.texture->GetLevelCount() > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        }
        glUniform1i(location, unit);
        ++unit;
        break;
      }
      default: break;
    }
  }
  // The alpha test of the device: function 8 (always) while it is off.
  const uint32_t* rs = device->state->renderStates;
  glUniform1i(glGetUniformLocation(program, "brask_AlphaFunc"),
              rs[D3DRS_ALPHATESTENABLE] ? GLint(rs[D3DRS_ALPHAFUNC] & 15u) : GLint(D3DCMP_ALWAYS));
  glUniform1f(glGetUniformLocation(program, "brask_AlphaRef"), float(rs[D3DRS_ALPHAREF] & 0xFFu));
  // Present only in programs that use the uniform, such as those with the built-in vertex shader,
  // so the target's size is asked for only then.
  GLint target = glGetUniformLocation(program, "brask_TargetSize");
  if (target >= 0) {
    uint32_t width = 0, height = 0;
    device->TargetSize(width, height);
    glUniform2f(target, float(width), float(height));
  }
  // Tells DrawPrimitiveUP which units to clear after the draw.
  textureUnitsUsed = uint32_t(unit);
}

// Draws vertices from the caller's memory with the active pass's program. The arguments, vertex
// format, stride and count are checked before any GL call, so a refused draw leaves GL as it was.
// The device must be inside a scene.
HRESULT ID3DXEffect::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
  if (!device || activePass < 0 || !vertices || primitiveCount == 0 || !device->inScene) return D3DERR_INVALIDCALL;
  GLuint program = programs[size_t(activeTechnique)][size_t(activePass)];
  if (!program) return D3DERR_INVALIDCALL;
  const uint32_t fvf = device->state->fvf;
  const uint32_t position = fvf & D3DFVF_POSITION_MASK;
  if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW) return D3DERR_INVALIDCALL;
  // Adds up the vertex layout in the fixed order of the flexible vertex format. Pre-transformed
  // position, diffuse colour and one texture set give colour at 16, coordinates at 20 and a size
  // of 28. The commas below store the offset before moving it on.
  uint32_t offset = position == D3DFVF_XYZRHW ? 16 : 12;
  const uint32_t positionSize = offset / 4;
  int32_t normalAt = -1, diffuseAt = -1, specularAt = -1, uvAt = -1;
  if (fvf & D3DFVF_NORMAL) normalAt = int32_t(offset), offset += 12;
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) diffuseAt = int32_t(offset), offset += 4;
  if (fvf & D3DFVF_SPECULAR) specularAt = int32_t(offset), offset += 4;
  // The first texture-coordinate set of any format with one or more sets.
  if (fvf & D3DFVF_TEXCOUNT_MASK) uvAt = int32_t(offset), offset += 8;
  // A larger stride is fine and leaves unused bytes between vertices. A smaller one would make
  // attributes read into the next vertex, and past the data at the last.
  if (stride < offset) return D3DERR_INVALIDCALL;
  uint64_t vertexCount;
  GLenum mode;
  if (!D3DPrimitiveVertices(type, primitiveCount, vertexCount, mode)) return D3DERR_INVALIDCALL;
  // At most 1,048,576 vertices in one draw, which also keeps the count within GLsizei for
  // glDrawArrays.
  if (vertexCount > (1u << 20)) return D3DERR_INVALIDCALL;
  // While the device is lost a valid draw succeeds without drawing. Being after the checks, it
  // still reports bad arguments.
  if (device->lost) return D3D_OK;
  device->MakeCurrent();
  device->ApplyDrawStates();
  device->BindTargets();
  // As the device draws: pre-transformed positions are pixels of the whole target, other
  // positions go through the viewport.
  uint32_t targetWidth = 0, targetHeight = 0;
  device->TargetSize(targetWidth, targetHeight);
  const D3DVIEWPORT9& vp = device->state->viewport;
  if (position == D3DFVF_XYZRHW)
    glViewport(0, 0, GLsizei(targetWidth), GLsizei(targetHeight));
  else
    glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
  glUseProgram(program);
  SendParameters();
  // Attribute settings are recorded in the vertex array object, and glVertexAttribPointer takes
  // the buffer bound at that moment, so both must be bound before the attributes are set.
  glBindVertexArray(device->state->vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, device->state->vertexBuffer);
  // GL copies the vertices here, so the caller may reuse its memory as soon as this method
  // returns.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount * stride), vertices, GL_STREAM_DRAW);
  // A negative offset switches the array off, and the shader then reads GL's constant value for
  // that location.
  auto attribute = [&](GLuint location, int32_t at, GLint size, GLenum kind, GLboolean normalised) {
    if (at < 0) {
      glDisableVertexAttribArray(location);
      return;
    }
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, kind, normalised, GLsizei(stride), reinterpret_cast<void*>(uintptr_t(at)));
  };
  // Three components for an untransformed position, where GL fills w with 1, and four for a
  // pre-transformed one.
  attribute(0, 0, GLint(positionSize), GL_FLOAT, GL_FALSE);
  // Colours are stored B, G, R, A.
  attribute(1, diffuseAt, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
  // Vertices without a diffuse colour are drawn white. The constant holds because the array for
  // location 1 was just switched off.
  if (diffuseAt < 0) glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
  attribute(2, uvAt, 2, GL_FLOAT, GL_FALSE);
  attribute(3, normalAt, 3, GL_FLOAT, GL_FALSE);
  attribute(4, specularAt, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
  // The device's own parser supplies offsets and sizes of sets 1 to 7, which may have other widths
  // than two floats. If it refuses the format, or its layout is larger than the stride, those sets
  // are switched off and the draw goes on.
  D3DFvfLayout layout;
  const bool sets = D3DParseFvf(fvf, layout) && layout.stride <= stride;
  for (int set = 1; set < 8; ++set) {
    const bool present = sets && set < layout.textureCount;
    attribute(GLuint(4 + set), present ? layout.textureOffset[set] : -1, present ? layout.textureSize[set] : 4, GL_FLOAT,
              GL_FALSE);
  }
  glDrawArrays(mode, 0, GLsizei(vertexCount));
  // The device's own draws use locations 0 to 2 and switch them on again themselves.
  glDisableVertexAttribArray(3);
  glDisableVertexAttribArray(4);
  // The vertex array object is the device's. An array left on at 5 to 11 would keep this draw's
  // offset and stride for later draws.
  for (GLuint location = 5; location < 12; ++location) glDisableVertexAttribArray(location);
  // Unbinds the units above 0 that SendParameters filled. Unit 0 keeps its texture but is made the
  // active one again.
  for (uint32_t unit = 1; unit < textureUnitsUsed; ++unit) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  // The colour mask limits glClear as well as draws, so one narrowed for this draw must not
  // remain.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  return D3D_OK;
}

// Defines, includes and pools are not supported, and passing one is refused; the flags are
// ignored. A text that cannot be parsed gives D3DXERR_INVALIDDATA with a message in errors, if the
// caller asked for it. Shaders that fail to link do not fail the call.
HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* file, const void* defines, void* include,
                                  uint32_t, void* pool, ID3DXEffect** effect, ID3DXBuffer** errors) {
  if (errors) *errors = nullptr;
  if (!effect || !file || defines || include || pool) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  // The buffer is handed over to the caller. Without an errors pointer the text is dropped, and
  // only the result code tells of the failure.
  auto report = [&](const std::string& text) {
    if (errors) *errors = new ID3DXBuffer(text);
    return D3DXERR_INVALIDDATA;
  };
  size_t length = std::strlen(file);
  // Goes by the file name alone, in any case of letters, before the file is opened. The length
  // check comes first so that short names are not read before their start.
  if (length >= 4 && (file[length - 4] == '.') && std::tolower(static_cast<unsigned char>(file[length - 3])) == 'f' &&
      std::tolower(static_cast<unsigned char>(file[length - 2])) == 'x' &&
      std::tolower(static_cast<unsigned char>(file[length - 1])) == 'o')
    return report(std::string(file) + ": compiled effects cannot be read; use the effect source (.fx)");
  std::FILE* stream = platform::OpenFile(file, "rb");
  if (!stream) return D3DERR_NOTFOUND;
  std::vector<char> bytes;
  char buffer[65536];
  size_t got;
  bool tooLarge = false;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    // Checked before the chunk is added, so bytes never grows beyond the limit whatever the size
    // of the file.
    if (bytes.size() + got > platform::d3dx::kMaxEffectBytes) {
      tooLarge = true;
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  std::fclose(stream);
  if (tooLarge) return report(std::string(file) + ": file too large");
  ID3DXEffect* made = new ID3DXEffect;
  std::string messages;
  if (!platform::d3dx::ParseEffect(bytes.data(), bytes.size(), made->source, messages)) {
    made->Release();
    // substr(6) removes the word "effect", so "effect(12): no technique" becomes the file name
    // followed by "(12): no technique".
    return report(std::string(file) + messages.substr(6));
  }
  // The device is taken only once the text has been read, so the effect released above on a parse
  // error holds no reference to it. Compile needs the device set, and the destructor gives the
  // reference back.
  made->device = device;
  if (device) device->AddRef();
  made->Compile();
  *effect = made;
  return D3D_OK;
}
