#pragma once
// The process-wide switches under which a scene or animation-cycle file's body is read. The
// loaders set them from the file header before the body and the object, mesh, material and
// texture readers consult them, so one scene load ends before the next begins.

#include <cstdint>

#include "core/String.h"

class File;
class RVM_Gfx;
class RVM_Texture;

// The file version of the body being read: the version letter's code, 100 ('d') to 110
// ('n'); 110 while no file has set it. Writers always produce the version-110 layout.
extern int SceneFileVersion;

struct RVM_SceneReadSwitches {
  // Off: mesh geometry is skipped (animation-cycle loading, or load flag 0x20).
  bool loadGeometry = true;
  // Off: parents, bones and targets are not resolved after the body.
  bool linkHierarchy = true;
  // On: diffuse and specular colours are added to the device format of meshes.
  bool addColours = false;
  // Bits 0 and 1 of the load flags, handed to the texture record reader.
  int textureSwitches = 0;
  // Off: texture records are read over without loading their images (scene load option
  // bit 5).
  bool loadTextures = true;
  // The folder of the file being read (up to its last '\' or '/'), for finding textures.
  String folder;
  // The file being read, named by the messages of its objects; empty outside a load.
  String fileName;
  // The graphics object whose device receives the images of texture records (none: the
  // records are read without loading images).
  RVM_Gfx* graphics = nullptr;
};
extern RVM_SceneReadSwitches g_SceneReadSwitches;

// The texture record of mesh materials inside scene files: read and written by the texture
// itself (which also loads the images named when the switches above allow it).
struct RVM_TextureRecordHooks {
  // Reads one texture record into the texture; sets *reflectionMap when a stage has map
  // type 2. Returns false after a reported failure.
  bool (*read)(File& file, RVM_Texture& texture, bool* reflectionMap) = nullptr;
  bool (*write)(File& file, const RVM_Texture& texture) = nullptr;
};
extern RVM_TextureRecordHooks g_TextureRecordHooks;

bool RVM_ReadTextureRecord(File& file, RVM_Texture& texture, bool* reflectionMap);
bool RVM_WriteTextureRecord(File& file, const RVM_Texture& texture);

// The bytes of the file not yet read.
int64_t RVM_BytesLeft(const File& file);
