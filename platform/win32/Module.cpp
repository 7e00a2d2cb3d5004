#include "platform/win32/Module.h"

#include <SDL.h>

namespace platform {

std::string GetProgramFolder() {
  char* base = SDL_GetBasePath();
  if (!base) return {};
  std::string folder = base;
  SDL_free(base);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void* LoadModule(const std::string& path, std::string& error) {
  void* module = SDL_LoadObject(path.c_str());
  if (!module) error = SDL_GetError();
  return module;
}

void UnloadModule(void* module) {
  if (module) SDL_UnloadObject(module);
}

void* FindModuleFunction(void* module, const char* name, std::string& error) {
  void* function = module ? SDL_LoadFunction(module, name) : nullptr;
  if (!function) error = module ? SDL_GetError() : "no module";
  return function;
}

}  // namespace platform
