#include "world/objects/MeshVariantTable.h"

#include "core/Error.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameCtrl.h"
#include "platform/fs/PathResolver.h"

namespace {

// Mesh row and texture table of the parts 1 to 9.
constexpr int kMeshRowOfPart[kBodyPartCount] = {0, 1, 3, 2, -1, 6, 4, 5, 7};
constexpr int kTextureTableOfPart[kBodyPartCount] = {0, 1, 4, 3, 2, 7, 5, 6, 8};

bool FileExists(const String& name) { return platform::PathExists(name.CStr()); }

}  // namespace

int BodyPartMeshRow(int part) { return part >= 1 && part <= kBodyPartCount ? kMeshRowOfPart[part - 1] : -1; }
int BodyPartTextureTable(int part) {
  return part >= 1 && part <= kBodyPartCount ? kTextureTableOfPart[part - 1] : -1;
}

bool TextureSetEntry::IsEmpty() const {
  for (const String& f : files)
    if (!f.IsEmpty()) return false;
  return true;
}

void TextureSetEntry::LoadTextures(ErrorClass& reporter, const char* objectName) {
  if (texture && texture->StageHasImage(0)) return;
  if (IsEmpty()) return;
  if (!texture) texture = std::make_unique<RVM_Texture>();
  RVM_Texture& t = *texture;
  t.SelectStage(0);
  const char* name = objectName ? objectName : "";
  if (!FileExists(files[kDiffuse])) {
    reporter.Warning("Exchangeable diffuse texture '%s' not found (scene:%s)", files[kDiffuse].CStr(), name);
    if (g_Gfx) {
      g_Gfx->CreateTexture(&t, 4, 4, 4, D3DFMT_A8R8G8B8, 1);
      t.ColorFill(0xff646464u);
    }
  } else if (g_Gfx) {
    g_Gfx->LoadTexture(&t, files[kDiffuse].CStr());
  }
  // The further maps in their loading order with their stage kinds.
  const EngineSettings* settings = g_GameCtrl ? &g_GameCtrl->engineSettings : nullptr;
  const struct {
    int file;
    int kind;
    bool skip;
  } maps[] = {{kOpacity, eOpacityMap, false},
              {kLightMap, eLightMap, false},
              {kSelfIllum, eSelfIllumMap, settings && settings->noSelfillumMaps != 0},
              {kSpecular, eSpecularMap, settings && settings->noSpecMaps != 0}};
  int stage = 1;
  for (const auto& map : maps) {
    if (files[map.file].IsEmpty() || map.skip) continue;
    if (stage >= RVM_Texture::kStages) break;
    if (!FileExists(files[map.file])) {
      reporter.Warning("Exchangeable texture '%s' not found (scene:%s)", files[map.file].CStr(), name);
      continue;
    }
    t.SelectStage(stage);
    if (g_Gfx) g_Gfx->LoadTexture(&t, files[map.file].CStr());
    t.GetMapInfo(stage).mapType = map.kind;
    ++stage;
  }
  t.SelectStage(0, 1);
}

void TextureSetEntry::CopyStagesTo(RVM_Texture& meshTexture) {
  RVM_Texture* own = texture.get();
  for (int stage = 0; stage < RVM_Texture::kStages; ++stage) {
    const bool has = own && own->StageHasImage(stage);
    if (stage == 0 && !has) continue;
    meshTexture.SelectStage(stage);
    if (has) {
      own->SelectStage(stage);
      meshTexture.SetTexture(own);
    } else {
      meshTexture.SetTexture(nullptr);
    }
  }
  meshTexture.SelectStage(0);
  if (own) own->SelectStage(0);
}

void MeshVariantTable::UpdateUsedSlots() {
  // The texture tables of the parts that have meshes (all but the boots' table 2).
  for (int slot = kSlots - 1; slot >= 0; --slot) {
    bool used = false;
    for (int row = 0; row < kMeshRows && !used; ++row) used = meshes[row][slot].mesh != nullptr;
    for (int table = 0; table < kTextureTables && !used; ++table)
      if (table != 2) used = !textures[table][slot].IsEmpty();
    if (used) {
      highestUsedSlot = slot;
      return;
    }
  }
}
