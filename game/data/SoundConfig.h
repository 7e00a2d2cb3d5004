#pragma once
// The entries of cfg\sounds.cfg, each a sound definition named by "desc":
//
//   DefaultDist=300            defaults outside any entry
//   #Door
//   desc="door_open"
//   file="sounds\door_open.wav"
//   volume=0.8
//   additional1="door_creak"   other definitions that always play with it

#include "core/String.h"
#include "world/control/SoundData.h"

class ConfigFileReader;
class ErrorClass;

// "DefaultDist", "DefaultRep" and "DefaultminTimeDiff" of the file.
struct SoundDefaults {
  float dist = 300.0f;
  int rep = 0;
  float minTimeDiff = 0.15f;
};

SoundDefaults ReadSoundDefaults(ConfigFileReader& reader);

// Reads entry n into sound (reset to the defaults first) and its name. The first "LANG\" of
// the file name becomes languageDir. Errors through reporter: "Sound entry %i without 'desc'",
// "Sound entry %i (%s) without 'file'" (unless the entry has additional sounds); a missing
// file only warns "Invalid sound file:'%s' in entry '%s'".
void ReadSoundEntry(ConfigFileReader& reader, int n, const SoundDefaults& defaults, const char* languageDir,
                    SoundData& sound, String& name, ErrorClass& reporter);
