#pragma once
// Helpers for the tests of the file lists and the text readers.

#include <string>

#include "TestSupport.h"
#include "core/Error.h"


// The last warning (or error) message recorded since ResetErrorState.
inline std::string LastReport() { return GetLastError().message; }

// Whether any warning was reported since ResetErrorState (repeats included).
inline bool AnyWarning() { return GetWarningCount() > 0 || GetWarningRepeatCount() > 0; }
