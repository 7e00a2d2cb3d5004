/*
 * Turns the entries of a sound configuration into SoundData records. ReadSoundDefaults collects
 * the file-wide values first, and its result is then passed to ReadSoundEntry for each entry,
 * which starts from those values and overrides them with the keys the entry holds. Both treat a
 * getter result of 0 as "key found".
 */
#include "game/data/SoundConfig.h"

#include <climits>
#include <cmath>
#include <string>

#include "core/ConfigFileReader.h"
#include "core/Error.h"
#include "platform/fs/PathResolver.h"

namespace {
// The repetition time is what ends a cycle of additional sounds: a negative one is refused.
bool IsRepetitionTime(float seconds) { return seconds >= 0.0f && std::isfinite(seconds); }
}  // namespace

SoundDefaults ReadSoundDefaults(ConfigFileReader& reader) {
  SoundDefaults defaults;
  reader.GetFloat("DefaultDist", defaults.dist);
  reader.GetInt("DefaultRep", defaults.rep);
  // Read into a copy, so that a negative or non-finite number is warned about and the built-in
  // default survives.
  float minTimeDiff = defaults.minTimeDiff;
  if (reader.GetFloat("DefaultminTimeDiff", minTimeDiff) == 0) {
    if (IsRepetitionTime(minTimeDiff))
      defaults.minTimeDiff = minTimeDiff;
    else
      reader.Warning("%s: Invalid DefaultminTimeDiff %g", reader.PlaceOf(-1, "DefaultminTimeDiff").CStr(),
                     double(minTimeDiff));
  }
  return defaults;
}

namespace {

// The count a sound keeps is one above the file's ("rep=0" is 1); the largest stays as it is.
int RepeatCount(int fileCount) { return fileCount < INT_MAX ? fileCount + 1 : INT_MAX; }

// Reads key1, key2, ... up to the first index that is missing.
void ReadNameList(ConfigFileReader& reader, const char* key, int n, DynaMem<String, 2, 1>& list) {
  // Numbering starts at 1 and a gap ends the list: with additional1 and additional3 in the file
  // only the first is kept.
  for (int i = 1;; ++i) {
    String value;
    if (reader.GetString(key, value, n, i) != 0) break;
    list.Add(value);
  }
}

}  // namespace

void ReadSoundEntry(ConfigFileReader& reader, int n, const SoundDefaults& defaults, const char* languageDir,
                    SoundData& sound, String& name, ErrorClass& reporter) {
  sound = SoundData();
  // The defaults hold the file's own number, so it is raised here: DefaultRep=0 gives 1.
  sound.rep = RepeatCount(defaults.rep);
  sound.dist = defaults.dist;
  sound.minTimeDiff = defaults.minTimeDiff;

  if (reader.GetString("desc", name, n) != 0)
    reporter.Error("%s: Sound entry %i without 'desc'", reader.PlaceOf(n).CStr(), n);
  // The results of these getters are ignored; a field whose key is absent is meant to keep the
  // value set above.
  reader.GetFloat("dist", sound.dist, n);
  reader.GetFloat("volume", sound.volume, n);
  reader.GetFloat("RandPitch", sound.randPitch, n);
  reader.GetFloat("RandVolume", sound.randVolume, n);
  reader.GetFloat("PitchChange", sound.pitchChange, n);
  reader.GetInt("LoadOnDemand", sound.loadOnDemand, n);
  reader.GetFloat("PlayProb", sound.playProb, n);
  float minTimeDiff = sound.minTimeDiff;
  if (reader.GetFloat("minTimeDiff", minTimeDiff, n) == 0) {
    if (IsRepetitionTime(minTimeDiff))
      sound.minTimeDiff = minTimeDiff;
    else
      reporter.Warning("%s: Invalid minTimeDiff %g in entry '%s'", reader.PlaceOf(n, "minTimeDiff").CStr(),
                       double(minTimeDiff), name.CStr());
  }
  reader.GetFloat("FadeTime", sound.fadeTime, n);
  ReadNameList(reader, "alternative", n, sound.alternative);
  ReadNameList(reader, "additional", n, sound.additional);

  // The additional names must have been read by now, because their count decides below whether a
  // missing "file" is an error.
  if (reader.GetString("file", sound.file, n) == 0) {
    std::string file = sound.file.CStr();
    size_t lang = file.find("LANG\\");
    // The five characters replaced include the backslash, so languageDir has to bring its own
    // separator: "sounds\LANG\a.wav" with "de\" becomes "sounds\de\a.wav". A null languageDir just
    // removes the piece.
    if (lang != std::string::npos) file.replace(lang, 5, languageDir ? languageDir : "");
    sound.file = file.c_str();
    sound.fileExists = platform::PathExists(file.c_str()) ? 1 : 0;
    if (!sound.fileExists)
      reporter.Warning("%s: Invalid sound file:'%s' in entry '%s'", reader.PlaceOf(n, "file").CStr(), file.c_str(),
                       name.CStr());
  } else if (sound.additional.GetCount() == 0) {
    reporter.Error("%s: Sound entry %i (%s) without 'file'", reader.PlaceOf(n).CStr(), n, name.CStr());
  }

  // Read apart from sound.rep, which is already one above the file's number; rep=2 stores 3, and
  // an absent key leaves the default.
  int rep = 0;
  if (reader.GetInt("rep", rep, n) == 0) sound.rep = RepeatCount(rep);
}
