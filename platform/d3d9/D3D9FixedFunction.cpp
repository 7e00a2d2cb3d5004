// The emulated fixed-function pipeline: a GLSL program written for the state a draw needs
// (vertex format, lights, material sources, fog, texture stages, coordinate generation,
// texture transforms, vertex blending, alpha test, clip planes), kept under a key of that
// state so that each combination is compiled once.

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9DeviceState.h"

namespace {

// The position kinds are numbers in a shared bit field, not single flags, so the masked value is
// compared whole. D3DFVF_XYZB1 is 6 and D3DFVF_XYZRHW is 4: a plain bit test for 4 would take the
// blended format for a transformed one.
bool IsTransformed(uint32_t fvf) { return (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW; }

// Whether the stage sequence has the light and fog parts the key and the program use.
bool UsesLighting(const D3DDeviceState& state, uint32_t fvf) {
  // Vertices given in pixels have no camera-space position or normal to light, so for them the
  // render state is overruled. The key, the shader writer and the uniform upload ask this same
  // question and must get the same answer.
  return !IsTransformed(fvf) && state.renderStates[D3DRS_LIGHTING] != 0;
}

// Stages run from 0 up to the first one whose colour operation is D3DTOP_DISABLE; later stages are
// ignored even if they are set up. With operations modulate, disable, add the result is 1. The
// test of count comes first so that stageStates is not read past stage 7.
int StageCount(const D3DDeviceState& state) {
  int count = 0;
  while (count < 8 && state.stageStates[count][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++count;
  return count;
}

// The fog kind: 0 none, 1 per vertex, 2 per pixel (table), 3 the specular alpha as factor.
int FogKind(const D3DDeviceState& state, uint32_t fvf) {
  const uint32_t* rs = state.renderStates;
  // The order of these tests is the precedence: table fog wins over vertex fog when both modes are
  // set, and a transformed vertex without table fog brings its own factor in the specular alpha.
  // For kind 3 the vertex fog mode is not looked at.
  if (!rs[D3DRS_FOGENABLE]) return 0;
  if (rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) return 2;
  if (IsTransformed(fvf)) return 3;
  return rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE ? 1 : 0;
}

uint32_t FogMode(const D3DDeviceState& state) {
  const uint32_t* rs = state.renderStates;
  // The same precedence as in FogKind, so the formula chosen here belongs to the kind chosen
  // there.
  return rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
}

// The number of explicit weights a vertex is blended with. A result of n uses world matrices 0 to
// n, the last one taking what the n weights leave of 1, so the most is three weights and four
// matrices, the size of the shader's arrays.
int BlendWeights(const D3DDeviceState& state, uint32_t fvf, const D3DFvfLayout& layout) {
  if (IsTransformed(fvf)) return 0;
  uint32_t blend = state.renderStates[D3DRS_VERTEXBLEND];
  if (blend < D3DVBF_1WEIGHTS || blend > D3DVBF_3WEIGHTS) return 0;
  // When the last beta holds packed matrix indices it is not a weight. A format with four betas,
  // the last being indices, has 3 usable weights; if the render state asks for 2, 2 are used. A
  // format without weights gives 0 and is transformed by matrix 0 alone.
  int usable = layout.weights - (layout.lastIsIndices ? 1 : 0);
  return std::min<int>(static_cast<int>(blend), std::max(usable, 0));
}

// The low four bits select the source; the complement and alpha-replicate modifiers lie above them
// and must be masked off, or a complemented texture argument would be missed.
bool UsesTexture(uint32_t argument) { return (argument & 15) == D3DTA_TEXTURE; }

// Decides whether the fragment shader declares texN for a stage. Operation and Argument may name
// that variable, so a false answer for a stage that uses it would leave an undeclared name and the
// program would not compile. A true answer for an argument the operation ignores costs just one
// texture read.
bool StageReadsTexture(const uint32_t* stage) {
  uint32_t colourOp = stage[D3DTSS_COLOROP], alphaOp = stage[D3DTSS_ALPHAOP];
  // These operations take the texture's alpha as blend factor even when no argument names the
  // texture.
  if (colourOp == D3DTOP_BLENDTEXTUREALPHA || colourOp == D3DTOP_BLENDTEXTUREALPHAPM ||
      alphaOp == D3DTOP_BLENDTEXTUREALPHA || alphaOp == D3DTOP_BLENDTEXTUREALPHAPM)
    return true;
  for (int a : {D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2})
    if (UsesTexture(stage[a])) return true;
  // With the alpha operation disabled the alpha arguments never reach the shader, so what they
  // name does not count.
  if (alphaOp != D3DTOP_DISABLE)
    for (int a : {D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2})
      if (UsesTexture(stage[a])) return true;
  return false;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // One piece of text holds at most 511 characters, as vsnprintf cuts the rest off. Whole shaders
  // are therefore put together by appending many short pieces.
  char buffer[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  return buffer;
}

// A stage argument as a GLSL vec4 expression.
std::string Argument(uint32_t argument, int stage) {
  std::string value;
  switch (argument & 15) {
    case D3DTA_DIFFUSE: value = "vDiffuse"; break;
    case D3DTA_CURRENT: value = "current"; break;
    case D3DTA_TEXTURE: value = Format("tex%d", stage); break;
    case D3DTA_TFACTOR: value = "textureFactor"; break;
    case D3DTA_SPECULAR: value = "vSpecular"; break;
    case D3DTA_TEMP: value = "temp"; break;
    case D3DTA_CONSTANT: value = Format("stageConstant[%d]", stage); break;
    default: value = "vec4(0.0)"; break;
  }
  // The complement is applied before the alpha is spread. With both modifiers on the texture of
  // stage 0 the text becomes vec4(((vec4(1.0) - tex0)).a), that is one minus alpha in each
  // channel.
  if (argument & D3DTA_COMPLEMENT) value = "(vec4(1.0) - " + value + ")";
  if (argument & D3DTA_ALPHAREPLICATE) value = "vec4((" + value + ").a)";
  return value;
}

// A stage operation over its three arguments as a GLSL vec4 expression.
std::string Operation(uint32_t op, const std::string& a0, const std::string& a1, const std::string& a2, int stage) {
  auto clampOf = [](const std::string& e) { return "clamp(" + e + ", 0.0, 1.0)"; };
  std::string texture = Format("tex%d", stage);
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE2X: return clampOf(a1 + " * " + a2 + " * 2.0");
    case D3DTOP_MODULATE4X: return clampOf(a1 + " * " + a2 + " * 4.0");
    case D3DTOP_ADD: return clampOf(a1 + " + " + a2);
    // Subtracting a half makes the second argument act as a signed offset: 0.75 and 0.25 give 0.5,
    // and an argument of 0.5 changes nothing.
    case D3DTOP_ADDSIGNED: return clampOf(a1 + " + " + a2 + " - vec4(0.5)");
    case D3DTOP_ADDSIGNED2X: return clampOf("(" + a1 + " + " + a2 + " - vec4(0.5)) * 2.0");
    case D3DTOP_SUBTRACT: return clampOf(a1 + " - " + a2);
    // A sum that eases towards 1 instead of cutting off: 0.5 and 0.5 give 0.5 + 0.5 - 0.25 = 0.75.
    case D3DTOP_ADDSMOOTH: return clampOf(a1 + " + " + a2 + " - " + a1 + " * " + a2);
    // GLSL's mix(x, y, t) returns y at t = 1, so the second argument is written first: a diffuse
    // alpha of 1 yields a1 and an alpha of 0 yields a2. The other blend operations and D3DTOP_LERP
    // follow the same order.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + texture + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", textureFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return clampOf(a1 + " + " + a2 + " * (1.0 - " + texture + ".a)");
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return clampOf(a1 + " + (" + a1 + ").a * " + a2);
    case D3DTOP_MODULATECOLOR_ADDALPHA: return clampOf(a1 + " * " + a2 + " + vec4((" + a1 + ").a)");
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return clampOf("(1.0 - (" + a1 + ").a) * " + a2 + " + " + a1);
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return clampOf("(vec4(1.0) - " + a1 + ") * " + a2 + " + vec4((" + a1 + ").a)");
    case D3DTOP_DOTPRODUCT3:
      // Both colours are unpacked from 0..1 to signed vectors; the factor 4 makes up for the two
      // halvings. For (0.5, 0.5, 1.0) in both arguments the dot product is 0.25 and the result 1.
      return "vec4(clamp(4.0 * dot((" + a1 + ").rgb - vec3(0.5), (" + a2 + ").rgb - vec3(0.5)), 0.0, 1.0))";
    case D3DTOP_MULTIPLYADD: return clampOf(a0 + " + " + a1 + " * " + a2);
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1 + " * " + a2;  // modulate, and the operations without an equivalent
  }
}

// Writes the share of the fragment's own colour that is kept: 1 means no fog, 0 nothing but fog.
// The text is not clamped, which both users of it do. In fogParameters x is the start, y the end
// and z the density.
std::string FogFactor(uint32_t mode, const char* distance) {
  switch (mode) {
    case D3DFOG_EXP: return Format("exp(-(%s) * fogParameters.z)", distance);
    case D3DFOG_EXP2:
      return Format("exp(-((%s) * fogParameters.z) * ((%s) * fogParameters.z))", distance, distance);
    default:
      // Linear fog, also used for a mode other than the two exponential ones. From start 10 to end
      // 50 a distance of 20 gives (50 - 20) / 40 = 0.75. The lower bound on the divisor prevents a
      // division by zero when start and end are equal.
      return Format("(fogParameters.y - (%s)) / max(fogParameters.y - fogParameters.x, 1e-6)", distance);
  }
}

// For row vectors, so the product applies a first and then b. The sum is gathered in a local
// matrix and copied at the end, which lets out be the same object as a or b.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out) {
  D3DMATRIX result;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
      result.m[r][c] = sum;
    }
  out = result;
}

// The matrix that takes normals with the upper 3 x 3 of m: its inverse transposed, laid out
// so that GLSL's matrix-times-vector gives the row vector times the inverse transpose.
void NormalMatrix(const D3DMATRIX& m, float out[9]) {
  const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
  const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
  const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
  float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // A matrix that flattens space has no inverse. Dividing its cofactors by 1 keeps the uniform
  // finite instead of filling it with infinities or NaN.
  if (std::fabs(det) < 1e-20f) det = 1.0f;
  float inv[3][3] = {{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
                     {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
                     {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
  // n' = n * inverse(M)^T: component j of n' is sum_k n_k inv[j][k]; GLSL column k holds
  // the factors of n_k, so column k row j is inv[j][k].
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) out[k * 3 + j] = inv[j][k];
}

void ColourValue(const D3DCOLORVALUE& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// Takes a packed colour with alpha in the top byte to the R, G, B, A order the shaders use:
// 0x80FF0000 becomes (1, 0, 0, 0.502).
void ArgbToFloats(uint32_t colour, float out[4]) {
  out[0] = ((colour >> 16) & 0xFF) / 255.0f;
  out[1] = ((colour >> 8) & 0xFF) / 255.0f;
  out[2] = (colour & 0xFF) / 255.0f;
  out[3] = ((colour >> 24) & 0xFF) / 255.0f;
}

// Float-valued render and stage states are stored as the bit pattern of the float in a 32-bit
// integer, so the bits are copied and not converted: 0x3F800000 becomes 1.0. memcpy does this
// without breaking C++ aliasing rules.
float AsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

}  // namespace

// Walks the parts in the fixed order in which Direct3D lays them out, adding up the offset.
// Position, normal and one two-float texture set give the normal at 12, the set at 24 and a stride
// of 32. The layout is reset first; after a false result it may be partly filled and its stride is
// still 0.
bool D3DParseFvf(uint32_t fvf, D3DFvfLayout& layout) {
  layout = D3DFvfLayout{};
  uint32_t offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; layout.transformed = true; break;
    case D3DFVF_XYZW: offset = 16; break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5:
      // The blended position kinds are two apart and follow D3DFVF_XYZRHW, so the distance halved
      // is the number of betas: XYZB1 gives (6 - 4) / 2 = 1 and XYZB3 gives 3. The count includes
      // a last beta that holds indices, as that one takes up four bytes as well.
      layout.weights = static_cast<int>(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZRHW) / 2);
      layout.lastIsIndices = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
      offset = 12 + 4 * static_cast<uint32_t>(layout.weights);
      break;
    default: return false;
  }
  if (fvf & D3DFVF_NORMAL) layout.normal = static_cast<int>(offset), offset += 12;
  // The size's four bytes have to be counted although their place is not recorded, or the colours
  // and texture sets after them would be read from the wrong offsets.
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) layout.diffuse = static_cast<int>(offset), offset += 4;
  if (fvf & D3DFVF_SPECULAR) layout.specular = static_cast<int>(offset), offset += 4;
  layout.textureCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  // Checked before the loop, since the arrays of the layout have eight entries while the bit field
  // can hold a larger count.
  if (layout.textureCount > 8) return false;
  for (int i = 0; i < layout.textureCount; ++i) {
    static const int kSizes[4] = {2, 3, 4, 1};
    // Each set has two bits from bit 16 up, and their code is not the size itself: 0 stands for
    // two floats, so a format that leaves these bits clear has ordinary u, v pairs.
    layout.textureSize[i] = kSizes[(fvf >> (16 + 2 * i)) & 3];
    layout.textureOffset[i] = static_cast<int>(offset);
    offset += 4 * static_cast<uint32_t>(layout.textureSize[i]);
  }
  layout.stride = offset;
  return true;
}

void D3DBindVertexAttributes(const D3DFvfLayout& layout, uint32_t stride, size_t base) {
  // With an array buffer bound, GL takes the pointer argument as a byte offset into that buffer.
  // The vertex buffer must therefore be bound before this function is called.
  auto at = [base](int offset) { return reinterpret_cast<const void*>(base + static_cast<size_t>(offset)); };
  GLsizei s = static_cast<GLsizei>(stride);
  glEnableVertexAttribArray(0);
  // A transformed position needs its fourth float, the reciprocal of w. For the other kinds three
  // floats are read and the shader sets w to 1 itself.
  glVertexAttribPointer(0, layout.transformed ? 4 : 3, GL_FLOAT, GL_FALSE, s, at(0));
  int weightFloats = layout.weights - (layout.lastIsIndices ? 1 : 0);
  if (weightFloats > 0) {
    glEnableVertexAttribArray(1);
    // The weights start right behind the three position floats, at byte 12. An attribute holds at
    // most four components, so a fifth weight is left out.
    glVertexAttribPointer(1, std::min(weightFloats, 4), GL_FLOAT, GL_FALSE, s, at(12));
  } else {
    glDisableVertexAttribArray(1);
  }
  // A missing part must be switched off explicitly: the enabled state stays in the vertex array
  // object, and an array left on from an earlier layout would go on reading at its old offset and
  // stride.
  auto optional = [&](GLuint location, int offset, GLint size, GLenum type, GLboolean normalised) {
    if (offset < 0) {
      glDisableVertexAttribArray(location);
      return;
    }
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, type, normalised, s, at(offset));
  };
  optional(2, layout.normal, 3, GL_FLOAT, GL_FALSE);
  // D3DCOLOR lies in memory as B, G, R, A: GL reads it so with the BGRA size.
  optional(3, layout.diffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
  optional(4, layout.specular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
  // Runs over all eight sets and not just those present, so that sets used by an earlier layout
  // are disabled.
  for (int i = 0; i < 8; ++i)
    optional(static_cast<GLuint>(5 + i), i < layout.textureCount ? layout.textureOffset[i] : -1,
             i < layout.textureCount ? layout.textureSize[i] : 2, GL_FLOAT, GL_FALSE);
}

// The key must take in whatever changes the text written by D3DBuildFixedFunctionProgram; if
// something is left out, two different states share one program and one of them draws wrongly.
// Values sent as uniforms, such as colours, matrices and the alpha reference, stay out, or each
// change of them would cost a compilation. New branches in the shader writer need their state
// added here.
std::string D3DFixedFunctionKey(const D3DDeviceState& state, uint32_t fvf) {
  D3DFvfLayout layout;
  // The result can be ignored here because the layout is reset in either case and the format
  // itself goes into the key; for a format that cannot be parsed the build then returns null.
  D3DParseFvf(fvf, layout);
  const uint32_t* rs = state.renderStates;
  // At most 4 + 8 * 5 + 1 = 45 words are filled, so 64 leave room. Adding words per stage has to
  // keep within this size.
  uint32_t key[64];
  int n = 0;
  key[n++] = fvf;
  bool lighting = UsesLighting(state, fvf);
  // Two bits per light hold its type, and 0 means off, as the types count from 1. A point light
  // (1) in slot 0 and a directional light (3) in slot 2 give 1 | 3 << 4 = 49. The slot matters
  // because the shader text indexes the light uniforms by it.
  uint32_t lights = 0;
  if (lighting)
    for (int i = 0; i < 8; ++i)
      if (state.lightEnabled[i]) lights |= static_cast<uint32_t>(state.lights[i].Type) << (2 * i);
  key[n++] = lights;
  key[n++] = (lighting ? 1u : 0u) | (rs[D3DRS_COLORVERTEX] ? 2u : 0u) | (rs[D3DRS_SPECULARENABLE] ? 4u : 0u) |
             (rs[D3DRS_LOCALVIEWER] ? 8u : 0u) | (rs[D3DRS_NORMALIZENORMALS] ? 16u : 0u) |
             (rs[D3DRS_RANGEFOGENABLE] ? 32u : 0u) | (rs[D3DRS_DIFFUSEMATERIALSOURCE] & 3u) << 8 |
             (rs[D3DRS_AMBIENTMATERIALSOURCE] & 3u) << 10 | (rs[D3DRS_SPECULARMATERIALSOURCE] & 3u) << 12 |
             (rs[D3DRS_EMISSIVEMATERIALSOURCE] & 3u) << 14;
  // The alpha function counts only while the test is on. An enabled test with function 0 gets the
  // same key as no test, which fits, since the shader lets every fragment pass in both cases.
  key[n++] = static_cast<uint32_t>(FogKind(state, fvf)) | FogMode(state) << 4 |
             (rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] & 15u : 0u) << 8 |
             static_cast<uint32_t>(BlendWeights(state, fvf, layout)) << 12 |
             (IsTransformed(fvf) ? 0u : rs[D3DRS_CLIPPLANEENABLE] & 63u) << 16;
  int stages = StageCount(state);
  // Five words per active stage. The stage count needs no word of its own because it determines
  // the length of the key.
  for (int i = 0; i < stages; ++i) {
    const uint32_t* s = state.stageStates[i];
    // Of the texture only its presence is recorded: an empty stage gets a constant colour in place
    // of a texture read, while changing from one texture to another keeps the program.
    key[n++] = s[D3DTSS_COLOROP] | s[D3DTSS_ALPHAOP] << 8 | s[D3DTSS_RESULTARG] << 16 |
               (state.textures[i] ? 1u : 0u) << 24;
    key[n++] = s[D3DTSS_COLORARG0] | s[D3DTSS_COLORARG1] << 8 | s[D3DTSS_COLORARG2] << 16;
    key[n++] = s[D3DTSS_ALPHAARG0] | s[D3DTSS_ALPHAARG1] << 8 | s[D3DTSS_ALPHAARG2] << 16;
    key[n++] = s[D3DTSS_TEXCOORDINDEX];
    key[n++] = s[D3DTSS_TEXTURETRANSFORMFLAGS];
  }
  key[n++] = (rs[D3DRS_POINTSPRITEENABLE] ? 1u : 0u) | (rs[D3DRS_POINTSCALEENABLE] ? 2u : 0u);
  // The length is passed explicitly because the words contain zero bytes, at which a string made
  // from a plain character pointer would end.
  return std::string(reinterpret_cast<const char*>(key), sizeof(uint32_t) * static_cast<size_t>(n));
}

// Writes both shaders as text from the same decisions the key is made of, links them and looks up
// the uniforms. Returns null for a format that cannot be parsed or a program that does not link.
// The GL context must be current, and the new program is left in use.
std::unique_ptr<D3DFixedProgram> D3DBuildFixedFunctionProgram(const D3DDeviceState& state, uint32_t fvf) {
  D3DFvfLayout layout;
  if (!D3DParseFvf(fvf, layout)) return nullptr;
  const uint32_t* rs = state.renderStates;
  const bool transformed = layout.transformed;
  const bool lighting = UsesLighting(state, fvf);
  const int fog = FogKind(state, fvf);
  const uint32_t fogMode = FogMode(state);
  const int weights = BlendWeights(state, fvf, layout);
  const int stages = StageCount(state);
  const uint32_t clipMask = transformed ? 0 : rs[D3DRS_CLIPPLANEENABLE] & 63u;
  const bool colourVertex = rs[D3DRS_COLORVERTEX] != 0;
  const bool pointSprite = rs[D3DRS_POINTSPRITEENABLE] != 0;
  // Pre-transformed points keep their size in pixels.
  const bool pointScale = rs[D3DRS_POINTSCALEENABLE] != 0 && !transformed;

  // Inputs and uniforms are declared whether or not this state needs them, which keeps the pieces
  // below independent of each other. Those that end up unused are dropped by the GLSL compiler and
  // their locations come back as -1.
  std::string vs = "#version 330 core\n";
  vs += "layout(location = 0) in vec4 inPosition;\nlayout(location = 1) in vec4 inWeights;\n";
  vs += "layout(location = 2) in vec3 inNormal;\nlayout(location = 3) in vec4 inDiffuse;\n";
  vs += "layout(location = 4) in vec4 inSpecular;\n";
  for (int i = 0; i < 8; ++i) vs += Format("layout(location = %d) in vec4 inTex%d;\n", 5 + i, i);
  vs += "uniform vec2 targetSize;\nuniform mat4 world[4];\nuniform mat4 view;\nuniform mat4 projection;\n";
  vs += "uniform mat3 normalMatrix[4];\nuniform vec3 lightPosition[8];\nuniform vec3 lightDirection[8];\n";
  vs += "uniform vec4 lightDiffuse[8];\nuniform vec4 lightSpecular[8];\nuniform vec4 lightAmbient[8];\n";
  vs += "uniform vec4 lightAttenuation[8];\nuniform vec3 lightSpot[8];\n";
  vs += "uniform vec4 materialDiffuse, materialAmbient, materialSpecular, materialEmissive;\n";
  vs += "uniform float materialPower;\nuniform vec4 globalAmbient;\nuniform vec4 fogParameters;\n";
  vs += "uniform mat4 textureMatrix[8];\nuniform vec4 clipPlanes[6];\n";
  vs += "uniform vec4 pointSize;\nuniform vec3 pointScale;\n";
  vs += "out vec4 vDiffuse;\nout vec4 vSpecular;\nout float vFog;\n";
  // One output for each active stage. The fragment shader declares its inputs with the same count,
  // and the two must agree for the program to link.
  for (int i = 0; i < stages; ++i) vs += Format("out vec4 vTex%d;\n", i);
  vs += "void main() {\n";
  // Without vertex colours the diffuse is opaque white and the specular is black, so that
  // multiplying by the one or adding the other changes nothing.
  vs += Format("  vec4 diffuseIn = %s;\n", layout.diffuse >= 0 ? "inDiffuse" : "vec4(1.0)");
  vs += Format("  vec4 specularIn = %s;\n", layout.specular >= 0 ? "inSpecular" : "vec4(0.0)");
  // N starts at zero because the blending code adds into it.
  vs += "  vec3 N = vec3(0.0);\n  vec4 P = vec4(0.0, 0.0, 0.0, 1.0);\n";
  if (transformed) {
    // Pixels of the render target with Direct3D's pixel centres at whole coordinates; the
    // reciprocal of w brings back w for perspective-correct interpolation.
    vs += "  float w = inPosition.w > 0.0 ? 1.0 / inPosition.w : 1.0;\n";
    // On a target 640 pixels wide x = 319.5 lands at (320 / 640) * 2 - 1 = 0, the centre. The
    // result is multiplied by w in the next line because GL divides by w again.
    vs += "  vec2 ndc = (inPosition.xy + vec2(0.5)) / targetSize * 2.0 - vec2(1.0);\n";
    vs += "  gl_Position = vec4(ndc * w, (inPosition.z * 2.0 - 1.0) * w, w);\n";
  } else {
    vs += "  vec4 position = vec4(inPosition.xyz, 1.0);\n";
    vs += Format("  vec3 normal = %s;\n", layout.normal >= 0 ? "inNormal" : "vec3(0.0)");
    if (weights == 0) {
      vs += "  vec4 worldPosition = world[0] * position;\n  N = normalMatrix[0] * normal;\n";
    } else {
      // For two weights 0.5 and 0.3 the text blends world[0] and world[1] by them, and last ends
      // at 0.2 for world[2]. The final matrix is thus chosen by the number of weights and not by
      // an index in the vertex.
      vs += "  float last = 1.0;\n  vec4 worldPosition = vec4(0.0);\n";
      for (int i = 0; i < weights; ++i) {
        const char component = "xyzw"[i];
        vs += Format("  worldPosition += inWeights.%c * (world[%d] * position);\n", component, i);
        vs += Format("  N += inWeights.%c * (normalMatrix[%d] * normal);\n  last -= inWeights.%c;\n", component, i,
                     component);
      }
      vs += Format("  worldPosition += last * (world[%d] * position);\n", weights);
      vs += Format("  N += last * (normalMatrix[%d] * normal);\n", weights);
    }
    // The guard is for vertices without a normal, or whose blended normals cancel out: normalize
    // of a zero vector is undefined in GLSL.
    if (rs[D3DRS_NORMALIZENORMALS]) vs += "  if (dot(N, N) > 0.0) N = normalize(N);\n";
    // P is the position in camera space. Lighting, fog, point scaling and generated coordinates
    // below rely on it, with N in the same space.
    vs += "  P = view * worldPosition;\n  vec4 clip = projection * P;\n";
    // Direct3D's image has y growing down and depth from 0 to w; the targets are kept top
    // row first, so y is turned over on the way to GL.
    vs += "  gl_Position = vec4(clip.x, -clip.y, clip.z * 2.0 - clip.w, clip.w);\n";
    // The planes are tested against the world position, before the view is applied. A plane that
    // is off gets no output written, so the mask is part of the key.
    for (int i = 0; i < 6; ++i)
      if (clipMask & (1u << i)) vs += Format("  gl_ClipDistance[%d] = dot(clipPlanes[%d], worldPosition);\n", i, i);
  }
  // Points: the size in pixels, or with scaling the size at the eye distance in viewport
  // heights; either way clamped to the minimum and maximum.
  if (pointScale) {
    vs += "  float d = length(P.xyz);\n";
    vs += "  float scaleTerm = pointScale.x + pointScale.y * d + pointScale.z * d * d;\n";
    // With factors (0, 0, 1), a size of 0.1, a viewport height of 600 and a distance of 10 the
    // term is 100 and the point is 600 * 0.1 * 0.1 = 6 pixels wide. A term of zero or less would
    // break the root or the division, so the maximum size is taken.
    vs += "  float size = scaleTerm > 0.0 ? pointSize.w * pointSize.x * sqrt(1.0 / scaleTerm) : pointSize.z;\n";
  } else {
    vs += "  float size = pointSize.x;\n";
  }
  // The upper bound is raised to the minimum if need be, because GLSL leaves clamp undefined when
  // the minimum exceeds the maximum.
  vs += "  gl_PointSize = clamp(size, pointSize.y, max(pointSize.y, pointSize.z));\n";
  if (lighting) {
    // Picks where a material colour comes from. A vertex colour is used only if colour-per-vertex
    // is on, the render state names it and the format contains it; otherwise the material's
    // uniform is used, also when the named colour is missing from the vertex.
    auto source = [&](D3DRENDERSTATETYPE type, const char* material) -> std::string {
      uint32_t s = rs[type];
      if (colourVertex && s == D3DMCS_COLOR1 && layout.diffuse >= 0) return "diffuseIn";
      if (colourVertex && s == D3DMCS_COLOR2 && layout.specular >= 0) return "specularIn";
      return material;
    };
    vs += "  vec4 mDiffuse = " + source(D3DRS_DIFFUSEMATERIALSOURCE, "materialDiffuse") + ";\n";
    vs += "  vec4 mAmbient = " + source(D3DRS_AMBIENTMATERIALSOURCE, "materialAmbient") + ";\n";
    vs += "  vec4 mSpecular = " + source(D3DRS_SPECULARMATERIALSOURCE, "materialSpecular") + ";\n";
    vs += "  vec4 mEmissive = " + source(D3DRS_EMISSIVEMATERIALSOURCE, "materialEmissive") + ";\n";
    vs += "  vec3 ambientSum = vec3(0.0), diffuseSum = vec3(0.0), specularSum = vec3(0.0);\n";
    // Camera space looks along positive z, so a viewer taken as infinitely far away lies in the
    // direction (0, 0, -1) for each vertex. The local viewer uses the true direction from the
    // vertex to the eye.
    vs += Format("  vec3 toEye = %s;\n", rs[D3DRS_LOCALVIEWER] ? "normalize(-P.xyz)" : "vec3(0.0, 0.0, -1.0)");
    for (int i = 0; i < 8; ++i) {
      if (!state.lightEnabled[i]) continue;
      D3DLIGHTTYPE type = state.lights[i].Type;
      // Each light gets a block of its own in braces, so that names such as L and d can be
      // declared again for the next one. L is the unit vector from the vertex to the light.
      vs += "  {\n    vec3 L;\n    float attenuation = 1.0;\n";
      if (type == D3DLIGHT_DIRECTIONAL) {
        vs += Format("    L = -lightDirection[%d];\n", i);
      } else {
        vs += Format("    vec3 d = lightPosition[%d] - P.xyz;\n    float dist = length(d);\n", i);
        vs += "    L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);\n";
        vs += Format("    vec4 a = lightAttenuation[%d];\n", i);
        // The components of a are the range and the constant, linear and quadratic factors. Beyond
        // the range the light is cut off; with factors (1, 0, 0.01) and a distance of 10 inside it
        // the light has 1 / (1 + 1) = 0.5 of its strength. The lower bound covers three factors of
        // zero.
        vs += "    attenuation = dist > a.x ? 0.0 : 1.0 / max(a.y + a.z * dist + a.w * dist * dist, 1e-6);\n";
        if (type == D3DLIGHT_SPOT) {
          vs += Format("    vec3 s = lightSpot[%d];\n    float rho = dot(-L, lightDirection[%d]);\n", i, i);
          // s holds the cosines of half the inner and half the outer cone angle and the falloff.
          // The cosine shrinks as the angle grows, hence full light above s.x and none at or below
          // s.y. Halfway between the cosines a falloff of 1 gives 0.5 and a falloff of 2 gives
          // 0.25.
          vs += "    float spot = rho > s.x ? 1.0 : rho <= s.y ? 0.0 : pow((rho - s.y) / max(s.x - s.y, 1e-6), s.z);\n";
          vs += "    attenuation *= spot;\n";
        }
      }
      vs += "    float NdotL = max(dot(N, L), 0.0);\n";
      vs += Format("    ambientSum += lightAmbient[%d].rgb * attenuation;\n", i);
      vs += Format("    diffuseSum += lightDiffuse[%d].rgb * NdotL * attenuation;\n", i);
      if (rs[D3DRS_SPECULARENABLE]) {
        // The highlight is left out for surfaces turned away from the light, where the half vector
        // could still give a positive product.
        vs += "    if (NdotL > 0.0) {\n      float NdotH = max(dot(N, normalize(L + toEye)), 0.0);\n";
        // A power of zero is handled apart because GLSL's pow is undefined for a base of 0 with an
        // exponent of 0.
        vs += "      float shine = materialPower > 0.0 ? pow(NdotH, materialPower) : 1.0;\n";
        vs += Format("      specularSum += lightSpecular[%d].rgb * shine * attenuation;\n    }\n", i);
      }
      vs += "  }\n";
    }
    // The alpha comes from the diffuse source alone; the lights affect just the colour. Clamping
    // here, before interpolation, matches lighting that is worked out per vertex.
    vs += "  vDiffuse = clamp(vec4(mEmissive.rgb + mAmbient.rgb * (globalAmbient.rgb + ambientSum) +"
          " mDiffuse.rgb * diffuseSum, mDiffuse.a), 0.0, 1.0);\n";
    vs += "  vSpecular = clamp(vec4(mSpecular.rgb * specularSum, mSpecular.a), 0.0, 1.0);\n";
  } else {
    vs += "  vDiffuse = diffuseIn;\n  vSpecular = specularIn;\n";
  }
  // What vFog carries depends on the kind: a finished factor for 1 and 3, the raw depth for 2,
  // where the fragment shader works out the factor. The branch near the end of the fragment shader
  // must read it the same way.
  if (fog == 1) {
    const char* distance = rs[D3DRS_RANGEFOGENABLE] ? "length(P.xyz)" : "abs(P.z)";
    vs += "  vFog = clamp(" + FogFactor(fogMode, distance) + ", 0.0, 1.0);\n";
  } else if (fog == 2) {
    vs += transformed ? "  vFog = inPosition.z;\n" : "  vFog = abs(P.z);\n";
  } else if (fog == 3) {
    vs += "  vFog = specularIn.a;\n";
  } else {
    vs += "  vFog = 1.0;\n";
  }
  // Texture coordinates: the set the stage names (padded as Direct3D pads: a 1 after the
  // given components), or one generated in camera space; then the stage's matrix.
  for (int i = 0; i < stages; ++i) {
    const uint32_t* s = state.stageStates[i];
    // The state packs two things: the low half is the number of the texture coordinate set, the
    // high half how coordinates are generated. Transformed vertices have no camera-space data, so
    // for them the generation is passed over and the set is used.
    uint32_t index = s[D3DTSS_TEXCOORDINDEX] & 0xFFFFu, generation = s[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
    std::string coordinate;
    if (!transformed && generation == D3DTSS_TCI_CAMERASPACENORMAL) {
      coordinate = "vec4(N, 1.0)";
    } else if (!transformed && generation == D3DTSS_TCI_CAMERASPACEPOSITION) {
      coordinate = "vec4(P.xyz, 1.0)";
    } else if (!transformed && (generation == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR ||
                                generation == D3DTSS_TCI_SPHEREMAP)) {
      // The view ray mirrored at the normal. The stage number is part of the variable name because
      // several stages may generate coordinates within the same main function.
      vs += Format("  vec3 R%d = reflect(normalize(P.xyz), N);\n", i);
      if (generation == D3DTSS_TCI_SPHEREMAP) {
        vs += Format("  float m%d = 2.0 * sqrt(R%d.x * R%d.x + R%d.y * R%d.y + (R%d.z + 1.0) * (R%d.z + 1.0));\n", i, i,
                     i, i, i, i, i);
        coordinate = Format("vec4(R%d.x / max(m%d, 1e-6) + 0.5, -R%d.y / max(m%d, 1e-6) + 0.5, 1.0, 0.0)", i, i, i, i);
      } else {
        coordinate = Format("vec4(R%d, 1.0)", i);
      }
    } else if (static_cast<int>(index) < layout.textureCount) {
      // The 1 right after the given components makes the next matrix row a translation. For a
      // two-float set (u, v, 1, 0) the matrix gives u' = u * m[0][0] + v * m[1][0] + m[2][0],
      // which is how a scrolling texture is moved.
      static const char* kPadded[5] = {"", "vec4(inTex%u.x, 1.0, 0.0, 0.0)", "vec4(inTex%u.xy, 1.0, 0.0)",
                                       "vec4(inTex%u.xyz, 1.0)", "inTex%u"};
      coordinate = Format(kPadded[layout.textureSize[index]], index);
    } else {
      coordinate = "vec4(0.0, 0.0, 1.0, 0.0)";
    }
    vs += Format("  vTex%d = %s;\n", i, coordinate.c_str());
    uint32_t flags = s[D3DTSS_TEXTURETRANSFORMFLAGS];
    // The low three bits give the number of components the transform yields; the projected flag
    // lies above them and is looked at separately.
    uint32_t count = flags & 7u;
    if (!transformed && count != D3DTTFF_DISABLE) vs += Format("  vTex%d = textureMatrix[%d] * vTex%d;\n", i, i, i);
    // The last of the counted components is the divisor: z for a count of 3, w for 4. A divisor
    // close to zero is replaced by 1. A count below 2 leaves nothing to divide by and skips this.
    if ((flags & D3DTTFF_PROJECTED) && count >= 2)
      vs += Format("  vTex%d.xy /= (abs(vTex%d.%c) > 1e-6 ? vTex%d.%c : 1.0);\n", i, i, "xyzw"[count - 1], i,
                   "xyzw"[count - 1]);
  }
  vs += "}\n";

  std::string fs = "#version 330 core\n";
  fs += "in vec4 vDiffuse;\nin vec4 vSpecular;\nin float vFog;\n";
  for (int i = 0; i < stages; ++i) fs += Format("in vec4 vTex%d;\n", i);
  fs += "uniform sampler2D image[8];\nuniform vec4 textureFactor;\nuniform float alphaReference;\n";
  fs += "uniform vec4 stageConstant[8];\nuniform vec4 bumpMatrix[8];\n";
  fs += "uniform vec4 fogColour;\nuniform vec4 fogParameters;\nout vec4 result;\n";
  // Declared only for sprites, so in other programs its location is -1.
  // D3DSetFixedFunctionUniforms does not set it.
  if (pointSprite) fs += "uniform bool pointDraw;\n";
  // current passes from stage to stage and starts as the diffuse colour, so with no active stage
  // the vertex colour is the result. temp is a second register a stage can write to, and bump
  // carries the offset from a bump stage to the next stage's texture read.
  fs += "void main() {\n  vec4 current = vDiffuse;\n  vec4 temp = vec4(0.0);\n  vec2 bump = vec2(0.0);\n";
  // A sprite's coordinates run from 0 to 1 across the square, v downward on the screen. The
  // targets are kept top row first, so GL's upward window y is the screen's downward y and
  // the sprite's t (counted from the top of the window) is turned over.
  for (int i = 0; i < stages; ++i)
    fs += pointSprite ? Format("  vec2 uv%d = pointDraw ? vec2(gl_PointCoord.x, 1.0 - gl_PointCoord.y) : vTex%d.xy;\n",
                               i, i)
                      : Format("  vec2 uv%d = vTex%d.xy;\n", i, i);
  for (int i = 0; i < stages; ++i) {
    const uint32_t* s = state.stageStates[i];
    const uint32_t op = s[D3DTSS_COLOROP];
    // A bump stage reads its texel as a signed offset (du, dv), turns it by the stage's bump
    // matrix and moves the next stage's coordinates by it; the colour passes unchanged.
    if (op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE) {
      // Without a texture the texel is 0.5, which unpacks to 0.5 * 2 - 1 = 0, so the next stage is
      // not moved. The sampler array is indexed with a literal number because GLSL 3.30 requires a
      // constant expression there.
      fs += state.textures[i] ? Format("  vec4 tex%d = texture(image[%d], uv%d + bump);\n", i, i, i)
                              : Format("  vec4 tex%d = vec4(0.5);\n", i);
      fs += Format("  {\n    vec2 d = tex%d.rg * 2.0 - vec2(1.0);\n", i);
      fs += Format("    bump = vec2(bumpMatrix[%d].x * d.x + bumpMatrix[%d].z * d.y,"
                   " bumpMatrix[%d].y * d.x + bumpMatrix[%d].w * d.y);\n  }\n", i, i, i, i);
      // Skips the colour code below, and with it the line that clears bump, so the offset reaches
      // the following stage.
      continue;
    }
    if (StageReadsTexture(s))
      fs += state.textures[i] ? Format("  vec4 tex%d = texture(image[%d], uv%d + bump);\n", i, i, i)
                              : Format("  vec4 tex%d = vec4(1.0);\n", i);
    // Cleared after the texture read above has used it, whether or not this stage read a texture;
    // an offset thus acts on one stage and does not leak into later ones.
    fs += "  bump = vec2(0.0);\n";
    std::string colour = Operation(s[D3DTSS_COLOROP], Argument(s[D3DTSS_COLORARG0], i),
                                   Argument(s[D3DTSS_COLORARG1], i), Argument(s[D3DTSS_COLORARG2], i), i);
    // A disabled alpha operation hands on the alpha of current, also when the stage's result goes
    // to temp.
    std::string alpha = s[D3DTSS_ALPHAOP] == D3DTOP_DISABLE
                            ? std::string("current")
                            : Operation(s[D3DTSS_ALPHAOP], Argument(s[D3DTSS_ALPHAARG0], i),
                                        Argument(s[D3DTSS_ALPHAARG1], i), Argument(s[D3DTSS_ALPHAARG2], i), i);
    // The dot product goes to all four channels, whatever the alpha operation says.
    if (s[D3DTSS_COLOROP] == D3DTOP_DOTPRODUCT3) alpha = colour;
    const char* target = s[D3DTSS_RESULTARG] == D3DTA_TEMP ? "temp" : "current";
    // Both values are computed before the target is assigned. If the colour were written first, an
    // alpha expression that reads current would see the new colour in place of the previous
    // stage's result.
    fs += Format("  {\n    vec4 c = %s;\n    vec4 a = %s;\n    %s = vec4(c.rgb, a.a);\n  }\n", colour.c_str(),
                 alpha.c_str(), target);
  }
  // The highlight is added after the texture stages, so textures do not darken it, and before the
  // fog, so fog covers it. The alpha stays as it is for the test below.
  if (rs[D3DRS_SPECULARENABLE]) fs += "  current.rgb = clamp(current.rgb + vSpecular.rgb, 0.0, 1.0);\n";
  if (rs[D3DRS_ALPHATESTENABLE]) {
    // Indexed by the Direct3D compare function, which counts from 1 (never) to 8 (always). Entry 0
    // and values above 8 let the fragment pass.
    static const char* kPasses[9] = {"true",   "false",  "v < r",  "v == r", "v <= r",
                                     "v > r", "v != r", "v >= r", "true"};
    uint32_t func = rs[D3DRS_ALPHAFUNC] & 15u;
    // The alpha is rounded to a whole number from 0 to 255, the scale of the reference, so that
    // the equal and not-equal tests work exactly: 0.5 becomes floor(128.0) = 128.
    fs += "  float v = floor(current.a * 255.0 + 0.5), r = alphaReference;\n";
    fs += Format("  if (!(%s)) discard;\n", kPasses[func < 9 ? func : 8]);
  }
  if (fog == 2) {
    // The factor is worked out per pixel from the interpolated depth. Fog changes the colour but
    // not the alpha.
    fs += "  float fogFactor = clamp(" + FogFactor(fogMode, "vFog") + ", 0.0, 1.0);\n";
    fs += "  current.rgb = mix(fogColour.rgb, current.rgb, fogFactor);\n";
  } else if (fog != 0) {
    fs += "  current.rgb = mix(fogColour.rgb, current.rgb, clamp(vFog, 0.0, 1.0));\n";
  }
  fs += "  result = current;\n}\n";

  // No log is asked for, so a failure shows here only as 0 and is passed on as null.
  GLuint program = D3DLinkProgram(vs.c_str(), fs.c_str());
  if (!program) return nullptr;
  auto made = std::make_unique<D3DFixedProgram>();
  made->program = program;
  // A uniform the compiler dropped has location -1. It is stored like the others, since GL
  // silently ignores a glUniform call with that location.
  auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
  made->targetSize = at("targetSize");
  made->world = at("world");
  made->view = at("view");
  made->projection = at("projection");
  made->normalMatrix = at("normalMatrix");
  made->lightPosition = at("lightPosition");
  made->lightDirection = at("lightDirection");
  made->lightDiffuse = at("lightDiffuse");
  made->lightSpecular = at("lightSpecular");
  made->lightAmbient = at("lightAmbient");
  made->lightAttenuation = at("lightAttenuation");
  made->lightSpot = at("lightSpot");
  made->materialDiffuse = at("materialDiffuse");
  made->materialAmbient = at("materialAmbient");
  made->materialSpecular = at("materialSpecular");
  made->materialEmissive = at("materialEmissive");
  made->materialPower = at("materialPower");
  made->globalAmbient = at("globalAmbient");
  made->fogColour = at("fogColour");
  made->fogParameters = at("fogParameters");
  made->textureFactor = at("textureFactor");
  made->alphaReference = at("alphaReference");
  made->textureMatrix = at("textureMatrix");
  made->clipPlanes = at("clipPlanes");
  made->sampler = at("image");
  made->stageConstant = at("stageConstant");
  made->bumpMatrix = at("bumpMatrix");
  made->pointSize = at("pointSize");
  made->pointScale = at("pointScale");
  made->pointDraw = at("pointDraw");
  // glUniform calls act on the program in use, so it has to be selected before the sampler units
  // are set. Element i of the array reads texture unit i for the life of the program, and the
  // units need no upload per draw.
  glUseProgram(program);
  GLint units[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  if (made->sampler >= 0) glUniform1iv(made->sampler, 8, units);
  return made;
}

// The program must already be in use, as this function does not select it. Uniforms missing from
// the program have location -1 and are ignored, so no check is needed. The two early returns skip
// work the shader cannot use: matrices for transformed vertices, lights and material when lighting
// is off.
void D3DSetFixedFunctionUniforms(const D3DFixedProgram& p, const D3DDeviceState& state, uint32_t fvf,
                                 uint32_t targetWidth, uint32_t targetHeight) {
  const uint32_t* rs = state.renderStates;
  glUniform2f(p.targetSize, static_cast<float>(targetWidth), static_cast<float>(targetHeight));
  // The order of the components is fixed by the shader text: size, minimum, maximum, and the
  // viewport height that scaled sizes are multiplied by.
  glUniform4f(p.pointSize, AsFloat(rs[D3DRS_POINTSIZE]), AsFloat(rs[D3DRS_POINTSIZE_MIN]),
              AsFloat(rs[D3DRS_POINTSIZE_MAX]), static_cast<float>(state.viewport.Height));
  glUniform3f(p.pointScale, AsFloat(rs[D3DRS_POINTSCALE_A]), AsFloat(rs[D3DRS_POINTSCALE_B]),
              AsFloat(rs[D3DRS_POINTSCALE_C]));
  float colour[4];
  ArgbToFloats(rs[D3DRS_TEXTUREFACTOR], colour);
  glUniform4fv(p.textureFactor, 1, colour);
  // Sent as a number from 0 to 255 and not as a fraction, because the shader brings the fragment's
  // alpha to that scale.
  glUniform1f(p.alphaReference, static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF));
  float constants[8][4], bump[8][4];
  for (int i = 0; i < 8; ++i) {
    const uint32_t* stage = state.stageStates[i];
    ArgbToFloats(stage[D3DTSS_CONSTANT], constants[i]);
    // The matrix is laid out as 00, 01, 10, 11 in x, y, z, w. The shader forms the new u from x
    // and z and the new v from y and w, which is the row vector (du, dv) times the matrix.
    bump[i][0] = AsFloat(stage[D3DTSS_BUMPENVMAT00]);
    bump[i][1] = AsFloat(stage[D3DTSS_BUMPENVMAT01]);
    bump[i][2] = AsFloat(stage[D3DTSS_BUMPENVMAT10]);
    bump[i][3] = AsFloat(stage[D3DTSS_BUMPENVMAT11]);
  }
  glUniform4fv(p.stageConstant, 8, &constants[0][0]);
  glUniform4fv(p.bumpMatrix, 8, &bump[0][0]);
  ArgbToFloats(rs[D3DRS_FOGCOLOR], colour);
  glUniform4fv(p.fogColour, 1, colour);
  glUniform4f(p.fogParameters, AsFloat(rs[D3DRS_FOGSTART]), AsFloat(rs[D3DRS_FOGEND]), AsFloat(rs[D3DRS_FOGDENSITY]),
              0.0f);
  if (IsTransformed(fvf)) return;
  const D3DMATRIX& view = state.transforms[1];
  // The matrices are uploaded without transposing. Direct3D stores them by rows for row vectors
  // and GLSL reads the same sixteen floats as columns, so matrix times vector in the shader equals
  // vector times matrix in Direct3D.
  glUniformMatrix4fv(p.world, 4, GL_FALSE, &state.worldMatrices[0].m[0][0]);
  glUniformMatrix4fv(p.view, 1, GL_FALSE, &view.m[0][0]);
  glUniformMatrix4fv(p.projection, 1, GL_FALSE, &state.transforms[2].m[0][0]);
  glUniformMatrix4fv(p.textureMatrix, 8, GL_FALSE, &state.textureTransforms[0].m[0][0]);
  float normals[4][9];
  for (int i = 0; i < 4; ++i) {
    D3DMATRIX worldView;
    // World and view are combined, so the shader's normals come out in camera space, where the
    // light directions below are as well. All four are computed even if the draw blends fewer.
    Multiply(state.worldMatrices[i], view, worldView);
    NormalMatrix(worldView, normals[i]);
  }
  glUniformMatrix3fv(p.normalMatrix, 4, GL_FALSE, &normals[0][0]);
  glUniform4fv(p.clipPlanes, 6, &state.clipPlanes[0][0]);
  if (!UsesLighting(state, fvf)) return;
  float position[8][3] = {}, direction[8][3] = {}, diffuse[8][4] = {}, specular[8][4] = {}, ambient[8][4] = {};
  float attenuation[8][4] = {}, spot[8][3] = {};
  // Disabled lights are filled in as well: the shader addresses lights by slot number, so the
  // arrays are not packed together.
  for (int i = 0; i < 8; ++i) {
    const D3DLIGHT9& light = state.lights[i];
    // Positions and directions go to camera space once here.
    const D3DVECTOR& lp = light.Position;
    // A position takes in the view's translation from row 3. The direction below leaves that row
    // out, since moving the camera does not turn a light.
    for (int c = 0; c < 3; ++c)
      position[i][c] = lp.x * view.m[0][c] + lp.y * view.m[1][c] + lp.z * view.m[2][c] + view.m[3][c];
    const D3DVECTOR& ld = light.Direction;
    float d[3];
    for (int c = 0; c < 3; ++c) d[c] = ld.x * view.m[0][c] + ld.y * view.m[1][c] + ld.z * view.m[2][c];
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Scaled to unit length because the shader uses it as it is in dot products. A direction of
    // length zero stays zero instead of being divided by zero.
    for (int c = 0; c < 3; ++c) direction[i][c] = length > 0.0f ? d[c] / length : 0.0f;
    ColourValue(light.Diffuse, diffuse[i]);
    ColourValue(light.Specular, specular[i]);
    ColourValue(light.Ambient, ambient[i]);
    attenuation[i][0] = light.Range;
    attenuation[i][1] = light.Attenuation0;
    attenuation[i][2] = light.Attenuation1;
    attenuation[i][3] = light.Attenuation2;
    // Halved because Theta and Phi are the full angles of the cones, while the shader measures
    // from the axis. The cosines are taken here once so that the shader can compare them directly
    // with a dot product. A Theta of 60 degrees gives cos(30 degrees) = 0.866.
    spot[i][0] = std::cos(light.Theta * 0.5f);
    spot[i][1] = std::cos(light.Phi * 0.5f);
    spot[i][2] = light.Falloff;
  }
  glUniform3fv(p.lightPosition, 8, &position[0][0]);
  glUniform3fv(p.lightDirection, 8, &direction[0][0]);
  glUniform4fv(p.lightDiffuse, 8, &diffuse[0][0]);
  glUniform4fv(p.lightSpecular, 8, &specular[0][0]);
  glUniform4fv(p.lightAmbient, 8, &ambient[0][0]);
  glUniform4fv(p.lightAttenuation, 8, &attenuation[0][0]);
  glUniform3fv(p.lightSpot, 8, &spot[0][0]);
  const D3DMATERIAL9& m = state.material;
  ColourValue(m.Diffuse, colour);
  glUniform4fv(p.materialDiffuse, 1, colour);
  ColourValue(m.Ambient, colour);
  glUniform4fv(p.materialAmbient, 1, colour);
  ColourValue(m.Specular, colour);
  glUniform4fv(p.materialSpecular, 1, colour);
  ColourValue(m.Emissive, colour);
  glUniform4fv(p.materialEmissive, 1, colour);
  glUniform1f(p.materialPower, m.Power);
  ArgbToFloats(rs[D3DRS_AMBIENT], colour);
  glUniform4fv(p.globalAmbient, 1, colour);
}
