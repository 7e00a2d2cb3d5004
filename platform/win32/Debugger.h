#pragma once
// Stands in for IsDebuggerPresent.

namespace platform {

// Whether a debugger (any tracer) is attached to this process.
bool IsDebuggerPresent();

}  // namespace platform
