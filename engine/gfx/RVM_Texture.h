#pragma once
// An engine texture: up to four images, one per texture stage, each with its map information
// (what the image is for, its texture coordinates, its animated texture matrix, addressing),
// or a sequence of frame images shown on one stage over time; and the UV mapping of the
// drawn part. Textures share device images through the graphics object's texture manager:
// each holder keeps the image's id (and a device reference of its own), and the last one to
// give it back releases the device texture.

#include <cstdint>
#include <vector>

#include "core/BezierSpline.h"
#include "core/String.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_SurfaceBase.h"
#include "platform/d3d9/D3D9.h"

class File;
class RVM_Gfx;

// What a stage's image is for.
enum RVM_MapType {
  eNone = 0,
  eDiffuseMap = 1,
  eReflectionMap = 2,
  eSpecularMap = 3,
  eLightMap = 4,
  eSelfIllumMap = 5,
  eNormalMap = 6,
  eOpacityMap = 7,
};

// The animated texture transform of a stage: five tracks and their current values.
struct RVM_TextureAnimation {
  enum { kOffsetU, kOffsetV, kScaleU, kScaleV, kRotation, kTracks };
  BezierSpline<float> tracks[kTracks];
  float values[kTracks] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
};

struct MapInfo {
  int32_t mapType = eNone;
  // The vertex texture-coordinate set of the stage; -1 uses set 0.
  int16_t texCoordIndex = -1;
  RVM_TextureAnimation animation;
  RVM_Matrix matrix = RVM_Matrix::Identity();
  uint8_t matrixActive = 0;
  // For reflection stages the reflection amount.
  float amount = 1.0f;
  uint8_t mirrorU = 0;
  uint8_t mirrorV = 0;
  uint8_t wrapU = 0;
  uint8_t wrapV = 0;

  // Rebuilds the matrix from the current animation values.
  void UpdateMatrix();
};

// How the texture record of a scene file is read: the file's version and, for loading the
// images, the scene loader's settings.
struct RVM_TextureRecordOptions {
  int version = 110;
  bool loadTextures = false;
  bool normalMaps = false;
  // 1 a single level, 0 the full chain.
  int mipLevels = 0;
  // The scene file's name (for the warning about a missing image) and folder.
  const char* sceneFile = "";
  const char* folder = "";
};

class RVM_Texture : public RVM_SurfaceBase {
 public:
  static constexpr int kStages = 4;

  RVM_Texture();
  RVM_Texture(const RVM_Texture&) = delete;
  RVM_Texture& operator=(const RVM_Texture&) = delete;
  ~RVM_Texture() override;

  // Gives back every image (frames and stages) and returns every member to its constructed
  // state.
  void Release();
  // Gives back one stage's image (or, with a sequence, one frame's) and clears the stage.
  void FreeStage(int index);
  // Replaces any sequence by count empty frames shown on the current stage.
  void AllocSequence(int count);
  // Makes a stage current; with refresh its description is read again.
  void SelectStage(int stage, int refresh = 1);
  int GetCurrentStage() const { return currentStage; }
  // Makes a frame of the sequence current (the one loading and locking use).
  void SelectFrame(int frame);
  // Shows the other texture's current image on the current stage (sharing it). 0 when the
  // other one has no image (the stage is then freed).
  int SetTexture(const RVM_Texture* other);
  // Shares images with the other texture: stage >= 0 clones its current stage into that
  // stage (only with share); stage < 0 releases this texture and clones everything. Without
  // share the settings are copied but no images.
  int Clone(const RVM_Texture& other, int share = 1, int stage = -1);
  // Animates the stage texture matrices and picks the frame of a sequence.
  void SetTime(float time);
  float GetTime() const { return lastTime; }

  // The frame sequence.
  int GetFrameCount() const { return frameCount; }
  int GetCurrentFrame() const { return currentFrame; }
  void SetSequence(float start, float duration, int mode) {
    startTime = start;
    frameDuration = duration;
    playMode = mode;
  }
  int GetSequenceStage() const { return sequenceStage; }
  int GetPlayMode() const { return playMode; }

  // A device image is held on the current stage (or frame).
  bool HasData() const override { return texture != nullptr; }
  // True without a manager or an image, else when the manager still holds the id.
  bool IsValid() const override { return !manager || resourceId < 0 || manager->IsValidId(resourceId); }
  // The current stage's file name; an id its manager no longer holds is warned about.
  const char* GetFileName() const override;
  const char* GetStageFileName(int stage) const { return fileNames[stage & 3].CStr(); }
  void SetStageFileName(int stage, const char* name) { fileNames[stage & 3] = name ? name : ""; }
  D3DPOOL GetPool() const { return pools[currentStage]; }
  int GetLevelCount() const { return levels; }
  // Width and height of the current device image.
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  void GetSize(int& w, int& h) const override;
  HRESULT GetSizeChecked(int& w, int& h) const override;
  void SetMipLevel(int level) { mipLevel = level < 0 ? 0 : level; }
  // Selects the mip level that size queries and locking use: "Invalid level (%i) in
  // SetLevel" when the current image has no such level.
  void SetLevel(int level);
  // The size the image was asked at (before rounding to powers of two).
  float GetImageWidth() const { return imageWidth; }
  float GetImageHeight() const { return imageHeight; }
  bool HasAlpha() const { return hasAlpha; }

  // --- the UV mapping -------------------------------------------------------------------
  // From a pixel rectangle (quarter-texel insets); with sizeFlag the logical size becomes the
  // rectangle's; with transpose the image's axes swap roles.
  void SetSourceRect(int sizeFlag, int transpose, int x0, int y0, int x1, int y1);
  void SetSourceRect(int x0, int y0, int x1, int y1) { SetSourceRect(0, 0, x0, y0, x1, y1); }
  // The mapping of the whole logical image.
  void ResetSourceRect();
  void MirrorU();
  void MirrorV();
  void Rotate90(int clockwise);
  // The mapping turned back into pixels.
  void GetSourceRect(RVM_IntRect& rect) const override;
  void GetSourceRect(int& x0, int& y0, int& x1, int& y1) const;
  // Origin, first axis, second axis: uo, vo, uA, vA, uB, vB.
  void GetUVMapping(float mapping[6]) const;
  void SetUVMapping(const float mapping[6]);
  // The bounds of the drawn part: (u0, v0) the origin, (u1, v1) the far corner.
  void GetUV(float& u0, float& v0, float& u1, float& v1) const;
  // The four corners of the drawn part in triangle-strip order: (left, bottom), (left, top),
  // (right, bottom), (right, top) of the image, as u, v pairs.
  void GetQuadUV(float uv[8]) const;
  // Creates (first time) and fills the texture coordinates of the screen-quad vertex buffer.
  IDirect3DVertexBuffer9* EnsureQuad();
  void SetPivot(float x, float y) {
    pivot[0] = x;
    pivot[1] = y;
  }
  float GetPivotX() const { return pivot[0]; }
  float GetPivotY() const { return pivot[1]; }
  void SetSpriteWrap(int flag) { spriteWrap = flag ? 1 : 0; }
  int GetSpriteWrap() const { return spriteWrap; }

  // --- stages -----------------------------------------------------------------------------
  // Error "Incorrect stage in GetMapInfo(): %i" outside 0 to 3.
  MapInfo& GetMapInfo(int stage);
  const MapInfo& GetMapInfo(int stage) const;
  // The stage's own image, or the sequence's current frame for the stage that shows it.
  IDirect3DTexture9* GetStageTexture(int stage) const;
  bool StageHasImage(int stage) const { return GetStageTexture(stage) != nullptr; }
  // 1 to 4: the first stage with a reflection map; 0 when none.
  int FindMapType() const;
  // Whether a stage that holds an image is a specular map.
  bool HasMapType() const;
  static bool HasMapType(const MapInfo& info) { return info.mapType == eReflectionMap; }
  uint8_t GetAlphaBlend(int stage) const { return alphaBlend[stage & 3]; }
  // Every named stage has a recorded modification time that the file still has.
  bool FilesUpToDate() const;

  // The animated state from another texture: without a sequence the four texture-transform
  // switches and matrices; with sequences of the same length the current frame.
  static void CopyAnimationState(const RVM_Texture& source, RVM_Texture& destination);

  // --- files ------------------------------------------------------------------------------
  static bool ReadStageRecord(File& file, MapInfo& info);
  static bool WriteStageRecord(File& file, const MapInfo& info);
  // The texture record of scene files.
  bool WriteBinary(File& file) const;
  // Reads a texture record and loads its stages through the graphics object (when given and
  // texture loading is on); sets *reflectionMap when a stage is a reflection map. Returns
  // false after a failure the file reported.
  static bool ReadBinary(RVM_Texture& texture, File& file, RVM_Gfx* gfx, const RVM_TextureRecordOptions& options,
                         bool* reflectionMap = nullptr);

  // Locks the current mip level (a rectangle of it, or all of it).
  int LockRect(const RECT* rect, uint32_t flags) override;
  void UnlockRect() override;
  // Locks a whole level; the pixel operations work on the locked level, with coordinates
  // from its top left.
  int LockRect(D3DLOCKED_RECT& locked, int level = 0);

  // DXT1 and DXT5 texels decoded, other formats as GetPixel.
  int GetCompressedPixel(int x, int y, uint32_t& colour);
  // Both end points included.
  void DrawLine(int x0, int y0, int x1, int y1, uint32_t colour);
  void FillLocked(uint32_t colour);
  // Fills the whole image (locking it for the fill when it is not locked).
  int ColorFill(uint32_t colour);
  // Copies a rectangle of the source (all zero: its whole size) to (x, y), clipped.
  int DrawTexture(RVM_Texture& source, int x, int y, RVM_IntRect sourceRect);
  // Copies the source's source rectangle to (x, y), clipped: by the device into a default-pool
  // image, else row by row into a managed one of the same bytes per pixel (another pool is the
  // error "Invalid texture pool for DrawSurface()", another pixel size "Mismatching pixel formats
  // for DrawSurface()"). Returns 1.
  int DrawSurface(RVM_SurfaceBase& source, int x, int y);
  // A scaled copy of the source's drawn part into (x, y, width, height) of the destination:
  // by the device when both are default-pool images, the source is uncompressed and the
  // destination unlocked (linear filtering), otherwise by StretchCopy.
  static int StretchRect(int x, int y, int width, int height, RVM_Texture& source, RVM_Texture& destination);
  // The software scaled copy: filtered for reductions by less than half, else nearest texel.
  static int StretchCopy(RVM_Texture& destination, RVM_Texture& source, int x, int y, int width, int height);
  // Replaces the image by a DXT1 to DXT5 copy (mode 1 to 5) in the same pool.
  int CompressTexture(int mode);
  // Whether some sampled pixels are partly transparent (-1 not analysed, 0 none, 1 some).
  void AnalyseTransparency();
  bool HasSemiTransparency();
  int GetSemiTransparency() const { return semiTransparency; }

  IDirect3DTexture9* GetD3DTexture() const { return texture; }

  // Stored and written with the texture.
  float floatValue = 1.0f;
  int videoSource = -1;

 private:
  friend class RVM_Gfx;
  // The id and device-texture slots that loading fills: the current frame's with a
  // sequence, else the current stage's.
  int32_t& CurrentIdSlot();
  IDirect3DTexture9*& CurrentTextureSlot();
  // Takes over one reference of the device image into the current slot (giving back what
  // it held), registers it with the manager (when given) and reads its description.
  void Attach(IDirect3DTexture9* image, D3DPOOL imagePool, RVM_ImageResourceManager* imageManager);
  // Takes a shared entry of the manager into the current slot (the id already acquired).
  void AttachShared(int id, IDirect3DTexture9* image, D3DPOOL imagePool, RVM_ImageResourceManager* imageManager);
  // Gives one image back: released when this was its last holder.
  void GiveBack(int32_t& id, IDirect3DTexture9*& image);
  // Gives the current slot's image back.
  void GiveBack();
  // Points the current texture and id at the current stage or frame.
  void UpdateCurrent();
  void RefreshDesc();
  void ResetMembers();
  int LockLevel(int level, const RECT* rect, uint32_t flags);

  IDirect3DTexture9* texture = nullptr;
  int32_t stageIds[kStages] = {-1, -1, -1, -1};
  IDirect3DTexture9* stageTextures[kStages] = {};
  D3DPOOL pools[kStages] = {D3DPOOL_MANAGED, D3DPOOL_MANAGED, D3DPOOL_MANAGED, D3DPOOL_MANAGED};
  MapInfo mapInfo[kStages];
  uint8_t alphaBlend[kStages] = {1, 1, 1, 1};
  String fileNames[kStages];
  int64_t fileTimes[kStages] = {-1, -1, -1, -1};

  int frameCount = 0;
  float startTime = 0.0f;
  float frameDuration = 0.2f;
  std::vector<int32_t> frameIds;
  std::vector<IDirect3DTexture9*> frameTextures;
  int currentFrame = -1;
  int sequenceStage = 0;
  int playMode = 0;

  int currentStage = 0;
  int width = 0;
  int height = 0;
  float lastTime = 0.0f;
  float imageWidth = 0.0f;
  float imageHeight = 0.0f;
  int levels = 0;
  int mipLevel = 0;
  int lockedLevel = 0;
  float pivot[2] = {0.0f, 0.0f};
  // Origin and the two axes of the drawn part.
  float uo = 0.0f, vo = 0.0f, uA = 1.0f, vA = 0.0f, uB = 0.0f, vB = 1.0f;
  IDirect3DVertexBuffer9* quad = nullptr;
  bool hasAlpha = false;
  uint8_t spriteWrap = 0;
  uint8_t quadDirty = 1;
};

// The entries of an image-file list: per line its first word (bytes at or below the space
// and from 128 on separate words), empty lines left out.
std::vector<String> RVM_ParseImageFileList(const char* text, size_t length);
