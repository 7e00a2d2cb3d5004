#include "engine/media/VideoDecoder.h"

#include <string>

#include "core/Log.h"
#include "platform/win32/Module.h"

namespace {
VideoDecoderFactory g_VideoDecoderFactory = nullptr;

using ModuleEntry = VideoDecoder* (*)();
std::string g_ModuleFileName;

std::unique_ptr<VideoDecoder> CreateDecoderFromModule() {
  // Looked up once: a module that is missing stays missing for the run.
  static const ModuleEntry entry = []() -> ModuleEntry {
    const std::string path =
        !g_ModuleFileName.empty() && g_ModuleFileName[0] == '/' ? g_ModuleFileName : platform::GetProgramFolder() + g_ModuleFileName;
    std::string error;
    void* module = platform::LoadModule(path, error);
    void* function = module ? platform::FindModuleFunction(module, kVideoDecoderModuleEntry, error) : nullptr;
    if (!function) WriteLog("Video decoder module '%s' cannot be loaded: %s", path.c_str(), error.c_str());
    return reinterpret_cast<ModuleEntry>(function);
  }();
  return std::unique_ptr<VideoDecoder>(entry ? entry() : nullptr);
}
}  // namespace

void SetVideoDecoderFactory(VideoDecoderFactory factory) { g_VideoDecoderFactory = factory; }

std::unique_ptr<VideoDecoder> CreateVideoDecoder() {
  return g_VideoDecoderFactory ? g_VideoDecoderFactory() : nullptr;
}

void UseVideoDecoderModule(const char* moduleFileName) {
  g_ModuleFileName = moduleFileName ? moduleFileName : "";
  SetVideoDecoderFactory(CreateDecoderFromModule);
}
