#pragma once
// An element drawn from a shared 3D scene: items and creatures. Besides the generic element it
// carries everything about the model: scale and mirror, material colours, shader, blend type
// and transparency rules, terrain alignment and billboarding, shadow settings, emitters, bone
// children, the body-part mesh and texture selection, and the protocol that writes the
// object's placement into the shared scene for one draw and takes it out again.

#include <cstdint>
#include <memory>

#include "core/DynaMem.h"
#include "core/SmartPtr.h"
#include "core/String.h"
#include "core/Vector.h"
#include "engine/scene/RVM_3dObject.h"
#include "engine/effects/TraceEffectSet.h"
#include "game/data/EffectEmitterInfo.h"
#include "world/objects/LightCacheRef.h"
#include "world/objects/LightIlluminationListData.h"
#include "world/objects/ObjectModel.h"
#include "world/objects/WorldElem.h"

class ShaderParamSet;
class RVM_3dScene;
class RVM_Texture;

// The configured lighting of an object: how it takes the level's light, its own colour and
// direction, its brightness and the lights that do not reach it.
struct IlluminationData {
  uint8_t lightMode = 0;               // "ConstantIllum"
  uint8_t ownLightOnly = 0;            // "FixIllum"
  uint8_t ownColor[4] = {0, 0, 0, 0};  // "IllumCol" (red, green, blue, alpha)
  float ownDirection[3] = {0, 0, 0};   // "IllumDir"
  uint8_t brightness = 0;              // "AmbiIllum"
  String filter;                       // "NotIllumBy"
  LightCacheRef lightCache;            // the lights the level view found for the object
};

// An element carried by a bone of the object's scene, at an offset in the bone's frame.
struct BoneChildInfo {
  SmartPtr<WorldElemGridBase> child;
  int32_t value = 0;
  RVM_3dObject* bone = nullptr;  // in the scene, not owned
  String boneName;
  int32_t attachmentId = 0;
  Vec3 offset;
};

class SceneObject : public WorldElem, public IlluminatedObject {
 public:
  SceneObject();
  ~SceneObject() override;
  // Only the generic part is copied by assignment (WorldElem::operator=); the class's own
  // fields and owned objects have their own copy operations.
  SceneObject& operator=(const SceneObject&) = delete;
  // The element's record (the lighting part's own record is written by the element's).
  using WorldElem::Load;
  using WorldElem::Save;

  // The table's defaults; the shadow colour and direction, the shader names, the lists and
  // the variant sets keep what the constructor or the configuration gave them.
  void ResetSceneObject();
  // Every field of the table and the lists (the template copies of items and creatures).
  void CopySceneObject(const SceneObject& other);

  // --- element operations replaced here ---
  void InvalidateLighting() override;
  Vec3 GetCenter() const override { return centre; }
  // Half the scaled diagonal of the scene's bounds; the element's radius without a scene.
  float GetRadius() const override;
  // Distance from the point to the scene's box; the element's own test without a scene.
  float DistanceToPoint(const Vec3& point) override;
  bool IsEnvironmentObject() override { return environmentObject != 0; }
  float GetGroundZ() override;
  float GetOpacity() const override;

  // --- scene object operations ---
  // Whether the object is drawn this frame at all: an environment object when its mesh is on
  // screen or it is in shadow range, any other when it is visible, not faded below zero and
  // passes the generic element's test.
  bool ShouldDraw() override;
  // Whether the object casts a shadow at its distance from the view's reference point.
  bool IsInShadowRange() override;
  // The shader the object is drawn with (the game's default at shader level 2); null when
  // none or the one found is switched off.
  virtual ShaderParamSet* GetShader();
  virtual float GetAngleOffset() { return 0.0f; }
  // Puts the object's placement into its scene ("multiple SetTransformation" when already
  // set); local places it at its model offset only (drawn on its own, not in the world).
  // Both halves do nothing for an object without a scene.
  virtual void SetTransformation(float heightOffset, bool local);
  // Takes it out again ("invalid SetTransformationCleanUp" without a transformation).
  virtual void SetTransformationCleanUp();
  // An item's glow, a creature's lootable state: the object needs the translucent path.
  virtual bool NeedsTranslucentPass() = 0;
  // Scale = |s| per axis, mirror = the signs; the walls flag is the item's.
  virtual void SetScale3D(float sx, float sy, float sz, bool walls, bool radius);
  // The drawn opacity over the ground height: an environment object's own, else the element's
  // faded while the object hides the player.
  float GetDrawAlpha(float groundHeight) override;
  // Whether the mesh is on screen (and the object may cast a shadow).
  bool IsMeshOnScreen() override;
  // Whether the element stands where the player can see it: on the dedicated server, in an
  // active cell of its world's grid; in the client, once the fog of war has marked it seen.
  // An element outside the grid is on no screen.
  static bool IsOnScreen(const WorldElem& element);
  // Every third rendered frame, with "FadeOutIfInView": whether the object stands between the
  // camera and its look-at point (the in-view byte); 0 while a camera path runs free.
  void UpdateInView();
  // The radius in the map plane of the model placed as for drawing at the origin (its box
  // corners, or its meshes' box corners); 32 without a scene.
  float ComputeVisualSize();

  Vec3 GetCombinedScale() const;
  Vec3 GetCombinedMirror() const;
  RVM_Quaternion GetCombinedRotation() const;
  // A model point to a point relative to the element's position, and back (no unscaling).
  Vec3 ModelToElement(const Vec3& p) const;
  Vec3 ElementToModel(const Vec3& p) const;

  void SetShaderByName(const String& name, bool overrideName);
  bool IsTranslucent();

  // --- bone children ---
  void AttachToBone(WorldElemGridBase* element, const char* boneName, float ox, float oy, float oz);
  void AddBoneChild(WorldElemGridBase* element, RVM_3dObject* bone, const char* boneName, const Vec3& offset);
  void PurgeBoneChildren();
  void UpdateBoneChildren();
  // The children attached with that id (0xffff: with any id but 0) die 0.4 s from now.
  void EndBoneChildren(int attachmentId);

  // --- centre ---
  // Fixes the type's centre object and base point once, after the model is loaded.
  void SetCenterObject();
  void ComputeCenter();

  // --- draw services (the draw routines of items and creatures call them in order) ---
  void ApplyDrawStates(float opacity);
  void RestoreDrawStates();
  void SetDrawShaderParams(uint32_t addedColor);
  // Clears the device's per-object overrides after a draw: the added colour, the object's
  // shader and the material override.
  void ResetDrawOverrides();
  // Before the model in the main pass: the outline of an object that is always highlighted
  // (kind 1) or that the player's interaction marks (its interaction kind), through the
  // world's highlight drawing.
  void DrawHighlight();
  // The highlight kind of the object: 1 when always highlighted ("highlight" 2), otherwise in
  // the single-player game the player's interaction kind for it; 0 for none.
  int GetHighlightKind();
  // After the model in the main pass: the element's text labels over its centre (the debug
  // display's names and world ids, the editor name under the "ShowEditName" option, the info
  // text).
  void DrawLabels();
  // The pulsing glow under a lootable dead creature or an item that simulates one (the
  // world's glow texture 1); it switches the alpha test off (g_AlphaTestChanged).
  void DrawGroundGlow(float heightOffset, float intensity);
  // The top middle of the model as placed for this draw, in world coordinates (headPoint).
  void UpdateHeadPoint();
  // The material of the diffuse, specular, ambient and emissive colours (neutral: white).
  void SetDrawMaterial(bool neutral);
  // The added colour that the last SetDrawShaderParams computed (alpha 0).
  uint32_t GetDrawAddedColor() const { return drawAddedColor; }

  // The marker sits on top of the model: the height is raised by the scaled model height and
  // the vertical offset.
  int32_t SetSpecialMark(int16_t mark, float height) override;

  // --- emitters (every animating draw) ---
  // Places the emitter entries at their bones and fires them: due emissions at once, path
  // densities filled one frame late along a curve through the draw positions (a jump of 200
  // units or more leaves a gap); ended entries are deleted.
  void UpdateEmitters();
  // The element's update, then the ageing of its trails.
  void Update(float dt) override;
  // One emission at (x, y, z above the ground), already timeOffset seconds old: a trail point
  // or a spawned effect.
  void EmitAt(float px, float py, float pz, float timeOffset, EffectEmitterInfo& entry);

  // --- mesh and texture selection ---
  // Resolves the type table's mesh names in the scene ("Could not find mesh ...").
  void FindMeshes();
  // Shows the selected mesh of every part and puts its texture set on it.
  void ApplyMeshSelection();
  // -1 .. 98, else "Invalid mesh variation number: %i for '%s'"; part 5 and unknown parts
  // change nothing.
  void SetCurrentMeshVariant(int variant, int part);
  void SetCurrentTextureVariant(int variant, int part);
  int GetCurrentMeshVariant(int part) const;
  int GetCurrentTextureVariant(int part) const;
  // A loaded variant outside -1 .. 98 becomes -1 (records and packets carry them unchecked).
  static int16_t ClampLoadedVariant(int value);

  // --- accessors ---
  RVM_3dScene* GetScene() const { return model ? model->scene.get() : nullptr; }
  RVM_3dScene* GetBackScene() const { return model ? model->backScene.get() : nullptr; }
  MeshVariantTable* GetVariantTable() const { return model ? &model->table : nullptr; }
  bool CanClimb() const { return canClimb != 0; }
  float GetClickSize() const { return clickSize; }
  int GetFloorMode() const { return floorMode & 3; }
  int GetFloorLevel() const { return floorMode & ~3; }
  bool IsTransformationSet() const { return transformationSet != 0; }

  // The shared model of the type (scene, back scene, variant table), not copied.
  std::shared_ptr<ObjectModel> model;
  int32_t objectIndex = -1;  // configuration entry (10000 + entry for creature models)
  float shadowSize = 32.0f;
  uint32_t shadowColor = 0xff000000u;
  int32_t castShadow = 0;
  uint8_t visible = 1;
  uint8_t terrainAlign = 0;
  uint8_t terrainAlignStrength = 255;
  uint8_t environmentObject = 0;
  uint8_t lightFalloffApprox = 1;
  float lightingSizeFactor = 1.0f;
  int16_t floorMode = 0;  // "floor"
  int32_t billboard = 0;
  uint8_t fadeOutWithParent = 1;
  uint8_t transformWithParent = 0;
  Vec3 scale{1, 1, 1};
  Vec3 mirror{1, 1, 1};
  Vec3 diffuseColor{1, 1, 1}, ambientColor{1, 1, 1}, specularColor{1, 1, 1}, emissiveColor{0, 0, 0};
  DynaMem<EffectEmitterInfo, 2, 1> emitters;
  // The trails the emitters leave (16 trail blocks).
  TraceEffectSet traceEffects{16};
  DynaMem<BoneChildInfo, 2, 1> boneChildren;
  DynaMem<LightIlluminationListData, 16, 1> illuminatingLights;
  Vec3 rotationAxis{0, 0, 1};
  float rotationAngle = 0.0f;  // radians
  Vec3 centre;
  float animSpeed = 1.0f;  // "acSpd"
  int16_t highlight = 0;
  float clickSize = -1.0f;
  String overrideShaderName, shaderName;
  ShaderParamSet* shader = nullptr;  // not owned
  float shadowTexSize = 128.0f;
  // The element's own shadow texture (from ShadowFile or baked; null for a dynamic shadow),
  // not owned, and the x and y extent of the ground it covers.
  RVM_Texture* shadowTexture = nullptr;
  float shadowExtent[2] = {0.0f, 0.0f};
  float shadowBlur = 0.0f;
  Vec3 shadowDir;
  int16_t meshVariants[kBodyPartCount] = {};
  int16_t textureVariants[kBodyPartCount] = {};
  int16_t storedMeshVariants[kBodyPartCount] = {};
  int16_t storedTextureVariants[kBodyPartCount] = {};
  uint32_t addedColor = 0xff000000u;  // "ColAdd"
  int32_t blendType = 0;
  uint8_t noTransparency = 0;
  uint8_t alphaThreshold = 1;
  float fadeOutIfInView = 0.0f;
  float inViewFade = 0.0f;
  uint8_t inView = 0;
  uint8_t transformationSet = 0;
  // Where the last draw put the top of the model (UpdateHeadPoint).
  Vec3 headPoint;
  IlluminationData illumination;

 protected:
  // The placement of slot 68 on one scene (the item places its back scene the same way).
  void ApplyTransformation(RVM_3dScene& scene, float heightOffset, bool local);
  // Restores the sign of the root's base scale after a draw.
  void RestoreMirror(RVM_3dScene& scene);

 private:
  uint32_t drawAddedColor = 0;

 public:
  // --- audit: records ---
  // The scene object's own part of the record of items and creatures, written after the
  // generic element's part (these do not write or read that part).
  void SaveScenePart(File& file, bool forNetwork);
  void LoadScenePart(File& file, bool forNetwork);
};

// What ApplyDrawStates changed, for the restore that follows (shared by every scene object,
// so each apply is followed by its restore before the next object draws).
struct SceneObjectDrawFlags {
  bool states = false, zWrite = false, alphaTest = false, fog = false;
  uint32_t alphaRef = 0;  // the alpha reference that was set with the alpha test
};
extern SceneObjectDrawFlags g_SceneObjectDrawFlags;
// Left by every element draw: whether the renderer drew the model, and whether a glow or loot
// glint was drawn (the world's render passes read them).
extern bool g_ElementModelDrawn;
extern bool g_LootGlintDrawn;
// Set when a glow under an element switched the alpha test off; the next glow sprite of an
// item switches it on again first.
extern bool g_AlphaTestChanged;
