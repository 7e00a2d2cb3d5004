#pragma once
// Bone weight tables: small text files that give some bones of a creature's model a weight,
// one line per bone (a quoted bone name, a number, optionally a ";" comment). A creature entry
// names its table; the weights go into the model's per-bone weight array.

#include "core/SearchTree.h"
#include "core/TextDataFileReader.h"

// What a model offers to the tables: its bones by name, one weight per bone in bone order,
// and the reset of its weight set-up (0 before a table is applied, 1 when none is used).
class BoneWeightModel {
 public:
  virtual ~BoneWeightModel() = default;
  virtual int GetBoneCount() const = 0;
  virtual const char* GetBoneName(int bone) const = 0;
  virtual float* GetBoneWeights() = 0;
  virtual void ResetBoneWeights(int mode) = 0;
};

using BoneWeightTable = SearchTree<float>;

// Reads the weights of a loaded table file (bone names without regard to case; a bone named
// twice keeps its first weight). A name without a weight is the error "Missing weight entry
// in bone weight table in file'%s'" of reporter.
void ReadBoneWeightTable(TextDataFileReader& reader, BoneWeightTable& table, ErrorClassSimple& reporter);
// Sets the weight of every bone of the model that the table names; the others keep theirs.
void ApplyBoneWeights(const BoneWeightTable& table, BoneWeightModel& model);
// The built-in weight of a model object by its name (without regard to case): the upper body
// of a "Bip01" biped and the staff's objects; 0 for every other object.
float DefaultBoneWeight(const char* name);
