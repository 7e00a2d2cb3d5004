/*
 * Holds the experience at which each level starts and answers level queries from it. Index n - 1
 * is the start of level n, and both ways of filling the list put 0 first. The lookups rely on
 * thresholds that rise from level to level.
 */
#include "game/data/ExperienceTable.h"

#include <algorithm>
#include <cmath>

#include "game/data/GameFunction.h"

void ExperienceTable::Clear() {
  levels.Clear();
  deltaLevelXPFactor.Clear();
}

void ExperienceTable::SetDefaultLevels() {
  levels.Clear();
  // Levels 1 to 4 start at 0, 100, 300 and 600.
  for (int n = 1; n <= kDefaultLevelCount; ++n) levels.Add(float(n - 1) * float(n) * 100.0f * 0.5f);
}

void ExperienceTable::Read(ConfigFileReader& reader, ErrorClass& reporter) {
  levels.Clear();
  ReadBezierSpline(reader, reader.GetFileName(), deltaLevelXPFactor, "deltaLevelXPFactor", -1, -1, -1, reporter);
  levels.Add(0.0f);
  for (int n = 2;; ++n) {
    float experience = 0.0f;
    // The first level number that cannot be read ends the list, so entries after a gap are not
    // seen.
    if (reader.GetFloat("level", experience, -1, n) != 0) break;
    levels.Add(experience);
  }
}

int ExperienceTable::GetLevelForExperience(float experience) const {
  // The first threshold is the start of level 1, so any value below the second is level 1,
  // a negative one too.
  const int count = levels.GetCount();
  // With thresholds 0, 100 and 300, an experience of 150 stops at k = 2; 300 or more gives 3. An
  // empty table gives 0.
  for (int k = 1; k < count; ++k)
    if (experience < *levels.GetAt(k)) return k;
  return count;
}

float ExperienceTable::GetLevelProgress(int level, float experience) const {
  // Thresholds as doubles: truncating a float of any size to an int would overflow.
  const int count = levels.GetCount();
  auto threshold = [&](int n, double& out) {
    if (n < 1) out = 0.0;
    else if (n - 1 < count) out = std::trunc(double(*levels.GetAt(n - 1)));
    else return false;
    return true;
  };
  double low = 0.0, high = 0.0;
  // The last level has no next threshold, so its progress is 0.
  if (!std::isfinite(experience) || !threshold(level, low) || !threshold(level + 1, high) || high <= low) return 0.0f;
  // At level 2 with thresholds 100 and 300, 150 gives 50 / 200 = 0.25.
  const double progress = (std::trunc(double(experience)) - low) / (high - low);
  return float(std::clamp(progress, 0.0, 1.0));
}

float ExperienceTable::GetExperienceFactor(float levelDifference) const {
  if (deltaLevelXPFactor.GetKeyCount() == 0) return 1.0f;
  float factor = deltaLevelXPFactor.Evaluate(levelDifference);
  return factor < 0.0f ? 0.0f : factor;
}
