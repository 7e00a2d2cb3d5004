// One frame of 100 animated creatures: two animation cycles evaluated and blended, the pose
// applied to the creature's model and every vertex of its skinned mesh put into world space
// by its skin matrix. Items per second is creatures per second. The same frame with the key
// tracks searched from their first key instead of through the index shows what the index
// saves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_AniCycle.h"
#include "engine/scene/RVM_SceneFile.h"

namespace {
// Bone numbers are stored in a uint8_t and vertex indices in a uint16_t, so kBones must stay at or
// below 255 and kVertices at or below 65536.
constexpr int kBones = 24;
constexpr int kVertices = 600;
constexpr int kCreatures = 100;
constexpr int kKeys = 30;

// A chain of bones whose rotations swing with the given phase, and a skinned mesh hanging
// on pairs of neighbouring bones.
void BuildCreature(RVM_3dScene& scene, float phase, bool withMesh) {
  // Bones are tied together by name: the cycle scenes and the models use the same "Bone0" to
  // "Bone23", and each parentName points one bone back.
  for (int b = 0; b < kBones; ++b) {
    RVM_3dObject* bone = scene.helpers.GetSlot(scene.helpers.Add());
    bone->SetObjectName(("Bone" + std::to_string(b)).c_str());
    if (b > 0) bone->parentName = ("Bone" + std::to_string(b - 1)).c_str();
    bone->basePosition = {0, 0, b > 0 ? 4.0f : 0.0f};
    bone->SetDoLoop(1);
    bone->SetLoopLength(1);
    for (int k = 0; k < kKeys; ++k) {
      RVM_RotKey rotation;
      // Key times run from 0 to 29/30, with no key at 1: the sine and cosine have period 1, so a
      // key there would repeat the first.
      rotation.time = float(k) / kKeys;
      rotation.kind = 0;
      rotation.data.axis = {1, 0, 0};
      rotation.data.angle = 0.3f * std::sin(6.2831853f * rotation.time + phase + b);
      bone->AddRotKey(rotation, 1);
      // Written after AddRotKey because it goes through lastRotKey; the quaternion comes from this
      // key's angle alone, not from a step since the key before.
      bone->lastRotKey->data.value = QuatRotationAxis({1, 0, 0}, rotation.data.angle);
      RVM_PosKey position;
      position.time = rotation.time;
      position.kind = 1;
      position.data.value = {0, 0.1f * std::cos(6.2831853f * position.time + phase), b > 0 ? 4.0f : 0.0f};
      bone->AddPosKey(position);
    }
  }
  if (!withMesh) return;
  RVM_Mesh* mesh = scene.meshes.GetSlot(scene.meshes.Add());
  mesh->SetObjectName("Skin");
  mesh->CreateDeviceMesh(nullptr, kVertices - 2, kVertices, 1,
                         D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1, false, kBones + 1, true,
                         false);
  // The mesh's own name takes bone 0, so helper bone b is number b + 1 in the skin, hence the
  // kBones + 1 above.
  RVM_BoneInfo root;
  root.name = "Skin";
  mesh->AddBone(root);
  for (int b = 0; b < kBones; ++b) {
    RVM_BoneInfo bone;
    bone.name = ("Bone" + std::to_string(b)).c_str();
    // Bone b rests at z = 4b along the chain, and this offset takes a vertex from the mesh's space
    // back to that bone's.
    bone.boneMatrix.SetTranslation(0, 0, -4.0f * b);
    mesh->AddBone(bone);
  }
  mesh->LockBuffers(0);
  for (int v = 0; v < kVertices; ++v) {
    // Height runs from 0 to just under 92, the last bone's place. Vertex 300 gets height 46 and
    // bone 11, a first weight of 0.5, and bone numbers 12 and 13 ("Bone11" and "Bone12").
    float height = 4.0f * (kBones - 1) * v / kVertices;
    int bone = int(height / 4);
    *mesh->Position(v) = {std::cos(float(v)), std::sin(float(v)), height};
    *mesh->Normal(v) = {std::cos(float(v)), std::sin(float(v)), 0};
    // Only the first weight is stored: the format keeps the last beta for the bone numbers, and
    // the second weight is what remains to 1.
    mesh->Weights(v)[0] = 1 - (height / 4 - bone);
    mesh->BoneNumbers(v)[0] = uint8_t(bone + 1);
    mesh->BoneNumbers(v)[1] = uint8_t(std::min(bone + 2, kBones));
  }
  for (int f = 0; f < kVertices - 2; ++f) {
    mesh->Face(f)[0] = uint16_t(f);
    mesh->Face(f)[1] = uint16_t(f + 1);
    mesh->Face(f)[2] = uint16_t(f + 2);
  }
  mesh->UnlockBuffers();
  mesh->Optimize();
  mesh->CalcBounds();
}

// Each creature has its own model and cycles, so no pose is shared between them.
struct Creature {
  RVM_3dScene model;
  RVM_AniCycle walk, attack, pose;
};

struct Herd {
  RVM_3dScene walkScene, attackScene;
  std::vector<std::unique_ptr<Creature>> creatures;
  std::vector<Vec3> skinned = std::vector<Vec3>(kVertices);

  explicit Herd(bool indexed) {
    BuildCreature(walkScene, 0, false);
    BuildCreature(attackScene, 1.5f, false);
    RVM_3dScene::LinkHierarchy(walkScene, walkScene);
    RVM_3dScene::LinkHierarchy(attackScene, attackScene);
    for (int c = 0; c < kCreatures; ++c) {
      auto creature = std::make_unique<Creature>();
      BuildCreature(creature->model, 0, true);
      RVM_3dScene::LinkHierarchy(creature->model, creature->model);
      RVM_SceneToAniCycle(walkScene, creature->walk, 0, 1);
      RVM_SceneToAniCycle(attackScene, creature->attack, 0, 1);
      RVM_AniCycle::CheckSceneCompatible(creature->model, creature->walk, 0);
      RVM_AniCycle::CheckSceneCompatible(creature->model, creature->attack, 0);
      // The pose starts as a copy of the walk, so it has its entries before Frame blends into it.
      RVM_AniCycle::CopyFrom(creature->walk, creature->pose, 0);
      // Only the two cycles that Frame animates lose their index; the keys themselves stay, so
      // both variants do the same animation.
      if (!indexed)
        for (RVM_AniCycle* cycle : {&creature->walk, &creature->attack})
          for (int i = 0; i < cycle->helperEntryCount; ++i) {
            cycle->helperEntries[i].posKeyIndex.clear();
            cycle->helperEntries[i].rotKeyIndex.clear();
          }
      creatures.push_back(std::move(creature));
    }
  }

  void Frame(double time) {
    for (size_t c = 0; c < creatures.size(); ++c) {
      Creature& creature = *creatures[c];
      // Creatures are 0.01 s apart, so the 100 of them spread over nearly the whole one-second
      // loop and look up different keys in the same frame.
      double t = time + 0.01 * double(c);
      creature.walk.Animate(t);
      creature.attack.Animate(t * 1.3);
      RVM_AniCycle::Blend(creature.pose, creature.walk, &creature.attack, 0.3f, nullptr, -1, 0, 1);
      RVM_AniCycle::ApplyToScene(creature.pose, creature.model);
      RVM_Mesh* mesh = creature.model.GetMeshAt(0);
      mesh->LockVertexBuffer(D3DLOCK_READONLY);
      // Results go to a buffer that each creature overwrites, leaving the mesh's rest positions
      // intact for the next frame. The pose must be applied before this, since the skin matrices
      // depend on it.
      for (int v = 0; v < kVertices; ++v) skinned[v] = TransformCoord(mesh->GetSkinMatrix(v), *mesh->Position(v));
      mesh->UnlockVertexBuffer();
      benchmark::DoNotOptimize(skinned.data());
    }
  }
};

void Run(benchmark::State& state, bool indexed) {
  // The herd is built outside the timed loop, and time advances by a fixed 1/60 s per iteration,
  // so the poses computed don't depend on the machine's speed.
  Herd herd(indexed);
  double time = 0;
  for (auto _ : state) {
    herd.Frame(time);
    time += 1.0 / 60;
  }
  state.SetItemsProcessed(state.iterations() * kCreatures);
}

void BM_AnimateAndSkinCreatures(benchmark::State& state) { Run(state, true); }
void BM_AnimateAndSkinCreaturesWithoutKeyIndex(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_AnimateAndSkinCreatures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimateAndSkinCreaturesWithoutKeyIndex)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
