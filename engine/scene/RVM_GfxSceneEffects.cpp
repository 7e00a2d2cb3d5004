// The shader effects that a loaded scene's materials name: each material of each mesh loads
// its effect file (shared with every other load of the same file), and a mesh whose effect
// reads the screen copy is marked for the scene renderer.
#include <memory>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Material.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_Mesh.h"

void RVM_Gfx::LoadSceneEffects(RVM_Gfx* graphics, RVM_3dScene& scene, const char* sceneName, const char* folder) {
  if (!graphics) return;
  const char* name = sceneName ? sceneName : "";
  for (int m = 0; m < scene.GetMeshCount(); ++m) {
    RVM_Mesh* mesh = scene.GetMeshAt(m);
    if (!mesh) continue;
    mesh->usesScreenCopy = 0;
    for (int i = 0; i < mesh->materialCount; ++i) {
      RVM_Material& material = *mesh->MaterialAt(i);
      if (material.effectFileName.IsEmpty()) continue;
      String path;
      if (folder && folder[0])
        path = graphics->FindShaderFile((String(folder) + "/" + material.effectFileName).CStr());
      if (path.IsEmpty()) path = graphics->FindShaderFile(material.effectFileName.CStr());
      if (path.IsEmpty()) {
        graphics->Warning("DirectX shader effect '%s' not found (for scene '%s')", material.effectFileName.CStr(),
                          name);
        continue;
      }
      auto effect = std::make_shared<RVM_ShaderEffect>();
      graphics->LoadShaderEffect(path.CStr(), graphics, effect.get());
      material.effect = effect;
      const RVM_ShaderEffectRecord* record = effect->GetRecord();
      if (record && record->semantics[kSemScreenCopy]) mesh->usesScreenCopy = 1;
    }
  }
}
