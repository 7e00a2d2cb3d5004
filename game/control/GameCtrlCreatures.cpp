// The creature entries of cfg\3dCreatures.cfg: the prototype of an entry (model scene, scale
// and orientation, its own animation-cycle set, effect slots, sounds, body-part variants,
// inventory, bone weights) built on first use and copied for every creature; and the combat
// settings that creature entries and world-object entries give a creature.
#include <cmath>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/NumericCast.h"
#include "core/Utf8.h"
#include "engine/effects/VisualEffectSystem.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/scene/RVM_SceneFile.h"
#include "game/control/EntryKeys.h"
#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"
#include "game/data/InventoryType.h"
#include "game/data/KI_Strategy.h"
#include "world/creatures/InputCtrl.h"

namespace {

constexpr float kDegrees = 0.017453292f;
// Keeps the object indices of creatures in a range of their own: entry 5 gets objectIndex 10005.
constexpr int kCreatureIndexBase = 10000;
constexpr int kVariants = MeshVariantTable::kSlots;

// Component i of a vector (0 x, 1 y, 2 z).
float& Component(Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// The program-wide use counter of creature entries.
uint32_t g_CreatureUseStamp = 0;

// The effect keys in reading order with their slots.
const struct {
  const char* key;
  int slot;
} kEffectKeys[] = {
    {"EffectSmallDamage", CreatureEffectSlots::kSmallDamage}, {"EffectMediumDamage", CreatureEffectSlots::kMediumDamage},
    {"EffectHeavyDamage", CreatureEffectSlots::kHeavyDamage}, {"EffectStun", CreatureEffectSlots::kStun},
    {"EffectBlock", CreatureEffectSlots::kBlock},             {"EffectInflamed", CreatureEffectSlots::kInflamed},
    {"EffectWeakened", CreatureEffectSlots::kWeakened},       {"EffectStealLife", CreatureEffectSlots::kStealLife},
    {"EffectLevelUp", CreatureEffectSlots::kLevelUp},         {"EffectShadowRun", CreatureEffectSlots::kShadowRun},
    {"EffectPoisonWeapon", CreatureEffectSlots::kPoisonWeapon},
    {"EffectComboReplace", CreatureEffectSlots::kComboReplace}, {"EffectShield", CreatureEffectSlots::kShield},
    {"EffectHeal", CreatureEffectSlots::kHeal},
};

// Mesh variant keys in reading order with their rows of the variant table.
const struct {
  const char* key;
  int slot;
} kMeshVariantKeys[] = {{"MeshLowerBody", 1}, {"MeshUpperBody", 0}, {"MeshHead", 2}, {"MeshHands", 3},
                        {"MeshHair", 4},      {"MeshBelt", 5},      {"MeshBeard", 6}, {"MeshEyeGlow", 7}};
const struct {
  const char* key;
  int slot;
} kTextureVariantKeys[] = {{"TextureBoots", 2}, {"TextureLowerBody", 1}, {"TextureHead", 3},
                           {"TextureHands", 4}, {"TextureUpperBody", 0}, {"TextureBeard", 7},
                           {"TextureBelt", 6},  {"TextureHair", 5},      {"TextureEyeGlow", 8}};

// The creature's body-part variation keys, in the order of its variation slots (slot 3 of the
// meshes has no key).
const char* const kMeshVariationKeys[kBodyPartCount] = {
    "MeshUpperBody", "MeshLowerBody", "MeshHands", "MeshHead", nullptr, "MeshBeard", "MeshHair", "MeshBelt",
    "MeshEyeGlow"};
// Lines up with the mesh list place by place: the fifth key, null there, is TextureBoots here, so
// one part number serves both lists.
const char* const kTextureVariationKeys[kBodyPartCount] = {
    "TextureUpperBody", "TextureLowerBody", "TextureHands", "TextureHead", "TextureBoots",
    "TextureBeard",     "TextureHair",      "TextureBelt",  "TextureEyeGlow"};

// A new creature that takes the prototype's model and values.
void CopyFromPrototype(const CreatureObj& prototype, CreatureObj& creature) { prototype.CopyInto(&creature); }

}  // namespace

// --- creature entries -----------------------------------------------------------------------

void GameCtrl::SetCharacterLevel(CreatureObj* creature, int level) {
  if (creature) creature->SetCharacterLevel(level);
}

// Returns null after an error, otherwise the new creature. The prototype stays in
// creaturePrototypes and is never handed out itself. worldEntry, if not negative, supplies the
// place named in the error and the NetSync value; owner, if not negative, is the index of an input
// controller and counts only when addToWorld is set.
CreatureObj* GameCtrl::ReadCreatureEntry(const char* name, int worldEntry, int owner, bool addToWorld) {
  const int entry = name && *name ? creatureTable.FindEntry(name) : -1;
  // Null, empty and unknown names all arrive here as -1. The upper bound keeps the index valid for
  // creaturePrototypes.
  if (entry < 0 || entry >= int(creaturePrototypes.size())) {
    // The world-object entry that names the creature is where the name must be mended.
    if (worldEntry >= 0)
      Error("%s: Creature '%s' not found", worldObjectEntries.PlaceOf(worldEntry, "id").CStr(), name ? name : "");
    else
      Error("Creature '%s' not found", name ? name : "");
    return nullptr;
  }
  // Stamped on every request, also when the prototype already exists, so a higher stamp means a
  // more recent use.
  creatureStamps[size_t(entry)] = ++g_CreatureUseStamp;
  char file[256] = {};
  if (creatureTable.GetString("sFile", file, sizeof file, entry) != 0) {
    Error("%s: Character entry 'sFile' not found", creatureTable.PlaceOf(entry).CStr());
    return nullptr;
  }

  // The prototype is built in a local pointer and moved into its slot only as the last step. An
  // early return, as for a missing acSet, therefore leaves the slot empty and the next request
  // builds it from the beginning.
  if (!creaturePrototypes[size_t(entry)]) {
    ConfigFileReader& reader = creatureTable;
    std::unique_ptr<CreatureObj> prototype(NewCreatureObj());
    CreatureObj& proto = *prototype;
    SceneObject& data = proto;
    auto model = std::make_shared<ObjectModel>();
    auto type = std::make_shared<CreatureModelData>();
    model->entry = entry;
    model->file = file;
    type->entry = entry;
    proto.creatureEntry = entry;
    data.objectIndex = entry + kCreatureIndexBase;
    proto.name = wString(file);
    EntryKeys keys(&reader, entry, &proto);
    keys.Keep("sFile", -1, std::string("\"") + file + "\"");

    // The model scene.
    model->scene.reset(LoadObjectScene(file, 0));
    RVM_3dScene& scene = *model->scene;
    CheckMeshBoneCount(scene, file);
    PrepareWorldObjectScene(scene, true);

    // Scale, mirror, orientation and offset.
    float scale = 1;
    keys.Num("scale", scale);
    float s3[3];
    // The sign and the amount go to different fields: a scale3d of -2, 1, 1 flips mirror.x and
    // doubles scale.x. Fewer than three numbers change nothing.
    if (keys.Nums("scale3d", s3, 3) == 3)
      for (int i = 0; i < 3; ++i) {
        Component(data.mirror, i) *= s3[i] < 0 ? -1.0f : 1.0f;
        Component(data.scale, i) *= std::fabs(s3[i]);
      }
    // Combines the entry's own scale with the global one and is used again for SortPos and the
    // cycle set, so that these fit the scaled model. With scale 1.5 and creatureScale 2 it is 3,
    // and a SortPos of 4 becomes 12.
    const float sceneScale = scale * gameConstants.creatureScale;
    float sortPos[3];
    if (keys.Nums("SortPos", sortPos, 3) == 3)
      for (int i = 0; i < 3; ++i) Component(data.sortPos, i) = sortPos[i] * sceneScale;
    // The order of scale, rotation and translation matters. Pos comes last and is not multiplied
    // by sceneScale, unlike SortPos, so it is given in final units.
    scene.Scale(sceneScale, sceneScale, sceneScale);
    float angle = 0;
    if (keys.Num("angle", angle)) scene.Rotate(Vec3{0, 0, 1}, -angle * kDegrees);
    float pos[3];
    if (keys.Nums("Pos", pos, 3) == 3) scene.Translate(pos[0], pos[1], pos[2]);
    String sceneName;
    if (keys.Str("name", sceneName)) scene.SetObjectName(sceneName.CStr());

    // The animation-cycle set, copied for this model.
    String acSet;
    // acSet is the one key after sFile whose absence stops the build; an unknown set name is only
    // reported.
    if (!keys.Str("acSet", acSet)) {
      Error("%s: Creature %i without acSet entry", reader.PlaceOf(entry).CStr(), entry);
      return nullptr;
    }
    type->cycleScale = 1;
    keys.Num("acScale", type->cycleScale);
    float acRot = 0;
    keys.Num("acRot", acRot);
    // A set that the cycles file lacks is reported at the creature entry that names it.
    if (aniCycleReader.FindEntry(acSet.CStr()) < 0)
      Error("%s: Anicycle '%s' not found", reader.PlaceOf(entry, "acSet").CStr(), acSet.CStr());
    // A copy, not a reference: the walk-back values written further down must not reach the shared
    // set, which other creatures may name too.
    type->cycleSet = std::make_unique<AniCycleSet>(*GetAniCycleSet(ReadAnicycleSet(acSet.CStr())));
    // The model was turned by -angle, so the cycles take the same turn on top of their own acRot.
    // With acRot 0 and angle 90 the result is about -1.5708 radians.
    type->cycleSetRotation = (acRot - angle) * kDegrees;
    type->cycleSetScale = sceneScale;
    // Must be set before ReadCreatureAttackData, which reaches the cycle set through typeData to
    // check the idle cycles and to read the speed of cycle 0.
    proto.typeData = type;
    data.model = model;

    ReadShaderParams(&reader, &proto, entry);
    proto.ResetStrategyState();
    // The prototype takes no area level, since it serves creatures in every area; its level comes
    // from the entry alone. Defaults are filled in here, so that copies start with complete speeds
    // and idle cycles.
    ReadCreatureAttackData(&proto, &reader, entry, false, true, false);

    // Without a walk-back cycle of its own the creature walks back with the walk cycle's values.
    AniCycleSet& cycles = *type->cycleSet;
    // The cycle counts as missing only if it has no file and neither movement nor rotation. Any
    // one of these keeps all its values. The file itself is not copied from the walk cycle, just
    // time, movement and rotation.
    if (!cycles.cycles[131].HasFile() && cycles.movement[131] == 0 && cycles.rotation[131] == 0) {
      cycles.intTime[131] = cycles.intTime[AniCycleSet::kWalk];
      cycles.movement[131] = cycles.movement[AniCycleSet::kWalk];
      cycles.rotation[131] = cycles.rotation[AniCycleSet::kWalk];
    }

    // The centre name and offset have to be read before the effect slots, which fall back on them
    // below.
    keys.Str("CenterObj", model->table.centerObjectName);
    float centerPos[3];
    if (keys.Nums("CenterPos", centerPos, 3) == 3) model->table.centerOffset = {centerPos[0], centerPos[1], centerPos[2]};

    // Effect slots and the creature model's own sounds.
    CreatureEffectSlots& effects = type->effects;
    for (const auto& effect : kEffectKeys) ReadEffectSlot(this, effect.key, effects.slots[effect.slot], &reader, entry);
    // The global value is the default, and the entry's key, if present, replaces it.
    effects.clickPlaneAboveTerrain = gameConstants.clickPlaneAboveTerrain;
    keys.Num("ClickPlaneAboveTerrain", effects.clickPlaneAboveTerrain);
    // A dedicated server skips sounds, effect placement and body-part variants; the combat values,
    // inventory and sizes around this block are read on every host.
    if (!IsDedicatedServer()) {
      keys.Str("sndLevelUp", effects.levelUpSound);
      keys.Str("sndDodge", effects.dodgeSound);
      keys.Str("sndJump", effects.jumpSound);
      for (int n = 1; n <= CreatureEffectSlots::kFootStepCount; ++n) keys.Str("sndFootStep", effects.footStepSounds[n - 1], n);

      // Effects without a place of their own sit at the model's centre.
      for (auto& slot : effects.slots)
        for (int i = 0; i < slot.GetCount(); ++i) {
          VisualEffectIntern& effect = *slot.GetAt(i);
          // The centre is used only if the effect has neither an object nor an offset. An effect
          // with an offset but no object keeps it and gets no mesh. An effect with an object and a
          // zero offset stays at that object.
          if (effect.objectName.IsEmpty() && effect.position[0] == 0 && effect.position[1] == 0 &&
              effect.position[2] == 0) {
            for (int k = 0; k < 3; ++k) effect.position[k] = Component(model->table.centerOffset, k);
            effect.objectName = model->table.centerObjectName;
          }
          // The name can still be empty here if the entry has no CenterObj; such an effect is not
          // looked up and gives no warning.
          if (effect.objectName.IsEmpty()) continue;
          effect.mesh = scene.GetObjectByName(effect.objectName.CStr(), 1);
          if (!effect.mesh)
            Warning("Object '%s' not found in scene '%s' for effect", effect.objectName.CStr(),
                    scene.GetObjectName().CStr());
        }

      // Body-part mesh and texture variants.
      MeshVariantTable& variants = model->table;
      // File numbers start at 1 and table places at 0: MeshHead with number 3 goes to
      // meshes[2][2]. Gaps are allowed, because every number up to kVariants is tried.
      for (int n = 1; n <= kVariants; ++n)
        for (const auto& variant : kMeshVariantKeys) {
          String meshName;
          if (keys.Str(variant.key, meshName, n)) variants.meshes[variant.slot][n - 1].name = meshName;
        }
      for (const auto& variant : kTextureVariantKeys)
        ReadTextureVariants(&reader, variant.key, entry, variants.textures[variant.slot]);
    }

    // Inventory.
    float inv[2];
    // Two numbers give a grid, one number a plain slot count, and anything else the default of 6
    // slots.
    const int invCount = keys.Nums("invSize", inv, 2);
    if (invCount == 2) {
      const int w = TruncateToInt(inv[0]), h = TruncateToInt(inv[1]);
      // Both sides are cut to whole numbers first, so 5 and 4.9 make 5 by 4, which is 20 slots.
      // The product is taken in double because two large ints could overflow. A side of 0 or less
      // gives 0 slots.
      proto.CreateInventory(w > 0 && h > 0 ? TruncateToInt(double(w) * double(h)) : 0);
      proto.GetInventory()->gridWidth = w;
      proto.GetInventory()->gridHeight = h;
    } else if (invCount == 1) {
      // A single number that truncates to 0 or less creates no inventory.
      if (TruncateToInt(inv[0]) > 0) proto.CreateInventory(TruncateToInt(inv[0]));
    } else {
      proto.CreateInventory(6);
    }
    if (Inventory* inventory = proto.GetInventory()) {
      String invType;
      keys.Str("invType", invType);
      // A missing invType selects the default kind. An unknown one is reported, leaves the kind at
      // 0 and does not stop the build.
      if (invType.IsEmpty()) inventory->kind = Inventory::kKindDefault;
      else if (invType.EqualsNoCase("Character")) inventory->kind = Inventory::kKindCharacter;
      else if ((inventory->kind = ParseInventoryType(invType.CStr())) == 0)
        Error("%s: Invalid inventory type for creature '%s'", reader.PlaceOf(entry, "invType").CStr(),
              reader.GetEntryDesc(entry));
    }

    // Size and the rest.
    float size = 32;
    keys.Num("size", size);
    // Starts from size, so an entry without MovementSize moves with its full size. Both are
    // multiplied by creatureScale but not by the entry's own scale: size 40 with creatureScale 0.5
    // gives 20, whatever "scale" says.
    float movementSize = size;
    keys.Num("MovementSize", movementSize);
    proto.size = size * gameConstants.creatureScale;
    proto.movementSize = movementSize * gameConstants.creatureScale;
    float height;
    if (keys.Num("height", height)) proto.SetZ(height);
    proto.SetCenterObject();
    if (!IsDedicatedServer()) {
      proto.FindMeshes();
      ReadEmitEffects(data.emitters, &reader, entry, &scene);
    }
    bool flag;
    if (keys.Flag("NoCollisions", flag)) proto.noCollisions = flag ? 1 : 0;
    String picture;
    if (keys.Str("DlgPic", picture)) proto.dlgPic = picture;
    // The model's own animation, as the five base cycles.
    RVM_AniCycle own;
    // Taken from the scene after it was scaled, turned and moved, so the base cycles match the
    // model as it is used.
    RVM_SceneToAniCycle(scene, own, 0.0f, 100.0f);
    own.SetCycleName("*NoName*");
    for (RVM_AniCycle& base : type->baseCycles) RVM_AniCycle::CopyFrom(own, base, 1);
    type->boneWeights.CollectBones(scene);
    if (keys.Str("BoneWeightTable", type->boneWeightTable))
      UseBoneWeightTable(&type->boneWeights, type->boneWeightTable.CStr());
    else
      UseBoneWeightTable(&type->boneWeights, nullptr);
    proto.world = &world;
    // From now on requests for this entry skip the whole block and only copy.
    creaturePrototypes[size_t(entry)] = std::move(prototype);
  }

  // A new creature copied from the prototype.
  const CreatureObj& prototype = *creaturePrototypes[size_t(entry)];
  std::unique_ptr<CreatureObj> creature(NewCreatureObj());
  CopyFromPrototype(prototype, *creature);
  creature->world = &world;
  // The animation channels play the type's cycles from the start: a cycle the network (or a
  // script) starts before the creature's own first animation finds its row.
  creature->AttachChannelsToCycleSet();
  int netSync = 0;
  // NetSync belongs to the placement, so it is set on the copy and leaves the prototype unchanged.
  if (worldEntry >= 0 && worldObjectEntries.GetInt("NetSync", netSync, worldEntry) == 0)
    creature->netSync = uint8_t(netSync);
  // The caller owns the creature in this case, as it is released without being given to the world.
  if (!addToWorld) return creature.release();

  CreatureObj* added = creature.release();
  if (world.AddObj(added, 1, false) < 0) return nullptr;
  if (owner >= 0) {
    if (owner >= GetInputCtrlCount()) {
      Error("Owner does not exist !");
      return nullptr;
    }
    GetInputCtrl(owner)->AddElement(added);
  }
  return added;
}

void GameCtrl::ReadEffectSlot(GameCtrl* controller, const char* key, DynaMem<VisualEffectIntern, 4, 1>& slot,
                              ConfigFileReader* reader, int entry) {
  // Fills a slot with all the effects listed under one key. An effect's position, object and child
  // flag are read under the same number as the effect itself, so EffectHeal number 2 goes with
  // EffectHealPos number 2.
  if (!reader || !key) return;
  const bool server = controller && controller->IsDedicatedServer();
  const std::string name(key);
  for (int suffix = -1;; ++suffix) {
    String value;
    if (reader->GetString(key, value, entry, suffix) != 0) {
      // The key without a number (-1) and number 0 may both be absent. From 1 on the first gap
      // ends the list: with numbers 1, 2 and 4 present, 4 is never read.
      if (suffix <= 0) continue;
      break;
    }
    // An empty value adds no effect but does not end the list either, so later numbers are still
    // read.
    if (value.IsEmpty()) continue;
    VisualEffectIntern effect;
    // A server still adds an entry for each named effect, just without its details, so the slot
    // holds the same number of effects on server and client.
    if (!server) {
      if (controller) effect.effect = controller->world.effectSystem.FindEffect(value.CStr());
      reader->GetFloatList((name + "Pos").c_str(), effect.position, 3, entry, suffix);
      reader->GetString((name + "Object").c_str(), effect.objectName, entry, suffix);
      double child;
      if (reader->GetDouble((name + "Child").c_str(), child, entry, suffix) == 0)
        effect.child = EntryKeys::Nearest(float(child)) != 0 ? 1 : 0;
      if (controller && controller->engineSettings.preload && effect.effect)
        controller->world.effectSystem.PrepareEffect(effect.effect);
    }
    slot.Add(effect);
  }
}

void GameCtrl::ReadTextureVariants(ConfigFileReader* reader, const char* key, int entry,
                                   TextureSetEntry* slots) {
  // slots must point to at least kVariants entries, since all of them are visited.
  if (!reader || !key || !slots) return;
  static const char* const kForms[TextureSetEntry::kFileCount] = {"", "_spec", "_selfillum", "_light", "_opa"};
  for (int n = 1; n <= kVariants; ++n)
    for (int form = 0; form < TextureSetEntry::kFileCount; ++form)
      reader->GetString((std::string(key) + kForms[form]).c_str(), slots[n - 1].files[form], entry, n);
}

// --- combat settings ------------------------------------------------------------------------

void GameCtrl::ReadCreatureAttackData(CreatureObj* creature, ConfigFileReader* reader, int entry, bool applyAreaLevel,
                                      bool fillDefaults, bool skipCycleSettings) {
  // An absent key leaves its field as it was, apart from the derived values below. That lets an
  // entry be read over a creature that already has values and change just what it names.
  // fillDefaults derives absent speeds and idle cycles from related ones, and skipCycleSettings
  // leaves out idle cycles and body-part variations.
  if (!creature || !reader) return;
  CreatureObj& c = *creature;
  EntryKeys keys(reader, entry, creature);
  float value;

  float levelRel = 0;
  keys.Num("levelRel", levelRel);
  int levelAdd = 0;
  keys.Int("levelAdd", levelAdd);
  int level;
  // Sums of levels from files stop at the int range.
  if (keys.Int("level", level)) {
    // A fixed level wins over the area level, and levelRel then has no effect. Level 10 with
    // levelAdd 5 gives 15.
    SetCharacterLevel(creature, TruncateToInt(double(level) + double(levelAdd)));
  } else if (applyAreaLevel) {
    const int areaLevel = TruncateToInt(double(GetAreaLevel(levelRel)) + double(levelAdd));
    // A result of 1 is not applied, so the creature keeps the level it already has.
    if (areaLevel != 1) SetCharacterLevel(creature, areaLevel);
  }
  if (keys.Num("AttackAndMove", value)) c.attackAndMove = value != 0 ? 1 : 0;
  // Numbered from 0; the first missing number ends the reading, and the attacks after it keep
  // their values.
  for (int i = 0; i < CreatureObj::kWeaponAttackCount; ++i)
    if (!keys.Int("WeaponAttack", c.weaponAttack[i], i)) break;
  TransformableAttribute hitp;
  const bool hasHitp = GetAttributeFunctionValue("hitp", reader, hitp, entry);
  float hitpValue = 0;
  if (hasHitp) {
    keys.Keep("hitp", -1, FormatTrimmedDouble(hitp.value).CStr());
    // The function gets the creature itself, so this must come after the level has been set above.
    hitpValue = ApplyCreatureAttributeFunction(hitp.function.CStr(), hitp.value, creature);
    c.SetMaxHealth(hitpValue);
  }
  bool flag;
  if (keys.Flag("BossMonster", flag)) c.bossMonster = flag;
  float colour[3];
  // Packed as alpha, red, green, blue from the top byte down, with alpha always full. Fewer than
  // three numbers leave the colour unchanged.
  if (keys.Nums("GuiColor", colour, 3) == 3)
    c.guiColor = 0xFF000000u | uint32_t(EntryKeys::ColorByte(colour[0], true)) << 16 |
                 uint32_t(EntryKeys::ColorByte(colour[1], true)) << 8 | uint32_t(EntryKeys::ColorByte(colour[2], true));
  if (keys.Flag("CauseFightMusic", flag)) c.causeFightMusic = flag;
  keys.Num("freezeTimeModify", c.freezeTimeModify);
  keys.Num("stunTimeModify", c.stunTimeModify);
  keys.Int("Immunity", c.immunity);
  if (applyAreaLevel) {
    // A placement's own "Immunity" leaves the health as the entry gives it.
    ConfigFileReader* linked = reader->GetLinkedReader();
    double immunity;
    // Scales the maximum that hitp has just set: 200 with monsterHealth 1.5 and 50 becomes 350. A
    // reader without a linked reader is scaled as well.
    if (!linked || linked->GetDouble("Immunity", immunity, -1) != 0)
      c.SetMaxHealth(c.GetMaxHealth(0) * world.monsterHealth[0] + world.monsterHealth[1]);
  }
  // Sets the maximum and the current mana together, so the creature starts full.
  if (keys.Num("mana", value)) {
    c.SetMaxMana(value);
    c.mana = value;
  }
  if (!keys.Num("health", c.health)) c.health = hasHitp ? hitpValue : c.GetMaxHealth(1);
  keys.Int("CombatMode", c.combatMode);
  if (keys.Flag("ReceiveDamage", flag)) c.receiveDamage = flag;
  keys.Num("AttackModeDuration", c.attackModeDuration);
  if (keys.Num("AngleFront", value)) c.angleFront = value * kDegrees;
  ReadCreatureDefence(reader, entry, creature);
  if (keys.Num("CanEquip", value)) c.canEquip = value > 0 ? 1 : 0;
  keys.Num("spdDodge", c.spdDodge);
  keys.Num("spdJump", c.spdJump);
  keys.Num("spdJumpSide", c.spdJumpSide);
  keys.Num("spdJumpBack", c.spdJumpBack);
  const bool hasMove = keys.Num("spdMove", c.moveSpeed);
  keys.Num("spdMoveSlowWalk", c.spdMoveSlowWalk);
  // An entry that gives spdMove recomputes every speed it does not name, even without
  // fillDefaults. An entry with neither leaves the other speeds as they were.
  const bool derive = fillDefaults || hasMove;
  if (!keys.Num("spdMoveBack", c.spdMoveBack) && derive) c.spdMoveBack = c.moveSpeed;
  if (!keys.Num("spdMoveSide", c.spdMoveSide) && derive) c.spdMoveSide = c.moveSpeed;
  if (!keys.Num("spdMoveCombat", c.spdMoveCombat) && derive) c.spdMoveCombat = c.moveSpeed;
  // The combat speeds follow the values settled just above, so the order counts. With spdMove 100
  // and spdMoveBack 60, back combat becomes 60, while side, combat and side combat become 100.
  if (!keys.Num("spdMoveBackCombat", c.spdMoveBackCombat) && derive) c.spdMoveBackCombat = c.spdMoveBack;
  if (!keys.Num("spdMoveSideCombat", c.spdMoveSideCombat) && derive) c.spdMoveSideCombat = c.spdMoveSide;
  keys.Num("spdRot", c.spdRot);
  keys.Num("maxAccel", c.maxAccel);
  if (GetAttributeFunctionValue("expKill", reader, c.expKill, entry))
    keys.Keep("expKill", -1, FormatTrimmedDouble(c.expKill.value).CStr());
  if (GetAttributeFunctionValue("expDamage", reader, c.expDamage, entry)) {
    keys.Keep("expDamage", -1, FormatTrimmedDouble(c.expDamage.value).CStr());
    // Experience per point of damage; a creature without health gives none.
    const float maxHealth = c.GetMaxHealth(0);
    // Needs the final maximum health, so it must stay below the hitp and area steps. An expDamage
    // of 500 on 200 health gives 2.5 per point.
    c.expDamage.value = maxHealth > 0 ? c.expDamage.value / maxHealth : 0.0f;
  }
  static const char* const kSoundKeys[CreatureObj::kCreatureSoundCount] = {"sndDie",  "sndHit",  "sndSpotEnemy",
                                                                          "sndBlock", "sndMove", "sndBored"};
  for (int i = 0; i < CreatureObj::kCreatureSoundCount; ++i) keys.Str(kSoundKeys[i], c.creatureSounds[i]);
  FindSound(c.creatureSounds, CreatureObj::kCreatureSoundCount);
  // This key and AttackIsMove can only switch the flag on; a value of 0 does not clear one that is
  // already set.
  if (keys.Num("immortal", value) && value > 0) c.immortal = 1;
  if (keys.Num("AttackIsMove", value) && value > 0) c.attackIsMove = 1;
  keys.Int("CastShadow", c.castShadow);
  if (keys.Flag("IsFlying", flag)) c.isFlying = flag;
  keys.Int("CharacterClass", c.characterClass);
  keys.Int("TradeGold", c.tradeGold);
  keys.Num("TradeRate", c.tradeRate);
  keys.Num("opacity", c.opacity);
  keys.Num("CommRadius", c.commRadius);
  String strategy;
  if (keys.Str("strategy", strategy)) {
    // A strategy the strategy file lacks is reported at the entry that names it.
    if (!world.GetStrategyEntry(strategy.CStr(), false))
      Error("%s: Strategy entry '%s' not found", reader->PlaceOf(entry, "strategy").CStr(), strategy.CStr());
    // The old strategy state is cleared before the new strategy is set, and only if the entry
    // names one, so other entries keep the strategy in place.
    c.ResetStrategyState();
    c.SetStrategyByName(strategy.CStr(), true);
  }
  keys.Num("HardHitTime", c.hardHitTime);
  const bool hasRadius = keys.Num("AttackRadius", c.attackRadius);
  // The back radius follows the front one only if this same entry gives AttackRadius.
  if (!keys.Num("AttackRadiusBack", c.attackRadiusBack) && hasRadius) c.attackRadiusBack = c.attackRadius;

  if (!skipCycleSettings) {
    keys.Int("BoredCycleOnDead", c.boredCycleOnDead);
    keys.Num("HardHit", c.hardHit);
    // Points into the creature's own array, so the reads below write straight to it.
    int16_t* bored = c.boredCycles;
    keys.Int("BoredCycle", bored[CreatureObj::kBored]);
    keys.Int("BoredCycleDialog", bored[CreatureObj::kBoredDialog]);
    keys.Int("BoredCycleStaffDialog", bored[CreatureObj::kBoredStaffDialog]);
    // Absent cycles of a creature entry follow the one they vary.
    const struct {
      const char* key;
      int kind, from;
    } derived[] = {{"BoredCycleExhausted", CreatureObj::kBoredExhausted, CreatureObj::kBored},
                   {"BoredCycleVeryExhausted", CreatureObj::kBoredVeryExhausted, CreatureObj::kBoredExhausted},
                   {"BoredCycleStaff", CreatureObj::kBoredStaff, CreatureObj::kBored},
                   {"BoredCycleStaffExhausted", CreatureObj::kBoredStaffExhausted, CreatureObj::kBoredStaff},
                   {"BoredCycleStaffVeryExhausted", CreatureObj::kBoredStaffVeryExhausted,
                    CreatureObj::kBoredStaffExhausted},
                   {"BoredCyclePose", CreatureObj::kBoredPose, CreatureObj::kBored},
                   {"BoredCycleStaffPose", CreatureObj::kBoredStaffPose, CreatureObj::kBoredStaff}};
    // The table order matters, as a row may build on an earlier one. With just BoredCycle 3 and
    // BoredCycleStaff 7, both exhausted cycles and the pose become 3, and their staff forms become
    // 7.
    for (const auto& d : derived)
      if (!keys.Int(d.key, bored[d.kind]) && fillDefaults) bored[d.kind] = bored[d.from];
    // Variations are stored minus 1 (0: none).
    const std::string creatureName = WideToUtf8(c.name.CStr());
    for (int part = 1; part <= kBodyPartCount; ++part) {
      int v;
      // A part whose mesh key is null is passed over and keeps its variation.
      if (kMeshVariationKeys[part - 1] && keys.Int(kMeshVariationKeys[part - 1], v)) {
        if (v - 1 < -1 || v - 1 > MeshVariantTable::kMaxVariant)
          c.Error("Invalid mesh variation number: %i for '%s'", v - 1, creatureName.c_str());
        c.SetMeshVariant(v - 1, part);
      }
    }
    for (int part = 1; part <= kBodyPartCount; ++part) {
      int t;
      if (keys.Int(kTextureVariationKeys[part - 1], t)) {
        if (t - 1 < -1 || t - 1 > MeshVariantTable::kMaxVariant)
          c.Error("Invalid texture variation number: %i for '%s'", t - 1, creatureName.c_str());
        c.SetMeshTexture(t - 1, part);
      }
    }
    float randFactor = 0.15f;
    const bool hasRandFactor = keys.Num("acBoredRandFactor", randFactor);

    // The idle cycles must exist in the creature's cycle set.
    const AniCycleSet* set = c.typeData ? c.typeData->cycleSet.get() : nullptr;
    if (set) {
      const char* const messages[3] = {"Invalid bored cycle specified: %i (%s:'%s')",
                                       "Invalid exhausted bored cycle specified: %i (%s:'%s')",
                                       "Invalid very exhausted bored cycle specified: %i (%s:'%s')"};
      // Relies on the exhausted and very exhausted kinds following directly after kBored and after
      // kBoredStaff.
      for (int first : {int(CreatureObj::kBored), int(CreatureObj::kBoredStaff)})
        for (int k = 0; k < 3; ++k) {
          const int cycle = bored[first + k];
          // Idle cycles count from 1 here: with boredCount 4 the numbers up to 4 pass and 5 is
          // reported. The value is kept in either case.
          if (cycle - 1 >= set->boredCount) Error(messages[k], cycle, reader->GetFileName(), reader->GetEntryDesc(entry));
        }
    }
    c.SelectDefaultMeshes();
    if (hasRandFactor || fillDefaults) {
      const float speed = set ? set->cycles[0].speed : 1.0f;
      // Spreads the idle speed evenly around the cycle's own, so creatures do not all move in
      // step. With the default 0.15 the factor runs from 0.85 to 1.15, and a random value of 0.5
      // gives exactly the cycle's speed.
      c.boredCycleScale = speed * (1.0f - randFactor + 2.0f * randFactor * float(RandomFloat01()));
    }
  }

  keys.Nums("sndBoredTime", c.sndBoredTime, 2);
  // Drawn anew on every call, whether or not sndBoredTime was given, so the first idle sound falls
  // somewhere between 0 and the second time.
  c.boredSoundTimer = c.sndBoredTime[1] * float(RandomFloat01());
  const std::string curveName = WideToUtf8(c.name.CStr());
  if (ReadBezierSpline(reader, curveName.c_str(), c.damFactorAngle, "damFactorAngle", entry))
    keys.Keep("damFactorAngle", -1, std::to_string(c.damFactorAngle.GetKeyCount()) + " keys");
  keys.Int("TerrainAlign", c.terrainAlign);
  // Given in degrees and stored in radians, like AngleFront: 15 becomes about 0.262.
  if (keys.Num("PathfindingTargetApproachTolerance", value)) c.pathfindingTargetApproachTolerance = value * kDegrees;
}
