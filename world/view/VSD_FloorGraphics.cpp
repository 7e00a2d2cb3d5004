// The level view's graphics set-up (light and wall buffers, the wall vertex format, the
// fixed-function shader, the saturating-add table and the light sample offsets), the
// mini-map image a script can save, and the reset of the fixed-function shader's wall light
// factors.
#include <algorithm>
#include <vector>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Surface.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"
#include "platform/fs/PathResolver.h"
#include "world/view/VSD_Viewer.h"

namespace {
// Direct3D vertex formats of the walls: position, diffuse, specular and one coordinate set;
// with bumped walls a second set of three components.
constexpr uint32_t kWallFormat = 450;
// In hex the value is 0x402C2: 0xC2 for position, diffuse and specular, 0x200 for two coordinate
// sets, and 0x40000 for the three components of the second.
constexpr uint32_t kWallBumpFormat = 262850;
}  // namespace

// Works without a device too: the capabilities then stay zeroed, the shader version test fails and
// the plain wall format is chosen. The result is 1 on every path.
int VSD_Viewer::InitGraphics() {
  const EngineSettings& settings = GetEngineSettings();
  // The records are filled by the element light selection, which owns their layout.
  deviceLightRecords.assign(size_t(std::max(settings.maxObjLights, 0)) * kDeviceLightRecordSize, 0);
  // There is one record of 16 bytes more than wallLightCount, so a count of 0 still leaves room
  // for one.
  for (std::vector<uint8_t>& lightArray : wallLightArrays) lightArray.assign(size_t(wallLightCount + 1) * 16, 0);

  // Normal mapping needs pixel shaders of version 1.1.
  D3DCAPS9 caps = {};
  if (g_Gfx && g_Gfx->IsDeviceCreated()) caps = g_Gfx->GetDeviceCaps();
  normalMapping = caps.PixelShaderVersion >= D3DPS_VERSION(1, 1) && settings.noBump == 0;
  fixedFunctionShader = nullptr;
  if (normalMapping) {
    wallVertexFormat = settings.useWallBump ? kWallBumpFormat : kWallFormat;
    if (!serverBuild && g_GameCtrl) fixedFunctionShader = g_GameCtrl->FindShader("FFPipeline");
  } else {
    wallVertexFormat = kWallFormat;
  }
  BuildSaturationTable();
  InitLightSampleOffsets();
  elementDrawRange[0] = 0.0f;
  elementDrawRange[1] = 1.0f;
  elementDrawSwitches[0] = true;
  elementDrawSwitches[1] = false;
  return 1;
}

// Entry i * 256 + j holds i + j limited to 255: for 200 and 100 the index is 51300 and the entry
// 255. The contents depend on no setting, so a table that is already filled is kept.
void VSD_Viewer::BuildSaturationTable() {
  if (!saturationTable.empty()) return;
  saturationTable.resize(65536);
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j) saturationTable[size_t(i) * 256 + size_t(j)] = uint16_t(std::min(i + j, 255));
}

// The first sixteen offsets run once round the border of a square from -0.4 to 0.4, and the last
// is its centre. The copy takes the table as 34 floats in a row, so lightSampleOffsets needs the
// same 17 by 2 layout.
void VSD_Viewer::InitLightSampleOffsets() {
  static const float kOffsets[17][2] = {{0.0f, -0.4f}, {0.1f, -0.4f},  {0.4f, -0.4f}, {0.4f, -0.1f},  {0.4f, 0.0f},
                                        {0.4f, 0.1f},  {0.4f, 0.4f},   {0.1f, 0.4f},  {0.0f, 0.4f},   {-0.1f, 0.4f},
                                        {-0.4f, 0.4f}, {-0.4f, 0.1f},  {-0.4f, 0.0f}, {-0.4f, -0.1f}, {-0.4f, -0.4f},
                                        {-0.1f, -0.4f}, {0.0f, 0.0f}};
  std::copy(&kOffsets[0][0], &kOffsets[0][0] + 34, &lightSampleOffsets[0][0]);
}

// Writes a bitmap with one pixel per tile, W by H. Without a device or with an empty level it
// returns without writing a file.
void VSD_Viewer::SaveMiniMap(const char* fileName) {
  if (!g_Gfx || !g_Gfx->IsDeviceCreated() || W <= 0 || H <= 0) return;
  RVM_Surface surface;
  g_Gfx->CreateSurface(&surface, W, H, D3DFMT_A8R8G8B8);
  surface.LockRect();
  for (int x = 0; x < W; ++x) {
    for (int y = 0; y < H; ++y) {
      const VSD_Parcel& parcel = GetParcel(x, y);
      // Texture 0 gives opaque black. A negative or unknown texture, or one whose colour table is
      // too small for its columns and rows, keeps 0, which is black with zero alpha.
      uint32_t colour = 0;
      if (parcel.texture == 0) {
        colour = 0xFF000000u;
      } else if (parcel.texture > 0 && parcel.texture < int16_t(floorCfg.size())) {
        const VSD_FloorCfg& entry = floorCfg[size_t(parcel.texture)];
        const int columns = entry.subTileColorColumns, rows = entry.subTileColorRows;
        if (columns > 0 && rows > 0 && entry.subTileColors.size() >= size_t(columns) * size_t(rows)) {
          // The second modulo brings negative sub-tile positions into range: -1 with 4 columns
          // gives column 3.
          const int column = ((parcel.subX % columns) + columns) % columns;
          const int row = ((parcel.subY % rows) + rows) % rows;
          colour = entry.subTileColors[size_t(column) + size_t(row) * size_t(columns)];
        }
      }
      surface.SetPixel(x, y, colour);
    }
  }
  surface.UnlockRect();
  const char* name = fileName ? fileName : "";
  const std::string path = platform::ResolvePath(name);
  const HRESULT result = D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface.GetD3DSurface(), nullptr, nullptr);
  if (FAILED(result)) Warning("D3DXSaveTextureToFile failed: %s (file:%s)", DXGetErrorString9(result), name);
  surface.Release();
}

// Sets the factors to (1, 1, 0, 0) per light, four floats to a vector. An array whose handle is
// null is left out.
void VSD_Viewer::ResetWallLightFactors() {
  RVM_ShaderEffect* effect = g_Gfx ? g_Gfx->GetFixedFunctionShader() : nullptr;
  if (!effect) return;
  auto ones = [](int count) {
    std::vector<float> vectors(size_t(std::max(count, 0)) * 4, 0.0f);
    for (size_t i = 0; i < vectors.size(); i += 4) vectors[i] = vectors[i + 1] = 1.0f;
    return vectors;
  };
  const std::vector<float> direction = ones(wallDirectionLightIntFactorCount);
  const std::vector<float> omni = ones(wallOmniLightIntFactorCount);
  if (wallDirectionLightIntFactorHandle)
    effect->SetArray(wallDirectionLightIntFactorHandle, direction.data(), wallDirectionLightIntFactorCount);
  if (wallOmniLightIntFactorHandle) effect->SetArray(wallOmniLightIntFactorHandle, omni.data(), wallOmniLightIntFactorCount);
}
