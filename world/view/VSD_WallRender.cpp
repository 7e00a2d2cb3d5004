// The wall pass: one side of one wall per call. A normal wall rewrites the first vertices of
// the shared strip mesh with heights that follow the floor and colours from the view
// window's light map (or the wall's own light); a file-mesh wall is placed on its wall and lit
// by the wall shader, by its vertex colours or by device lights. Walls near the rim of the
// view window fade out through their vertex alpha.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"
#include "game/data/GameConstants.h"
#include "world/view/VSD_Viewer.h"

namespace {
const EngineSettings& Settings(const EngineSettings* settings) {
  static const EngineSettings defaults;
  return settings ? *settings : defaults;
}

// Each channel is capped before it is shifted, so a value above 255 cannot spill into its
// neighbour. The arguments run r, g, b, a, while the packed order has alpha on top.
uint32_t PackColour(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return (std::min(a, 255u) << 24) | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
}

// The clamp must come before the cast, since converting an out-of-range float to a byte is
// undefined. The fraction is cut off: 101 * 0.5 gives 50.
uint8_t ScaledByte(uint8_t c, float f) { return uint8_t(std::clamp(float(c) * f, 0.0f, 255.0f)); }

// A unit direction written as bump coordinates: each component halved and moved into 0..1.
void WriteBumpVector(float* out, Vec3 w) {
  const float length = Length(w);
  // Written as a negated test so that a NaN length is caught along with zero; both give the
  // direction (0,0,1), stored as 0.5, 0.5, 1.
  if (!(length > 0.0f)) w = Vec3{0.0f, 0.0f, 1.0f};
  else w = w * (1.0f / length);
  out[0] = w.x * 0.5f + 0.5f;
  out[1] = w.y * 0.5f + 0.5f;
  out[2] = w.z * 0.5f + 0.5f;
}

// The light factor of a surface with normal n for a horizontal light direction l (unit or
// zero): 0.75 of the facing and a constant 0.25.
float FacingFactor(const float factors[2], const Vec3& n, const Vec3& l) {
  // Surfaces turned away keep the constant part. With 0.75 and 0.25, a dot product of 0.5 gives
  // 0.625 and a negative one gives 0.25.
  return factors[0] * std::max(0.0f, Dot(n, l)) + factors[1];
}

// The direction's (x, y) at unit length with z 0; zero stays zero.
Vec3 LevelDirection(const Vec3& d) {
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  return length > 0.0f ? Vec3{d.x / length, d.y / length, 0.0f} : Vec3{0.0f, 0.0f, 0.0f};
}
}  // namespace

// Full opacity inside the view circle, falling linearly to 0 over a band two tiles wide that ends
// 1.5 tiles before the radius; extra moves the band outward. With radius 1000 and tiles of 50, a
// point at distance 875 has e = 50 and fades to 0.5.
float VSD_Viewer::GetEdgeFade(float extra, float x, float y) const {
  const float e = viewRadius - 1.5f * tileW - Length(Vec2{x, y} - viewCentre) + extra;
  if (e >= 2.0f * tileW) return 1.0f;
  const float f = e / (2.0f * tileW);
  return f > 0.0f ? f : 0.0f;
}

// Lights the slot's mesh for this wall, sets the device states, draws and puts states back. The
// mesh is shared by all walls of the configuration, so lighting and drawing must stay together in
// one call. alpha is the opacity of the whole wall.
void VSD_Viewer::RenderWalls(int id, float alpha, bool back) {
  VSD_WallIntern* found = walls.GetSlot(id);
  if (!found || !g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  VSD_WallIntern& wall = *found;
  RVM_Gfx& gfx = *g_Gfx;
  const auto started = std::chrono::steady_clock::now();
  if (!wall.hasMesh) {
    if (showWallBoxes) {
      const Vec3 a{wall.start.x, wall.start.y, wall.floorZ1 + 10.0f}, b{wall.end.x, wall.end.y, wall.floorZ2 + 10.0f};
      gfx.DrawBox3D(a, b, 0xFFFFFFFFu);
    }
    return;
  }
  const float A = 255.0f * alpha;
  if (wall.meshSlot < 0 || size_t(wall.meshSlot) >= wallMeshSlots.size())
    Error("Invalid wall mesh number: %i, wallCfgId: %i", int(wall.meshSlot), int(wall.configId));
  WallMeshSlot& slot = wallMeshSlots[size_t(wall.meshSlot)];
  RVM_Mesh* mesh = back ? slot.back.get() : slot.front.get();
  // A side without a mesh is simply not drawn. CreateWallMesh fills the back only from a back
  // file, so a strip has just a front.
  if (!mesh || !mesh->HasDeviceMesh()) return;

  const int n = wall.segmentCount;
  if (n < 1 || n >= kWallStripSegments) Error("Invalid wall segment number: %i", n);
  const float wallScale = gameConstants ? gameConstants->wallScale : 1.0f;
  // b0 and t0 are the bottom and top above the floor at the start, db and dt their change per
  // column. With offsets 0, heights 100 and 200, scale 1 and n = 4, t0 is 100, dt is 25 and the
  // middle column reaches 150.
  const float b0 = wall.heightOffset1, db = (wall.heightOffset2 - wall.heightOffset1) / float(n);
  const float t0 = wall.heightOffset1 + wall.height1 * wallScale;
  const float dt = ((wall.heightOffset2 + wall.height2 * wallScale) - t0) / float(n);
  const Vec2 step = (wall.end - wall.start) / float(n);
  const auto& illumination = wall.illumination;
  const Vec3 ownDirection{illumination.vector[0], illumination.vector[1], illumination.vector[2]};
  // The wall's own light needs both the flag and a direction with length; otherwise the light map
  // is used.
  const bool ownLight = illumination.flag != 0 && Length(ownDirection) > 0.0f;
  const uint8_t ownRed = uint8_t((uint32_t(illumination.color) >> 16) & 0xFF);
  const uint8_t ownGreen = uint8_t((uint32_t(illumination.color) >> 8) & 0xFF);
  const uint8_t ownBlue = uint8_t(uint32_t(illumination.color) & 0xFF);

  // A light sample's colour slot and the direction A of its corner vertex; false outside the
  // view window.
  auto sampleLight = [&](int j, uint8_t rgb[3], Vec3& direction) {
    const WallLightSample& sample = wall.lightSamples[size_t(j)];
    const int i = sample.x - windowX0, k = sample.y - windowY0;
    // rgb and direction are left untouched on this path, so a caller must not use them after
    // false.
    if (i < 0 || k < 0 || i >= windowW || k >= windowH) return false;
    const int corner = wall.lightCorners[size_t(j)] & 7;
    const size_t tile = size_t(i) + size_t(k) * size_t(windowW);
    // Each tile has 36 bytes, with three per corner code. In a window 10 tiles wide, tile (2,1)
    // starts at 12 * 36 = 432 and its corner 3 lies in bytes 441 to 443. Past the end of the map
    // the colour is black.
    if (tile * 36 + size_t(corner) * 3 + 2 < windowLightColors.size())
      for (int c = 0; c < 3; ++c) rgb[c] = windowLightColors[tile * 36 + size_t(corner) * 3 + size_t(c)];
    else
      rgb[0] = rgb[1] = rgb[2] = 0;
    // Two corner codes share each vertex of the tile: 0 and 1, 2 and 3, 4 and 5, 6 and 7. A pair
    // has separate colours but one direction. Vertex rows are one longer than tile rows, hence
    // windowW + 1.
    static constexpr int kCornerX[8] = {0, 0, 1, 1, 1, 1, 0, 0}, kCornerY[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const size_t vertex = size_t(i + kCornerX[corner]) + size_t(k + kCornerY[corner]) * size_t(windowW + 1);
    direction = Vec3{0.0f, 0.0f, 1.0f};
    // A vertex takes 24 bytes, of which the first three floats are read; without an entry the
    // light comes straight from above.
    if (vertex * 24 + 12 <= windowLightDirections.size())
      std::memcpy(&direction, windowLightDirections.data() + vertex * 24, sizeof direction);
    return true;
  };

  RVM_Matrix placement = RVM_Matrix::Identity();
  bool meshBump = false;
  if (wall.meshType == 1) {
    mesh->LockVertexBuffer(0);
    const float dx = wall.end.x - wall.start.x, dy = wall.end.y - wall.start.y;
    RVM_Matrix world = RVM_Matrix::Identity();
    // Column n of the strip lies at x = n / 32, so k stretches it to the wall's end: with n = 8, x
    // is 0.25 and k is 4. The z row stays identity, so the heights written below are world
    // heights.
    const float k = float(kWallStripSegments) / float(n);
    world.At(0, 0) = dx * k;
    world.At(0, 1) = dy * k;
    world.At(1, 0) = dy * k;
    world.At(1, 1) = -dx * k;
    world.At(3, 0) = wall.start.x;
    world.At(3, 1) = wall.start.y;
    if (!gfx.SetTransform(D3DTS_WORLD, world)) Warning("SetTransform failed: %s", "D3DTS_WORLD");
    placement = world;

    // U runs from scaleU * uStart at the start to scaleU * uEnd at the end.
    RVM_Matrix uv = RVM_Matrix::Identity();
    // Equal ends mean the texture repeats at its pixel width, with uStart as offset: halfLength
    // 200 and a width of 128 give 3.125 repeats. k is needed here too, because the strip's u also
    // stops at n / 32.
    if (wall.uStart == wall.uEnd) {
      const int width = slot.texture ? std::max(1, slot.texture->GetWidth()) : 1;
      uv.At(0, 0) = 2.0f * wall.halfLength / float(width) * k;
      uv.At(2, 0) = wall.uStart;
    } else {
      uv.At(0, 0) = (wall.uEnd - wall.uStart) * k * wall.scaleU;
      uv.At(2, 0) = wall.scaleU * wall.uStart;
    }
    gfx.SetTextureTransform(0, &uv);
    if (wallBump) gfx.SetTextureTransform(1, &uv);

    // With bump mapping the strip's second coordinate set (3 floats) takes the light
    // direction in the wall's frame.
    const bool stripBump = wallBump && mesh->textureSetCount >= 2;
    uint8_t ownColour[3] = {ownRed, ownGreen, ownBlue};
    Vec3 ownBump{0.0f, 0.0f, 1.0f};
    // The own light is the same for every column, so it is worked out once before the loop.
    if (ownLight) {
      Vec3 d = wall.ToWallFrame(ownDirection);
      // The floor of 0.2 keeps light from behind or along the wall from going fully dark. (0.6, 0,
      // -0.8) becomes (0.6, 0, 0.2), whose facing is about 0.32, and with 0.75 and 0.25 the factor
      // is about 0.49.
      d.z = std::max(d.z, 0.2f);
      const float f = wallRenderFactors[0] * d.z / Length(d) + wallRenderFactors[1];
      ownBump = d;
      // With bump mapping the facing goes out as the bump vector instead, so scaling the colour as
      // well would count it twice.
      if (!wallBump)
        for (uint8_t& c : ownColour) c = ScaledByte(c, f);
    }
    // Only the first n + 1 columns are rewritten. Later ones keep values from other walls, which
    // does no harm as only 2n faces are drawn.
    for (int j = 0; j <= n; ++j) {
      const Vec2 p = wall.start + step * float(j);
      // The floor is read at every column, so both edges of the wall follow the ground between its
      // ends.
      const float h = GetFloorHeight(p.x, p.y);
      Vec3* bottom = mesh->Position(2 * j);
      Vec3* top = mesh->Position(2 * j + 1);
      // The strip's x runs 0..1 over its 32 segments; the world matrix stretches n of them.
      bottom->z = h + b0 + float(j) * db;
      top->z = h + t0 + float(j) * dt;
      uint8_t rgb[3] = {0, 0, 0};
      Vec3 direction;
      uint32_t colour = 0;
      Vec3 bump{0.0f, 0.0f, 1.0f};
      // A column outside the view window keeps colour 0, black with zero alpha, even if the wall
      // has its own light.
      if (sampleLight(j, rgb, direction)) {
        if (ownLight) {
          for (int c = 0; c < 3; ++c) rgb[c] = ownColour[c];
          bump = ownBump;
        } else {
          Vec3 d = wall.ToWallFrame(direction);
          // Light map directions lose their component along y in the wall's frame, so only the
          // turn along the wall counts; the own light above keeps it.
          d.y = 0.0f;
          d.z = std::max(d.z, 0.2f);
          const float length = std::sqrt(d.x * d.x + d.z * d.z);
          const float f = wallRenderFactors[0] * d.z / length + wallRenderFactors[1];
          bump = d;
          if (!wallBump)
            for (uint8_t& c : rgb) c = ScaledByte(c, f);
        }
        const uint32_t a = uint32_t(A * GetEdgeFade(0.0f, p.x, p.y));
        colour = PackColour(rgb[0], rgb[1], rgb[2], a);
      }
      *mesh->Diffuse(2 * j) = *mesh->Diffuse(2 * j + 1) = colour;
      if (stripBump) {
        WriteBumpVector(mesh->TexCoords(2 * j) + 2, bump);
        WriteBumpVector(mesh->TexCoords(2 * j + 1) + 2, bump);
      }
    }
    mesh->UnlockVertexBuffer();
  } else if (wall.meshType == 3) {
    placement = GetWallMeshMatrix(wall);
    RVM_Bounds bounds;
    bounds.flags = uint32_t(mesh->clipMode);
    bounds.radius = mesh->radius;
    bounds.centre = mesh->centre;
    bounds.minimum = mesh->boxMin;
    bounds.maximum = mesh->boxMax;
    // The test comes before any lighting work and before the device states change, so this return
    // has nothing to restore. A clipMode of 0 skips it.
    if (mesh->clipMode && !gfx.IsBoundsVisible(mesh->offsetMatrix * mesh->worldMatrix * placement, bounds)) return;
    meshBump = mesh->vertexSize == 52 && wallBump && wall.lightingType == 1;
    // Lighting type 1 with the wall shader: the shader mixes the samples' lights along the
    // model; without it the model's vertex colours are lit here.
    if (wall.lightingType == 1 && !(wallShader && wallShader->effect)) {
      LightWallMeshVertices(wall, *mesh, placement, A, meshBump);
    } else if (wall.lightingType == 1) {
      for (int j = 0; j <= n && j < kWallStripSegments; ++j) {
        float* colour = wallLightColorArray + 4 * j;
        float* direction = wallLightDirectionArray + 4 * j;
        uint8_t rgb[3];
        Vec3 d;
        // The own light is taken without asking for the sample, so here it also holds for samples
        // outside the view window.
        if (ownLight) {
          colour[0] = float(ownRed) / 255.0f;
          colour[1] = float(ownGreen) / 255.0f;
          colour[2] = float(ownBlue) / 255.0f;
          direction[0] = ownDirection.x;
          direction[1] = ownDirection.y;
          direction[2] = ownDirection.z;
        } else if (!sampleLight(j, rgb, d)) {
          // The arrays are shared by all walls. Without these values the shader would get whatever
          // the previous wall left there.
          for (int c = 0; c < 4; ++c) colour[c] = 0.0f;
          direction[0] = direction[1] = direction[3] = 0.0f;
          direction[2] = 1.0f;
        } else {
          for (int c = 0; c < 3; ++c) colour[c] = float(rgb[c]) / 255.0f;
          // The direction is flattened to a horizontal unit vector: (3,4,12) becomes (0.6,0.8,0).
          // A purely vertical one becomes (0,0,1), so no zero vector is passed on.
          const float length = std::sqrt(d.x * d.x + d.y * d.y);
          direction[0] = length > 0.0f ? d.x / length : 0.0f;
          direction[1] = length > 0.0f ? d.y / length : 0.0f;
          direction[2] = length > 0.0f ? 0.0f : 1.0f;
        }
      }
      RVM_ShaderEffect& effect = *wallShader->effect;
      effect.SetArray(wallShaderHandles[1], wallLightColorArray, n + 1);
      effect.SetArray(wallShaderHandles[2], wallLightDirectionArray, n + 1);
    }
  }

  // Culling and blending.
  const bool mirroredSide = wall.configId >= 0 && wall.configId < wallCfgCount &&
                            (back ? wallCfg[size_t(wall.configId)].backMirrored : wallCfg[size_t(wall.configId)].frontMirrored);
  // Mirrored vertices have reversed winding, so the opposite side is culled for them. twoSided
  // counts only for strip walls.
  if (wall.twoSided && wall.meshType == 1) gfx.SetCullMode(0);
  else gfx.SetCullMode(mirroredSide ? 1 : -1);
  gfx.SetAlphaBlendEnable(true);
  // Below full opacity the first stage takes its alpha from the texture factor and the texture;
  // otherwise from the texture and the vertex colour, which carries the fade at the rim.
  const bool faded = A < 255.0f;
  if (faded) {
    gfx.SetBlendMode(7, int(std::lround(A)));
    gfx.SetTextureFactor(uint32_t(std::lround(A)));
    gfx.SetAlphaOp(0, D3DTOP_MODULATE);
    gfx.SetAlphaArg1(0, D3DTA_TFACTOR);
    gfx.SetAlphaArg2(0, D3DTA_TEXTURE);
  } else {
    gfx.SetBlendMode(9, 255);
    gfx.SetTextureFactor(0);
    gfx.SetAlphaOp(0, D3DTOP_MODULATE);
    gfx.SetAlphaArg1(0, D3DTA_TEXTURE);
    gfx.SetAlphaArg2(0, D3DTA_DIFFUSE);
  }
  gfx.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  gfx.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  gfx.SetAlphaOp(1, D3DTOP_DISABLE);
  RVM_ShaderEffect* const previousEffect = gfx.GetShaderEffect();
  if (meshBump) {
    gfx.SetShaderEffect(fixedFunctionShader ? fixedFunctionShader->effect.get() : nullptr);
    gfx.SetTextureAddressMode(1, D3DTADDRESS_WRAP);
  }
  gfx.SetTextureAddressMode(0, D3DTADDRESS_WRAP);
  gfx.SetMipMapMode(0, D3DTEXF_LINEAR, Settings(engineSettings).mipMapLoD);

  // Lighting type 1 takes its light from the light map; type 2 from the device lights that
  // the element lighting chooses for the wall.
  if (wall.lightingType == 1) {
    // The light is already in the vertex colours or comes from the wall shader, so device lighting
    // has to be off.
    gfx.SetLighting(false);
    gfx.SetSpecularEnable(false);
    slot.litByDeviceLights[back ? 1 : 0] = 0;
  } else if (wall.lightingType == 2) {
    if (!lightingOff) UpdateLights(wall);
    gfx.SetLighting(!lightingOff);
    gfx.SetSpecularEnable(!lightingOff);
    slot.litByDeviceLights[back ? 1 : 0] = 1;
  } else {
    Error("Invalid wall lighting type: %i", int(wall.lightingType));
  }

  // Only the back side is shifted in depth, and the opposite value after the draw takes the shift
  // back. A return between the two would leave it in force for later draws.
  if (back) gfx.AddProjectionDepthOffset(0.0001f);
  if (wall.meshType == 1) {
    RVM_Texture* texture = mesh->materialCount > 0 ? mesh->TextureAt(0) : nullptr;
    gfx.SetTexture(texture && texture->HasData() ? texture : nullptr, 0);
    const uint32_t savedMode = gfx.GetAlphaTestMode(), savedReference = gfx.GetAlphaTestReference();
    // 0 turns the test off, 1 leaves the current state alone, and other values scale with the
    // opacity so that a fading wall does not lose its pixels: 100 at half opacity (A = 127.5)
    // becomes 50.
    const int threshold = wall.alphaThreshold;
    if (threshold == 0) gfx.SetAlphaTest(0, 0);
    else if (threshold != 1) gfx.SetAlphaTest(1, uint32_t(int(A * float(threshold)) / 255));
    gfx.SetTextureAddressU(0, D3DTADDRESS_WRAP);
    // The strip shows the texture's height once, so V is clamped to keep the top and bottom edges
    // from blending into each other, while U has to repeat along the wall.
    gfx.SetTextureAddressV(0, D3DTADDRESS_CLAMP);
    gfx.DrawMeshPrimitives(mesh, 0, 2 * n, 0);
    gfx.SetTextureTransform(0, nullptr);
    if (wallBump) gfx.SetTextureTransform(1, nullptr);
    gfx.SetTextureAddressV(0, D3DTADDRESS_WRAP);
    if (threshold != 1) gfx.SetAlphaTest(savedMode, savedReference);
  } else {
    const bool shaderLit = wall.lightingType == 1 && wallShader && wallShader->effect && !lightingOff;
    // This may be the effect that meshBump set above. It is put back first, and previousEffect
    // after it, so the two changes undo in reverse order.
    RVM_ShaderEffect* previous = gfx.GetShaderEffect();
    if (shaderLit) {
      RVM_ShaderEffect& effect = *wallShader->effect;
      if (wallShader->gameTimeHandle && gfx.gameTimeFunction) wallShader->SetGameTime(gfx.gameTimeFunction());
      // n / 100 is the factor that turns a model x of 0 to 100 into a sample number, as in
      // LightWallMeshVertices.
      effect.SetFloat(wallShaderHandles[3], float(n) * 0.01f);
      effect.SetFloat(wallShaderHandles[4], float(n));
      effect.SetVector(wallShaderHandles[5], ambientColor.x, ambientColor.y, ambientColor.z, 0.0f);
      effect.SetBool(wallShaderHandles[6], wall.mirrorX != 0);
      gfx.SetShaderEffect(&effect);
    }
    const int threshold = wall.alphaThreshold;
    if (threshold == 0) gfx.SetAlphaTest(0, 0);
    else if (threshold != 1) gfx.SetAlphaTest(1, uint32_t(std::min(255, int(A * float(threshold)) / 255)));
    gfx.DrawMesh(mesh, &placement, 3, 0, 0, nullptr, 1);
    if (threshold != 1) gfx.SetAlphaTest(1, 0);
    if (shaderLit) gfx.SetShaderEffect(previous);
  }
  if (back) gfx.AddProjectionDepthOffset(-0.0001f);
  if (meshBump) gfx.SetShaderEffect(previousEffect);

  // Returns the stage, blend and factor states to the values of the unfaded branch, so later draws
  // do not inherit this wall's opacity.
  if (faded) {
    gfx.SetBlendMode(9, 255);
    gfx.SetAlphaOp(0, D3DTOP_MODULATE);
    gfx.SetAlphaArg1(0, D3DTA_TEXTURE);
    gfx.SetAlphaArg2(0, D3DTA_DIFFUSE);
    gfx.SetTextureFactor(0);
    gfx.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    gfx.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    gfx.SetAlphaOp(1, D3DTOP_DISABLE);
  }
  gfx.SetCullMode(-1);

  HighlightWall(wall, *mesh, placement);
  if (profilerActive) {
    String name = wall.cfgID;
    if (wall.meshType == 3 && !mesh->hardwareFlag) name += " (SW)";
    AddTimingStatistic(name.CStr(), std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
}

// Computes the colours, and with bump the bump vectors, on the CPU when there is no wall shader.
// It writes into the slot's shared mesh, so it has to run again for each wall before that wall is
// drawn.
void VSD_Viewer::LightWallMeshVertices(VSD_WallIntern& wall, RVM_Mesh& mesh, const RVM_Matrix& placement, float A,
                                       bool bump) {
  if (!(mesh.format & D3DFVF_DIFFUSE) || mesh.vertexCount <= 0) return;
  const int n = wall.segmentCount;
  const float s = wall.mirrorX ? -1.0f : 1.0f;
  const auto& illumination = wall.illumination;
  const Vec3 ownDirection{illumination.vector[0], illumination.vector[1], illumination.vector[2]};
  const bool ownLight = illumination.flag != 0 && Length(ownDirection) > 0.0f;
  const uint32_t alpha = uint32_t(std::clamp(A, 0.0f, 255.0f));
  const bool hasNormals = (mesh.format & D3DFVF_NORMAL) != 0;
  // Alpha is 0, so adding this colour later leaves the wall's alpha alone. A component of 0.2
  // becomes 51.
  const uint32_t ambient = PackColour(uint32_t(ambientColor.x * 255.0f + 0.5f), uint32_t(ambientColor.y * 255.0f + 0.5f),
                                      uint32_t(ambientColor.z * 255.0f + 0.5f), 0);

  // The bump vector of a light direction d (world) for a vertex with model normal normal.
  auto bumpOf = [&](const Vec3& d, const Vec3& normal) {
    Vec3 w = wall.ToWallFrame(d);
    w.y = 0.0f;
    // With z at least 0.2 the length cannot be zero, so the divisions that follow are defined.
    w.z = std::max(w.z, 0.2f);
    const float length = std::sqrt(w.x * w.x + w.z * w.z);
    const float a = w.x / length, c = w.z / length;
    // The model normal's tilt is taken off the light direction; s turns x around for a mirrored
    // wall. An untilted normal (0,-1,0) leaves just the light direction.
    return Vec3{(a - s * normal.x) * s, -normal.z, c};
  };
  // The model's normal turned onto the wall, where the light directions are.
  auto worldNormal = [&](const Vec3& normal) {
    const Vec3 turned = TransformNormal(placement, normal);
    const float length = Length(turned);
    return length > 0.0f ? turned * (1.0f / length) : Vec3{0.0f, 0.0f, 1.0f};
  };
  // Colour slot and direction A of light sample j; false outside the view window.
  auto sample = [&](int j, uint32_t& colour, Vec3& direction) {
    if (size_t(j) >= wall.lightSamples.size() || size_t(j) >= wall.lightCorners.size()) return false;
    const WallLightSample& at = wall.lightSamples[size_t(j)];
    const int i = at.x - windowX0, k = at.y - windowY0;
    if (i < 0 || k < 0 || i >= windowW || k >= windowH) return false;
    const int corner = wall.lightCorners[size_t(j)] & 7;
    const uint8_t* rgb = GetWindowTileLight(i, k) + corner * 3;
    colour = PackColour(rgb[0], rgb[1], rgb[2], 255);
    static constexpr int kCornerX[8] = {0, 0, 1, 1, 1, 1, 0, 0}, kCornerY[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const float* dir = GetWindowVertexLightDirs(i + kCornerX[corner], k + kCornerY[corner]);
    direction = Vec3{dir[0], dir[1], dir[2]};
    return true;
  };

  if (!mesh.LockVertexBuffer(0)) return;
  for (int v = 0; v < mesh.vertexCount; ++v) {
    uint32_t& diffuse = *mesh.Diffuse(v);
    // A model without normals is lit as if it faced -y all over.
    const Vec3 normal = hasNormals ? *mesh.Normal(v) : Vec3{0.0f, -1.0f, 0.0f};
    float* bumpOut = bump ? mesh.TexCoords(v) + 2 : nullptr;
    if (ownLight) {
      if (lightingOff) {
        diffuse = 0xFFFFFFFFu;
        continue;
      }
      uint32_t colour = (alpha << 24) | (uint32_t(illumination.color) & 0xFFFFFFu);
      if (bump) {
        WriteBumpVector(bumpOut, bumpOf(ownDirection, normal));
      } else {
        const Vec3 l = LevelDirection(ownDirection);
        // A vertical light has no horizontal part and leaves the colour unscaled here; the light
        // map path below falls to the constant factor instead.
        if (Length(l) > 0.0f) ScaleColor(colour, colour, FacingFactor(wallRenderFactors, worldNormal(normal), l));
      }
      diffuse = colour;
      continue;
    }
    // Sample 0 is at the wall's start, but a mirrored model has its x = 0 at the end, so x is
    // turned around.
    const float xv = wall.mirrorX ? 100.0f - mesh.Position(v)->x : mesh.Position(v)->x;
    const float t = xv * float(n) * 0.01f;
    const float whole = std::trunc(t);
    // The vertex lies between two samples: with n = 4 and x = 60, t is 2.4, so sample 2 counts 0.6
    // and sample 3 counts 0.4. The clamps hold parts that stick out past the wall to its end
    // samples; at x = 100 both indices are 4.
    const int i0 = std::clamp(int(whole), 0, n), i1 = std::clamp(int(whole) + 1, 0, n);
    const float f = std::clamp(t - whole, 0.0f, 1.0f);
    uint32_t c0 = 0, c1 = 0;
    Vec3 d0, d1;
    // One sample outside the view window is enough to make the vertex black with zero alpha. This
    // comes before the lightingOff test, so such vertices vanish in that mode too.
    if (!sample(i0, c0, d0) || !sample(i1, c1, d1)) {
      diffuse = 0;
      continue;
    }
    if (lightingOff) {
      diffuse = 0xFFFFFFFFu;
      continue;
    }
    uint32_t colour = 0, part = 0;
    ScaleColorWithAlpha(colour, c0, 1.0f - f);
    ScaleColorWithAlpha(part, c1, f);
    SaturatingColorAdd(colour, part);
    // The weighted colours carry alpha of their own, which is replaced by the wall's opacity after
    // the sum.
    colour = (colour & 0xFFFFFFu) | (alpha << 24);
    const Vec3 direction = d0 * (1.0f - f) + d1 * f;
    if (bump) {
      WriteBumpVector(bumpOut, bumpOf(direction, normal));
    } else {
      const Vec3 l = LevelDirection(direction);
      ScaleColor(colour, colour, FacingFactor(wallRenderFactors, worldNormal(normal), l));
      // The ambient light is added after the facing factor, so surfaces turned away receive it in
      // full; the sum saturates.
      SaturatingColorAdd(colour, ambient);
    }
    diffuse = colour;
  }
  mesh.UnlockVertexBuffer();
}
