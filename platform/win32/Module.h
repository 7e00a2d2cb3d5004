#pragma once
// Stands in for LoadLibrary and GetProcAddress: a shared module of the program's own, loaded
// when it is first needed rather than with the program, and the functions it exports.

#include <string>

namespace platform {

// The folder of the running program's file, ending in "/" (empty when it cannot be told).
std::string GetProgramFolder();

// Loads the shared module (a file path); null with the loader's reason in error. A loaded
// module stays for the rest of the run.
void* LoadModule(const std::string& path, std::string& error);

// The address of the exported function of a loaded module; null with the reason in error.
void* FindModuleFunction(void* module, const char* name, std::string& error);

}  // namespace platform
