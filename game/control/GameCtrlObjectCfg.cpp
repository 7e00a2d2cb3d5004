// The object and model configuration: the level's world-object and wall configuration, the
// global 3D object and creature model files with their prototypes, the world object of an
// item, and the appearance readers of world-object entries.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/EntryKeys.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"
#include "platform/fs/PathResolver.h"
#include "world/creatures/CreatureObj.h"

namespace {

// Turns configuration text into game objects in two layers. The model tables are read again when
// their files change, which empties the prototype lists; a 3D object's prototype is then built on
// first request and either lent out or copied. World-object entries name a 3D object by its id,
// and their appearance keys are laid over the values an element already has. A table therefore has
// to be loaded before its entries are asked for, and a prototype or scene borrowed from it must
// not be kept across a reload.
constexpr const char* k3dObjectsFile = "cfg\\3dobjs.cfg";
constexpr const char* k3dCreaturesFile = "cfg\\3dCreatures.cfg";
constexpr float kDegrees = 0.017453292f;

// The program-wide use counter of 3D object and creature entries.
uint32_t g_EntryUseStamp = 0;

// Loads the listed files into one reader: the first file is opened, the others appended,
// the last append parsing the whole text; false with the reader's error text set (also when
// reading threw).
bool LoadFileListInto(ConfigFileReader& reader, const FileList& files) {
  try {
    reader.SetIndexKey("desc");
    // Clearing first means that an empty file list leaves no entries of an earlier level behind
    // and still counts as success.
    reader.Clear();
    const int count = files.GetCount();
    for (int i = 0; i < count; ++i) {
      const char* name = files.GetName(files.GetIdAt(i));
      if (!name) continue;
      const bool last = i == count - 1;
      if (i == 0) {
        if (reader.Open(name, last) != 0) return false;
      } else if (reader.Append(name, last) != 0) {
        return false;
      }
    }
  } catch (const ErrorMsg& error) {
    // A thrown error ends up in the same place as a failed open, so the callers need just one
    // check and GetErrorText for both.
    reader.SetErrorText(error.message);
    return false;
  }
  return true;
}

// Reads a model table (3dobjs.cfg, 3dCreatures.cfg) again when it changed, its prototypes and
// use stamps made afresh, one empty slot per entry; false when the table is unchanged or could
// not be read (reported when the file is there).
template <class Prototype>
bool ReloadModelTable(GameCtrl& game, ConfigFileReader& table, const char* file,
                      std::vector<std::unique_ptr<Prototype>>& prototypes, std::vector<uint32_t>& stamps) {
  if (table.IsLoaded() && !table.HasChanged()) return false;
  // Prototypes and stamps are indexed by entry position, and a changed file can move the entries.
  // Both lists go before the read, so after a failed read they are empty and Read3dObjectEntry
  // refuses any index by its size check.
  prototypes.clear();
  stamps.clear();
  if (!game.OpenConfigFile(table, file, GameCtrl::kOptional)) {
    if (platform::PathExists(file)) game.Error("%s", table.GetErrorText());
    return false;
  }
  // The slots start out null and are filled by the first request for each entry; a stamp of 0
  // means not requested since this load.
  prototypes.resize(size_t(table.GetEntryCount()));
  stamps.assign(size_t(table.GetEntryCount()), 0);
  return true;
}

// Clears the count flags and sets those of the table entries the world's elements of the kind
// use; entryOf gives an element's entry (an index outside the table marks nothing) and reports
// a bad one.
template <class EntryOf>
void MarkUsedEntries(WorldCtrl& world, int kind, uint8_t* flags, int count, EntryOf entryOf) {
  // The caller's array must hold at least count bytes, one for each table entry.
  std::fill(flags, flags + count, uint8_t(0));
  for (int i = 0; i < world.elements.GetCount(); ++i) {
    WorldElem* element = world.elements.GetAt(i);
    if (element->GetType() != kind) continue;
    const int id = entryOf(element, count);
    if (id >= 0 && id < count) flags[id] = 1;
  }
}

}  // namespace

// --- the level's object and wall configuration ----------------------------------------------

ConfigFileReader* GameCtrl::LoadLevelObjectCfg() {
  LinkToConstants(worldObjectEntries);
  if (!LoadFileListInto(worldObjectEntries, world.objectCfgFiles)) Error("%s", worldObjectEntries.GetErrorText());
  // The world is given the address of the controller's own reader, not a copy, so a later load
  // changes what the world reads too.
  world.objectCfgReader = &worldObjectEntries;
  // In debug mode broken names between items and world objects show at load time.
  if (g_DebugMode != 0) CheckItemReferences();
  return &worldObjectEntries;
}

ConfigFileReader* GameCtrl::LoadLevelWallCfg() {
  LinkToConstants(wallEntries);
  if (!LoadFileListInto(wallEntries, world.wallCfgFiles)) Error("%s", wallEntries.GetErrorText());
  return &wallEntries;
}

// --- the global 3D object and creature model files ------------------------------------------

void GameCtrl::Load3dObjects() {
  // An unchanged table returns here, so the file check of debug mode runs after a real reload and
  // not at each call.
  if (!ReloadModelTable(*this, objectTable, k3dObjectsFile, objectPrototypes, objectStamps)) return;
  if (g_DebugMode != 0) Check3dObjectFiles();
}

void GameCtrl::Check3dObjectFiles() {
  for (int i = 0; i < objectTable.GetEntryCount(); ++i) {
    // The table decides how many files are looked for: the program's quit request ends it.
    ThrowIfQuitRequested();
    String file;
    // GetString answers 0 on success. A missing key is an error, while a named file that is not on
    // disk gives just a warning.
    if (objectTable.GetString("sFile", file, i) != 0) {
      Error("3dObj '%s' (nr %i) without 'sFile' entry", objectTable.GetEntryDesc(i), i);
      continue;
    }
    if (!platform::PathExists(file.CStr()))
      Warning("3dObj '%s' file '%s' does not exist", objectTable.GetEntryDesc(i), file.CStr());
  }
}

void GameCtrl::GetLoaded3dFileFlags(uint8_t* flags) {
  MarkUsedEntries(world, kElemItem, flags, objectTable.GetEntryCount(), [this](WorldElem* element, int count) {
    const auto* object = dynamic_cast<const SceneObject*>(element);
    const int id = object ? object->objectIndex : -1;
    // With 10 entries an index of 12 is warned about and marks nothing. An index of -1, also used
    // for an element that is not a SceneObject, stands for no model and passes silently.
    if ((id < 0 || id >= count) && id != -1) Warning("Internal error: invalid m_3dFileID: %i", id);
    return id;
  });
}

void GameCtrl::GetLoaded3dFileFlags2(uint8_t* flags) {
  MarkUsedEntries(world, kElemCreature, flags, creatureTable.GetEntryCount(), [this](WorldElem* element, int count) {
    const auto* creature = dynamic_cast<const CreatureObj*>(element);
    const int id = creature ? creature->creatureEntry : -1;
    // Unlike the item version, -1 is reported here as well: a creature is expected to have an
    // entry.
    if (id < 0 || id >= count) Warning("Internal error: invalid m_3dFileID");
    return id;
  });
}

void GameCtrl::Load3dCreatures() {
  // The main character classes are read again just when the creature table was, since they follow
  // from it.
  if (!ReloadModelTable(*this, creatureTable, k3dCreaturesFile, creaturePrototypes, creatureStamps)) return;
  ReadMainCharacterClasses();
}

RVM_3dScene* GameCtrl::LoadObjectScene(const char* file, int flags) {
  // The unique_ptr frees the scene if loading throws. On return the ownership passes to the
  // caller, which must store or delete the raw pointer; Read3dObjectEntry puts it straight into
  // the model.
  auto scene = std::make_unique<RVM_3dScene>();
  // The name is noted before the load is tried, so the list also contains files that failed to
  // load.
  loadedSceneFiles.push_back(String(file ? file : ""));
  // A model that cannot be read stops the configuration that names it, as the controller's
  // own errors do.
  try {
    RVM_Gfx::LoadScene(g_Gfx, file ? file : "", *scene, flags);
  } catch (const RVM_Error& error) {
    Error("%s", error.text);
  }
  return scene.release();
}

void GameCtrl::PrepareWorldObjectScene(RVM_3dScene& scene, bool creature) {
  scene.Compact();
  scene.SetDoLoop(1);
  // A new scene's options, with the scene's own lights off; a creature shows its helpers and
  // mesh bounds when the hierarchy display is asked for.
  RVM_SceneSettings options;
  options.lightsSwitch = 0;
  if (creature && engineSettings.showObjectHierarchy != 0) {
    options.helperMarkers = -1;
    options.meshBoundsDisplay = 1;
  }
  // The whole settings block is replaced, so options set on the scene before this call are lost;
  // set special ones afterwards.
  scene.settings = options;
  scene.SetActiveCamera(scene.activeCamera);
}

void GameCtrl::CheckMeshBoneCount(RVM_3dScene& scene, const char* file) {
  if (!g_Gfx) return;
  for (int i = 0; i < scene.GetMeshCount(); ++i) {
    RVM_Mesh* mesh = scene.GetMeshAt(i);
    // The limit belongs to the graphics device object, hence the early return without one.
    // Exceeding it is just reported, and the model stays in use.
    if (mesh && mesh->GetBoneCount() > g_Gfx->maxBonesForHWSkinning)
      Warning("Mesh '%s' has too many (%i) bones (File: '%s')", mesh->GetObjectName().CStr(), mesh->GetBoneCount(),
              file ? file : "");
  }
}

// --- 3D object entries and their prototypes -------------------------------------------------

namespace {

// Component i of a vector (0 x, 1 y, 2 z).
float& Component(Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// A new item that shares the prototype's model.
ItemObj* CopyFromPrototype(const ItemObj& prototype, WorldCtrl& world) {
  // The caller owns the new item. The fields below are copied by hand beside CopyFromTemplate, so
  // a further value that Read3dObjectEntry sets on the prototype has to be added here unless
  // CopyFromTemplate carries it; otherwise the copies silently lose it.
  auto* copy = new ItemObj();
  copy->world = &world;
  copy->CopyFromTemplate(prototype);
  copy->sortPos = prototype.sortPos;
  copy->configKeys = prototype.configKeys;
  copy->size = prototype.size;
  copy->movementSize = prototype.movementSize;
  copy->useSize = prototype.useSize;
  copy->vsize = prototype.vsize;
  copy->z = prototype.z;
  copy->solid = prototype.solid;
  copy->opacity = prototype.opacity;
  copy->backDraw = prototype.backDraw;
  copy->name = prototype.name;
  return copy;
}

}  // namespace

// Builds the entry's prototype on first use and answers later requests from the stored one. With
// create the result is a new item the caller owns; without it the result is the prototype itself,
// which belongs to objectPrototypes and must not be deleted by the caller. A bad index or an entry
// without a file gives null.
ItemObj* GameCtrl::Read3dObjectEntry(int entry, bool create) {
  if (entry < 0 || entry >= objectTable.GetEntryCount() || entry >= int(objectPrototypes.size())) {
    Error("3dObj nr %i does not exist", entry);
    return nullptr;
  }
  // Counting up before storing makes the first stamp 1, which keeps 0 free for unused entries. A
  // larger stamp means a more recent request, across both kinds of table if they share the
  // counter.
  objectStamps[size_t(entry)] = ++g_EntryUseStamp;
  const char* desc = objectTable.GetEntryDesc(entry);
  char file[256] = {};
  if (objectTable.GetString("sFile", file, sizeof file, entry) != 0) {
    Error("3dObj '%s' (nr %i) without 'sFile' entry", desc, entry);
    return nullptr;
  }
  if (ItemObj* prototype = objectPrototypes[size_t(entry)].get())
    return create ? CopyFromPrototype(*prototype, world) : prototype;

  // The prototype stays in this local until it is complete. If a load throws midway, the slot is
  // still null and the next request starts over.
  auto prototype = std::make_unique<ItemObj>();
  prototype->world = &world;
  ItemObj& data = *prototype;
  auto model = std::make_shared<ObjectModel>();
  model->entry = entry;
  model->file = file;
  prototype->name = wString(file);
  EntryKeys keys(&objectTable, entry, prototype.get());
  keys.Keep("sFile", -1, std::string("\"") + file + "\"");

  float sysmem = 0;
  const int flags = keys.Num("sysmem", sysmem) && sysmem != 0 ? 16 : 0;
  model->scene.reset(LoadObjectScene(file, flags));
  String back;
  if (keys.Str("sFileBack", back)) {
    model->backScene.reset(LoadObjectScene(back.CStr(), flags));
    model->backFile = back;
    PrepareWorldObjectScene(*model->backScene, false);
  }
  // The mesh name alone makes the model a floor; the "floor" key of a world object can still
  // replace this value later.
  if (model->scene->FindMesh("FloorObject", 1)) data.floorMode = 2;
  CheckMeshBoneCount(*model->scene, file);
  PrepareWorldObjectScene(*model->scene, false);
  data.objectIndex = entry;

  // Scale, mirror, rotation and offset of both scenes.
  float scale = 1;
  // A missing key leaves the variable as it was, so the value set before each read is its default.
  // The same holds for the reads below.
  keys.Num("scale", scale);
  float s[3] = {scale, scale, scale};
  float s3[3];
  if (keys.Nums("scale3d", s3, 3) == 3)
    for (int i = 0; i < 3; ++i) {
      // The sign goes into the mirror and the size into the scene: scale 2 with scale3d -1, 1, 0.5
      // gives mirror x -1 and scene factors 2, 2, 1.
      Component(data.mirror, i) = s3[i] < 0 ? -1.0f : 1.0f;
      s[i] *= std::fabs(s3[i]);
    }
  // The second scene is null without "sFileBack", so each loop over the pair has to test for it.
  RVM_3dScene* scenes[2] = {model->scene.get(), model->backScene.get()};
  for (RVM_3dScene* scene : scenes)
    if (scene) scene->Scale(s[0], s[1], s[2]);
  float axis[3], rotAngle;
  // Both keys are needed; an axis without an angle turns nothing. Angles are given in degrees and
  // passed on in radians, 90 becoming about 1.5708.
  if (keys.Nums("RotAxis", axis, 3) == 3 && keys.Num("RotAngle", rotAngle))
    for (RVM_3dScene* scene : scenes)
      if (scene) scene->Rotate(Vec3{axis[0], axis[1], axis[2]}, rotAngle * kDegrees);
  float angle;
  // This turn is about z with the sign reversed, so "angle" 90 turns the opposite way to a
  // RotAngle of 90 about 0, 0, 1.
  if (keys.Num("angle", angle))
    for (RVM_3dScene* scene : scenes)
      if (scene) scene->Rotate(Vec3{0, 0, 1}, -angle * kDegrees);
  float pos[3];
  // The offset is passed on as written and comes after scaling and turning: with scale 2, a Pos of
  // 10 still moves the scene by 10.
  if (keys.Nums("Pos", pos, 3) == 3)
    for (RVM_3dScene* scene : scenes)
      if (scene) scene->Translate(pos[0], pos[1], pos[2]);
  const float itemScale = gameConstants.itemScale;
  data.scale = data.scale * itemScale;

  keys.Str("CenterObj", model->table.centerObjectName);
  float centerPos[3];
  if (keys.Nums("CenterPos", centerPos, 3) == 3) model->table.centerOffset = {centerPos[0], centerPos[1], centerPos[2]};
  // The model is attached before the next two calls because they are handed the object, not the
  // model, and have to reach the centre data and the shader parameters through it.
  data.model = model;
  prototype->SetCenterObject();
  ReadShaderParams(&objectTable, prototype.get(), entry);

  String sceneName;
  if (keys.Str("name", sceneName)) model->scene->SetObjectName(sceneName.CStr());
  float size = 32;
  keys.Num("size", size);
  // Size and height follow the global item scale like the drawn model: the default 32 at an item
  // scale of 0.5 becomes 16.
  prototype->size = size * itemScale;
  float height;
  if (keys.Num("height", height)) prototype->z = height * itemScale;
  float value;
  keys.Num("acSpd", data.animSpeed);
  // Without "acPoint1" the use animation ends at the scene's last animation time, which an
  // empty scene does not have.
  keys.Num("acPoint1", data.endFrame);
  keys.Num("acPoint0", data.startFrame);
  bool cycling = false;
  if (keys.Num("acCycle", value)) cycling = value != 0;
  data.loop = cycling ? 1 : 0;
  // PrepareWorldObjectScene switched looping on, so this has to come after it. Without "acCycle"
  // both the object and its scenes end up not looping.
  for (RVM_3dScene* scene : scenes)
    if (scene) scene->SetDoLoop(cycling ? 1 : 0);
  if (keys.Num("acRndStart", value)) data.randomStart = value != 0 ? 1 : 0;
  keys.Num("acStart", data.timeOffset);
  if (keys.Num("BackDraw", value)) prototype->backDraw = value;
  if (keys.Num("solid", value)) prototype->solid = value > 0 ? 1 : 0;
  if (keys.Num("opacity", value)) prototype->opacity = value;
  float shadowSize[2];
  // The setting is tested once, while the prototype is built; a stored prototype keeps its result
  // when the setting changes later.
  if (engineSettings.castShadows >= 2 && keys.Nums("ShadowSize", shadowSize, 2) == 2) {
    data.shadowBlur = 1.0f;
    keys.Num("ShadowBlur", data.shadowBlur);
    float dir[3] = {0.0f, 0.0f, 0.0f};
    keys.Nums("ShadowDir", dir, 3);
    String shadowFile;
    RVM_Gfx* gfx = g_Gfx;
    if (keys.Str("ShadowFile", shadowFile)) {
      if (gfx) {
        model->shadowTexture = std::make_unique<RVM_Texture>();
        gfx->LoadTexture(model->shadowTexture.get(), shadowFile.CStr());
      }
    } else {
      // The object's silhouette baked into a texture of its own (each side at most the
      // world's shadow texture size).
      float texSize[2] = {64.0f, 64.0f};
      keys.Nums("ShadowTexSize", texSize, 2);
      const int limit = world.shadowTextureSize;
      // Each side is limited by itself: 256 by 64 with a limit of 128 gives 128 by 64. A side of
      // zero or less skips the texture below.
      const int w = std::min(int(texSize[0]), limit), h = std::min(int(texSize[1]), limit);
      if (gfx && gfx->IsDeviceCreated() && w > 0 && h > 0) {
        model->shadowTexture = std::make_unique<RVM_Texture>();
        gfx->CreateTexture(model->shadowTexture.get(), w, h, 4, D3DFMT_R5G6B5, 1);
        // The silhouette is drawn from the scene as scaled, turned and moved above, so this step
        // must stay behind those. The blur is cut to a whole number here, 1.7 to 1.
        world.RenderObjectToTexture(model->shadowTexture.get(), model->scene.get(), int(data.shadowBlur), dir[0],
                                    dir[1], dir[2], shadowSize[0], shadowSize[1]);
      }
    }
    // This is a plain pointer into the model, which owns the texture; it is null when no texture
    // was made.
    data.shadowTexture = model->shadowTexture.get();
    data.shadowExtent[0] = shadowSize[0];
    data.shadowExtent[1] = shadowSize[1];
  }

  // The address is taken before the move, which leaves the local pointer empty.
  ItemObj* stored = prototype.get();
  objectPrototypes[size_t(entry)] = std::move(prototype);
  return create ? CopyFromPrototype(*stored, world) : stored;
}

// Follows an item's world-object name to that entry's "id", and the id to an entry of the 3D
// object table, whose index is the result. Both output pointers may be null, and they are written
// just when the whole chain succeeded.
int GameCtrl::FindWorldObjectForItem(const char* name, RVM_3dScene** scene, String* shader) {
  const int entry = FindWorldObjectIndex(name);
  if (entry < 0) {
    Error("World object '%s' not found (from item)", name ? name : "");
    return -1;
  }
  String type;
  if (worldObjectEntries.GetString("type", type, entry) != 0) {
    Warning("object %s has no 'type' entry", name);
    return -1;
  }
  if (!type.EqualsNoCase("object")) {
    Warning("object %s has invalid type %s", name, type.CStr());
    return 0;
  }
  String id;
  if (worldObjectEntries.GetString("id", id, entry) != 0) return -1;
  const int object = objectTable.FindEntry(id.CStr());
  if (object < 0) {
    Error("3dObject '%s' not found (item world object: '%s')", id.CStr(), name);
    return -1;
  }
  // Asking without create borrows the prototype instead of making an item nobody would free. The
  // scene handed out belongs to its model.
  ItemObj* prototype = Read3dObjectEntry(object, false);
  if (!prototype) return -1;
  if (scene) *scene = prototype->GetScene();
  if (shader) *shader = prototype->shaderName;
  return object;
}

// --- appearance readers ---------------------------------------------------------------------

void GameCtrl::ReadObjectAppearance(SceneObject* element, int entry) {
  if (!element) return;
  SceneObject& data = *element;
  EntryKeys keys(&worldObjectEntries, entry, element);
  float scale;
  // The factor multiplies what the element already has, usually from its prototype, so reading an
  // entry twice into one element would scale it twice.
  if (keys.Num("scale", scale)) data.scale = data.scale * scale;
  float s3[3];
  if (keys.Nums("scale3d", s3, 3) == 3)
    for (int i = 0; i < 3; ++i) {
      // Mirrors combine: an entry's negative x on a model already mirrored in x gives -1 times -1,
      // which is unmirrored again.
      Component(data.mirror, i) *= s3[i] < 0 ? -1.0f : 1.0f;
      Component(data.scale, i) *= std::fabs(s3[i]);
    }
  data.scale = data.scale * gameConstants.itemScale;
  // One factor for the radii, the root mean square of the x and y scales; z has no part in it.
  // Scales of 1 and 7 give the root of 50 / 2, which is 5.
  const float f = std::sqrt((data.scale.x * data.scale.x + data.scale.y * data.scale.y) / 2.0f);
  element->vsize *= f;
  element->size *= f;
  element->movementSize *= f;
  float colour[3];
  if (keys.Nums("DiffCol", colour, 3) == 3) data.diffuseColor = {colour[0], colour[1], colour[2]};
  if (keys.Nums("SpecCol", colour, 3) == 3) data.specularColor = {colour[0], colour[1], colour[2]};
  if (keys.Nums("AmbCol", colour, 3) == 3) data.ambientColor = {colour[0], colour[1], colour[2]};
  if (keys.Nums("EmiCol", colour, 3) == 3) data.emissiveColor = {colour[0], colour[1], colour[2]};
  // Red, green and blue bytes are packed from the top down with the highest byte 0: 0x10, 0x20,
  // 0x30 become 0x00102030. The shadow colour below uses the same order but sets that byte to
  // 0xff.
  if (keys.Nums("ColAdd", colour, 3) == 3)
    data.addedColor = uint32_t(EntryKeys::ColorByte(colour[0], true)) << 16 |
                      uint32_t(EntryKeys::ColorByte(colour[1], true)) << 8 | EntryKeys::ColorByte(colour[2], true);
  {
    // A placed object's own text cannot change the shader.
    ConfigFileReader* linked = worldObjectEntries.GetLinkedReader();
    worldObjectEntries.SetLinkedReader(nullptr);
    // The name is kept; it finds its shader once the shaders are loaded.
    String shaderName;
    if (keys.Str("shader", shaderName)) {
      if (ShaderTable::Instance().Exists()) data.SetShaderByName(shaderName, false);
      else data.shaderName = shaderName;
    }
    // The link has to be back before the next key is read. A return added inside this block would
    // leave the shared reader unlinked for later elements.
    worldObjectEntries.SetLinkedReader(linked);
  }
  float value;
  if (keys.Num("BlendType", value)) data.blendType = EntryKeys::Nearest(value);
  // A byte of the whole number: -1 is 255 (always translucent).
  if (keys.Num("NoTransparency", value)) data.noTransparency = uint8_t(EntryKeys::Nearest(value) & 0xff);
  if (keys.Num("AlphaThreshold", value)) data.alphaThreshold = uint8_t(std::clamp(EntryKeys::Nearest(value), 0, 255));
  if (keys.Num("CastShadow", value)) data.castShadow = EntryKeys::Nearest(value);
  if (keys.Nums("ShadowDir", colour, 3) == 3) data.shadowDir = {colour[0], colour[1], colour[2]};
  // The fallback is the size already multiplied by the factor above, while a written "ShadowSize"
  // is taken as it stands.
  if (!keys.Num("ShadowSize", value)) value = element->size;
  data.shadowSize = value;
  if (keys.Num("ShadowTexSize", value)) data.shadowTexSize = value;
  if (keys.Nums("ShadowCol", colour, 3) == 3)
    data.shadowColor = 0xff000000u | uint32_t(EntryKeys::ColorByte(colour[0], true)) << 16 |
                       uint32_t(EntryKeys::ColorByte(colour[1], true)) << 8 | EntryKeys::ColorByte(colour[2], true);
  float axis[3];
  if (keys.Nums("RotAxis", axis, 3) == 3) data.rotationAxis = {axis[0], axis[1], axis[2]};
  if (keys.Num("RotAngle", value)) data.rotationAngle = value * 0.017453292f;
  // Without "vsize" the visual radius is measured from the model.
  if (!keys.Has("vsize")) element->vsize = element->ComputeVisualSize();
  float rnd[2];
  if (keys.Nums("rndScale", rnd, 2) == 2) {
    // The first number is the middle and the second the spread: with 1 and 0.2, a random 0.75
    // gives 1 + 0.25 * 2 * 0.2 = 1.1.
    const float r = randomGenerator.NextFloat01();
    objectScaleFactor = rnd[0] + (r - 0.5f) * 2.0f * rnd[1];
  } else {
    // The factor is controller state and not part of the element, so without the key it must be
    // reset or the previous entry's value would remain.
    objectScaleFactor = 1.0f;
  }
  // These helpers write just when the key is present, so an absent one keeps the value the element
  // came with.
  auto flag = [&](const char* key, uint8_t& out) {
    float v;
    if (keys.Num(key, v)) out = EntryKeys::Nearest(v) != 0 ? 1 : 0;
  };
  auto byte = [&](const char* key, uint8_t& out) {
    float v;
    if (keys.Num(key, v)) out = uint8_t(std::clamp(EntryKeys::Nearest(v), 0, 255));
  };
  flag("visible", data.visible);
  if (keys.Num("highlight", value)) data.highlight = int16_t(std::clamp(EntryKeys::Nearest(value), -32768, 32767));
  byte("TerrainAlign", data.terrainAlign);
  if (keys.Num("ClickSize", value)) data.clickSize = value;
  // A strength from 0 to 1 is stored as a byte: 0.2 becomes 51, and 2 is held at 255.
  if (keys.Num("TerrainAlignStrength", value))
    data.terrainAlignStrength = uint8_t(std::clamp(EntryKeys::Nearest(value * 255.0f), 0, 255));
  if (keys.Num("FadeOutIfInView", value)) data.fadeOutIfInView = value;
  byte("EnvironmentObject", data.environmentObject);
  byte("FadeOutWithParent", data.fadeOutWithParent);
  byte("TransformWithParent", data.transformWithParent);
  if (keys.Num("billboard", value)) data.billboard = EntryKeys::Nearest(value);
  flag("LightFalloffApprox", data.lightFalloffApprox);
  keys.Num("DiscoverFadeOut", value);
  if (keys.Num("LightingVSize3DFactor", value)) data.lightingSizeFactor = value;
  if (keys.Num("floor", value)) data.floorMode = int16_t(std::clamp(EntryKeys::Nearest(value), -32768, 32767));
  if (keys.Num("canClimb", value)) element->canClimb = EntryKeys::Nearest(value) != 0;
  RVM_3dScene* scene = data.GetScene();
  ReadEmitEffects(data.emitters, &worldObjectEntries, entry, scene);
  if (element->GetType() == kElemItem) {
    if (auto* item = dynamic_cast<ItemObj*>(element)) flag("SimulateCreature", item->simulateCreature);
  }
  ReadIllumination(data.illumination, entry, &worldObjectEntries);
}

void GameCtrl::ReadShaderParams(ConfigFileReader* reader, SceneObject* object, int entry) {
  if (!reader || !object) return;
  SceneObject& data = *object;
  EntryKeys keys(reader, entry, object);
  String shaderName;
  if (keys.Str("shader", shaderName)) data.shaderName = shaderName;
  // The table can be null; the parameters are then read but stored nowhere.
  MeshVariantTable* variations = data.GetVariantTable();
  for (int n = 1; n <= 8; ++n) {
    float value;
    if (keys.Num("fParam", value, n) && variations) {
      // Parameters are numbered from 1 and stored from 0, so number 3 goes to slot 2. The set mark
      // tells a written 0 from an absent value.
      variations->floatParams[n - 1].value = value;
      variations->floatParams[n - 1].set = 1;
    }
    float v[3];
    if (keys.Nums("vParam", v, 3, n) == 3 && variations) {
      for (int i = 0; i < 3; ++i) variations->vectorParams[n - 1].value[i] = v[i];
      variations->vectorParams[n - 1].set = 1;
    }
  }
  float value, dir[3];
  if (keys.Num("AlphaThreshold", value)) data.alphaThreshold = uint8_t(std::clamp(EntryKeys::Nearest(value), 0, 255));
  if (keys.Nums("ShadowDir", dir, 3) == 3) data.shadowDir = {dir[0], dir[1], dir[2]};
}

void GameCtrl::ReadEmitEffects(DynaMem<EffectEmitterInfo, 2, 1>& emitters, ConfigFileReader* reader, int entry,
                               RVM_3dScene* scene) {
  if (!reader) return;
  EntryKeys keys(reader, entry, nullptr);
  // These three are read once without a number and shared by all trace effects of the entry.
  float lifeTime = 0.1f, texScale = 1.0f;
  bool traceFlag = false;
  keys.Num("TraceEffectLifeTime", lifeTime);
  keys.Flag("TraceEffectFlag", traceFlag);
  keys.Num("TraceEffectTexScale", texScale);
  for (int n = 1;; ++n) {
    String value;
    // The first missing number ends the list: with effects 1, 2 and 4, the fourth is not read.
    if (reader->GetString("EmitEffect", value, entry, n) != 0) break;
    EffectEmitterInfo info;
    // The six characters of the prefix are cut off and the rest names the texture, so
    // "trace:smoke" gives "smoke". Other values must name an effect the effect system knows.
    if (std::strncmp(value.CStr(), "trace:", 6) == 0) {
      info.traceTexture = value.CStr() + 6;
      info.traceFlag = traceFlag;
      info.traceLifeTime = lifeTime;
      info.traceTexScale = texScale;
      info.perTime = 0;
      // A default for traces, which is why "EmitEffectPerWay" is read after both branches and can
      // replace it.
      info.perWay = 0.3f;
      info.random = false;
    } else {
      info.effect = world.effectSystem.FindEffect(value.CStr());
      if (!info.effect) {
        Error("Effect '%s' not found (for emission)", value.CStr());
        continue;
      }
      keys.Flag("EmitEffectRand", info.random, n);
      keys.Num("EmitEffectPerTime", info.perTime, n);
    }
    keys.Num("EmitEffectPerWay", info.perWay, n);
    // The number follows the configuration, not the place in the list: if the second of three
    // effects is unknown and skipped, the others carry 0 and 2.
    info.emitterNumber = n - 1;
    info.entry = entry;
    keys.Nums("EmitEffectPos", info.position, 3, n);
    String object;
    if (keys.Str("EmitEffectObject", object, n)) {
      if (scene) {
        if (!scene->FindMesh(object.CStr(), 0))
          Warning("Could not find object '%s' in scene '%s' for effect emission", object.CStr(),
                  scene->GetObjectName().CStr());
      } else {
        info.objectName = object;
      }
    }
    emitters.Add(info);
  }
}

void GameCtrl::ReadIllumination(IlluminationData& part, int entry, ConfigFileReader* reader) {
  if (!reader) return;
  EntryKeys keys(reader, entry, nullptr);
  keys.Int("ConstantIllum", part.lightMode);
  bool fix;
  // An absent key leaves the element's own choice alone, while a written 0 switches it off.
  if (keys.Flag("FixIllum", fix)) part.ownLightOnly = fix ? 1 : 0;
  float colour[3];
  if (keys.Nums("IllumCol", colour, 3) == 3) {
    for (int i = 0; i < 3; ++i) part.ownColor[i] = EntryKeys::ColorByte(colour[i], true);
    part.ownColor[3] = 255;
    // A written colour turns this on even after "FixIllum" 0, so the colour has to be read after
    // that key.
    part.ownLightOnly = 1;
  }
  keys.Nums("IllumDir", part.ownDirection, 3);
  float ambient;
  if (keys.Num("AmbiIllum", ambient)) part.brightness = EntryKeys::ColorByte(ambient, true);
  keys.Str("NotIllumBy", part.filter);
}
