#pragma once
// Small helpers shared by many subsystems: path splitting, a bounded copy, the program's
// product and version, the fatal report, and the cloning of a dynamic record.

#include <cstdint>

#include "core/String.h"

class rkDynamicObject;

// The part of path after its last '\' or '/' (the whole path when it has neither).
String GetFileNamePart(const char* path);
// The part of path before its last '\' or '/', without the separator; empty without one.
String GetDirectoryPart(const char* path);

// Copies source into destination until its terminator is copied or size - 2 characters are
// (then terminates destination itself). Returns the source length + 1 when the whole text
// fitted, 1 when it was cut, -1 when source or destination is null or size is not positive
// (nothing written then). size 1 holds just the terminator.
int CopyStringBounded(const char* source, char* destination, int size);

struct ProductVersionInfo {
  char16_t productName[256];
  char16_t productVersion[256];
  // The numbers of the version text.
  int32_t version[4];
};

// Fills out with the program's product name and version, which the build sets. Returns
// false when either is missing (out then holds nothing useful).
bool GetProductVersionInfo(ProductVersionInfo& out);
// Splits a version text into up to four numbers: each part up to a ',', '.', ';' or the end
// (blanks and tabs skipped) read as a decimal number rounded to the nearest integer (halves
// away from zero); fields without a part are 0.
void SplitVersionText(const char16_t* text, int32_t version[4]);

// Writes the message and a line end to the standard output stream, then reports it as an
// error (logged, ErrorMsg thrown), so that the top level ends the program in order.
[[noreturn]] void FatalExit(const char* message);

// A new object of object's class (its Create) holding a copy of it (its CopyTo); the caller
// owns it. Null for null.
rkDynamicObject* CloneDynamicObject(const rkDynamicObject* object);
