/*
 * Supplies video decoders through one replaceable factory function, and offers a factory that
 * takes them from a shared module loaded on demand. Each decoder from the module is wrapped in a
 * ModuleDecoder, which passes calls on and counts as one use of the module. Creation raises the
 * count and destruction lowers it, both under the same lock, so the module stays loaded as long as
 * a wrapped decoder needs its code.
 */
#include "engine/media/VideoDecoder.h"

#include <mutex>
#include <string>

#include "core/Log.h"
#include "platform/win32/Module.h"

namespace {
VideoDecoderFactory g_VideoDecoderFactory = nullptr;

using ModuleEntry = VideoDecoder* (*)();
std::string g_ModuleFileName;

// The decoder module while a decoder of it lives: loaded with the first, unloaded with the
// last, so that the decoding libraries leave the process after the video. A module that
// cannot be loaded is not tried again in the run.
struct DecoderModule {
  // Held while the module is loaded, unloaded or counted, so decoders may be created and destroyed
  // on different threads.
  std::mutex lock;
  void* handle = nullptr;
  ModuleEntry entry = nullptr;
  int decoders = 0;
  bool missing = false;
};
DecoderModule g_Module;

// A decoder of the module: the module's own decoder, and the module's use, which ends after
// the decoder (its code is the module's).
class ModuleDecoder final : public VideoDecoder {
 public:
  explicit ModuleDecoder(VideoDecoder* decoder) : decoder(decoder) {}
  ~ModuleDecoder() override {
    // Done by hand because members are destroyed only after this body, when the module holding the
    // decoder's destructor may already be unloaded.
    decoder.reset();
    const std::lock_guard<std::mutex> hold(g_Module.lock);
    // With two decoders alive the first to go leaves 1 and returns; the second leaves 0 and
    // unloads.
    if (--g_Module.decoders > 0) return;
    platform::UnloadModule(g_Module.handle);
    // The null entry makes the next creation load the module again.
    g_Module.handle = nullptr, g_Module.entry = nullptr;
  }
  ModuleDecoder(const ModuleDecoder&) = delete;
  ModuleDecoder& operator=(const ModuleDecoder&) = delete;
  bool Open(const char* path, std::string& error) override { return decoder->Open(path, error); }
  int GetWidth() const override { return decoder->GetWidth(); }
  int GetHeight() const override { return decoder->GetHeight(); }
  double GetDuration() const override { return decoder->GetDuration(); }
  bool NextFrame(std::vector<uint32_t>& pixels, double& time) override { return decoder->NextFrame(pixels, time); }
  bool Seek(double seconds) override { return decoder->Seek(seconds); }
  // The sound calls must be forwarded as well: the base class has defaults for them, so a
  // forgotten one would compile and report a video without sound.
  bool OpenSoundTrack(const char* path, std::string& error) override { return decoder->OpenSoundTrack(path, error); }
  int GetSoundChannels() const override { return decoder->GetSoundChannels(); }
  int GetSoundRate() const override { return decoder->GetSoundRate(); }
  double GetSoundLength() const override { return decoder->GetSoundLength(); }
  int ReadSound(char* data, int bytes) override { return decoder->ReadSound(data, bytes); }
  bool SeekSound(double seconds) override { return decoder->SeekSound(seconds); }
  double TellSound() const override { return decoder->TellSound(); }

 private:
  std::unique_ptr<VideoDecoder> decoder;
};

std::unique_ptr<VideoDecoder> CreateDecoderFromModule() {
  const std::lock_guard<std::mutex> hold(g_Module.lock);
  if (g_Module.missing) return nullptr;
  if (!g_Module.entry) {
    // A name starting with a slash is used as it stands; another is appended directly to the
    // program folder, with no separator added here.
    const std::string path =
        !g_ModuleFileName.empty() && g_ModuleFileName[0] == '/' ? g_ModuleFileName : platform::GetProgramFolder() + g_ModuleFileName;
    std::string error;
    void* module = platform::LoadModule(path, error);
    // The lookup is skipped when loading failed, so error still holds the loading reason for the
    // log.
    void* function = module ? platform::FindModuleFunction(module, kVideoDecoderModuleEntry, error) : nullptr;
    if (!function) {
      WriteLog("Video decoder module '%s' cannot be loaded: %s", path.c_str(), error.c_str());
      platform::UnloadModule(module);
      // Later calls return at the check above, which also keeps the log to one entry.
      g_Module.missing = true;
      return nullptr;
    }
    g_Module.handle = module;
    g_Module.entry = reinterpret_cast<ModuleEntry>(function);
  }
  VideoDecoder* decoder = g_Module.entry();
  if (!decoder) {
    // At count 0 no other decoder uses the module, so it is unloaded; otherwise it must stay for
    // those alive. Since missing stays false, a later call tries again.
    if (g_Module.decoders == 0) {
      platform::UnloadModule(g_Module.handle);
      g_Module.handle = nullptr, g_Module.entry = nullptr;
    }
    return nullptr;
  }
  // Matched by the decrement in the wrapper's destructor.
  ++g_Module.decoders;
  return std::make_unique<ModuleDecoder>(decoder);
}
}  // namespace

void SetVideoDecoderFactory(VideoDecoderFactory factory) { g_VideoDecoderFactory = factory; }

std::unique_ptr<VideoDecoder> CreateVideoDecoder() {
  return g_VideoDecoderFactory ? g_VideoDecoderFactory() : nullptr;
}

void UseVideoDecoderModule(const char* moduleFileName) {
  // Only stores the name and installs the factory; loading waits for the first CreateVideoDecoder
  // call.
  g_ModuleFileName = moduleFileName ? moduleFileName : "";
  SetVideoDecoderFactory(CreateDecoderFromModule);
}
