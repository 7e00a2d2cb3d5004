/*
 * Keeps the process-wide settings that scene readers consult and passes texture records through a
 * replaceable pair of function pointers. The default read hook turns the current switches and file
 * version into options for the texture's own reader. A null hook makes the matching call return
 * false without touching the file.
 */
#include "engine/scene/RVM_SceneReading.h"

#include "core/File.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Texture.h"

int SceneFileVersion = 110;
RVM_SceneReadSwitches g_SceneReadSwitches;

int64_t RVM_BytesLeft(const File& file) {
  int64_t left = static_cast<int64_t>(file.GetCurrentSize()) - file.GetPosition();
  return left > 0 ? left : 0;
}

namespace {

bool ReadSceneTexture(File& file, RVM_Texture& texture, bool* reflectionMap) {
  RVM_TextureRecordOptions options;
  options.version = SceneFileVersion;
  RVM_Gfx* graphics = g_SceneReadSwitches.graphics;
  options.loadTextures = graphics && graphics->IsDeviceCreated() && g_SceneReadSwitches.loadTextures;
  options.normalMaps = (g_SceneReadSwitches.textureSwitches & 2) != 0;
  options.mipLevels = (g_SceneReadSwitches.textureSwitches & 1) ? 1 : 0;
  // The options hold only raw character pointers, so this local keeps the name's storage alive
  // until ReadBinary returns.
  const String sceneFile = file.GetName();
  options.sceneFile = sceneFile.CStr();
  options.folder = g_SceneReadSwitches.folder.CStr();
  return RVM_Texture::ReadBinary(texture, file, graphics, options, reflectionMap);
}

bool WriteSceneTexture(File& file, const RVM_Texture& texture) { return texture.WriteBinary(file); }

}  // namespace

RVM_TextureRecordHooks g_TextureRecordHooks = {&ReadSceneTexture, &WriteSceneTexture};

bool RVM_ReadTextureRecord(File& file, RVM_Texture& texture, bool* reflectionMap) {
  return g_TextureRecordHooks.read && g_TextureRecordHooks.read(file, texture, reflectionMap);
}

bool RVM_WriteTextureRecord(File& file, const RVM_Texture& texture) {
  return g_TextureRecordHooks.write && g_TextureRecordHooks.write(file, texture);
}
