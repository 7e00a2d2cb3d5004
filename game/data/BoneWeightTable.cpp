#include "game/data/BoneWeightTable.h"

void ReadBoneWeightTable(TextDataFileReader& reader, BoneWeightTable& table, ErrorClassSimple& reporter) {
  TextDataFileReader::Token word;
  while (reader.SkipSpaces() == 0) {
    if (reader.ReadWord(word) != 0) break;
    if (word[0] == ';') {
      reader.GotoNextLine();
      continue;
    }
    if (word[0] != '"') continue;
    reader.StepBack();
    String name;
    if (reader.ReadQuotedString(name) != 0) break;
    TextDataFileReader::Token number;
    if (reader.SkipSpaces() != 0 || reader.ReadWord(number) != 0) {
      reporter.Error("Missing weight entry in bone weight table in file'%s'", reader.GetFileName());
      return;
    }
    const float weight = float(reader.ParseNumber(number));
    // Names that the tree cannot hold belong to no bone of a model either.
    if (name.IsEmpty() || BoneWeightTable::OutOfRangeCharacter(name.CStr())) continue;
    table.AddUnique(name.CStr(), weight);
  }
}

void ApplyBoneWeights(const BoneWeightTable& table, BoneWeightModel& model) {
  float* weights = model.GetBoneWeights();
  if (!weights) return;
  for (int bone = 0, n = model.GetBoneCount(); bone < n; ++bone) {
    const char* name = model.GetBoneName(bone);
    if (!name || !*name || BoneWeightTable::OutOfRangeCharacter(name)) continue;
    if (const float* weight = table.Find(name)) weights[bone] = *weight;
  }
}
