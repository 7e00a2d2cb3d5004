#pragma once
// Scene files (".3sc"): the magic "3SC", a version letter 'd' (100) to 'n' (110), the
// header (frame speed, first and last frame, sound and script file names) and the scene
// body. These are the device-independent halves of the graphics object's scene and
// animation-cycle loaders: they read the header, set the reading switches, read the body
// and finish the scene, and write files in the version-110 layout.

#include "engine/scene/RTX_SceneInfo.h"

class File;
class RVM_3dScene;
class RVM_AniCycle;
class RVM_Gfx;

// Load flags: bit 5 leaves mesh geometry out, bit 3 adds vertex colours, bits 0 and 1 go
// to the texture record reader.
enum : int {
  RVM_LOAD_NO_GEOMETRY = 0x20,
  RVM_LOAD_COLOURS = 0x08,
};

// Whether the file begins with the scene file magic (the position is left after it and the
// version letter); a file without it goes to the text model importer.
bool RVM_IsSceneFile(File& file);
// Reads a whole scene file from its start into the scene: the header into info, the body,
// clones, the first animation step and, for versions up to 102, the bounds. The scene's
// name becomes the file's name. A bad file is an Error (the scene is cleared first).
void RVM_ReadSceneFile(RVM_3dScene& scene, File& file, RVM_Gfx* graphics, int flags, RTX_SceneInfo* info);
// Writes the header (version 'n') and the body.
void RVM_WriteSceneFile(RVM_3dScene& scene, File& file, const RTX_SceneInfo& info);
// Reads a scene file without geometry and links and builds the cycle for the frame range
// (the file's whole range when both are negative); the cycle is then evaluated at time 0.
void RVM_ReadAniCycleFile(RVM_AniCycle& cycle, File& file, float firstFrame, float lastFrame);
// Builds a cycle from the animated helper objects and meshes of a scene for a time range in
// seconds and matches it to the scene.
void RVM_SceneToAniCycle(RVM_3dScene& scene, RVM_AniCycle& cycle, float startTime, float endTime);
