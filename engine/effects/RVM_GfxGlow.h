#pragma once
// Glow and blur on the graphics card through the fixed-function texture stages. Two equal
// render-target textures are rendered back and forth; each pass draws a screen quad that
// samples the source up to eight times at once, shifted by fractions of a texel on the stages
// and weighted by the texture factor. The world uses one instance for the highlight glow (an
// object drawn into the small target with a projection zoomed onto its screen rectangle,
// blurred and added over the frame) and one for blurring its shadow texture.

#include <cstdint>

#include "core/Error.h"
#include "core/Vector.h"
#include "engine/gfx/RVM_Matrix.h"
#include "engine/gfx/RVM_Surface.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gfx/RVM_VertexList.h"

class RVM_Gfx;
class RVM_3dScene;
class RVM_Mesh;

// The quad's vertex: screen position, colour and one coordinate pair per texture stage.
struct RVM_GfxGlowVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float uv[8][2];
  static constexpr uint32_t kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX8;
};
static_assert(sizeof(RVM_GfxGlowVertex) == 84 && RVM_GfxGlowVertex::kFvf == 0x844, "RVM_GfxGlowVertex");

class RVM_GfxGlow : public ErrorClass {
 public:
  struct Viewport {
    int left = 0, top = 0, right = 0, bottom = 0;
    float minZ = 0.0f, maxZ = 0.0f;
  };
  struct ScreenRect {
    float xmin = 0.0f, ymin = 0.0f, xmax = 0.0f, ymax = 0.0f;
  };

  RVM_GfxGlow();
  RVM_GfxGlow(const RVM_GfxGlow&) = delete;
  RVM_GfxGlow& operator=(const RVM_GfxGlow&) = delete;

  // Creates both targets, the depth surface and the quad; a device with fewer than two
  // texture stages is the error "Hardware does not support multiple texture stages!".
  void Init(RVM_Gfx* gfx, int width, int height);
  bool IsInitialised() const { return gfx != nullptr; }
  void SetQuadPositions();

  // The object's rectangle in normalized device coordinates, its box widened by glowSize
  // along the camera's up direction.
  void CalcMeshScreenRect(RVM_Mesh* mesh, const RVM_Matrix* extra = nullptr);
  void CalcSceneScreenRect(RVM_3dScene* scene);
  void CalcScreenRect(const RVM_Matrix& world, const Vec3& boxMin, const Vec3& boxMax);

  // Makes the source the render target (cleared, with the glow's depth surface and viewport);
  // the caller then draws the object.
  void BeginCapture();
  // The saved projection zoomed so that the screen rectangle fills the target.
  void SetZoomProjection();
  void TargetDestination();
  void SetStageOffset(int stage, float du, float dv);
  void SetupBlurStages(int taps);
  void SetBlurWeight(float weight);
  void DrawQuad();
  // One horizontal and one vertical pass of that many taps.
  void BlurPass(int taps, float weight);
  void BeginBlur();
  void EndBlur();
  // The shadow blur: bit 0 one light pass, bit 1 a wider one, each further multiple of 4 a
  // wide pass; the brightness stays. The result is in the destination.
  void Blur(int flags);
  // The highlight glow: passes that widen and brighten, iterations times over.
  void BlurHighlight(int iterations);
  // Adds the destination over the object's screen rectangle of the current viewport, tinted
  // by the colour, depth tested just in front of the object's centre. The caller sets the
  // blend mode and has restored its render target, projection and viewport.
  void Composite(uint32_t colour);
  void EndCapture();
  void RecreateDeviceObjects();

  RVM_Texture* GetSource() const { return source; }
  RVM_Texture* GetDestination() const { return destination; }
  void SwapTextures();

  const ScreenRect& GetScreenRect() const { return screenRect; }
  float GetCentreDepth() const { return centreDepth; }
  const Viewport& GetSavedViewport() const { return savedViewport; }
  const RVM_Matrix& GetSavedProjection() const { return savedProjection; }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  // The blur passes drawn since Init (each half pass counts), for the pass schedules.
  int GetHalfPassCount() const { return halfPasses; }

  float glowSize = 8.0f;

 private:
  RVM_Gfx* gfx = nullptr;
  int width = 0, height = 0;
  int maxStages = 0;
  int sourceIndex = 0, destinationIndex = 1;
  RVM_Texture* source = nullptr;
  RVM_Texture* destination = nullptr;
  RVM_Matrix savedProjection = RVM_Matrix::Identity();
  Viewport savedViewport;
  ScreenRect screenRect;
  float centreDepth = 0.0f;
  int savedCullMode = 0;
  bool savedFogEnable = false;
  int halfPasses = 0;
  RVM_VertexList quad;
  RVM_Texture textures[2];
  RVM_Surface depthSurface;
};
