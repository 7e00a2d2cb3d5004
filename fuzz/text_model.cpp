// The text model importer on any bytes: a scene load, what a loaded scene goes through in
// play (animation, a ray test, writing it as a scene file and reading that back), and the
// same bytes as an animation-cycle file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Error.h"
#include "core/File.h"
#include "engine/scene/RTXLoader.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_AniCycle.h"
#include "engine/scene/RVM_SceneFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  static const std::string name = "model." + std::to_string(getpid()) + ".rtx";
  fuzz::WriteFile(name, data, size);
  static RTXLoader loader;
  {
    RVM_3dScene scene;
    try {
      loader.LoadScene(scene, name.c_str(), 0);
      scene.Animate(0.5, 1, 1);
      bool found = false;
      scene.IntersectRay({0, 0, -100}, {0, 0, 1}, nullptr, &found);
      File copy;
      copy.CreateInMemory(0);
      RVM_WriteSceneFile(scene, copy, loader.GetSceneInfo());
      copy.Seek(0);
      RVM_3dScene again;
      RVM_ReadSceneFile(again, copy, nullptr, 0, nullptr);
      if (again.GetHelperCount() != scene.GetHelperCount() || again.GetLightCount() != scene.GetLightCount())
        std::abort();
    } catch (const ErrorMsg&) {
    } catch (const RVM_Error&) {
    }
  }
  {
    RVM_AniCycle cycle;
    try {
      loader.LoadAniCycle(cycle, name.c_str(), -1, -1);
      cycle.Animate(0.25);
    } catch (const ErrorMsg&) {
    } catch (const RVM_Error&) {
    }
  }
  return 0;
}
