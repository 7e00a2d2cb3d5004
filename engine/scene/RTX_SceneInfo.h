#pragma once
// The header of the last loaded scene: its sound and script file names and its frame
// range and speed.

#include "core/String.h"

struct RTX_SceneInfo {
  String soundFile;
  String scriptFile;
  // Frames per second.
  float frameSpeed = 30;
  float firstFrame = 0;
  float lastFrame = 100;
};

// The header of the scene that the graphics device's scene loader read last.
extern RTX_SceneInfo g_LastSceneInfo;
