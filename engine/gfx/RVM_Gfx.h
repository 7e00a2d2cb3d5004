#pragma once
// The one graphics object: the Direct3D interface and device, the present parameters, the
// display mode, the capabilities, the viewport and projection, the frame timing, the
// checked device calls, texture loading, fonts and the texture catalogue. The application
// shell constructs it early (so that configuration errors already report through it),
// fills its application settings, calls LogDeviceInfo and CreateDevice, and Present once
// per frame.

#include <array>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/DynaMem.h"
#include "core/FileValidator.h"
#include "core/String.h"
#include "engine/gfx/RVM_Base.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_PrintfContainer.h"
#include "engine/gfx/RVM_ResourceManager.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/gfx/RVM_Surface.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gfx/RVM_TextureCatalogue.h"
#include "engine/gfx/RVM_VertexList.h"
#include "platform/d3d9/D3D9.h"

class FileList;
class RVM_3dObject;
class RVM_3dScene;
class RVM_AniCycle;
class RVM_Light;
class RVM_MeshBase;
struct RVM_Material;
class RVM_ShaderEffect;
class RVM_VertexList;
class ShaderParamSet;

// What CreateDevice reads from the application shell.
struct RVM_GfxAppSettings {
  D3DWindowHandle window = nullptr;
  int windowed = 1;
  int hvproc = 1;          // vertex processing: 0 software, 1 mixed, 2 and above hardware
  int multiThreadD3d = 0;  // nonzero: multithreaded device
  int refRast = 0;         // 1 reference rasteriser, 2 the performance-analysis adapter
  // Waits for and dispatches one window message while the device is lost; false when the
  // program is to end (the device is then left lost and ResetDevice returns 0).
  bool (*waitForMessage)() = nullptr;
};

// The bounds of a mesh as the visibility tests read them: flags bit 0 sphere valid, bit 1
// box valid.
struct RVM_Bounds {
  uint32_t flags = 0;
  float radius = 0.0f;
  Vec3 centre;
  Vec3 minimum;
  Vec3 maximum;
};

struct RVM_FrameTime {
  int32_t frame;
  double time;
};

// The fog settings as the caller gives them (copied whole): mode 0 none, 1 exponential,
// 2 squared exponential, 3 linear; a non-zero per-vertex flag selects vertex fog with
// range-based distance, zero table fog.
struct RVM_FogRecord {
  D3DCOLOR colour = 0;
  uint32_t mode = 0;
  uint32_t perVertex = 0;
  float start = 0.0f;
  float end = 1.0f;
  float density = 1.0f;
};

// Point-sprite settings (the point fill mode applies the stored block).
struct RVM_PointSpriteBlock {
  float scaleA = 1.0f;
  float scaleB = 0.0f;
  float scaleC = 0.0f;
  float maxSize = 64.0f;
  float minSize = 1.0f;
  float size = 4.0f;
  uint32_t spriteEnable = 0;
  uint32_t scaleEnable = 0;
};

class RVM_Gfx : public RVM_Base {
 public:
  RVM_Gfx();
  RVM_Gfx(const RVM_Gfx&) = delete;
  RVM_Gfx& operator=(const RVM_Gfx&) = delete;
  ~RVM_Gfx();

  // Whether the Direct3D and D3DX libraries are present (always on this platform).
  static int IsDirectX9Present();
  static int IsD3DX9Present();

  // --- scene files (defined with the scene layer, engine/scene/RVM_GfxScene.cpp) -----------
  // Loads a ".3sc" file or a text model into the scene; graphics may be null (no device, the
  // dedicated server). Returns 1; a file that does not open or read is an error.
  static int LoadScene(RVM_Gfx* graphics, const char* fileName, RVM_3dScene& scene, int options);
  // Loads an animation cycle from a ".3sc" file or a text model for the frame range (the
  // file's own range when both are negative).
  static int LoadAniCycle(RVM_Gfx* graphics, RVM_AniCycle& cycle, const char* fileName, float firstFrame,
                          float lastFrame);

  // --- materials and lights as applied (engine/gfx/RVM_GfxDrawMaterial.cpp) ---------------
  // The material's Direct3D colours become the current material and are sent unless
  // material sending is suspended. With the diffuse override on and the white flag given,
  // the diffuse colour is saved and replaced by opaque white in the caller's record.
  int SetMaterial(RVM_Material& material, bool whiteDiffuse = false);
  int ResendMaterial();
  // The blending for drawing with the material: requested mode m0 and opacity 0..255; depth
  // writing follows zWrite only while the resulting opacity is above 127.
  void ApplyMaterialBlend(int mode, const RVM_Material& material, bool textureAlpha, int opacity, bool zWrite);
  const D3DMATERIAL9& GetCurrentMaterial() const { return currentMaterial; }
  const D3DCOLORVALUE& GetSavedDiffuse() const { return savedDiffuse; }
  const D3DLIGHT9& GetLightRecord(int index) const { return lightRecords[index & 7]; }
  // Enables the device lights the game keeps on outside scenes (bit i: device light i).
  void EnableStandardLights();
  // Switched on by the game control's first initialisation; never off again.
  bool diffuseOverride = false;
  // Above 0: materials are stored but not sent.
  int materialSendSuspend = 0;
  // The device stage that holds the diffuse map.
  int materialDiffuseStage = 0;
  uint32_t standardLightMask = 0;
  // Increased whenever lights or transforms change for the effects; the check is on while a
  // scene is drawn.
  uint32_t lightStamp = 0;
  uint32_t transformStamp = 0;
  bool stampCheck = false;

  // --- scene lights (engine/scene/RVM_GfxSceneLights.cpp) ------------------------------------
  // Sends the light to device light index; false, sending nothing, while the light's marker
  // says it is not to be sent. With update the light first computes its record from its world
  // transform.
  bool SetLight(int index, RVM_Light& light, bool update);
  void ApplySceneLights(RVM_3dScene& scene);
  void DisableSceneLights(RVM_3dScene& scene);

  // --- drawing primitives (engine/gfx/RVM_GfxDraw.cpp) --------------------------------------
  // Draws count primitives of the list's own type from firstVertex (-1: all, 0: nothing).
  int DrawVertexList(RVM_VertexList* list, int firstVertex, int count);
  int DrawVertexListFromStart(RVM_VertexList* list, int count) { return DrawVertexList(list, 0, count); }
  // The last texture's quad (vertex order left-bottom, left-top, right-bottom, right-top).
  int DrawScreenQuadRect(int x1, int y1, int x2, int y2, D3DCOLOR topLeft, D3DCOLOR topRight, D3DCOLOR bottomLeft,
                         D3DCOLOR bottomRight);
  int DrawScreenQuadAtDepth(int x1, int y1, int x2, int y2, D3DCOLOR colour, float z) {
    return DrawScreenQuad(x1, y1, x2, y2, colour, z, z, z, z);
  }
  // The last texture rotated by angle (radians) and scaled about its pivot, placed at (x, y).
  int DrawScreenQuadEx(D3DCOLOR colour, float angle, float z, float x, float y, float scaleX, float scaleY);
  int DrawScreenQuadScaled(D3DCOLOR colour, float angle, float z, float x, float y, float scale) {
    return DrawScreenQuadEx(colour, angle, z, x, y, scale, scale);
  }
  int DrawRect2D(D3DCOLOR colour, bool filled, int x1, int y1, int x2, int y2);
  int DrawLines2D(D3DCOLOR colour, int x1, int y1, int x2, int y2);
  int DrawPoint3D(const Vec3& position, D3DCOLOR colour);
  int DrawLine3D(const Vec3& from, const Vec3& to, D3DCOLOR colour);
  // The twelve edges of the axis-aligned box between two opposite corners.
  int DrawBox3D(const Vec3& corner1, const Vec3& corner2, D3DCOLOR colour);
  int DrawCircle3D(const Vec3& centre, const Vec3& axis, float radius, D3DCOLOR colour);
  int DrawBillboard(const Vec3& position, float radius, float scale, D3DCOLOR colour, float angle);
  // The effect a draw goes through (null: fixed function): the override, the current
  // material effect, the second material effect, the emulation effect for lists that ask
  // for it.
  RVM_ShaderEffect* ChooseDrawEffect(int processingMode);
  // When set, no draw call is issued (statistics stay) but everything else happens.
  uint8_t drawSuppressed = 0;
  // Screen quads keep the z-buffer on while set (the glow effect's own quads).
  bool keepZBufferForQuads = false;
  RVM_ShaderEffect* overrideEffect = nullptr;
  RVM_ShaderEffect* secondMaterialEffect = nullptr;
  // Runs the effect (null: the default post effect) over the viewport, or the part of it
  // inside the screen rectangle; nothing without a valid compiled effect.
  void DrawFullScreenEffect(RVM_ShaderEffect* effect, const RECT* rect = nullptr);
  RVM_ShaderEffect* defaultPostEffect = nullptr;

  // --- mesh drawing (engine/scene/RVM_GfxMesh.cpp) -------------------------------------------
  int DrawMeshPrimitives(RVM_MeshBase* mesh, int firstFace, int faceCount, int techniqueHint);
  int DrawMeshSubset(RVM_MeshBase* mesh, int attributeId, int techniqueHint);
  void PrepareMeshEffect(RVM_ShaderEffect* effect, RVM_MeshBase* mesh, int materialIndex);
  // Draws the mesh with all its materials of the render groups in the mask (bit 0 group 0,
  // bit 1 group 1) under the matrix (null: identity). Returns 1 when it drew.
  int DrawMesh(RVM_MeshBase* mesh, const RVM_Matrix* matrix, int groupMask, int plainPass, int noMaterial,
               const RVM_Material* materialOverride, int visibilityTest);
  int DrawSceneMesh(RVM_3dScene& scene, RVM_MeshBase* mesh, int plainPass, int noMaterial, int passMode);
  // The screen rectangle of the mesh's bounding box under the matrix, clamped to the viewport
  // (corners behind the near plane replaced by the box edges' crossings of it).
  RECT CalcMeshRectOnScreen(RVM_MeshBase* mesh, const RVM_Matrix& matrix);
  // The union of the screen rectangles of the scene's meshes (those that cover no pixel left
  // out) under the scene's own matrices; (0, 0, 0, 0) when none covers any.
  RECT CalcSceneRectOnScreen(RVM_3dScene* scene);
  // The bounds test of the mesh under its own matrices times the given one: 0 or 1.
  int IsMeshVisible(const RVM_Matrix& matrix, RVM_MeshBase* mesh);
  // 1 when some mesh of the scene is visible under the scene's matrices.
  int IsSceneVisible(RVM_3dScene* scene);
  // Sphere-map coordinates of the subset's vertices for the texture-coordinate set, from the
  // current world matrices and camera. Returns 1, 0 when the mesh has no such subset or set.
  int ComputeReflectionTexCoords(RVM_MeshBase* mesh, int subset, int coordinateSet);
  // Loads the effects that the materials of the scene's meshes name, looked up in the folder
  // (when given) and then in the shader search list; marks the meshes whose effects read the
  // screen copy.
  static void LoadSceneEffects(RVM_Gfx* graphics, RVM_3dScene& scene, const char* sceneName, const char* folder);
  // Scene loads bind their materials' effects while set.
  bool sceneEffectsEnabled = true;
  // The mirror whose reflection is being drawn (null: none).
  const RVM_MeshBase* reflectedMirror = nullptr;
  // The environment matrix of the software reflection coordinates.
  RVM_Matrix environmentMatrix = RVM_Matrix::Identity();
  // Draws the current stage-0 texture over the whole render target, texture coordinates
  // following the screen (the mirror's reflection overlay).
  void DrawRenderTargetQuad();
  // The material combined into every mesh of a scene drawn through DrawSceneMesh (null: none).
  const RVM_Material* sceneMaterialOverride = nullptr;
  RVM_Material* defaultMaterial = nullptr;

  // --- scene rendering (engine/scene/RVM_GfxSceneRender.cpp) ----------------------------------
  int RenderScene(RVM_3dScene* scene, int plainPass, int noMaterial, int keepView);
  static void SceneToAniCycle(float endTime, RVM_3dScene& scene, RVM_AniCycle& cycle, float startTime);
  // The last texture over the whole render target (or window) at depth 1.
  int DrawTextureFullScreen(D3DCOLOR colour);
  // The meshes drawn by the last RenderScene in order, with their pass (for the sort checks).
  struct SceneDrawRecord {
    const RVM_MeshBase* mesh;
    int pass;
  };
  std::vector<SceneDrawRecord> sceneDrawRecords;
  bool recordSceneDraws = false;
  // Depth of mirror renders; each level has its own sort buffer.
  int sceneNesting = 0;
  static constexpr int kSortBufferSize = 8192;
  bool mirrorsEnabled = true;

  // --- device creation -------------------------------------------------------------------
  // Creates the device for the application window; mode is required in full screen and
  // ignored when windowed. Returns 1; failures are Errors.
  int CreateDevice(const D3DDISPLAYMODE* mode, int vsyncSetting);
  int ReleaseDevice();
  void LogDeviceInfo();
  void BuildPresentParameters();
  uint32_t SetPresentInterval(int vsyncSetting);
  int FindPerfHudAdapter();

  // --- display modes ---------------------------------------------------------------------
  void GetDisplayModes(DynaMem<D3DDISPLAYMODE>& modes, D3DFORMAT format);
  void GetRefreshRates(DynaMem<int>& rates, D3DFORMAT format, int width, int height);
  int FindClosestDisplayMode(D3DDISPLAYMODE& mode);
  // Whether the adapter lists a mode of this size in the mode's format.
  bool IsDisplayModeAvailable(const D3DDISPLAYMODE& mode);
  // The adapter's current mode; false (with lastResult set) when it cannot be read.
  bool GetAdapterDisplayMode(D3DDISPLAYMODE& mode);
  // Current width / height above 1.45.
  bool IsWideDesktop();
  // The stored device capabilities when a device exists, else the adapter's.
  void GetCaps(D3DCAPS9& result);

  // --- presentation, loss and reset ------------------------------------------------------
  int Present();
  int ResetDevice(int intervalSetting);
  void GetBackBuffers();
  float GetFrameRate() const;
  void RestoreDeviceStates();

  // --- the state layer -------------------------------------------------------------------
  // Every device state change goes through these. Shadowed setters compare with what the
  // device is known to hold and send nothing when it already holds the value; requested
  // values are what the game asked for and are sent again after a reset. Failures are
  // Errors naming the call and the result.
  void InvalidateStateCache();
  void ApplySamplerDefaults();
  void SetColorOp(int stage, uint32_t value);
  void SetColorArg0(int stage, uint32_t value);
  void SetColorArg1(int stage, uint32_t value);
  void SetColorArg2(int stage, uint32_t value);
  void SetAlphaOp(int stage, uint32_t value);
  void SetAlphaArg1(int stage, uint32_t value);
  void SetAlphaArg2(int stage, uint32_t value);
  // A temporary change keeps the requested value.
  void SetTexCoordIndex(int stage, uint32_t value, bool temporary = false);
  void SetTextureTransformFlags(int stage, uint32_t value, bool temporary = false);
  void SetAlphaBlendEnable(bool enable);
  // Replaces the alpha byte of the remembered texture-factor colour and sends it.
  void SetTextureFactor(uint32_t alpha);
  void SetTextureFactorColor(D3DCOLOR colour);
  bool SetSpecularEnable(bool enable);
  // Lighting off with a tint colour: unlit stages take that colour (see ApplyUnlitTint*).
  bool SetLighting(bool enable, const D3DCOLOR* tint = nullptr);
  bool DisableLighting();
  bool RestoreLighting();
  bool ApplyUnlitTintArg0(int stage);
  bool ApplyUnlitTintArg2(int stage);
  bool SetAmbient(D3DCOLOR colour);
  bool EnableNormalizeNormals();
  bool SetUserClipPlaneEnable(bool enable);
  bool SetClipPlane(const float plane[4]);
  // 0 off, 1 z-buffer, 2 w-buffer (1 where the device cannot w-buffer).
  bool SetZBufferMode(uint32_t mode);
  bool DisableZBuffer();
  bool RestoreZBuffer();
  bool SetZWriteEnable(bool enable);
  // Mode 0 off, 255 passes alpha equal to the reference, any other mode greater.
  bool SetAlphaTest(uint32_t mode, uint32_t reference);
  bool SetAlphaTestMode(uint32_t mode);
  bool SetStencilEnable(bool enable);
  bool SetStencilFunc(uint32_t compare);
  bool SetStencilFailOp(uint32_t operation);
  bool SetAlphaWriteEnable(bool enable);
  bool SetVertexBlend(uint32_t value);
  bool SetIndexedVertexBlendEnable(bool enable);
  bool SetClipping(bool enable);
  bool SetPatchEdgeStyle(uint32_t value);
  bool SetFillMode(uint32_t mode);
  bool SetFog(const RVM_FogRecord& fog);
  bool SetFogEnable(bool enable);
  // The maximum size is limited by the device (or 64 when larger and clamp is clear); the
  // block is corrected in place.
  void SetPointSprites(RVM_PointSpriteBlock& block, bool clamp);
  bool SetSoftwareVertexProcessing(bool software);
  void ChooseVertexProcessing(int count);
  bool SetFVF(uint32_t fvf);
  // The device's index buffer for indexed draws (null: none); remembered, not compared.
  bool SetIndices(IDirect3DIndexBuffer9* indices);
  IDirect3DIndexBuffer9* GetCurrentIndices() const { return currentIndices; }
  void ClearShaders();
  bool LightEnable(int index, bool enable);

  bool GetRequestedLighting() const { return requestedLighting; }
  uint32_t GetRequestedZMode() const { return requestedZMode; }
  bool GetRequestedZWrite() const { return requestedZWrite; }
  uint32_t GetAlphaTestMode() const { return alphaTestMode; }
  uint32_t GetAlphaTestReference() const { return alphaTestReference; }
  bool IsMixedVertexProcessing() const { return mixedVertexProcessing; }
  const RVM_FogRecord& GetFog() const { return fog; }
  bool GetFogEnable() const { return fogEnabled; }
  uint32_t GetFillMode() const { return requestedFillMode; }
  D3DCOLOR GetTextureFactorColor() const { return textureFactorColour; }
  D3DCOLOR GetAmbient() const { return requestedAmbient; }

  // --- blending and sampling -------------------------------------------------------------
  // Blend modes 1 to 17 (-1 as 1) with an opacity a on stage s; false after the error for
  // an invalid mode.
  bool SetBlendMode(int mode, int a = 255, int stage = 0);
  void SetBlendColor(D3DCOLOR colour) { blendColour = colour & 0x00FFFFFFu; }
  D3DCOLOR GetBlendColor() const { return blendColour; }
  int GetBlendMode(int* parameter = nullptr) const;
  uint32_t GetConstantAlpha() const { return constantAlpha; }
  bool SetTextureAddressU(int stage, uint32_t mode);
  bool SetTextureAddressV(int stage, uint32_t mode);
  bool SetTextureAddressMode(int stage, uint32_t mode);
  bool SetTextureFilter(int stage, int mode);
  bool SetMipMapMode(int stage, uint32_t mode, float bias);
  uint32_t GetMipMapMode() const { return requestedMipMode; }
  float GetMipMapBias() const { return requestedMipBias; }
  int GetTextureAddressU(int stage) const { return requestedAddressU[stage & 7]; }
  int GetTextureAddressV(int stage) const { return requestedAddressV[stage & 7]; }

  // --- scene, clearing and states --------------------------------------------------------
  int BeginScene();
  int EndScene();
  bool IsInScene() const { return inScene; }
  // The colour target, and the z-buffer when the configuration has one and it is bound.
  int Clear(D3DCOLOR colour);
  int ClearTarget(D3DCOLOR colour);
  // The z-buffer, whole or one rectangle; false when the configuration has no depth bits.
  bool ClearZBuffer(const D3DRECT* rect = nullptr);
  bool ClearStencil();
  bool HasZBuffer() const { return hasZBuffer; }
  int SetRenderState(D3DRENDERSTATETYPE state, uint32_t value);
  uint32_t GetRenderState(D3DRENDERSTATETYPE state);
  int SetSamplerState(int stage, D3DSAMPLERSTATETYPE type, uint32_t value);
  int SetTextureStageState(int stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);
  int SetViewport(int left, int top, int right, int bottom, float minZ = 0.0f, float maxZ = 1.0f);
  const D3DVIEWPORT9& GetViewport() const { return viewport; }

  // --- transforms, viewport, projection and culling --------------------------------------
  bool SetTransform(D3DTRANSFORMSTATETYPE type, const RVM_Matrix& matrix);
  bool SetViewMatrix(const RVM_Matrix& matrix);
  // Stored (and sent) divided by its _34 element unless that is 0 or 1.
  bool SetProjectionMatrix(const RVM_Matrix& matrix);
  // Moves the projected depth by offset units of w; calls accumulate.
  bool AddProjectionDepthOffset(float offset);
  void SetPerspective(float nearPlane, float farPlane, float fieldOfView);
  // Near plane 10; the image moves by x and y in projected units.
  void SetPerspectiveShifted(float x, float y, float farPlane, float fieldOfView);
  void GetNearFar(float& nearOut, float& farOut) const {
    nearOut = nearPlane;
    farOut = farPlane;
  }
  bool GetProjectionMatrix(RVM_Matrix& out) const {
    out = projection;
    return true;
  }
  const RVM_Matrix& GetViewMatrix() const { return view; }
  void GetViewportDepthRange(float& minZ, float& maxZ) const {
    minZ = viewport.MinZ;
    maxZ = viewport.MaxZ;
  }
  void GetViewportRect(RECT& rect) const;
  // A projected point (-1 to 1, y growing downwards) in viewport pixels.
  void ProjectedToViewport(const float in[2], float out[2]) const;
  // -1 culls counter-clockwise faces, 0 nothing, 1 clockwise faces.
  bool SetCullMode(int mode);
  int GetCullMode() const { return cullShadow; }
  int GetRequestedCullMode() const { return requestedCullMode; }
  void GetScreenRect(RECT& rect) const;
  void GetScreenSize(int& width, int& height) const;
  void GetResolution(int& width, int& height) const;
  bool IsFullScreen() const { return !windowed; }
  RVM_Matrix& GetTextureMatrix(int stage) { return textureMatrices[stage & 7]; }
  bool IsFrustumDirty() const { return frustumDirty; }

  // --- view frustum, visibility and screen projection -------------------------------------
  // Visibility results: 0 outside, 1 intersecting, 2 completely inside.
  void UpdateFrustum();
  // The first extra cull plane (a x + b y + c z + d = 0), normalised; count planes in use.
  void SetCullPlane(const float plane[4]);
  void SetCullPlaneCount(int count) { cullPlaneCount = count < 0 ? 0 : count > 8 ? 8 : count; }
  int IsSphereVisible(float x, float y, float z, float radius);
  // Side planes with the first radius, bottom and top with the second, near and far none.
  int IsSphereVisibleXY(float x, float y, float z, float sideRadius, float verticalRadius);
  // 0 invisible, 1 visible.
  int IsBoundsVisible(const RVM_Matrix& world, const RVM_Bounds& bounds);
  // Screen x and y of a world point.
  Vec2 ProjectToScreen(const Vec3& point);
  // The world direction under a screen point (not normalised).
  Vec3 ScreenToRay(float x, float y);
  Vec3 GetCameraPosition();
  void GetCameraAxes(Vec3& x, Vec3& y, Vec3& z);
  // With the mirror flag the first column is negated and the cull mode reversed.
  void SetLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, bool mirror);
  void MirrorProjection();
  // Renders the part of the screen inside the rectangle with the image unchanged.
  void SetSubViewport(int x, int y, int width, int height);
  // 1 when set with calibration, 0 otherwise (also without gamma support).
  int SetGamma(float gamma);
  bool SetWorldMatrix(int index, const RVM_Matrix& matrix);
  void UpdateWorldViewProjection();
  const RVM_Matrix& GetWorldViewProjection() const { return worldViewProjection; }
  const Vec3* GetFrustumCorners() {
    UpdateFrustum();
    return frustumCorners;
  }
  // The z-buffer on (where the configuration has one) or off.
  void EnableZBuffer(bool enable);

  // --- textures and drawing --------------------------------------------------------------
  // Loads an image file into the texture (flags -1 for all defaults, format -1 to let the
  // loader choose, mip levels 1 for a single level). Returns 1; failures are Errors.
  int LoadTexture(RVM_Texture* texture, const char* name, D3DCOLOR colourKey = 0, int flags = -1, int format = -1,
                  int mipLevels = 1);
  // The image files of a folder are decoded on worker threads ahead of their LoadTexture
  // calls (which take them as they come) until EndDecodeAhead, which drops the rest. The
  // static one begins before any device exists (while the program starts up); the device's
  // later DecodeAhead of the same folder goes on with it. The files named in leftOut are not
  // decoded ahead (pictures loaded only later).
  void DecodeAhead(const char* folder, std::span<const char* const> leftOut = {});
  // The image file's size in pixels from its header (the file is not decoded); false when
  // it cannot be read.
  static bool ReadImageSize(const char* name, uint32_t& width, uint32_t& height);
  static void DecodeAheadBeforeDevice(const char* folder, std::span<const char* const> leftOut = {});
  static void EndDecodeAhead();
  // An empty image: mode 1 default pool, 2 system memory, 3 render target, 4 or -1
  // managed (0x200 added for dynamic usage); format -1 is the display format with alpha.
  int CreateTexture(RVM_Texture* texture, int width, int height, int mode, int format, int mipLevels);
  // --- video sources: textures named ">>Video<n>" (n 1 to 16) show what an update function
  // draws into them, for example the pictures of a playing video.
  static constexpr int kVideoSourceCount = 16;
  using VideoSourceUpdate = std::function<void(RVM_Surface& surface)>;
  // Registers source number 0 to 15 (the texture name's number minus 1): its update function,
  // format and size. An out-of-range number is the error "Invalid video source nurber in
  // SetVideoSource(): %i".
  void SetVideoSource(int number, VideoSourceUpdate update, int format, int width, int height);
  // Lets the source's update function fill level 0 of the source's texture (made by the
  // first LoadTexture of its name).
  void UpdateVideoSource(int number);
  // Draws the last texture (or plain colour without one) over a screen rectangle; depth
  // tested at the corners' depths while keepZBufferForQuads is set, else over everything.
  int DrawScreenQuad(int x1, int y1, int x2, int y2, D3DCOLOR colour, float z0 = 1.0f, float z1 = 1.0f,
                     float z2 = 1.0f, float z3 = 1.0f);
  // Screen passes under way (blurs over render targets); drawing code keeps fog off then.
  int screenPassCount = 0;
  // The path of an existing texture file for a name: search folders and default extensions.
  String FindTextureFile(const char* name) const;
  void SetTextureSearchDirectories(const char* first, const char* second);
  void SetDefaultTextureExtensions(const char* first, const char* second);

  // --- surfaces, render targets, depth-stencil buffers and screen copies -----------------
  // An off-screen plain surface in system memory (format -1: the back buffer's).
  int CreateSurface(RVM_Surface* surface, int width, int height, int format);
  // A 16-bit depth surface, not multisampled, discardable.
  int CreateDepthStencilSurface(RVM_Surface* surface, int width, int height);
  // An image file into a scratch surface of its size (format -1: the display format with alpha).
  int LoadSurface(RVM_Surface* surface, const char* file, D3DCOLOR colourKey, int format);
  // A one-level render-target texture of the default render target's size and format.
  int CreateScreenSizedTexture(RVM_Texture* texture);
  // The device's render target 0 (the caller releases it).
  IDirect3DSurface9* GetRenderTarget();
  void SetRenderTarget(IDirect3DSurface9* surface);
  // Level 0 of the texture becomes render target 0.
  void SetRenderTargetTexture(IDirect3DTexture9* texture);
  // Binds the surface's depth-stencil surface, or none for none or an invalid surface.
  bool SetDepthStencilSurface(RVM_Surface* surface);
  // Back to the main render-target and depth-stencil buffers.
  void RestoreRenderTarget();
  // Buffer 1 is an extra render target of the back buffer's size, made on first request.
  bool CreateRenderTargets(int index);
  // Buffer 1 is a second depth-stencil buffer, made on first request (false, after one
  // warning, when the device cannot make it).
  bool SetDepthStencilBuffer(int index);
  bool CopyDepthStencilSurface();
  // The back buffer onto level 0 of the texture's current image.
  void CopyRenderTargetToTexture(RVM_Texture* texture);
  // Kind 1 a quarter-size buffer (0 to 2), kind 2 a full-size one (0 or 1).
  IDirect3DTexture9* GetScreenBufferTexture(int kind, int index);
  // The current viewport of the current render target copied into the screen-copy texture.
  IDirect3DTexture9* CreateScreenCopy();
  bool CopyRenderTargetData(RVM_Texture* renderTarget, RVM_Surface* surface);
  // Saves the front buffer (format 0 ".bmp", 1 ".jpg", 2 ".tga", 3 ".png", 4 ".dds"); with
  // the numbered flag the first free "<base><n><ext>" is taken.
  bool ScreenShot(const char* base, int format, bool numbered, const RECT* rect = nullptr);
  // A display-sized A8R8G8B8 surface holding the front buffer; 0 (after a warning) on failure.
  int CaptureFrontBuffer(RVM_Surface* surface);
  // The device object of a default-pool texture or surface made again after a reset, in
  // place: the engine object and its resource id stay.
  bool RecreateTexture(RVM_Texture* texture);
  bool RecreateSurface(RVM_Surface* surface);
  void SetCurrentRenderTargetObject(RVM_Texture* texture) { currentRenderTargetObject = texture; }
  RVM_Texture* GetCurrentRenderTargetObject() const { return currentRenderTargetObject; }
  RVM_Surface* GetCurrentDepthStencilObject() const { return currentDepthStencilObject; }
  int GetMainRenderTargetIndex() const { return mainRenderTarget; }
  int GetMainDepthStencilIndex() const { return mainDepthStencil; }
  int GetSecondDepthBufferState() const { return secondDepthBufferState; }
  int GetScreenCopyCount() const { return screenCopyCount; }
  // --- fonts and the catalogue -----------------------------------------------------------
  // Makes the font from a glyph texture of columns x rows cells, glyph i in cell i for
  // character 32 + i until a charset is set, measured by RVM_Font::MeasureGlyphs. A grid of
  // more than kMaxGridFontGlyphs cells and a texture that does not load are Errors (the font
  // stays cleared). Returns 1.
  int LoadFont(RVM_Font* font, const char* file, int columns, int rows, int alphaThreshold, float topInset,
               float bottomInset, float emptyWidth, int minWidth);
  // The 5 x 5 pixel font of the characters 32 to 95, drawn with a diagonal gradient.
  int CreateBuiltinFont(RVM_Font* font, D3DCOLOR colourTopLeft, D3DCOLOR colourBottomRight);
  int SetFont(RVM_Font* font, float fontScale = 0.0f, D3DCOLOR colour = 0);
  // The error "Tried to set invalid font", naming where the font was defined when it is known.
  void ReportInvalidFont(const RVM_Font* font);
  RVM_Font* GetFont() const { return currentFont; }
  bool LoadTextureCatalogue(const char* file, const char* folderWord = nullptr, const char* folder = nullptr);
  bool AddToTextureCatalogue(const char* name, const char* file);
  RVM_Texture* FindCatalogueTexture(const char* name);
  RVM_TextureCatalogue& GetTextureCatalogue() { return textureCatalogue; }

  // --- printing --------------------------------------------------------------------------
  // Each print formats into the shared buffer (the narrow forms widen it byte by byte; a text
  // beyond 65,535 characters is cut with a warning), lays it out with the current font and
  // print options and draws it at the position. The centred and right forms and the
  // rectangle forms change the options for the call only (saved and restored). Each returns
  // 1. The format is the program's own: a text from data is passed as an argument of "%s".
  // The wide forms read "%s" as a 16-bit string and "%S" as an 8-bit one.
  int Printf(int x, int y, const char* format, ...) BRASK_PRINTF(4, 5);
  int PrintfW(int x, int y, const char16_t* format, ...);
  int PrintfCentered(int x, int y, const char* format, ...) BRASK_PRINTF(4, 5);
  int PrintfCenteredW(int x, int y, const char16_t* format, ...);
  // The block ends at x: the position moves left by the laid-out width.
  int PrintfRight(int x, int y, const char* format, ...) BRASK_PRINTF(4, 5);
  int PrintfRightW(int x, int y, const char16_t* format, ...);
  // Laid out within the rectangle and clipped to it, with the current, centred (1) or right
  // (3) alignment.
  int PrintfInRectW(int x, int y, const RECT& rect, const char16_t* format, ...);
  int PrintfInRectCenteredW(int x, int y, const RECT& rect, const char16_t* format, ...);
  int PrintfInRectRightW(int x, int y, const RECT& rect, const char16_t* format, ...);
  // The same for the buffer as it was prepared.
  int PrintBuffer(const RVM_TextPoint& position);
  int PrintBufferCentered(const RVM_TextPoint& position);
  int PrintBufferRight(const RVM_TextPoint& position);
  int PrintBufferInRect(const RECT& rect, const RVM_TextPoint& position);
  int PrintBufferInRectCentered(const RECT& rect, const RVM_TextPoint& position);
  int PrintBufferInRectRight(const RECT& rect, const RVM_TextPoint& position);
  // The width and height the text would take, with the current options or with the width
  // set for the call (it wraps only where the options' word wrap is on); the layout stays
  // in the container's own block.
  RVM_TextSize GetPrintfExtent(const char* format, ...) BRASK_PRINTF(2, 3);
  RVM_TextSize GetPrintfExtentW(const char16_t* format, ...);
  RVM_TextSize GetBufferExtent();
  RVM_TextSize GetPrintfExtentInWidth(int width, const char* format, ...) BRASK_PRINTF(3, 4);
  RVM_TextSize GetPrintfExtentInWidthW(int width, const char16_t* format, ...);
  RVM_TextSize GetBufferExtentInWidth(int width);
  void FormatPrintf(const char* format, va_list arguments);
  void FormatPrintfW(const char16_t* format, va_list arguments);
  const char16_t* GetPrintfBuffer() const { return wideBuffer.get(); }
  // The characters of the print buffer with its terminator: a longer text is cut when printed
  // ("String too long for Printf()").
  static constexpr int kPrintfBufferSize = 65536;
  // The size of a wide text in a font with the default print options; {0, 0} without a font.
  RVM_TextSize GetTextExtentWithFont(RVM_Font* font, const char16_t* text);
  // Blocks kept by their callers (GUI text fields): parse appends to what the block holds,
  // with the block's own options; the caller aligns it. Render draws it at (x, y) minus the
  // scroll; returns 1.
  RECT ParseTextIntoBlock(PrintfBlock& block, const char16_t* text);
  RECT PrintfIntoBlockW(PrintfBlock& block, const char16_t* format, ...);
  int RenderTextBlock(PrintfBlock& block, int x, int y, int scrollX, int scrollY);
  RVM_PrintfContainer& GetTextContainer() { return textContainer; }
  RVM_PrintfOptions& GetPrintOptions() { return textContainer.GetOptions(); }
  // Pre-transformed, textured triangles from the bound texture of stage 0.
  void DrawTriangleList(const RVM_TLVertex* vertices, int triangles);

  // --- vertex lists ----------------------------------------------------------------------
  // Creates the list's buffer for count vertices (usage -1: points usage for point lists)
  // in system memory, the default pool (dynamic usage) or the managed pool, and decides its
  // processing mode. Returns 1.
  int CreateVertexList(RVM_VertexList* list, int count, int usage, bool systemMemory);
  // Skinned lists are processed in hardware only when this is set.
  int hwskinning = 1;

  // --- shader effects ----------------------------------------------------------------------
  // Loads the file into the effect, or shares the compiled effect of an unchanged file that
  // is loaded already. A missing or unreadable file is an Error; techniques that do not
  // validate give a warning and the effect stays loaded.
  int LoadShaderEffect(const char* file, RVM_Gfx* graphics, RVM_ShaderEffect* effect);
  // The same without Error: false with the message.
  bool LoadShaderEffectQuietly(const char* file, RVM_ShaderEffect* effect, std::string& error);
  // "%s_%i" of the file-name part and a stamp of the file (time plus length; length - 1
  // inside a compressed container; 0 when it does not open).
  String GetShareKey(const char* name);
  // Sends the per-frame values (transforms, time, fog, viewport, named textures, screen
  // buffers), the material and map values, and the lights.
  void SetEffectGlobals(RVM_ShaderEffect* effect);
  void SetEffectMaterial(RVM_ShaderEffect* effect, RVM_Texture* texture = nullptr);
  void SetEffectLights(RVM_ShaderEffect* effect);
  // Runs every pass of the effect's technique with its render target and clear colour, and
  // calls draw (with the pass number) inside each; returns the passes drawn.
  int DrawWithEffect(RVM_ShaderEffect* effect, void (*draw)(void* context, int pass), void* context);
  // The effect whose pass is begun (null: none); draws of the layer go through it.
  RVM_ShaderEffect* GetActiveEffect() const { return activeEffect; }
  // The catalogue texture of a texture named by an effect (added under "NAME_FX_").
  RVM_Texture* GetEffectTexture(const char* name);
  void PreloadEffectTextures(RVM_ShaderEffect* effect);
  // The shader search list (effect directory, ".fxo" then ".fx") and the texture search list.
  void SetupSearchPaths();
  String FindShaderFile(const char* name) const { return shaderFinder.FindFile(name); }
  void SetEffectDirectory(const char* directory);
  // Gives every compiled effect back before the device goes.
  void ReleaseEffects();
  // The game time for GAMETIME (null: the graphics clock).
  double (*gameTimeFunction)() = nullptr;
  // Added to the material's emissive colour (0x00RRGGBB).
  D3DCOLOR extraEmissive = 0;

  // --- effect slots ------------------------------------------------------------------------
  void SetFixedFunctionShader(RVM_ShaderEffect* effect);
  void SuspendFixedFunctionShader() { ++emulationSuspend; }
  int ResumeFixedFunctionShader() {
    if (emulationSuspend > 0) --emulationSuspend;
    return emulationSuspend;
  }
  bool IsFixedFunctionShaderActive() const { return emulationSuspend == 0 && emulationEffect; }
  RVM_ShaderEffect* GetFixedFunctionShader() const { return emulationEffect; }
  int32_t emulationFlags = -1;
  int32_t emulationBoneLimit = 26;
  bool SetShaderEffect(RVM_ShaderEffect* effect);
  RVM_ShaderEffect* GetShaderEffect() const { return currentEffect; }
  bool ApplyShaderParams(ShaderParamSet* set);
  ShaderParamSet* GetShaderParams() const { return currentParamSet; }
  void SendEffectLights(RVM_ShaderEffect* effect) { SetEffectLights(effect); }
  // 0 software, 1 hardware fixed function, 2 hardware through the emulation effect.
  int ChooseMeshProcessing(uint32_t fvf, int blendWeights, int boneCount, bool effectPreferred);
  int maxBonesForHWSkinning = 18;

  // --- resource paths, display modes, compression, gamma and memory ---------------------
  // False, with a warning, for a network or absolute path (loaders go on; it only reports).
  bool CheckResourcePath(const char* name);
  int GetResourcePathCheckLevel() const { return resourcePathCheckLevel; }
  // Completes the refresh rate of a mode (0: the highest the adapter offers); false when
  // the adapter has no such mode.
  bool FindDisplayModeRefresh(D3DDISPLAYMODE& mode);
  bool IsWideScreen() { return IsWideDesktop(); }
  // Level 1 needs DXT1, level 2 also DXT5; stores level and threshold for the loaders.
  bool CheckTextureCompression(int level, int threshold);
  int GetTextureCompression() const { return textureCompression; }
  int GetCompressionThreshold() const { return compressionThreshold; }
  static float BytesPerPixel(D3DFORMAT format);
  // Without a ramp the identity; false when gamma is not supported or calibration was
  // asked for and is not available.
  bool SetGammaRamp(const D3DGAMMARAMP* ramp, bool calibrate);
  const D3DGAMMARAMP& GetStoredGammaRamp() const { return gammaRamp; }
  uint32_t GetTextureMemory();
  uint32_t GetMeshMemory();
  RVM_ImageResourceManager& GetTextureManager() { return textureManager; }
  RVM_ImageResourceManager& GetSurfaceManager() { return surfaceManager; }
  RVM_PlainResourceManager& GetMeshManager() { return meshManager; }
  RVM_PlainResourceManager& GetEffectManager() { return effectManager; }
  int GetManagedTextureCount() { return textureManager.GetCount(); }

  // --- readable state --------------------------------------------------------------------
  IDirect3D9* GetDirect3D() const { return d3d; }
  IDirect3DDevice9* GetDevice() const { return device; }
  bool IsDeviceCreated() const { return deviceCreated != 0; }
  int IsWindowed() const { return windowed; }
  D3DWindowHandle GetWindowHandle() const { return windowHandle; }
  const D3DDISPLAYMODE& GetDisplayMode() const { return displayMode; }
  const D3DCAPS9& GetDeviceCaps() const { return caps; }
  const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return presentParameters; }
  const RECT& GetClientRect() const { return clientRect; }
  uint32_t GetAvailableTextureMem() const { return availableTextureMem; }
  int GetScreenWidth() const { return clientRect.right - clientRect.left; }
  int GetScreenHeight() const { return clientRect.bottom - clientRect.top; }
  int GetDepthBits() const { return depthBits; }
  bool HasStencil() const { return stencil != 0; }
  int32_t GetFrameCounter() const { return frameCounter; }
  // The scratch lists in the order screen, screen quad, lit, lit quad, position-texture, point.
  std::array<RVM_VertexList*, 6> GetScratchLists() {
    return {&screenList, &screenQuadList, &litList, &litQuadList, &positionTexList, &pointList};
  }
  int32_t GetTriangleCount() const { return triangleCount; }
  int32_t GetDrawCallCount() const { return drawCallCount; }
  int GetCreatedTextureCount() const { return createdTextureCount; }
  D3DFORMAT GetFormatWithAlpha() const { return formatWithAlpha; }
  D3DFORMAT GetFormatNoAlpha() const { return formatNoAlpha; }

  // Set by the shell before CreateDevice.
  RVM_GfxAppSettings appSettings;
  uint32_t adapter = 0;
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  // Textures are not loaded; every load shares an 8 x 8 grey placeholder.
  int noTextures = 0;
  // Every loaded name is inserted when set.
  FileList* fileListRecorder = nullptr;
  // Files loaded twice unchanged share their device objects.
  int resourceSharing = 1;
  // Antialiasing: 0 off, above 0 the wanted quality, below 0 the highest available.
  int fsaaLevel = 0;

 private:
  // Calls each(mode) for every display mode of the adapter in the format (0: the current
  // one's; an alpha format counts as its opaque twin).
  template <class Each>
  void ForEachAdapterMode(D3DFORMAT format, Each each);
  void UpdateClientRect();
  void StartClock();
  double ClockNow();
  void ApplyDefaultStates();
  void SendRenderState(D3DRENDERSTATETYPE state, uint32_t value);
  void SendTextureStageState(int stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);
  // Shadowed render state and stage state: sent only when the shadow differs.
  void ShadowedRenderState(int32_t& shadow, D3DRENDERSTATETYPE state, uint32_t value);
  void ShadowedFloatState(float& shadow, D3DRENDERSTATETYPE state, float value);
  void ShadowedStageState(uint32_t (&shadow)[8], int stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);
  // A stage setter's work: the stage checked (operation names the setter in the error), the
  // state sent through its shadow and, unless temporary, kept as the requested value that a
  // device reset restores.
  void SetRequestedStageState(uint32_t (&shadow)[8], uint32_t (&requested)[8], int stage,
                              D3DTEXTURESTAGESTATETYPE type, uint32_t value,
                              const char* operation = "SetTextureStageState", bool temporary = false);
  // An address setter's work for one axis ('U' or 'V'; operation names the setter in the
  // error): kept as requested, sent through its shadow; a failed device call is a warning and
  // answers false.
  bool SetTextureAddress(int stage, uint32_t mode, const char* operation, char axis, D3DSAMPLERSTATETYPE type,
                         uint32_t (&shadow)[8], int (&requested)[8]);
  void CheckStage(int stage, const char* operation);
  bool ApplyUnlitTint(int stage, D3DTEXTURESTAGESTATETYPE argument, uint32_t (&shadow)[8]);
  int SphereTest(const Vec3& point, float extraMargin, float sideMargin, float verticalMargin, float depthMargin);
  void ReleaseDefaultPool();
  // Releases the extra buffers, screen buffers and the screen copy (all in the default pool).
  void ReleaseTargets();

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  int deviceCreated = 0;
  int windowed = 1;
  D3DWindowHandle windowHandle = nullptr;
  D3DDISPLAYMODE displayMode = {};
  D3DFORMAT formatWithAlpha = D3DFMT_A8R8G8B8;
  D3DFORMAT formatNoAlpha = D3DFMT_X8R8G8B8;
  D3DPRESENT_PARAMETERS presentParameters = {};
  int depthBits = 32;
  int stencil = 0;
  bool hasZBuffer = false;
  int vsync = 0;
  int hardwareVertexProcessing = 0;
  int multiThreaded = 0;
  D3DCAPS9 caps = {};
  uint32_t availableTextureMem = 0;
  RECT clientRect = {};
  D3DVIEWPORT9 viewport = {};
  float nearPlane = 1.0f;
  float farPlane = 10000.0f;
  RVM_Matrix projection = RVM_Matrix::Identity();
  RVM_Matrix view = RVM_Matrix::Identity();
  RVM_Matrix textureMatrices[8];
  int requestedCullMode = -1;
  bool frustumDirty = true;
  Vec3 frustumCorners[8];
  // Near, left, bottom, right, top, far: an outward normal and a point on the plane.
  Vec3 planeNormals[6];
  Vec3 planePoints[6];
  float cullPlanes[8][4] = {};
  int cullPlaneCount = 0;
  RVM_Matrix worldMatrices[4] = {RVM_Matrix::Identity(), RVM_Matrix::Identity(), RVM_Matrix::Identity(),
                                 RVM_Matrix::Identity()};
  RVM_Matrix worldViewProjection = RVM_Matrix::Identity();
  IDirect3DSurface9* backBuffer = nullptr;
  IDirect3DSurface9* defaultRenderTarget = nullptr;
  IDirect3DSurface9* defaultDepthStencil = nullptr;
  // Render-target and depth-stencil buffer 1 (buffer 0 is the device's own of above).
  IDirect3DSurface9* extraRenderTarget = nullptr;
  IDirect3DSurface9* extraDepthStencil = nullptr;
  int mainRenderTarget = 0;
  int mainDepthStencil = 0;
  int secondDepthBufferState = 0;  // 0 not tried, 1 created, -1 failed
  RVM_Texture* currentRenderTargetObject = nullptr;
  RVM_Surface* currentDepthStencilObject = nullptr;
  IDirect3DTexture9* screenBuffers[2] = {};
  IDirect3DTexture9* quarterScreenBuffers[3] = {};
  IDirect3DTexture9* screenCopy = nullptr;
  int screenCopyWidth = 0;
  int screenCopyHeight = 0;
  int screenCopyCount = 0;
  double creationTime = 0.0;
  double lastPresentTime = 0.0;
  int32_t frameCounter = 0;
  RVM_FrameTime frameTimes[60] = {};
  int frameIndex = 0;
  int32_t triangleCount = 0;
  int32_t drawCallCount = 0;
  bool inScene = false;

  // Shadows of the state layer: what the device is known to hold (-1, or 999 for the cull
  // mode, when unknown).
  static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
  int32_t alphaBlendShadow = -1;
  int32_t lightingShadow = -1;
  int32_t specularShadow = -1;
  int32_t cullShadow = 999;
  int32_t softwareVertexProcessingShadow = -1;
  int32_t pointSpriteShadow = -1;
  int32_t pointScaleShadow = -1;
  float pointSizeShadow = -1.0f, pointMinShadow = -1.0f, pointMaxShadow = -1.0f;
  float pointScaleAShadow = -1.0f, pointScaleBShadow = -1.0f, pointScaleCShadow = -1.0f;
  int32_t normalizeShadow = -1;
  int32_t alphaTestModeShadow = -1;
  int32_t alphaTestReferenceShadow = -1;
  int32_t indexedBlendShadow = -1;
  int32_t vertexBlendShadow = -1;
  int32_t colourWriteShadow = -1;
  int32_t zWriteShadow = -1;
  int32_t stencilEnableShadow = -1;
  int32_t stencilFuncShadow = -1;
  int32_t stencilRefShadow = -1;
  int32_t clipPlaneShadow = -1;
  uint32_t colorOpShadow[8], colorArg0Shadow[8], colorArg1Shadow[8], colorArg2Shadow[8];
  uint32_t alphaOpShadow[8], alphaArg1Shadow[8], alphaArg2Shadow[8];
  uint32_t texCoordIndexShadow[8], texTransformFlagsShadow[8];
  uint32_t addressUShadow[8], addressVShadow[8];
  int32_t lightEnableShadow[8];
  D3DVIEWPORT9 viewportShadow = {};
  int32_t shaderBound = -1;
  bool mixedVertexProcessing = false;

  // Requested and remembered values: survive the invalidation and are sent again after a
  // reset.
  bool requestedLighting = true;
  D3DCOLOR unlitTint = 0xFFFFFFFFu;
  bool requestedSpecular = false;
  D3DCOLOR requestedAmbient = 0;
  uint32_t requestedZMode = 0;
  int zDisableCount = 0;
  int lightingDisableCount = 0;
  bool requestedZWrite = true;
  bool requestedStencil = false;
  bool requestedClipping = true;
  uint32_t requestedPatchEdge = 0;
  uint32_t clipPlaneMask = 0;
  uint32_t alphaTestMode = 0;
  uint32_t alphaTestReference = 0;
  uint32_t requestedFillMode = D3DFILL_SOLID;
  RVM_PointSpriteBlock pointSprites;
  bool requestedSoftwareVertexProcessing = false;
  // The colour and alpha operations and arguments of each stage as last set.
  uint32_t requestedColorOp[8], requestedColorArg0[8], requestedColorArg1[8], requestedColorArg2[8];
  uint32_t requestedAlphaOp[8], requestedAlphaArg1[8], requestedAlphaArg2[8];
  uint32_t requestedTexCoordIndex[8];
  uint32_t requestedTexTransformFlags[8] = {};
  int requestedAddressU[8], requestedAddressV[8];
  int requestedMagFilter[8], requestedMinFilter[8];
  uint32_t constantAlpha = 255;
  D3DCOLOR textureFactorColour = 0xFFFFFFFFu;
  RVM_FogRecord fog;
  bool fogEnabled = false;
  uint32_t currentFvf = 0;
  IDirect3DIndexBuffer9* currentIndices = nullptr;
  // Blending.
  int requestedBlendMode = 1;
  int lastBlendMode = 1;
  int lastBlendParameter = 255;
  D3DCOLOR blendColour = 0;
  uint32_t requestedMipMode = 2;
  float requestedMipBias = 0.0f;
  RVM_Texture* lastTexture = nullptr;
  // The materials and lights as applied.
  D3DMATERIAL9 currentMaterial = {};
  D3DCOLORVALUE savedDiffuse = {1, 1, 1, 1};
  D3DLIGHT9 lightRecords[8] = {};
  // The scratch lists, made with the device: screen vertices (32) and a screen quad, lit
  // vertices (32) and a lit quad, the unit quad of positions and texture coordinates, and one
  // point.
  void CreateScratchLists();
  RVM_VertexList screenList, screenQuadList, litList, litQuadList, positionTexList, pointList;
  RVM_Texture placeholder;

  // --- fonts and printing ------------------------------------------------------------------
  // A8R8G8B8 where the device takes it in the display format, else A4R4G4B4 (warned).
  D3DFORMAT ChooseFontTextureFormat();
  void PrintWithOptions(const RVM_PrintfOptions& options, int x, int y, bool rightOfPosition);
  // alignment -1 keeps the current one.
  void PrintInRect(const RECT& rect, const RVM_TextPoint& position, int alignment);
  RVM_Font* currentFont = nullptr;
  CFileValidator textureFinder;
  CFileValidator shaderFinder;
  String effectDirectory = ".";
  RVM_ShaderEffect* emulationEffect = nullptr;
  int emulationSuspend = 0;
  RVM_ShaderEffect* currentEffect = nullptr;
  ShaderParamSet* currentParamSet = nullptr;
  RVM_ShaderEffect* activeEffect = nullptr;
  uint32_t effectRandomState = 0x1234567u;
  RVM_TextureCatalogue textureCatalogue;
  RVM_PrintfContainer textContainer;
  // The print entry points' text buffers.
  std::unique_ptr<char16_t[]> wideBuffer;
  std::unique_ptr<char[]> narrowBuffer;
  std::unique_ptr<char[]> printBuffers[2];
  int createdTextureCount = 0;
  // The device objects shared by name (the fifth manager is not filled by the program).
  RVM_ImageResourceManager textureManager;
  struct VideoSource {
    VideoSourceUpdate update;
    int format = 0;
    IDirect3DTexture9* texture = nullptr;  // not owned: the image manager's entry holds it
    int width = 0, height = 0;
  };
  VideoSource videoSources[kVideoSourceCount];
  int LoadVideoSourceTexture(RVM_Texture* texture, const char* name);
  RVM_ImageResourceManager surfaceManager;
  RVM_PlainResourceManager meshManager;
  RVM_PlainResourceManager effectManager;
  RVM_PlainResourceManager spareManager;
  int resourcePathCheckLevel = 2;
  int textureCompression = 0;
  int compressionThreshold = 65536;
  D3DGAMMARAMP gammaRamp = {};

  // ==== Texture stages: binding textures to the device stages, render sources, texture
  // ==== transforms, image-file lists, auto downsize and the scene texture switches.
 public:
  // Binds the sequence's frame of the texture: s >= 0 binds stage 0's image to device
  // stage s; s = -1 walks all four stages and configures the combiner for their maps.
  // Without a texture the stages go back to untextured drawing. Returns 1.
  int SetTexture(RVM_Texture* texture, int stage = 0, int shaderFlag = 0);
  // 1 or -1 texture times diffuse, 2 diffuse only, 3 the colour as texture factor.
  int SetRenderSource(int source, int stage, D3DCOLOR colour);
  int GetRenderSource(int stage) const { return renderSources[stage & 7]; }
  // With a matrix three-component texture transforms on the stage, without one none.
  bool SetTextureTransform(int stage, const RVM_Matrix* matrix);
  // The device stage that received the diffuse map of the last binding.
  int GetDiffuseStage() const { return diffuseStage; }
  IDirect3DTexture9* GetBoundTexture(int stage) const { return boundTextures[stage & 7]; }
  // Managed textures with mipmaps whose width or height reaches this lose their top level
  // when loaded (0 or less: never).
  int autoTextureDownsize = 0;
  // Only diffuse maps are bound.
  int texturesReduced = 0;
  // Which map kinds scene texture records load.
  bool specularMapsOn = true;
  bool selfIllumMapsOn = true;
  bool reflectionMapsOn = true;
  bool lightMapsOn = true;

 private:
  static constexpr int kMaxImageListDepth = 8;
  static constexpr int kMaxImageListFrames = 4096;
  static constexpr int64_t kMaxImageListBytes = 1 << 20;
  int LoadImageFileList(RVM_Texture* texture, const char* name, D3DCOLOR colourKey, int flags, int format, int mipLevels);
  void CollectImageFileList(const char* name, std::vector<std::string>& frames, int depth);
  IDirect3DTexture9* AutoDownsize(IDirect3DTexture9* image, const char* name);
  // Binds an image to a device stage when the shadow holds another.
  void BindStageTexture(int stage, IDirect3DTexture9* image, const char* message);
  // The combiner of one stage of the walk; returns the further device stages it takes.
  int ConfigureStage(RVM_Texture& texture, int stageIndex, int d, int& bindStage);
  int ConfigureDiffuse(RVM_Texture& texture, const MapInfo& info, int d, int& bindStage);
  int ConfigureReflection(RVM_Texture& texture, const MapInfo& info);
  void SendBlendFactor();
  void BlendColourStage(int stage);
  uint32_t AmountColour(const MapInfo& info, int stage);
  IDirect3DTexture9* boundTextures[8] = {};
  int renderSources[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  int diffuseStage = 0;
  int textureStageCount = 4;
};

// The program's graphics object.
extern RVM_Gfx* g_Gfx;
// The start-up's NoTextures switch as the game sees it.
extern int g_NoTextures;

// For tests: the time source of the graphics layer's clock (null: the performance counter).
void RVM_SetGfxClock(double (*clock)());
