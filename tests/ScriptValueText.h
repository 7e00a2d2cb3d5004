#pragma once
// A script value as the text the script tests compare: each family of tests has its own
// prefixes and number format, the shape is one.

#include <cstdio>
#include <string>

#include "script/ScriptArgument.h"

struct ScriptValueStyle {
  const char* intPrefix;
  const char* floatFormat;  // printf format of the float, prefix included
  const char* stringPrefix;
  const char* voidText;
  const char* otherPrefix;  // before the type number of any other type; null: shown as voidText
};

inline std::string DescribeScriptValue(const ScriptArgument& value, const ScriptValueStyle& style) {
  char number[64];
  switch (value.type) {
    case kScriptInt:
      return style.intPrefix + std::to_string(value.intValue);
    case kScriptFloat:
      std::snprintf(number, sizeof number, style.floatFormat, value.floatValue);
      return number;
    case kScriptString:
      return std::string(style.stringPrefix) + value.text.CStr();
    case kScriptVoid:
      return style.voidText;
    default:
      return style.otherPrefix ? style.otherPrefix + std::to_string(value.type) : style.voidText;
  }
}
