#pragma once
// The tagged value every script operation handles: Void, Int (signed 32-bit), Float
// (double) or String. It is also the currency between the interpreter and its hosts.

#include <cstdint>
#include <utility>

#include "core/String.h"

enum ScriptArgumentType : int32_t {
  kScriptVoid = 0,
  kScriptInt = 1,
  kScriptFloat = 2,
  kScriptString = 3,
  // The no-value result while a reader only checks a program.
  kScriptNoValue = 254,
  // No declaration type in the interpreter's calls; also "not handled" in the host's dispatch.
  kScriptNoType = 255,
};

struct ScriptArgument {
  String text;
  double floatValue = 0.0;
  int32_t intValue = 0;
  int32_t type = kScriptVoid;

  ScriptArgument() = default;
  // Copies text, float, int and type; numbers skip the (empty) text's copy.
  ScriptArgument(const ScriptArgument& other)
      : floatValue(other.floatValue), intValue(other.intValue), type(other.type) {
    if (!other.text.IsEmpty()) text = other.text;
  }
  ScriptArgument(ScriptArgument&& other) noexcept
      : floatValue(other.floatValue), intValue(other.intValue), type(other.type) {
    if (!other.text.IsEmpty()) text = std::move(other.text);
  }
  ScriptArgument& operator=(const ScriptArgument& other) {
    if (!other.text.IsEmpty() || !text.IsEmpty()) text = other.text;
    floatValue = other.floatValue;
    intValue = other.intValue;
    type = other.type;
    return *this;
  }
  ScriptArgument& operator=(ScriptArgument&& other) noexcept {
    if (!other.text.IsEmpty() || !text.IsEmpty()) text = std::move(other.text);
    floatValue = other.floatValue;
    intValue = other.intValue;
    type = other.type;
    return *this;
  }

  void SetInt(int value);
  // Stores the single-precision value widened to double.
  void SetFloat(float value);
  // Stores a double as it is (the interpreter's own arithmetic is double precision).
  void SetDouble(double value);
  void SetString(const String& value);
  void SetString(const char* value);
  void SetVoid();

  // Int: the value; Float: truncated toward zero; otherwise 0.
  int GetInt() const;
  // Int: converted; Float: rounded to single precision; otherwise 0.
  float GetFloat() const;
  // The text of a String ("" when empty); null for every other type.
  const char* GetString() const;

  // Stores other's value converted to this value's own type, which does not change.
  void ConvertFrom(const ScriptArgument& other);
  // False for different types; Strings compare case-sensitively.
  bool Equals(const ScriptArgument& other) const;
};

// Float to Int as the x86 conversion does it: truncation toward zero, and the smallest Int
// for NaN and values outside the 32-bit range.
int32_t ScriptDoubleToInt(double value);
