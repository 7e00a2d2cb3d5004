#pragma once
// What the game installs into world control to answer the names a script uses but does not
// define: function calls, variable reads and variable writes. World control hands every such
// name of every script reader it prepares to the installed host.

#include "script/ScriptArgument.h"

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // The call's value; a host reports unknown names itself.
  virtual ScriptArgument Call(const char* name, ScriptArgument* arguments, int count) = 0;
  // The variable's value; type kScriptNoType after a failed read (reported by the host).
  virtual ScriptArgument Read(const char* name, int index) = 0;
  virtual void Write(const char* name, int index, const ScriptArgument& value) = 0;
};
