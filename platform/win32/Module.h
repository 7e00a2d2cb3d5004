#pragma once
// Stands in for LoadLibrary and GetProcAddress: a shared module of the program's own, loaded
// when it is first needed rather than with the program, and the functions it exports.

#include <string>

namespace platform {

// The folder of the running program's file, ending in "/" (empty when it cannot be told).
std::string GetProgramFolder();

// Loads the shared module (a file path); null with the loader's reason in error. A loaded
// module stays until UnloadModule.
void* LoadModule(const std::string& path, std::string& error);

// Unloads a module of LoadModule (null does nothing): its code and the libraries that only it
// needed leave the process. Nothing of it may be in use any more.
void UnloadModule(void* module);

// The address of the exported function of a loaded module; null with the reason in error.
void* FindModuleFunction(void* module, const char* name, std::string& error);

}  // namespace platform
