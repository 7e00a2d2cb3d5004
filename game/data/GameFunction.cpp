/*
 * Turns the entries of a configuration file into named curves and attaches them to values read
 * from other files. ReadGameFunctions fills the table, using ReadBezierSpline for the curve and
 * the two word parsers for input and operation. Later lookups depend on that table:
 * FindGameFunction copies a whole function out, while the attribute readers check that a name
 * exists and store only the name. The table must therefore be filled first, or known names are
 * reported as unknown.
 */
#include "game/data/GameFunction.h"

#include <climits>
#include <vector>

float GameFunction::Apply(float base, float input) const {
  // Tested before the operation, so an entry read without a curve leaves base alone even when its
  // operation would replace it.
  if (curve.GetKeyCount() == 0) return base;
  float y = Evaluate(input);
  if (operation == kAdd) return base + y;
  if (operation == kMultiply) return base * y;
  return y;
}

bool ParseFunctionAttribute(const char* word, int& attribute) {
  static const struct {
    const char* word;
    int code;
  } kWords[] = {{"level", GameFunction::kLevel},
                {"MonsterLevel", GameFunction::kMonsterLevel},
                {"might", GameFunction::kMight},
                {"xp", GameFunction::kExperience},
                {"none", GameFunction::kNone}};
  if (!word) return false;
  for (const auto& entry : kWords)
    if (StrICmp(word, entry.word) == 0) {
      attribute = entry.code;
      return true;
    }
  return false;
}

bool ParseFunctionOperation(const char* word, int& operation) {
  if (!word) return false;
  if (StrICmp(word, "multiply") == 0) {
    operation = GameFunction::kMultiply;
    return true;
  }
  if (StrICmp(word, "add") == 0) {
    operation = GameFunction::kAdd;
    return true;
  }
  return false;
}

namespace {

// The numbers of a curve key; one more than the limit is read so that a longer list is seen.
int ReadCurveNumbers(ConfigFileReader& reader, const String& key, std::vector<float>& numbers, int line,
                     int index1, int index2) {
  numbers.assign(kMaxCurveNumbers + 1, 0.0f);
  int count = reader.GetFloatList(key.CStr(), numbers.data(), kMaxCurveNumbers + 1, line, index1, index2);
  // A zero or negative count leaves the vector empty but is returned unchanged, so callers test
  // the count.
  numbers.resize(count > 0 ? size_t(count) : 0);
  return count;
}

}  // namespace

bool ReadBezierSpline(ConfigFileReader& reader, const char* name, BezierSpline<float>& curve, const char* key,
                      int line, int index1, int index2, ErrorClassSimple& reporter) {
  if (!name) name = "";
  std::vector<float> numbers;
  String tangentKey = String(key) + "_t";
  // The tangent form wins: once it yields a single number, the plain key is not read.
  int n = ReadCurveNumbers(reader, tangentKey, numbers, line, index1, index2);
  if (n > kMaxCurveNumbers) reporter.Error("Too many values in 1-dim bezier spline (%s)", name);
  if (n >= 1) {
    // First key: time, value, out; middle keys: in, time, value, out; last key: in, time, value.
    if (n < 6 || n % 4 != 2) reporter.Error("Invalid 1-dim bezier spline (%s)", name);
    // A valid list has 4 x keys - 2 numbers: 10 numbers give (10 + 2) / 4 = 3 keys, taken as 3 + 4
    // + 3.
    int keyCount = (n + 2) / 4;
    curve.Resize(keyCount);
    int at = 0;
    for (int k = 0; k < keyCount; ++k) {
      BezierSplineKey<float>& point = curve.GetKey(k);
      // The first in-tangent and the last out-tangent are not in the list. Setting them to 0
      // without advancing at keeps the remaining numbers lined up with their fields.
      point.inTangent = k > 0 ? numbers[size_t(at++)] : 0.0f;
      point.time = numbers[size_t(at++)];
      point.value = numbers[size_t(at++)];
      point.outTangent = k < keyCount - 1 ? numbers[size_t(at++)] : 0.0f;
      // Equal times are accepted, so two keys may share a time; only a step backwards is an error.
      if (k > 0 && point.time < curve.GetKey(k - 1).time)
        reporter.Error("Invalid order in 1-dim bezier spline '%s'", name);
    }
    curve.tangentsValid = false;
    return true;
  }

  n = ReadCurveNumbers(reader, String(key), numbers, line, index1, index2);
  if (n <= 0) return false;
  if (n > kMaxCurveNumbers) reporter.Error("Too many values in 1-dim bezier spline (%s)", name);
  if (n % 2 != 0) reporter.Error("Invalid 1-dim bezier spline (%s)", name);
  curve.Resize(n / 2);
  for (int k = 0; k < n / 2; ++k) {
    BezierSplineKey<float>& point = curve.GetKey(k);
    point.time = numbers[size_t(2 * k)];
    point.value = numbers[size_t(2 * k + 1)];
    if (k > 0 && point.time < curve.GetKey(k - 1).time)
      reporter.Error("Invalid order in 1-dim bezier spline '%s'", name);
  }
  // Runs after the loop because every key needs its time and value before tangents are computed.
  curve.ComputeTangents(1.0f);
  return true;
}

void ReadGameFunctions(ConfigFileReader& reader, GameFunctionTable& table, ErrorClassSimple& reporter) {
  // Emptied before the loaded check, so a reader without a file leaves no functions of an earlier
  // read behind.
  table.Clear();
  if (!reader.IsLoaded()) return;
  for (int n = 0; n < reader.GetEntryCount(); ++n) {
    String desc = reader.GetEntryDesc(n);
    if (desc.IsEmpty()) continue;
    GameFunction* function = table.Insert(desc);
    if (!function) continue;
    String curveName;
    curveName.Format("%s:%s", reader.GetFileName(), desc.CStr());
    // The result is not needed: an entry without "func" stays in the table with an empty curve,
    // and Apply then returns the base value.
    ReadBezierSpline(reader, curveName.CStr(), function->curve, "func", n, -1, -1, reporter);
    // This starting value is in the file's numbering and is stored as 1, linear, after the
    // subtraction below.
    int interpolation = 2;
    reader.GetInt("interpolation", interpolation, n);
    float loopTime = 0.0f;
    reader.GetFloat("loopTime", loopTime, n);
    String word;
    // An unknown word leaves the code untouched, so the function keeps its defaults: no input, and
    // multiply as the operation.
    if (reader.GetString("attribute", word, n) == 0) ParseFunctionAttribute(word.CStr(), function->attribute);
    if (reader.GetString("attributeOperation", word, n) == 0)
      ParseFunctionOperation(word.CStr(), function->operation);
    function->name = desc;
    // The file's codes are one above the curve's (0 step, 1 linear, 2 smooth); the lowest stays a step.
    function->curve.interpolation = interpolation > INT_MIN ? interpolation - 1 : INT_MIN;
    if (loopTime > 0.0f) {
      function->curve.loop = true;
      function->curve.loopEnd = loopTime;
    }
  }
}

bool FindGameFunction(const GameFunctionTable& table, const char* key, ConfigFileReader& reader,
                      GameFunction& function, int line, ErrorClassSimple& reporter) {
  String name;
  if (reader.GetString(key, name, line) != 0 || name.IsEmpty()) return false;
  const GameFunction* found = table.Find(name);
  if (!found) {
    reporter.Warning("unknown game function '%s'", name.CStr());
    return false;
  }
  // Reached only for a known name; on both failures above, function keeps its earlier contents.
  function = *found;
  return true;
}

namespace {

// Binds the named function to attribute when the table holds it, else warns.
bool BindFunction(const GameFunctionTable& table, const String& name, TransformableAttribute& attribute,
                  ErrorClassSimple& reporter) {
  if (name.IsEmpty()) return false;
  if (!table.Find(name)) {
    reporter.Warning("unknown attribute function '%s'", name.CStr());
    return false;
  }
  // Storing the name rather than a pointer keeps the binding independent of where the table holds
  // its entries.
  attribute.function = name;
  return true;
}

}  // namespace

bool GetAttributeFunctionValue(const GameFunctionTable& table, const char* key, ConfigFileReader& reader,
                               TransformableAttribute& attribute, int line, ErrorClassSimple& reporter) {
  bool found = reader.GetFloat(key, attribute.value, line) == 0;
  String name;
  if (reader.GetString((String(key) + "_func").CStr(), name, line) == 0 &&
      BindFunction(table, name, attribute, reporter))
    found = true;
  // A known function name is enough for true, even when the number itself was not read.
  return found;
}

void GetAttributeFunction(const GameFunctionTable& table, const char* key, ConfigFileReader& reader,
                          TransformableAttribute pair[2], int line, ErrorClassSimple& reporter) {
  reader.GetFloat2(key, pair[0].value, pair[1].value, line);
  String names[2];
  int count = reader.GetStringList((String(key) + "_func").CStr(), names, 2, line);
  // Names bind by position: an empty first name leaves pair[0] as it was, and the second still
  // goes to pair[1]. The bound of 2 protects both arrays.
  for (int i = 0; i < count && i < 2; ++i) BindFunction(table, names[i], pair[i], reporter);
}
