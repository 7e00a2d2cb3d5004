#pragma once
// Stands in for D3DX 9's image loading (d3dx9tex.h): the image information of a file and
// a texture created from a file, for ".dds" (uncompressed 16/24/32-bit and DXT1 to DXT5),
// ".png", ".bmp" (8, 24 and 32 bits, uncompressed), ".tga" (24 and 32 bits, 8-bit grey, plain
// or run-length encoded) and ".jpg" images.

#include <span>

#include "platform/d3d9/D3D9.h"

#define D3DX_DEFAULT 0xFFFFFFFFu
#define D3DX_DEFAULT_NONPOW2 0xFFFFFFFEu
#define D3DX_FROM_FILE 0xFFFFFFFDu

#define D3DX_FILTER_NONE 0x00000001u
#define D3DX_FILTER_POINT 0x00000002u
#define D3DX_FILTER_LINEAR 0x00000003u
#define D3DX_FILTER_TRIANGLE 0x00000004u
#define D3DX_FILTER_BOX 0x00000005u
#define D3DX_FILTER_MIRROR_U 0x00010000u
#define D3DX_FILTER_MIRROR_V 0x00020000u

#define D3DXERR_INVALIDDATA MAKE_D3DHRESULT(2905)

enum D3DXIMAGE_FILEFORMAT : int32_t {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
};

struct D3DXIMAGE_INFO {
  uint32_t Width;
  uint32_t Height;
  uint32_t Depth;
  uint32_t MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Pixels of a rectangle of an image in memory into a rectangle of a surface (null: all of
// it): converted to the surface's format, scaled by point sampling, block-compressed for the
// DXT formats. Pixels equal to the colour key (when not 0) become transparent black.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destination, const void* destinationPalette,
                                  const RECT* destinationRect, const void* source, D3DFORMAT sourceFormat,
                                  uint32_t sourcePitch, const void* sourcePalette, const RECT* sourceRect,
                                  uint32_t filter, D3DCOLOR colourKey);
// An image file (".dds" or ".png") into a rectangle of a surface, as from memory above.
HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* destination, const void* destinationPalette,
                                 const RECT* destinationRect, const char* file, const RECT* sourceRect,
                                 uint32_t filter, D3DCOLOR colourKey, D3DXIMAGE_INFO* sourceInfo);
// A rectangle (null: all) of a surface with its pixels in memory, as ".bmp", ".tga", ".png"
// or ".dds" (32-bit); JPEG is not available here (D3DERR_NOTAVAILABLE).
HRESULT D3DXSaveSurfaceToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const void* palette, const RECT* rect);

HRESULT D3DXGetImageInfoFromFileA(const char* file, D3DXIMAGE_INFO* info);

// For the stand-in only: reads and decodes the image files of a folder (not below it) on
// worker threads, ahead of their loads, within the device's texture limits (without a
// device, the largest any device has). A D3DXCreateTextureFromFileExA of one of them takes
// its decoded image (decoding it itself when no worker has begun it, waiting for it when one
// has) if it fits the loading device; a load that finds it failed or too large reads the
// file itself, as without. The folder already being decoded ahead goes on; another one ends
// it first. The files named in leftOut (paths as the loads give them) are not decoded ahead.
// D3DXEndDecodeAhead stops the workers and drops what no load took.
void D3DXDecodeAhead(IDirect3DDevice9* device, const char* folder, std::span<const char* const> leftOut = {});
void D3DXEndDecodeAhead();
// Test hook: waits until the workers have decoded every file of the folder.
void D3DXTestWaitForDecodeAhead();
// Width and height 0 or D3DX_DEFAULT round the image's size up to powers of two,
// D3DX_DEFAULT_NONPOW2 keeps it; mip levels 0 or D3DX_DEFAULT build the whole chain;
// format D3DFMT_UNKNOWN keeps the file's. Pixels equal to the colour key (when not 0)
// become transparent black. The palette is not used.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* file, uint32_t width, uint32_t height,
                                     uint32_t mipLevels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                     uint32_t filter, uint32_t mipFilter, D3DCOLOR colourKey,
                                     D3DXIMAGE_INFO* sourceInfo, void* palette, IDirect3DTexture9** texture);
