/*
 * The style table and its reader are function-local statics, built on first use, so neither
 * depends on static initialisation order elsewhere.
 */
#include "engine/gfx/RVM_FontStyles.h"

FontStyleTable& GetFontStyles() {
  static FontStyleTable styles;
  return styles;
}

ConfigFileReader& GetFontStyleReader() {
  static ConfigFileReader reader;
  return reader;
}

FontStyle* FindFontStyle(const char* name) {
  if (!name || !*name) return nullptr;
  return GetFontStyles().Find(name);
}

void FreeFontStyles() {
  GetFontStyleReader().Clear();
  GetFontStyles().Clear();
}
