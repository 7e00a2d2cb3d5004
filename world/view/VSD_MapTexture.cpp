// The level map: one pixel per floor tile, shown once the tile is explored, with the walls
// drawn on it as lines; the fog texture beside it (alpha 255 where a tile is explored) tells
// the floor renderer what still lies under the fog of war. World control reveals tiles as the
// player sees them; scripts uncover or cover the map.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/NumericCast.h"
#include "engine/gfx/RVM_Gfx.h"
#include "world/objects/WorldElem.h"
#include "world/view/VSD_Viewer.h"

namespace {

// Keeps three arrays with one entry per floor tile in step: the map pixel, the explored flag and
// the fog alpha. Drawing a tile or a wall line writes all three, while RedrawMap rebuilds the
// picture from the explored flags and the walls' drawnOnMap marks. CoverMap therefore clears flags
// and marks first and redraws last. CreateMapTexture and CreateFogTexture size the arrays for the
// present W and H, and the drawing code skips an array that does not reach the tile.
constexpr int kFormatA8R8G8B8 = 21;

// c wrapped into [0, |n|); a multiple of n (negative too) gives 0.
int WrapIndex(int c, int n) {
  n = std::abs(n);
  // The remainder keeps the sign of c: for c = -1 and n = 4 it is -1, adding 4 gives 3, and the
  // second remainder brings sums of 4 or more back below n. n must not be 0, which GetMapColor
  // checks beforehand.
  return ((c % n) + n) % n;
}

// Halves away from zero, the tile of a wall's end point.
int NearestTile(float v, float tileSize) {
  // With 32-unit tiles an end point at 47 gives tile 1 and one at 48 gives tile 2. A point at -20
  // gives -1, which is off the floor, so DrawMapLine drops the line.
  const float t = v / tileSize;
  return TruncateToInt(double(t >= 0.0f ? t + 0.5f : t - 0.5f));
}

}  // namespace

int VSD_Viewer::ChooseTextureFormat(int wanted, int fallback) {
  if (!g_Gfx) return fallback;
  IDirect3D9* d3d = g_Gfx->GetDirect3D();
  if (!d3d) return fallback;
  D3DFORMAT display = g_Gfx->GetDisplayMode().Format;
  // The device check needs a concrete display format, so an unknown one is taken as X8R8G8B8.
  if (display == D3DFMT_UNKNOWN) display = D3DFMT_X8R8G8B8;
  if (d3d->CheckDeviceFormat(g_Gfx->adapter, g_Gfx->deviceType, display, 0, D3DRTYPE_TEXTURE, D3DFORMAT(wanted)) ==
      D3D_OK)
    return wanted;
  Warning("Texture format %i mode %i not supported by device", wanted, 0);
  return fallback;
}

void VSD_Viewer::CreateMapTexture(int format) {
  mapTextureFormat = format;
  mapTextureSize[0] = W;
  mapTextureSize[1] = H;
  // Both arrays are zeroed even when the size is unchanged, so a call forgets what was explored.
  // The walls' drawnOnMap marks are not touched here.
  mapPixels.assign(size_t(W) * size_t(H), 0);
  exploredFlags.assign(size_t(W) * size_t(H), 0);
}

void VSD_Viewer::CreateFogTexture(int format) {
  fogTextureFormat = format;
  fogTextureSize[0] = W;
  fogTextureSize[1] = H;
  fogTexels.assign(size_t(W) * size_t(H), 0);
}

void VSD_Viewer::SetMapPicture(int width, int height, std::vector<uint32_t> pixels) {
  // The pixel count must match exactly, because GetMapColor checks a position against the stored
  // size only and not against the vector's length.
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) {
    mapPicture.clear();
    mapPictureSize[0] = mapPictureSize[1] = 0;
    return;
  }
  mapPicture = std::move(pixels);
  mapPictureSize[0] = width;
  mapPictureSize[1] = height;
}

bool VSD_Viewer::LoadMapPicture(const char* file) {
  // The old picture goes first, so after a failed load the map takes its colours from the floor
  // textures.
  SetMapPicture(0, 0, {});
  if (!file || !*file) return true;
  IDirect3DDevice9* device = g_Gfx && g_Gfx->IsDeviceCreated() ? g_Gfx->GetDevice() : nullptr;
  D3DXIMAGE_INFO info = {};
  IDirect3DSurface9* surface = nullptr;
  // A system-memory surface can be locked for reading, and its A8R8G8B8 format makes D3DX convert
  // the file's pixels to the four bytes each that the copy below counts on.
  if (!device || FAILED(D3DXGetImageInfoFromFileA(file, &info)) || info.Width == 0 || info.Height == 0 ||
      FAILED(device->CreateOffscreenPlainSurface(info.Width, info.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface,
                                                 nullptr))) {
    Warning("Mini map picture '%s' could not be loaded", file);
    return false;
  }
  std::vector<uint32_t> pixels;
  D3DLOCKED_RECT locked = {};
  bool read = SUCCEEDED(D3DXLoadSurfaceFromFileA(surface, nullptr, nullptr, file, nullptr, D3DX_FILTER_NONE, 0,
                                                 nullptr)) &&
              SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
  if (read) {
    pixels.resize(size_t(info.Width) * size_t(info.Height));
    // Rows are copied one by one because the surface's pitch may be longer than width * 4 bytes.
    for (uint32_t y = 0; y < info.Height; ++y)
      std::memcpy(&pixels[size_t(y) * info.Width], static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch),
                  size_t(info.Width) * 4);
    surface->UnlockRect();
  }
  surface->Release();
  if (!read) {
    Warning("Mini map picture '%s' could not be loaded", file);
    return false;
  }
  SetMapPicture(int(info.Width), int(info.Height), std::move(pixels));
  return true;
}

uint32_t VSD_Viewer::GetMapColor(int col, int row) const {
  // A picture replaces the floor colours entirely: a tile beyond its edge gets 0, not the colour
  // of its floor texture.
  if (!mapPicture.empty()) {
    if (col < 0 || row < 0 || col >= mapPictureSize[0] || row >= mapPictureSize[1]) return 0;
    return mapPicture[size_t(col) + size_t(row) * size_t(mapPictureSize[0])];
  }
  if (!IsTileInside(col, row) || parcels.empty()) return 0;
  const VSD_Parcel& parcel = GetParcel(col, row);
  // Entry 0 gives no map colour, just like -1.
  if (parcel.texture <= 0 || parcel.texture >= int(floorCfg.size())) return 0;
  const VSD_FloorCfg& entry = floorCfg[size_t(parcel.texture)];
  const int w = entry.subTileColorColumns, h = entry.subTileColorRows;
  if (w == 0 || h == 0) return 0;
  // Sub-tile (5, 1) in a table of 4 columns and 2 rows wraps to column 1 of row 1, index 1 + 1 * 4
  // = 5. Only the magnitude of a negative table size counts.
  const size_t index = size_t(WrapIndex(parcel.subX, w)) + size_t(WrapIndex(parcel.subY, h)) * size_t(std::abs(w));
  return index < entry.subTileColors.size() ? entry.subTileColors[index] : 0;
}

uint32_t VSD_Viewer::GetMapPixel(int col, int row) const {
  if (!IsTileInside(col, row) || mapPixels.size() != size_t(W) * size_t(H)) return 0;
  return mapPixels[size_t(col) + size_t(row) * size_t(W)];
}

namespace {

// A packed A8R8G8B8 colour in the map's format (16-bit with one alpha bit as the fallback).
uint32_t InMapFormat(uint32_t color, int format) {
  if (format == kFormatA8R8G8B8) return color;
  // Each colour channel keeps its top five bits, and alpha is set from 0x80 upwards. 0xFF3732C8
  // gives red 6, green 6 and blue 25, packed as 0x8000 + 0x1800 + 0xC0 + 0x19 = 0x98D9.
  const uint32_t a = (color >> 24) >= 0x80 ? 0x8000u : 0u;
  const uint32_t r = (color >> 19) & 0x1Fu, g = (color >> 11) & 0x1Fu, b = (color >> 3) & 0x1Fu;
  return a | (r << 10) | (g << 5) | b;
}

}  // namespace

void VSD_Viewer::DrawMapTile(int col, int row) {
  if (!IsTileInside(col, row)) return;
  const size_t tile = size_t(col) + size_t(row) * size_t(W);
  if (tile < mapPixels.size()) mapPixels[tile] = InMapFormat(GetMapColor(col, row), mapTextureFormat);
  if (tile < exploredFlags.size()) exploredFlags[tile] = 1;
  if (tile < fogTexels.size()) fogTexels[tile] = 255;
}

void VSD_Viewer::RevealTile(int col, int row) {
  if (!IsTileInside(col, row)) return;
  const size_t tile = size_t(col) + size_t(row) * size_t(W);
  // Leaving explored tiles alone also preserves wall lines, whose tiles DrawMapLine has marked
  // explored; drawing the tile again would put the floor colour over them.
  if (tile >= exploredFlags.size() || exploredFlags[tile]) return;
  // A vertex row has one entry more than a tile row: with W = 10, tile (2, 3) has index 32 but its
  // first vertex has index 35.
  const size_t vertex = size_t(col) + size_t(row) * size_t(W + 1);
  if (vertex >= floorVertices.size() || !(GetDiscoveryValue(col, row) > 0.8f)) return;
  DrawMapTile(col, row);
}

void VSD_Viewer::DrawMapLine(int x0, int y0, int x1, int y1, uint32_t color) {
  // A line with either end off the floor is dropped whole, not clipped.
  if (!IsTileInside(x0, y0) || !IsTileInside(x1, y1)) return;
  const uint32_t pixel = InMapFormat(color, mapTextureFormat);
  auto plot = [&](int x, int y) {
    if (!IsTileInside(x, y)) return;
    const size_t tile = size_t(x) + size_t(y) * size_t(W);
    if (tile < exploredFlags.size()) exploredFlags[tile] = 1;
    if (tile < fogTexels.size()) fogTexels[tile] = 255;
    if (tile < mapPixels.size()) mapPixels[tile] = pixel;
  };
  const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
  // A steep line is walked with its axes exchanged, so that every step advances one tile along the
  // longer axis and leaves no gap; the loop exchanges them back when plotting.
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  // Along the longer axis upwards.
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int dx = x1 - x0, dy = std::abs(y1 - y0), stepY = y0 < y1 ? 1 : -1;
  // From (0, 0) to (4, 2) the error starts at 2 and falls by 2 a step, and y rises whenever it
  // drops below 0. The tiles are (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2).
  int error = dx / 2;
  for (int x = x0, y = y0; x <= x1; ++x) {
    if (steep)
      plot(y, x);
    else
      plot(x, y);
    error -= dy;
    if (error < 0) {
      y += stepY;
      error += dx;
    }
  }
}

void VSD_Viewer::DrawWallOnMap(VSD_WallIntern& wall) {
  // The mark is set even if nothing is drawn, so RedrawMap visits the wall again and decides by
  // its state at that time.
  wall.drawnOnMap = 1;
  const bool shown = wall.solid && wall.hasMesh;
  if (!shown || wall.GetParent() || !drawWallsToMiniMap || !(tileW > 0.0f) || !(tileH > 0.0f)) return;
  DrawMapLine(NearestTile(wall.start.x, tileW), NearestTile(wall.start.y, tileH), NearestTile(wall.end.x, tileW),
              NearestTile(wall.end.y, tileH), mapWallColor);
}

void VSD_Viewer::RedrawMap() {
  for (int row = 0; row < H; ++row)
    for (int col = 0; col < W; ++col) {
      const size_t tile = size_t(col) + size_t(row) * size_t(W);
      if (tile < exploredFlags.size() && exploredFlags[tile])
        DrawMapTile(col, row);
      else if (tile < mapPixels.size())
        mapPixels[tile] = 0;
    }
  // Walls come after the tiles because their lines replace the floor colour.
  for (int i = 0; i < walls.GetCount(); ++i)
    if (VSD_WallIntern* wall = walls.GetAt(i); wall && wall->drawnOnMap) DrawWallOnMap(*wall);
}

void VSD_Viewer::UncoverMap() {
  for (int row = 0; row < H; ++row)
    for (int col = 0; col < W; ++col) {
      const size_t tile = size_t(col) + size_t(row) * size_t(W);
      // Explored tiles are skipped, since walls already marked are not drawn again below and would
      // lose their lines.
      if (tile < exploredFlags.size() && !exploredFlags[tile]) DrawMapTile(col, row);
    }
  for (int i = 0; i < walls.GetCount(); ++i)
    if (VSD_WallIntern* wall = walls.GetAt(i); wall && !wall->drawnOnMap) DrawWallOnMap(*wall);
  std::fill(fogTexels.begin(), fogTexels.end(), uint8_t(255));
}

void VSD_Viewer::CoverMap(const int* rect) {
  int x0 = 0, y0 = 0, x1 = W, y1 = H;
  if (rect) {
    x0 = std::max(rect[0], 0);
    y0 = std::max(rect[1], 0);
    x1 = std::min(rect[2], int(W));
    y1 = std::min(rect[3], int(H));
    // An empty rectangle, or one wholly off the floor, changes nothing.
    if (x1 <= x0 || y1 <= y0) return;
  }
  for (int row = y0; row < y1; ++row)
    for (int col = x0; col < x1; ++col) {
      const size_t tile = size_t(col) + size_t(row) * size_t(W);
      if (tile < exploredFlags.size()) exploredFlags[tile] = 0;
      if (tile < fogTexels.size()) fogTexels[tile] = 0;
      const size_t vertex = size_t(col) + size_t(row) * size_t(W + 1);
      if (vertex < floorVertices.size()) floorVertices[vertex].visibility = 0.0f;
    }
  // The loops above reach W x H vertices only; covering the whole level must also reset the extra
  // last column and row of the vertex grid.
  if (!rect) {
    for (VSD_FloorVertex& vertex : floorVertices) vertex.visibility = 0.0f;
    std::fill(fogTexels.begin(), fogTexels.end(), uint8_t(0));
  }
  // Walls and elements whose position lies in the rectangle (in world units).
  const float left = float(x0) * tileW, bottom = float(y0) * tileH;
  const float right = float(x1) * tileW, top = float(y1) * tileH;
  // The bounds are half-open like the tile range. Without a rectangle the position is not tested,
  // so walls and elements off the floor are reset too.
  auto inside = [&](float x, float y) { return !rect || (x >= left && x < right && y >= bottom && y < top); };
  for (int i = 0; i < walls.GetCount(); ++i) {
    VSD_WallIntern* wall = walls.GetAt(i);
    if (!wall || !inside(wall->x, wall->y)) continue;
    wall->seen = 0;
    wall->drawnOnMap = 0;
  }
  for (int i = 0; i < elements.GetCount(); ++i) {
    WorldElem* element = elements.GetAt(i);
    if (!element) continue;
    const Vec2 p = element->GetPos();
    if (inside(p.x, p.y)) element->seen = 0;
  }
  RedrawMap();
}

int VSD_Viewer::IsTileVisible(float x, float y) const {
  if (IsOutsideFloor(x, y) || !(tileW > 0.0f) || !(tileH > 0.0f)) return 0;
  const int col = TruncateToInt(double(x) / double(tileW)), row = TruncateToInt(double(y) / double(tileH));
  // The full vertex grid is required because the last tile reads its corners at column W and row
  // H.
  if (!IsTileInside(col, row) || floorVertices.size() < size_t(W + 1) * size_t(H + 1)) return 0;
  const size_t stride = size_t(W) + 1;
  float sum = 0.0f;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) sum += floorVertices[size_t(col + dx) + size_t(row + dy) * stride].visibility;
  return sum > 0.0f ? 1 : 0;
}
