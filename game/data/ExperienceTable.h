#pragma once
// The experience table of cfg\experience.cfg: the experience points needed for each character
// level, and the curve that scales the experience gained by the level difference between the
// creature and the one who defeated or damaged it.

#include "core/BezierSpline.h"
#include "core/ConfigFileReader.h"
#include "core/DynaMem.h"
#include "core/Error.h"

class ExperienceTable {
 public:
  // The levels of the table when the file cannot be read.
  static constexpr int kDefaultLevelCount = 30;

  // Element k is the experience needed for level k + 1; element 0 is always 0.
  DynaMem<float, 32, 1> levels;
  BezierSpline<float> deltaLevelXPFactor;

  // Empties the table and the curve.
  void Clear();
  // 50 x n x (n - 1) for the levels n = 1 to 30 (0, 100, 300, ..., 43500).
  void SetDefaultLevels();
  // Reads the keys outside any entry of a loaded reader: the curve "deltaLevelXPFactor" and
  // "level2", "level3", ... up to the first level without a key. Curve errors go to reporter.
  void Read(ConfigFileReader& reader, ErrorClass& reporter);

  int GetLevelCount() const { return levels.GetCount(); }
  // The level an experience value reaches: the number of table entries it is not below, and
  // at least 1 (a value below the second threshold, even a negative one, is level 1).
  int GetLevelForExperience(float experience) const;
  // How far a creature of that level has come towards the next one, 0 to 1: the whole
  // experience (truncated) above the level's threshold over the span to the next level's.
  // The threshold of level n is table entry n - 1 (0 below level 1); a level whose next
  // threshold lies beyond the table, or a span that is not positive, shows 0.
  float GetLevelProgress(int level, float experience) const;
  // The factor of the experience gained across a level difference: 1 without a curve,
  // otherwise the curve's value there, negative values counting as 0.
  float GetExperienceFactor(float levelDifference) const;
};
