/*
 * Turns a weight file into a tree of bone names, then copies the weights it finds into a model's
 * array. Reading and applying both pass over names that OutOfRangeCharacter rejects, so the tree
 * is neither filled nor searched with them. DefaultBoneWeight does not use the tree; it answers
 * from a fixed list.
 */
#include "game/data/BoneWeightTable.h"

#include <cstring>
#include <string>

void ReadBoneWeightTable(TextDataFileReader& reader, BoneWeightTable& table, ErrorClassSimple& reporter) {
  TextDataFileReader::Token word;
  while (reader.SkipSpaces() == 0) {
    if (reader.ReadWord(word) != 0) break;
    if (word[0] == ';') {
      reader.GotoNextLine();
      continue;
    }
    // A word that opens neither a comment nor a quoted name is skipped, so stray text between
    // entries does not end the reading.
    if (word[0] != '"') continue;
    reader.StepBack();
    String name;
    if (reader.ReadQuotedString(name) != 0) break;
    TextDataFileReader::Token number;
    if (reader.SkipSpaces() != 0 || reader.ReadWord(number) != 0) {
      reporter.Error("Missing weight entry in bone weight table in file'%s'", reader.GetFileName());
      // Entries added before the faulty one stay in the table.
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
    // The test is on the pointer, so a weight of 0 in the table is applied too.
    if (const float* weight = table.Find(name)) weights[bone] = *weight;
  }
}

float DefaultBoneWeight(const char* name) {
  struct Named {
    const char* name;
    float weight;
  };
  static const Named kWeights[] = {
      {"Bip01 Neck", 0.8f},       {"Bip01 Head", 0.8f},          {"Bip01 Spine3", 0.7f},
      {"Bip01 Spine2", 0.6f},     {"Bip01 Spine1", 0.5f},        {"Bip01 Spine", 0.4f},
      {"Bip01 Pelvis", 0.3f},     {"Bip01 L Clavicle", 0.8f},    {"Bip01 R Clavicle", 0.8f},
      {"Bip01 L UpperArm", 0.9f}, {"Bip01 R UpperArm", 0.9f},    {"Bip01 L ForeArm", 1.0f},
      {"Bip01 R ForeArm", 1.0f},  {"Bip01 L Hand", 1.0f},        {"Bip01 R Hand", 1.0f},
      {"staff_animation_group", 1.0f}, {"hand_L_target", 1.0f}, {"hand_R_target", 1.0f},
      {"staff_rotation_group", 1.0f},  {"staff_dummy", 1.0f},
  };
  if (!name) return 0.0f;
  const String text(name);
  for (const Named& n : kWeights)
    if (text.EqualsNoCase(n.name)) return n.weight;
  // Reached only by names outside the list. Just the first 14 characters are compared, so "Bip01 L
  // Finger01" gets 1.0 without an entry for each finger joint.
  static const char kFingers[] = "Bip01 L Finger";
  const size_t prefix = sizeof kFingers - 1;
  if (std::strlen(name) >= prefix && String(std::string(name, prefix).c_str()).EqualsNoCase(kFingers)) return 1.0f;
  return 0.0f;
}
