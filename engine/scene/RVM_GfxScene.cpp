// The graphics object's scene files: a ".3sc" file read by the scene file reader, any other
// file by the text model importer.
#include <string>

#include "core/File.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RTXLoader.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_AniCycle.h"
#include "engine/scene/RVM_SceneFile.h"
#include "engine/scene/RVM_SceneReading.h"
#include "core/FileList.h"

namespace {
constexpr int kNoTextures = 0x20;

// Opens the file for reading; an error of the graphics object (or of the scene layer without
// one) when it does not open.
void OpenSceneFile(RVM_Gfx* graphics, File& file, const char* fileName) {
  if (file.Open(String(fileName), true, File::kDiskInMemory, false)) return;
  RVM_Base fallback;
  fallback.SetName("RVM_Gfx");
  RVM_Base& report = graphics ? static_cast<RVM_Base&>(*graphics) : fallback;
  report.Error("Can not open file: '%s'", fileName);
}
}  // namespace

RTX_SceneInfo g_LastSceneInfo;

int RVM_Gfx::LoadScene(RVM_Gfx* graphics, const char* fileName, RVM_3dScene& scene, int options) {
  const char* name = fileName ? fileName : "";
  if (graphics) {
    if (graphics->GetResourcePathCheckLevel() >= 2) graphics->CheckResourcePath(name);
    if (graphics->fileListRecorder) graphics->fileListRecorder->Insert(name);
  }
  if (options == -1) options = 0;
  File file;
  OpenSceneFile(graphics, file, name);
  // Bit 5 switches texture loading off for this load; bits 0, 1 and 3 go to the readers.
  const bool textures = (options & kNoTextures) == 0;
  struct TextureSwitchScope {
    bool saved = g_SceneReadSwitches.loadTextures;
    ~TextureSwitchScope() { g_SceneReadSwitches.loadTextures = saved; }
  } scope;
  g_SceneReadSwitches.loadTextures = textures;
  // The material effects load from the scene file's folder first.
  const std::string path = name;
  const std::size_t cut = path.find_last_of("\\/");
  const std::string folder = cut == std::string::npos ? "" : path.substr(0, cut);
  auto loadEffects = [&] {
    if (graphics && graphics->sceneEffectsEnabled && graphics->IsDeviceCreated())
      LoadSceneEffects(graphics, scene, scene.objectName.CStr(), folder.c_str());
  };
  if (RVM_IsSceneFile(file)) {
    file.Seek(0);
    g_LastSceneInfo = RTX_SceneInfo{};
    RVM_ReadSceneFile(scene, file, graphics, options & ~kNoTextures, &g_LastSceneInfo);
    loadEffects();
    return 1;
  }
  const int32_t fileTime = file.GetModificationTime();
  file.Close();
  RTXLoader loader;
  loader.SetGraphics(graphics);
  g_LastSceneInfo = RTX_SceneInfo{};
  loader.LoadScene(scene, name, textures ? options : options | 4);
  g_LastSceneInfo = loader.GetSceneInfo();
  scene.fileTime = fileTime;
  scene.objectName = name;
  loadEffects();
  return 1;
}

int RVM_Gfx::LoadAniCycle(RVM_Gfx* graphics, RVM_AniCycle& cycle, const char* fileName, float firstFrame,
                          float lastFrame) {
  File file;
  OpenSceneFile(graphics, file, fileName ? fileName : "");
  if (RVM_IsSceneFile(file)) {
    file.Seek(0);
    RVM_ReadAniCycleFile(cycle, file, firstFrame, lastFrame);
    return 1;
  }
  file.Close();
  RTXLoader loader;
  return loader.LoadAniCycle(cycle, fileName, firstFrame, lastFrame);
}
