#pragma once
// The importer of the text model format that a 3D modelling tool exports: nested "*KEYWORD"
// blocks with scene settings, materials, geometry, helper, bone and target objects,
// cameras, lights, fog and the animation keys of every node. One loader serves every load,
// one at a time; it fills an RVM_3dScene or, through a temporary scene, an RVM_AniCycle.
//
// Every message begins with the file name and ": " under the class name "RTXLoader".
// Errors throw (the scene keeps what was read); warnings are logged and loading goes on.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/BezierSpline.h"
#include "core/SearchTree.h"
#include "core/String.h"
#include "core/TextDataFileReader.h"
#include "engine/gfx/RVM_Material.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/scene/RTX_SceneInfo.h"

class RVM_3dObject;
class RVM_3dScene;
class RVM_AniCycle;
class RVM_Camera;
class RVM_Gfx;
class RVM_Light;

// The transform of a node matrix block, in the order of the object's fields.
struct RTX_Transform {
  RVM_Matrix baseMatrix = RVM_Matrix::Identity();
  Vec3 extraScale{1, 1, 1};
  Vec3 basePosition{0, 0, 0};
  Vec3 baseScale{1, 1, 1};
  Vec3 rotationAxis{0, 0, 0};
  float rotationAngle = 0;
};

class RVM_Mesh;

// Up to eight smoothing groups of a face or build vertex.
struct RTX_SmoothingSet {
  uint8_t groups[8] = {};
  uint16_t count = 0;
};

// One vertex of a MESH block with the build vertices made from it.
struct RTX_SourceVertex {
  Vec3 position{0, 0, 0};
  float weights[4] = {};
  uint8_t bones[4] = {};
  uint16_t splits[128] = {};
  uint8_t weightCount = 0;
  uint8_t splitCount = 0;
};

struct RTX_Face {
  uint16_t vertices[3] = {};
  RTX_SmoothingSet smoothing;
  int materialId = 0;
  int buildVertices[3] = {};
  // -1 marks a dropped (degenerate) face.
  int attribute = 0;
};

// A vertex of the built mesh: one source vertex for one smoothing set, material and set of
// texture coordinates.
struct RTX_BuildVertex {
  Vec3 position{0, 0, 0};
  float uv[8][2] = {};
  float weights[4] = {};
  uint8_t hasCoordinates = 0;
  uint8_t bones[4] = {};
  RTX_SmoothingSet smoothing;
  int16_t materialKey = 0;
  int16_t contributions = 0;
  Vec3 normalSum{0, 0, 0};
};

// One texture-coordinate slot of a MESH block: t-vertices (u, 1 - v, w), t-faces and the
// mapping channel (-1 when the file gives none).
struct RTX_TexSlot {
  std::vector<Vec3> vertices;
  std::vector<uint16_t> faces;  // three per face
  int channel = -1;
  int rowsRead = 0;
};

// One texture map of a material.
struct RTX_MapInfo {
  // 1 diffuse, 2 reflection, 3 specular, 4 second map of a multiply map, 5 self-illumination,
  // 6 bump, 7 opacity.
  int kind = 0;
  RVM_Matrix uvTransform = RVM_Matrix::Identity();
  float amount = 1;
  uint8_t uMirror = 0, vMirror = 0, uTile = 0, vTile = 0;
  String bitmap;
  bool multiply = true;
  float startFrame = 0;
  float playbackRate = 1;
  int endCondition = 0;
  float vOffset = 0, uOffset = 0, vTiling = 1, uTiling = 1, wAngle = 0;
  int mappingChannel = 1;
  // The texture-coordinate set given by the mesh builder.
  int set = -1;
  // The animated UV keys as read (times in ticks), in the order of the texture stage's
  // tracks: U offset, V offset, U tiling, V tiling, W angle.
  BezierSpline<float> uvKeys[RVM_TextureAnimation::kTracks];
};

// One material or submaterial of the material list.
struct RTX_MaterialInfo {
  String name;
  uint8_t mapsLoaded = 0;
  int declaredSubmaterials = 0;
  std::vector<RTX_MapInfo> maps;
  float diffuse[4] = {0, 0, 0, 1};
  float ambient[4] = {0, 0, 0, 1};
  float specular[4] = {0, 0, 0, 1};
  float selfIllumination[4] = {0, 0, 0, 1};
  float shineStrength = 0, shine = 0, transparency = 0;
  int transparencyType = 0;
  int twoSided = 0;
  std::vector<std::unique_ptr<RTX_MaterialInfo>> submaterials;
  RVM_Material material;
  // The maps loaded into stages; meshes share its images.
  RVM_Texture texture;
};

// The image file that a texture stage of a built mesh names, for the texture loader.
struct RTX_TextureName {
  String meshName;
  int attribute = 0;
  int stage = 0;
  int set = -1;
  String bitmap;
};

// What later steps need of a built or cloned mesh.
struct RTX_MeshLoadInfo {
  int materialRef = -1;
  std::vector<int> remap;
  int attributesUsed = 0;
  float wireframeColour[4] = {1, 1, 1, 1};
  RVM_Mesh* mesh = nullptr;
};

// One key of one axis of an Euler rotation.
struct RTX_EulerRotKey {
  float time = 0;  // ticks
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  int flags = 0;
};

class RTXLoader : public TextDataFileReader {
 public:
  // Token codes besides the keywords'.
  enum : int { kEndOfFile = -1, kEndOfBlock = -2 };

  RTXLoader();

  // Fills the scene from the file; options -1 count as 0 (bit 2 switches textures off,
  // bits 0, 3 and 4 go to the builders). Returns 1; failures are errors and warnings.
  int LoadScene(RVM_3dScene& scene, const char* fileName, int options);
  // Reads the file into a temporary scene and builds the cycle from its animated objects
  // for the frame range (the file's own range when both are negative). Returns 1.
  int LoadAniCycle(RVM_AniCycle& cycle, const char* fileName, float startFrame, float endFrame);

  void ResetState();
  // The text of a whole file into memory, with the per-load state reset.
  void ReadFile();
  // 1 when the top level ended at the end of the text, 0 when a block reader met the end of
  // the text inside its block.
  int ParseBlock();
  // A keyword code (above 0), 0 for no keyword, kEndOfFile or kEndOfBlock.
  int NextToken();
  static int GetKeywordToken(const char* word);
  // Reads the keywords of the block being read up to its "}", each by readKey (given its
  // code): 0 at the "}", 1 when the text ends first or readKey returns 1.
  template <class ReadKey>
  int ReadBlockKeys(ReadKey readKey) {
    for (;;) {
      const int token = NextToken();
      if (token == kEndOfFile) return 1;
      if (token == kEndOfBlock) return 0;
      if (readKey(token) == 1) return 1;
    }
  }

  // Block readers: entered after the block's "{", 0 at its "}", 1 at the end of the text.
  int ReadSceneBlock();
  int ReadAtmospheric();
  int ReadStdFog();
  int ReadGeomObject();
  int ReadHelperObject();
  int ReadCameraObject();
  int ReadCameraSettings(RVM_Camera& camera);
  int ReadLightObject();
  int ReadLightSettings(RVM_Light& light);
  // Passes over a block that no reader handles.
  int SkipBlock();
  int ReadMeshBlock(bool topLevel);
  int ReadVertexList();
  int ReadTVertexList();
  int ReadFaceList();
  int ReadTFaceList();
  int ReadMeshWeights();
  int ReadBoneWeight();
  void BuildMeshes();
  int AddMeshVertex(int source, const RTX_SmoothingSet& smoothing, const Vec3& normal, int materialKey,
                    const int (*coordinates)[3], int coordinateCount);
  int IntersectSmoothingGroups(RTX_SmoothingSet& result, const RTX_SmoothingSet& a, const RTX_SmoothingSet& b);
  void FreeMeshBuffers();
  int ReadMaterialList();
  int ReadMaterial();
  int ReadMaterialAnimation();
  int ReadMap(RTX_MapInfo& map);
  int ReadMapAnimation(RTX_MapInfo& map);
  // Whether maps of the kind are read under the graphics object's map switches (the others
  // are skipped, block and all).
  bool ReadsMapKind(int kind) const;
  // The keys of a CONTROL_FLOAT_BEZIER block of a map animation (at most 1,024).
  int ReadMapFloatKeys(BezierSpline<float>& track);
  // The SCENE_ENVMAP block: its BITMAP becomes the scene's environment texture.
  int ReadEnvironmentMap();
  // The keys of a CONTROL_COLOR_BEZIER or CONTROL_COLOR_LINEAR block.
  int ReadColorTrack(ColorSpline& track);
  void ConvertColorTrack(ColorSpline& track);
  // Fills the material texture's current stage from the map's UV values and tracks.
  void CopyMapTracks(RTX_MaterialInfo& material, const RTX_MapInfo& map);
  // Gives the clone meshes of the scene their material and texture records.
  void AssignCloneMaterials();
  // The graphics object that loads the maps' images (none: names only, no images).
  void SetGraphics(RVM_Gfx* gfx) { graphics = gfx; }
  static void ReadShaderParams(RVM_Material& material, const char* name);
  static String GetAttributeValue(const char* text, const char* attribute);
  void FinishMaterials();
  void FinishMaterial(RTX_MaterialInfo& material);
  void LoadMaterialMaps(RTX_MaterialInfo& material);
  // The default material of an object without one: its wireframe colour.
  RVM_Material DefaultMaterial(const float colour[4]) const;

  // The image names of the built meshes' texture stages, in build order (kept until the
  // next load).
  const std::vector<RTX_TextureName>& GetTextureNames() const { return textureNames; }
  int ReadNodeTM(RTX_Transform& transform);
  int ReadTMAnimation();
  template <class Key>
  int ReadVectorKeys(int sampleToken, int bezierToken);
  int ReadRotKeys();
  int ReadEulerRotation();
  int ReadEulerAxisKeys(int axis);
  void ClearEulerKeys();
  // The rotation keys of the animated node from the three axis tracks.
  void BuildEulerKeys();
  int ReadFloatTrack(BezierSpline<float>& track, int invert);
  void ConvertFloatTrack(BezierSpline<float>& track);
  void FinishKeys();
  void FinishObjectKeys(RVM_3dObject& object);
  int FinishScene();

  // Ticks to seconds with the frame settings read so far.
  float TickToSeconds(float ticks) const { return (ticks - float(firstFrame) * ticksPerFrame) * secondsPerTick; }

  const RTX_SceneInfo& GetSceneInfo() const { return sceneInfo; }
  int GetVersion() const { return versionMajor * 256 + versionMinor; }
  float GetDuration() const { return duration; }
  float GetSecondsPerTick() const { return secondsPerTick; }

 private:
  // Skips to and past the next "{": the error "'{' not found" at the end of the text.
  void FindBlockStart() { FindChar('{', true); }
  // A quoted string after white space; a first byte that is no double quote is consumed
  // with the warning "No text string found" and the string stays as it was.
  void ReadString(String& text);
  int ReadInteger();
  float ReadReal();
  Vec3 ReadTriple();
  void DeriveFrameTimes();
  void ApplyTransform(RVM_3dObject& object, const RTX_Transform& transform);
  // Reads the node keywords shared by every object block (name, parent, visibility,
  // matrices, animation); false when the token is none of them.
  bool ReadNodeKeyword(int token, RVM_3dObject& object, int* result);

  String baseDirectory;
  RVM_Gfx* graphics = nullptr;
  uint8_t versionMajor = 1;
  uint8_t versionMinor = 0;
  int firstFrame = 0;
  int lastFrame = 100;
  float frameSpeed = 30;
  float ticksPerFrame = 160;
  float secondsPerTick = 1.0f / 4800;
  float duration = 100.0f / 30;
  RTX_SceneInfo sceneInfo;
  RVM_3dScene* target = nullptr;
  bool buildMeshes = true;
  bool loadTextures = true;
  bool optionBit0 = false, optionBit3 = false, optionBit4 = false;
  RVM_3dObject* currentObject = nullptr;
  RVM_3dObject* animatedNode = nullptr;
  int materialRef = -1;
  float wireframeColour[4] = {1, 1, 1, 1};
  int faceCount = 0;
  int vertexCount = 0;

  // The geometry object being read.
  RVM_Mesh* currentMesh = nullptr;
  std::vector<RTX_SourceVertex> sourceVertices;
  std::vector<RTX_Face> faces;
  RTX_TexSlot slots[8];
  int slotIndex = 0;
  int vertexRowsRead = 0;
  int faceRowsRead = 0;
  RVM_Matrix meshInitMatrix = RVM_Matrix::Identity();
  int currentBone = 0;
  float minimumBoneWeight = 0.1f;
  int reportLevel = 5;
  Vec3 boundingBoxMin{0, 0, 0}, boundingBoxMax{0, 0, 0};
  std::vector<RTX_BuildVertex> buildVertices;
  int duplicatedVertices = 0;
  bool skinnedMesh = false;
  SearchTree<RTX_MeshLoadInfo> meshLoadInfo;

  std::vector<RTX_EulerRotKey> eulerKeys[3];
  std::vector<std::unique_ptr<RTX_MaterialInfo>> materials;
  RTX_MaterialInfo* currentMaterial = nullptr;
  std::vector<RTX_TextureName> textureNames;
};
