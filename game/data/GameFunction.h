#pragma once
// Game functions: named one-dimensional curves of cfg/functions.cfg that turn an input taken
// from the game state (a level, an experience count, an item's might, the area's monster
// level) into a value added to, multiplied with or replacing a balance value. Other files
// bind a value to a function through keys ending in "_func".

#include "core/BezierSpline.h"
#include "core/ConfigFileReader.h"
#include "core/Error.h"
#include "core/SearchTree.h"
#include "core/String.h"

class GameFunction {
 public:
  // Inputs of the curve.
  enum Attribute { kNone = 0, kLevel = 1, kExperience = 2, kMight = 3, kMonsterLevel = 4 };
  // How the curve's value combines with the base value; any other code replaces it.
  enum Operation { kAdd = 0, kMultiply = 1 };

  String name;
  int attribute = kNone;
  int operation = kMultiply;
  BezierSpline<float> curve;

  float Evaluate(float x) const { return curve.Evaluate(x); }
  // The base value combined with the curve's value at input; a curve without keys leaves the
  // base value unchanged.
  float Apply(float base, float input) const;
};

using GameFunctionTable = SearchTree<GameFunction>;

// A value that a game function may transform; function is empty when none is bound.
struct TransformableAttribute {
  float value = 0.0f;
  String function;
};

// The codes of the "attribute" and "attributeOperation" words, compared without regard to
// case; false (code unchanged) for any other word.
bool ParseFunctionAttribute(const char* word, int& attribute);
bool ParseFunctionOperation(const char* word, int& operation);

// At most this many numbers make one curve key.
constexpr int kMaxCurveNumbers = 1024;

// Reads a one-dimensional curve from key + "_t" (time, value and tangents) or else from key
// (time, value pairs, tangents computed). name is used only in messages; line and the
// indices select the key as the reader's getters do. False when neither key is present (the
// curve is left as it was). Malformed curves are errors of reporter (logged and thrown).
bool ReadBezierSpline(ConfigFileReader& reader, const char* name, BezierSpline<float>& curve, const char* key,
                      int line, int index1, int index2, ErrorClassSimple& reporter);

// Fills the table from a loaded reader of cfg/functions.cfg, emptying it first. Entries
// without a unique "desc" (the reader has warned about them) are skipped.
void ReadGameFunctions(ConfigFileReader& reader, GameFunctionTable& table, ErrorClassSimple& reporter);

// Copies the function named by key's string value into function: false without a message for
// a missing or empty value, false with the warning "unknown game function '%s'" for a name
// the table lacks.
bool FindGameFunction(const GameFunctionTable& table, const char* key, ConfigFileReader& reader,
                      GameFunction& function, int line, ErrorClassSimple& reporter);
// Reads key's number into attribute.value and key + "_func" as its function; an unknown
// function name is warned about ("unknown attribute function '%s'") and not stored. True when
// the number or a known function name was found.
bool GetAttributeFunctionValue(const GameFunctionTable& table, const char* key, ConfigFileReader& reader,
                               TransformableAttribute& attribute, int line, ErrorClassSimple& reporter);
// The same for two attributes side by side: key's two numbers and up to two names in
// key + "_func".
void GetAttributeFunction(const GameFunctionTable& table, const char* key, ConfigFileReader& reader,
                          TransformableAttribute pair[2], int line, ErrorClassSimple& reporter);
