/*
 * Animates, blends and applies a set of named object copies that stand for the helpers and meshes
 * of a scene. Entries are allocated or copied first; CheckSceneCompatible then matches them by
 * name to one scene and fills two maps with one element per scene object. Blend, ApplyToScene and
 * operator<< walk these maps, and cycles used together must have been matched to the same scene,
 * element by element. In use, Animate hands the entries a time, Blend mixes the poses of one or
 * two cycles into a destination, and ApplyToScene writes a pose onto the scene objects and
 * composes their matrices.
 */
#include "engine/scene/RVM_AniCycle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/scene/RVM_3dScene.h"

namespace {
bool SameName(const String& a, const String& b) { return a == b; }

// g = 0 gives a and g = 1 gives b. g is not clamped: 1.5 goes past b by half the distance.
Vec3 Lerp(const Vec3& a, const Vec3& b, float g) { return a * (1 - g) + b * g; }

// The entry of a map element, or null when the element names none.
template <class T>
T* EntryOf(T* entries, int count, const RVM_AniCycle::MapEntry& element) {
  // The lower bound catches the -1 of an unmatched object, the upper one an index left over from a
  // longer entry array. Callers must test for null.
  return element.entry >= 0 && element.entry < count ? &entries[element.entry] : nullptr;
}
}  // namespace

RVM_AniCycle::RVM_AniCycle() {
  SetName("RVM_AniCycle");
  Init();
}

RVM_AniCycle::~RVM_AniCycle() { Clear(); }

// Puts the fields into the state of an empty cycle. release() gives the arrays up without deleting
// them, so Init belongs where they are already null: in the constructor, and in Clear after its
// resets.
void RVM_AniCycle::Init() {
  start = end = 0;
  loop = 1;
  std::strcpy(cycleName, "*NoName*");
  helperEntryCount = meshEntryCount = sceneHelperCount = sceneMeshCount = 0;
  helperEntries.release();
  meshEntries.release();
  helperMap.clear();
  meshMap.clear();
  speed = 1;
}

// Deleting the entries also ends the pointers that FindEntry handed out and the parent links
// between entries.
void RVM_AniCycle::Clear() {
  helperEntries.reset();
  meshEntries.reset();
  helperMap.clear();
  meshMap.clear();
  Init();
}

// A longer name is cut to the 63 characters that fit before the terminator; null gives an empty
// name.
void RVM_AniCycle::SetCycleName(const char* text) {
  std::snprintf(cycleName, sizeof cycleName, "%s", text ? text : "");
}

// Replaces both arrays, and a count of zero or less gives a null array with count 0. The maps are
// left as they are, so their entry indices mean nothing for the new arrays until
// CheckSceneCompatible runs again or they are copied along, as CopyFrom does.
void RVM_AniCycle::AllocEntries(int helperCount, int meshCount) {
  helperEntries.reset(helperCount > 0 ? new RVM_3dObject[helperCount] : nullptr);
  meshEntries.reset(meshCount > 0 ? new RVM_MeshMaterialBase[meshCount] : nullptr);
  helperEntryCount = helperCount > 0 ? helperCount : 0;
  meshEntryCount = meshCount > 0 ? meshCount : 0;
}

// Makes destination an independent cycle with its own entries; copyKeys is handed on to CopyObject
// for each of them.
int RVM_AniCycle::CopyFrom(const RVM_AniCycle& source, RVM_AniCycle& destination, int copyKeys) {
  // Copying a cycle onto itself must stop here, since the Clear below would delete the entries
  // about to be read.
  if (&source == &destination) return 1;
  destination.Clear();
  std::memcpy(destination.cycleName, source.cycleName, sizeof destination.cycleName);
  destination.start = source.start;
  destination.end = source.end;
  destination.loop = source.loop;
  destination.speed = source.speed;
  destination.sceneHelperCount = source.sceneHelperCount;
  destination.sceneMeshCount = source.sceneMeshCount;
  destination.AllocEntries(source.helperEntryCount, source.meshEntryCount);
  for (int i = 0; i < source.helperEntryCount; ++i)
    RVM_3dObject::CopyObject(source.helperEntries[i], destination.helperEntries[i], copyKeys);
  for (int i = 0; i < source.meshEntryCount; ++i) {
    RVM_MeshMaterialBase::CopyMaterials(source.meshEntries[i], destination.meshEntries[i]);
    RVM_3dObject::CopyObject(source.meshEntries[i], destination.meshEntries[i], copyKeys);
  }
  // With the maps and scene counts taken over, the copy fits the same scene without being matched
  // again.
  destination.helperMap = source.helperMap;
  destination.meshMap = source.meshMap;
  // Parents must lead into the destination's own arrays, so they are looked up again by name once
  // all entries have theirs.
  destination.LinkParents();
  return 1;
}

// Helpers are searched before meshes and the first match wins, so a mesh that shares a helper's
// name is not found here. Null is treated as the empty name.
RVM_3dObject* RVM_AniCycle::FindEntry(const char* entryName) {
  String wanted(entryName ? entryName : "");
  for (int i = 0; i < helperEntryCount; ++i)
    if (SameName(helperEntries[i].objectName, wanted)) return &helperEntries[i];
  for (int i = 0; i < meshEntryCount; ++i)
    if (SameName(meshEntries[i].objectName, wanted)) return &meshEntries[i];
  return nullptr;
}

// Turns each entry's parentName into a pointer to another entry of this cycle, which may be a
// helper or a mesh. It must run after the entries were allocated or renamed.
void RVM_AniCycle::LinkParents() {
  auto link = [&](RVM_3dObject& entry) {
    entry.parent = nullptr;
    if (entry.parentName.IsEmpty()) return;
    entry.parent = FindEntry(entry.parentName.CStr());
    // An entry is never its own ancestor: a chain that returns to it is cut.
    for (RVM_3dObject* p = entry.parent; p; p = p->parent)
      if (p == &entry) {
        // If A names B and B names A, A is linked first and keeps B as its parent; linking B then
        // meets B again by way of A, and B becomes a root. It gets the same warning as an entry
        // whose parent is missing.
        entry.parent = nullptr;
        break;
      }
    if (!entry.parent)
      Warning("Parent object '%s' not found in animation cycle. Child: '%s'", entry.parentName.CStr(),
              entry.objectName.CStr());
  };
  for (int i = 0; i < helperEntryCount; ++i) link(helperEntries[i]);
  for (int i = 0; i < meshEntryCount; ++i) link(meshEntries[i]);
}

// Writing loop directly would change only the wrapping in Animate; this passes the flag on to the
// entries too.
int RVM_AniCycle::SetDoLoop(int doLoop) {
  loop = doLoop;
  for (int i = 0; i < helperEntryCount; ++i) helperEntries[i].SetDoLoop(doLoop);
  for (int i = 0; i < meshEntryCount; ++i) meshEntries[i].SetDoLoop(doLoop);
  return 1;
}

// Turns the caller's time into a time within the cycle and evaluates every entry there. The time
// is multiplied by speed first, so a negative speed runs the cycle backwards.
int RVM_AniCycle::Animate(double time) {
  double t = speed * time;
  double cycleTime;
  if (loop) {
    double d = std::fabs(static_cast<double>(end) - start);
    if (d > 0) {
      double n = std::trunc(t / d);
      // Looping counts from start. With start 0 and end 10, t = 25 gives n = 2 and time 5; t = -3
      // gives n = 0 and 10 - 3 = 7; t = -13 gives n = -1 and 20 - 13 = 7, so negative times wrap
      // in from the end.
      cycleTime = start + (t >= 0 ? t - n * d : (1 - n) * d + t);
    } else {
      // An empty range has only its start.
      cycleTime = start;
    }
  } else {
    // Without looping, t is not offset by start: with a range of 20 to 30, t = 5 holds at 20 and t
    // = 25 stays 25. std::clamp needs its bounds in order, hence the min and max.
    cycleTime = std::clamp(t, static_cast<double>(std::min(start, end)), static_cast<double>(std::max(start, end)));
  }
  for (int i = 0; i < helperEntryCount; ++i) helperEntries[i].Animate(cycleTime, 1, 0);
  for (int i = 0; i < meshEntryCount; ++i) meshEntries[i].Animate(cycleTime, 1, 0);
  return 1;
}

// Binds the cycle to a scene by rebuilding both maps. Objects that do not match lead only to
// warnings, and the result is 1 either way. Bit 0 of flags turns the warnings on for helpers, bit
// 1 for meshes. Run it again when objects are added to the scene or the entries are replaced.
int RVM_AniCycle::CheckSceneCompatible(RVM_3dScene& scene, RVM_AniCycle& cycle, int flags) {
  cycle.sceneMeshCount = scene.meshes.GetCount();
  cycle.sceneHelperCount = scene.helpers.GetCount();
  cycle.helperMap.assign(cycle.sceneHelperCount, MapEntry{-1, -1});
  cycle.meshMap.assign(cycle.sceneMeshCount, MapEntry{-1, -1});
  // Parents are compared by name, because the scene's parent pointers and the cycle's lead to
  // different objects. Two roots also match.
  auto hierarchyMatches = [](const RVM_3dObject& object, const RVM_3dObject& entry) {
    if (!object.parent) return entry.parentName.IsEmpty();
    return !entry.parentName.IsEmpty() && object.parent->objectName == entry.parentName;
  };
  // Maps the scene's objects of one kind to the cycle's entries of the same name; with check,
  // warns of those without an entry or with another parent.
  auto mapObjects = [&](auto& objects, const auto* entries, int entryCount, std::vector<MapEntry>& map, bool check,
                        const char* kind) {
    for (int i = 0; i < static_cast<int>(map.size()); ++i) {
      const RVM_3dObject& object = *objects.GetAt(i);
      int found = -1;
      // Where several entries share a name, the search stops at the first.
      for (int e = 0; e < entryCount && found < 0; ++e)
        if (entries[e].objectName == object.objectName) found = e;
      // The slot is kept rather than the list position, so the element still finds its object
      // after others are deleted from the list.
      map[i] = {objects.GetIdAt(i), found};
      if (!check) continue;
      if (found < 0)
        cycle.Warning("Scene %s object '%s' in scene '%s' not found in anicycle '%s'", kind, object.objectName.CStr(),
                      scene.objectName.CStr(), cycle.cycleName);
      else if (!hierarchyMatches(object, entries[found]))
        cycle.Warning("Mismatching object hierarchy (%s object '%s' in scene '%s') in anicycle '%s'", kind,
                      object.objectName.CStr(), scene.objectName.CStr(), cycle.cycleName);
    }
  };
  mapObjects(scene.helpers, cycle.helperEntries.get(), cycle.helperEntryCount, cycle.helperMap, (flags & 1) != 0,
             "helper");
  mapObjects(scene.meshes, cycle.meshEntries.get(), cycle.meshEntryCount, cycle.meshMap, (flags & 2) != 0, "mesh");
  cycle.LinkParents();
  return 1;
}

// Copies the current pose of the matched entries onto the scene. Animate or Blend must have set
// that pose before.
int RVM_AniCycle::ApplyToScene(RVM_AniCycle& cycle, RVM_3dScene& scene) {
  for (int i = 0; i < scene.helpers.GetCount(); ++i) scene.helpers.GetAt(i)->composed = 0;
  for (const MapEntry& element : cycle.helperMap) {
    // An object deleted since the match gives null here, and its element is skipped.
    RVM_3dObject* object = scene.helpers.GetSlot(element.slot);
    RVM_3dObject* entry = EntryOf(cycle.helperEntries.get(), cycle.helperEntryCount, element);
    if (!object || !entry) continue;
    object->currentPosition = entry->currentPosition;
    object->currentScale = entry->currentScale;
    object->currentRotation = entry->currentRotation;
  }
  for (int i = 0; i < scene.meshes.GetCount(); ++i) scene.meshes.GetAt(i)->composed = 0;
  for (const MapEntry& element : cycle.meshMap) {
    RVM_Mesh* mesh = scene.meshes.GetSlot(element.slot);
    RVM_MeshMaterialBase* entry = EntryOf(cycle.meshEntries.get(), cycle.meshEntryCount, element);
    if (!mesh || !entry) continue;
    mesh->currentPosition = entry->currentPosition;
    mesh->currentScale = entry->currentScale;
    mesh->currentRotation = entry->currentRotation;
    // Material state is copied only for meshes that can be seen; a hidden one still gets its pose,
    // which its children may need.
    if (mesh->visible && !mesh->disabled) RVM_MeshMaterialBase::CopyMaterialState(*entry, *mesh);
  }
  // Objects without an entry are composed as well, since a parent of theirs may have moved. This
  // waits until both lists have their new poses and cleared flags.
  for (int i = 0; i < scene.helpers.GetCount(); ++i) scene.helpers.GetAt(i)->ComposeMatrix(0);
  for (int i = 0; i < scene.meshes.GetCount(); ++i) scene.meshes.GetAt(i)->ComposeMatrix(0);
  return 1;
}

// Writes into d the pose of a, or a mix of a and b: factor 0 gives a, factor 1 gives b. d supplies
// the entries to fill and must be matched to the same scene as the sources. Key tracks are not
// touched. weights, if given, shifts the mix for each helper; meshes use the plain factor.
int RVM_AniCycle::Blend(RVM_AniCycle& d, RVM_AniCycle& a, RVM_AniCycle* b, float factor, const float* weights,
                        int rootEntry, float weightBias, float weightScale) {
  if (a.sceneHelperCount != d.sceneHelperCount)
    d.Error("Number of scene helper objects does not match in RVM_AniCycle '%s'", d.cycleName);
  factor = std::clamp(factor, 0.0f, 1.0f);
  Vec3 root{0, 0, 0};
  const bool useRoot = rootEntry >= 0 && rootEntry < a.helperEntryCount;
  // The root position is read before any target is written.
  if (useRoot) root = a.helperEntries[rootEntry].GetWorldPosition();
  auto rootPosition = [&](const RVM_3dObject& entry, bool isRoot) {
    // Expresses a's free-standing entries relative to the root: with the root at (10, 0, 0), one
    // at (12, 0, 0) becomes (2, 0, 0). Entries that inherit their position move with their parent,
    // so subtracting there would count the root twice. The root entry keeps its own position.
    if (useRoot && !isRoot && (!entry.parent || !entry.inheritPosition)) return entry.currentPosition - root;
    return entry.currentPosition;
  };
  // The maps must be as long as the counts they were checked against.
  auto checkMaps = [&](RVM_AniCycle& cycle) {
    // Both loops below index the maps up to d's counts, so a shorter map would be read past its
    // end.
    if (static_cast<int>(cycle.helperMap.size()) < d.sceneHelperCount ||
        static_cast<int>(cycle.meshMap.size()) < d.sceneMeshCount)
      d.Error("Scenes are not compatible in RVM_AniCycle '%s' and RVM_AniCycle '%s'", cycle.cycleName, d.cycleName);
  };
  checkMaps(a);
  checkMaps(d);
  // At factor 0 the second cycle is neither checked nor read, and b may be null.
  const bool withSecond = b && factor != 0;
  if (withSecond) {
    if (b->sceneHelperCount != d.sceneHelperCount)
      d.Error("Number of compatible helper objects does not match in RVM_AniCycle '%s'", d.cycleName);
    checkMaps(*b);
  }

  // Helpers.
  for (int i = 0; i < d.sceneHelperCount; ++i) {
    const MapEntry& ea = a.helperMap[i];
    const MapEntry& ed = d.helperMap[i];
    // The same position in each map must name the same scene slot; equal counts alone do not prove
    // that.
    if (withSecond && ea.slot != b->helperMap[i].slot)
      d.Error("Scenes are not compatible in RVM_AniCycle '%s' and RVM_AniCycle '%s'", a.cycleName, b->cycleName);
    if (ea.slot != ed.slot)
      d.Error("Scenes are not compatible in RVM_AniCycle '%s' and RVM_AniCycle '%s'", a.cycleName, d.cycleName);
    RVM_3dObject* target = EntryOf(d.helperEntries.get(), d.helperEntryCount, ed);
    if (!target) continue;
    RVM_3dObject* fromA = EntryOf(a.helperEntries.get(), a.helperEntryCount, ea);
    if (!withSecond) {
      if (!fromA) continue;
      target->currentPosition = rootPosition(*fromA, ea.entry == rootEntry);
      target->currentScale = fromA->currentScale;
      target->currentRotation = fromA->currentRotation;
      target->lastTime = fromA->lastTime;
      continue;
    }
    RVM_3dObject* fromB = EntryOf(b->helperEntries.get(), b->helperEntryCount, b->helperMap[i]);
    float g = factor;
    if (weights) {
      // weights is indexed by d's entry, not by map position, so it needs d.helperEntryCount
      // values.
      float w = weights[ed.entry];
      // A positive bias pulls the weight towards 1, any other scales it down: w = 0.4 becomes 0.7
      // with bias 0.5 and 0.2 with bias -0.5. The next step spreads it around 0.5, so 0.7 with
      // scale 2 becomes 0.9.
      float h = weightBias > 0 ? (1 - weightBias) * w + weightBias : (1 + weightBias) * w;
      h = (h - 0.5f) * weightScale + 0.5f;
      // h is the mix reached at factor 0.5, with a straight line to 0 on one side and to 1 on the
      // other. For h = 0.8, factor 0.25 gives 0.4 and factor 0.75 gives 0.9, so the ends stay pure
      // a and pure b whatever the weight.
      g = factor < 0.5f ? 2 * factor * h : (2 * factor - 1) * (1 - h) + h;
    }
    if (fromA && fromB) {
      target->currentPosition = Lerp(rootPosition(*fromA, ea.entry == rootEntry), fromB->currentPosition, g);
      target->currentScale = Lerp(fromA->currentScale, fromB->currentScale, g);
      target->currentRotation = QuatSlerp(fromA->currentRotation, fromB->currentRotation, g);
      // A time cannot be mixed between two cycles of different ranges, so it comes from the nearer
      // one. An entry found in only one cycle takes that cycle's pose whole.
      target->lastTime = factor >= 0.5f ? fromB->lastTime : fromA->lastTime;
    } else if (fromA) {
      target->currentPosition = rootPosition(*fromA, ea.entry == rootEntry);
      target->currentScale = fromA->currentScale;
      target->currentRotation = fromA->currentRotation;
      target->lastTime = fromA->lastTime;
    } else if (fromB) {
      target->currentPosition = fromB->currentPosition;
      target->currentScale = fromB->currentScale;
      target->currentRotation = fromB->currentRotation;
      target->lastTime = fromB->lastTime;
    }
  }

  // Meshes.
  if (a.sceneMeshCount != d.sceneMeshCount)
    d.Error("Number of scene mesh objects does not match in RVM_AniCycle '%s'", d.cycleName);
  if (withSecond && b->sceneMeshCount != d.sceneMeshCount)
    d.Error("Number of compatible mesh objects does not match in RVM_AniCycle '%s'", d.cycleName);
  for (int i = 0; i < d.sceneMeshCount; ++i) {
    const MapEntry& ea = a.meshMap[i];
    const MapEntry& ed = d.meshMap[i];
    if (withSecond && ea.slot != b->meshMap[i].slot)
      d.Error("Scenes are not compatible in RVM_AniCycle '%s' and RVM_AniCycle '%s'", a.cycleName, b->cycleName);
    if (ea.slot != ed.slot)
      d.Error("Scenes are not compatible in RVM_AniCycle '%s' and RVM_AniCycle '%s'", a.cycleName, d.cycleName);
    RVM_MeshMaterialBase* target = EntryOf(d.meshEntries.get(), d.meshEntryCount, ed);
    if (!target) continue;
    RVM_MeshMaterialBase* fromA = EntryOf(a.meshEntries.get(), a.meshEntryCount, ea);
    RVM_MeshMaterialBase* fromB = withSecond ? EntryOf(b->meshEntries.get(), b->meshEntryCount, b->meshMap[i]) : nullptr;
    if (fromA && fromB) {
      target->currentPosition = Lerp(rootPosition(*fromA, false), fromB->currentPosition, factor);
      target->currentScale = Lerp(fromA->currentScale, fromB->currentScale, factor);
      target->currentRotation = QuatSlerp(fromA->currentRotation, fromB->currentRotation, factor);
      // Material state is switched at the halfway point instead of being mixed.
      RVM_MeshMaterialBase::CopyMaterialState(factor >= 0.5f ? *fromB : *fromA, *target);
    } else if (fromA) {
      target->currentPosition = rootPosition(*fromA, false);
      target->currentScale = fromA->currentScale;
      target->currentRotation = fromA->currentRotation;
      RVM_MeshMaterialBase::CopyMaterialState(*fromA, *target);
    } else if (fromB) {
      target->currentPosition = fromB->currentPosition;
      target->currentScale = fromB->currentScale;
      target->currentRotation = fromB->currentRotation;
      RVM_MeshMaterialBase::CopyMaterialState(*fromB, *target);
    }
  }

  // A parent may be in the other array, so the flags of both are cleared before the first matrix
  // is composed.
  for (int i = 0; i < d.helperEntryCount; ++i) d.helperEntries[i].composed = 0;
  for (int i = 0; i < d.meshEntryCount; ++i) d.meshEntries[i].composed = 0;
  for (int i = 0; i < d.meshEntryCount; ++i) d.meshEntries[i].ComposeMatrix(0);
  for (int i = 0; i < d.helperEntryCount; ++i) d.helperEntries[i].ComposeMatrix(0);
  return 1;
}

// Takes over the range, name and current pose of a cycle matched to the same scene. World matrices
// come along, so nothing is composed here; keys and material state stay as they were.
RVM_AniCycle& RVM_AniCycle::operator<<(RVM_AniCycle& source) {
  if (source.sceneHelperCount != sceneHelperCount || source.sceneMeshCount != sceneMeshCount ||
      static_cast<int>(source.helperMap.size()) != static_cast<int>(helperMap.size()) ||
      source.meshMap.size() != meshMap.size())
    Error("Number of objects does not match in RVM_AniCycle '%s' operator '<<'", cycleName);
  start = source.start;
  end = source.end;
  speed = source.speed;
  loop = source.loop;
  std::memcpy(cycleName, source.cycleName, sizeof cycleName);
  auto take = [](RVM_3dObject& to, const RVM_3dObject& from) {
    to.worldMatrix = from.worldMatrix;
    to.currentPosition = from.currentPosition;
    to.currentScale = from.currentScale;
    to.currentRotation = from.currentRotation;
    to.lastTime = from.lastTime;
  };
  for (size_t i = 0; i < helperMap.size(); ++i) {
    if (helperMap[i].slot != source.helperMap[i].slot)
      Error("Scenes do not match in RVM_AniCycle '%s' operator '<<'", cycleName);
    RVM_3dObject* to = EntryOf(helperEntries.get(), helperEntryCount, helperMap[i]);
    RVM_3dObject* from = EntryOf(source.helperEntries.get(), source.helperEntryCount, source.helperMap[i]);
    if (to && from) take(*to, *from);
  }
  for (size_t i = 0; i < meshMap.size(); ++i) {
    if (meshMap[i].slot != source.meshMap[i].slot)
      Error("Scenes do not match in RVM_AniCycle '%s' operator '<<'", cycleName);
    RVM_MeshMaterialBase* to = EntryOf(meshEntries.get(), meshEntryCount, meshMap[i]);
    RVM_MeshMaterialBase* from = EntryOf(source.meshEntries.get(), source.meshEntryCount, source.meshMap[i]);
    if (to && from) take(*to, *from);
  }
  return *this;
}

// Scales the roots only, since children get the change through their parents. Every entry is still
// marked as changed. Roots are told by an empty parentName, so this does not depend on
// LinkParents.
int RVM_AniCycle::Scale(float x, float y, float z) {
  if (x == 1 && y == 1 && z == 1) return 1;
  for (int i = 0; i < helperEntryCount; ++i) {
    if (helperEntries[i].parentName.IsEmpty()) helperEntries[i].ScaleTransform(x, y, z);
    helperEntries[i].changed = 1;
  }
  for (int i = 0; i < meshEntryCount; ++i) {
    if (meshEntries[i].parentName.IsEmpty()) meshEntries[i].ScaleTransform(x, y, z);
    meshEntries[i].changed = 1;
  }
  return 1;
}

// Works on roots alone as Scale does, with one quaternion built from the axis and angle for all of
// them.
int RVM_AniCycle::Rotate(const Vec3& axis, float angle) {
  if (angle == 0) return 1;
  RVM_Quaternion q = QuatRotationAxis(axis, angle);
  for (int i = 0; i < helperEntryCount; ++i) {
    if (helperEntries[i].parentName.IsEmpty()) helperEntries[i].Rotate(q);
    helperEntries[i].changed = 1;
  }
  for (int i = 0; i < meshEntryCount; ++i) {
    if (meshEntries[i].parentName.IsEmpty()) meshEntries[i].Rotate(q);
    meshEntries[i].changed = 1;
  }
  return 1;
}
