/*
 * Fills, reads, converts and compares the tagged script value. The setters clear the fields that
 * the new type does not use and write the type with them, so the getters and the comparison can go
 * by the type alone. Conversion works the other way round: it keeps the target's type and pulls
 * the other value through the getters.
 */
#include "script/ScriptArgument.h"

#include <cmath>
#include <cstring>
#include <limits>

int32_t ScriptDoubleToInt(double value) {
  // The negated test also catches NaN, which fails both comparisons. Both bounds are exclusive, so
  // 2147483647.9 still truncates to the largest Int.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

void ScriptArgument::SetInt(int value) {
  text.Free();
  floatValue = 0.0;
  intValue = value;
  type = kScriptInt;
}

void ScriptArgument::SetFloat(float value) { SetDouble(static_cast<double>(value)); }

void ScriptArgument::SetDouble(double value) {
  text.Free();
  intValue = 0;
  floatValue = value;
  type = kScriptFloat;
}

void ScriptArgument::SetString(const String& value) {
  text = value;
  floatValue = 0.0;
  intValue = 0;
  type = kScriptString;
}

void ScriptArgument::SetString(const char* value) {
  text = value;
  floatValue = 0.0;
  intValue = 0;
  type = kScriptString;
}

void ScriptArgument::SetVoid() {
  text.Free();
  floatValue = 0.0;
  intValue = 0;
  type = kScriptVoid;
}

int ScriptArgument::GetInt() const {
  if (type == kScriptInt) return intValue;
  if (type == kScriptFloat) return ScriptDoubleToInt(floatValue);
  return 0;
}

float ScriptArgument::GetFloat() const {
  if (type == kScriptInt) return static_cast<float>(intValue);
  if (type == kScriptFloat) return static_cast<float>(floatValue);
  return 0.0f;
}

const char* ScriptArgument::GetString() const { return type == kScriptString ? text.CStr() : nullptr; }

void ScriptArgument::ConvertFrom(const ScriptArgument& other) {
  switch (type) {
    case kScriptInt:
      intValue = other.GetInt();
      break;
    case kScriptFloat:
      // GetFloat rounds to single precision even between two Floats: 16777217 arrives as 16777216.
      floatValue = static_cast<double>(other.GetFloat());
      break;
    case kScriptString:
      if (other.type == kScriptString) text = other.text;
      else text.Free();
      break;
    default:
      break;
  }
}

bool ScriptArgument::Equals(const ScriptArgument& other) const {
  // Int 1 and Float 1.0 are therefore unequal.
  if (type != other.type) return false;
  switch (type) {
    case kScriptInt:
      return intValue == other.intValue;
    case kScriptFloat:
      return floatValue == other.floatValue;
    case kScriptString:
      return std::strcmp(text.CStr(), other.text.CStr()) == 0;
    default:
      return true;
  }
}
