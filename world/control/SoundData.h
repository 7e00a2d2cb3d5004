#pragma once
// One sound definition of cfg\sounds.cfg as the world plays it: its file or files, loudness,
// reach, randomisation and repetition, and the player's own state of it.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/String.h"

struct SoundData {
  String file;
  int32_t rep = 1;
  float dist = 300.0f;
  float volume = 1.0f;
  float playProb = 1.0f;
  float randPitch = 0.0f;
  float randVolume = 0.0f;
  float pitchChange = 0.0f;
  float minTimeDiff = 0.15f;
  float fadeTime = 0.5f;
  double lastPlayTime = -999.0;
  int32_t lastSoundId = -1;
  int32_t lastAmbient = 0;
  float lastFactor = 0.0f;
  int32_t loadOnDemand = 1;
  uint8_t fileExists = 0;
  // The device holds the sound under the definition's name.
  int32_t loaded = 0;
  DynaMem<String, 2, 1> alternative;
  DynaMem<String, 2, 1> additional;
  // One looping instance asked for afresh in every rendered frame: it fades in while it is
  // wanted and out when no request came, and stops once faded out.
  struct LoopChannel {
    String resource;
    int32_t id = -1;
    bool started = false;
    bool wanted = false;
    float target = 0.0f;
    float pan = 0.0f;
    float fade = 0.0f;
    float start = 0.0f;
  };
  static constexpr int kLoopChannels = 4;
  LoopChannel loopChannels[kLoopChannels];
};

