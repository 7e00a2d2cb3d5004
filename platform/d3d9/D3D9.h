#pragma once
// Stands in for Direct3D 9 (d3d9.h): the interface object, the device, textures and
// surfaces, over OpenGL 3.3 core through libepoxy in an SDL window. Only the calls the
// engine makes exist; each returns a Direct3D result code. The window handle handed to
// CreateDevice is the window layer's handle; WindowToSdl maps it to its SDL window (by
// default the handle is taken to be the SDL window itself).

#include <cstddef>
#include <cstdint>

#ifndef BRASK_HRESULT_DEFINED
#define BRASK_HRESULT_DEFINED
typedef int32_t HRESULT;
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define S_OK static_cast<HRESULT>(0)
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#endif

typedef void* D3DWindowHandle;
typedef uint32_t D3DCOLOR;
#define D3DCOLOR_ARGB(a, r, g, b) \
  ((D3DCOLOR)((((a) & 0xff) << 24) | (((r) & 0xff) << 16) | (((g) & 0xff) << 8) | ((b) & 0xff)))

#define D3D_OK S_OK
#define D3D_SDK_VERSION 32

// What IDirect3DDevice9::GetAvailableTextureMem answers: GL does not tell.
constexpr uint32_t kD3DAvailableTextureMemory = 512u << 20;

#define MAKE_D3DHRESULT(code) static_cast<HRESULT>(0x88760000u | (code))
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
#define D3DERR_WASSTILLDRAWING MAKE_D3DHRESULT(540)

// The window layer calls this before it creates the SDL window a device will draw into:
// it chooses the frame buffer (32-bit colour, 24-bit depth, 8-bit stencil, OpenGL 3.3
// core) and returns the SDL window flags such a window needs (SDL_WINDOW_OPENGL).
uint32_t D3DPrepareWindowCreation();

// Maps the window layer's handle to its SDL_Window* (returned as void*).
typedef void* (*D3DWindowToSdlFunction)(D3DWindowHandle window);
extern D3DWindowToSdlFunction g_D3DWindowToSdl;

enum D3DFORMAT : int32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_A8 = 28,
  D3DFMT_A8B8G8R8 = 32,
  D3DFMT_X8B8G8R8 = 33,
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
  D3DFMT_D32 = 71,
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_D16 = 80,
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  D3DFMT_DXT1 = 0x31545844,
  D3DFMT_DXT2 = 0x32545844,
  D3DFMT_DXT3 = 0x33545844,
  D3DFMT_DXT4 = 0x34545844,
  D3DFMT_DXT5 = 0x35545844,
};

enum D3DDEVTYPE : int32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };
enum D3DPOOL : int32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };
enum D3DRESOURCETYPE : int32_t { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3 };
enum D3DSWAPEFFECT : int32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum D3DMULTISAMPLE_TYPE : int32_t { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_NONMASKABLE = 1 };
enum D3DBACKBUFFER_TYPE : int32_t { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DPRIMITIVETYPE : int32_t {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

#define D3DUSAGE_RENDERTARGET 0x00000001u
#define D3DUSAGE_DEPTHSTENCIL 0x00000002u
#define D3DUSAGE_DYNAMIC 0x00000200u
#define D3DUSAGE_WRITEONLY 0x00000008u
#define D3DUSAGE_SOFTWAREPROCESSING 0x00000010u
#define D3DUSAGE_POINTS 0x00000040u

#define D3DCREATE_MULTITHREADED 0x00000004u
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020u
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040u
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080u

#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000u
#define D3DPRESENT_INTERVAL_ONE 0x00000001u
#define D3DPRESENT_INTERVAL_TWO 0x00000002u
#define D3DPRESENT_INTERVAL_THREE 0x00000004u
#define D3DPRESENT_INTERVAL_FOUR 0x00000008u
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000u

#define D3DCLEAR_TARGET 0x00000001u
#define D3DCLEAR_ZBUFFER 0x00000002u
#define D3DCLEAR_STENCIL 0x00000004u

#define D3DLOCK_READONLY 0x00000010u
#define D3DLOCK_DISCARD 0x00002000u

#define D3DDEVCAPS_HWTRANSFORMANDLIGHT 0x00010000u
#define D3DPTEXTURECAPS_POW2 0x00000002u
#define D3DPMISCCAPS_PERSTAGECONSTANT 0x00008000u
#define D3DPTEXTURECAPS_ALPHA 0x00000004u
#define D3DPTEXTURECAPS_MIPMAP 0x00004000u
#define D3DCAPS2_FULLSCREENGAMMA 0x00020000u
#define D3DCAPS2_CANCALIBRATEGAMMA 0x00100000u
#define D3DCAPS2_DYNAMICTEXTURES 0x20000000u
#define D3DPRASTERCAPS_FOGVERTEX 0x00000080u
#define D3DPRASTERCAPS_FOGTABLE 0x00000100u
#define D3DPRASTERCAPS_MIPMAPLODBIAS 0x00002000u
#define D3DPRASTERCAPS_FOGRANGE 0x00010000u
#define D3DPRASTERCAPS_ANISOTROPY 0x00020000u
#define D3DPRASTERCAPS_WBUFFER 0x00040000u
#define D3DPRASTERCAPS_SCISSORTEST 0x01000000u
#define D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS 0x02000000u
#define D3DPRASTERCAPS_DEPTHBIAS 0x04000000u
#define D3DSGR_NO_CALIBRATION 0x00000000u
#define D3DSGR_CALIBRATE 0x00000001u
#define D3DPS_VERSION(major, minor) (0xFFFF0000u | ((major) << 8) | (minor))
#define D3DVS_VERSION(major, minor) (0xFFFE0000u | ((major) << 8) | (minor))
#define D3DSHADER_VERSION_MAJOR(version) (((version) >> 8) & 0xFF)
#define D3DSHADER_VERSION_MINOR(version) (((version) >> 0) & 0xFF)

// Flexible vertex format bits of the pre-transformed vertices the engine draws.
#define D3DFVF_XYZ 0x002u
#define D3DFVF_XYZRHW 0x004u
#define D3DFVF_XYZB1 0x006u
#define D3DFVF_XYZB2 0x008u
#define D3DFVF_XYZB3 0x00Au
#define D3DFVF_XYZB4 0x00Cu
#define D3DFVF_XYZB5 0x00Eu
#define D3DFVF_XYZW 0x4002u
#define D3DFVF_POSITION_MASK 0x400Eu
#define D3DFVF_NORMAL 0x010u
#define D3DFVF_PSIZE 0x020u
#define D3DFVF_DIFFUSE 0x040u
#define D3DFVF_SPECULAR 0x080u
#define D3DFVF_TEX1 0x100u
#define D3DFVF_TEX2 0x200u
#define D3DFVF_TEX8 0x800u
#define D3DFVF_TEXCOUNT_MASK 0xF00u
#define D3DFVF_TEXCOUNT_SHIFT 8
#define D3DFVF_LASTBETA_UBYTE4 0x1000u
// The size of texture-coordinate set n: 0 two floats, 1 three, 2 four, 3 one.
#define D3DFVF_TEXCOORDSIZE1(n) (3u << ((n) * 2 + 16))
#define D3DFVF_TEXCOORDSIZE2(n) (0u)
#define D3DFVF_TEXCOORDSIZE3(n) (1u << ((n) * 2 + 16))
#define D3DFVF_TEXCOORDSIZE4(n) (2u << ((n) * 2 + 16))

enum D3DRENDERSTATETYPE : int32_t {
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_LASTPIXEL = 16,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_FOGCOLOR = 34,
  D3DRS_FOGTABLEMODE = 35,
  D3DRS_FOGSTART = 36,
  D3DRS_FOGEND = 37,
  D3DRS_FOGDENSITY = 38,
  D3DRS_RANGEFOGENABLE = 48,
  D3DRS_STENCILENABLE = 52,
  D3DRS_STENCILFAIL = 53,
  D3DRS_STENCILZFAIL = 54,
  D3DRS_STENCILPASS = 55,
  D3DRS_STENCILFUNC = 56,
  D3DRS_STENCILREF = 57,
  D3DRS_STENCILMASK = 58,
  D3DRS_STENCILWRITEMASK = 59,
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_CLIPPING = 136,
  D3DRS_LIGHTING = 137,
  D3DRS_AMBIENT = 139,
  D3DRS_FOGVERTEXMODE = 140,
  D3DRS_COLORVERTEX = 141,
  D3DRS_LOCALVIEWER = 142,
  D3DRS_NORMALIZENORMALS = 143,
  D3DRS_DIFFUSEMATERIALSOURCE = 145,
  D3DRS_SPECULARMATERIALSOURCE = 146,
  D3DRS_AMBIENTMATERIALSOURCE = 147,
  D3DRS_EMISSIVEMATERIALSOURCE = 148,
  D3DRS_VERTEXBLEND = 151,
  D3DRS_CLIPPLANEENABLE = 152,
  D3DRS_POINTSIZE = 154,
  D3DRS_POINTSIZE_MIN = 155,
  D3DRS_POINTSPRITEENABLE = 156,
  D3DRS_POINTSCALEENABLE = 157,
  D3DRS_POINTSCALE_A = 158,
  D3DRS_POINTSCALE_B = 159,
  D3DRS_POINTSCALE_C = 160,
  D3DRS_MULTISAMPLEANTIALIAS = 161,
  D3DRS_PATCHEDGESTYLE = 163,
  D3DRS_POINTSIZE_MAX = 166,
  D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
  D3DRS_COLORWRITEENABLE = 168,
  D3DRS_BLENDOP = 171,
  D3DRS_SCISSORTESTENABLE = 174,
  D3DRS_SLOPESCALEDEPTHBIAS = 175,
  D3DRS_DEPTHBIAS = 195,
};
// Render-state values the engine sets.
enum : uint32_t {
  D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3,
  D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3,
  D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2,
  D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10, D3DBLEND_SRCALPHASAT = 11,
  D3DBLEND_BLENDFACTOR = 14, D3DBLEND_INVBLENDFACTOR = 15,
  D3DBLENDOP_ADD = 1, D3DBLENDOP_SUBTRACT = 2, D3DBLENDOP_REVSUBTRACT = 3, D3DBLENDOP_MIN = 4, D3DBLENDOP_MAX = 5,
  D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4, D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8,
  D3DSTENCILOP_KEEP = 1, D3DSTENCILOP_ZERO = 2, D3DSTENCILOP_REPLACE = 3, D3DSTENCILOP_INCRSAT = 4,
  D3DSTENCILOP_DECRSAT = 5, D3DSTENCILOP_INVERT = 6, D3DSTENCILOP_INCR = 7, D3DSTENCILOP_DECR = 8,
  D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3,
  D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2,
  D3DVBF_DISABLE = 0, D3DVBF_1WEIGHTS = 1, D3DVBF_2WEIGHTS = 2, D3DVBF_3WEIGHTS = 3, D3DVBF_0WEIGHTS = 256,
  D3DTEXF_GAUSSIANQUAD = 7,
  D3DCOLORWRITEENABLE_RED = 1, D3DCOLORWRITEENABLE_GREEN = 2, D3DCOLORWRITEENABLE_BLUE = 4,
  D3DCOLORWRITEENABLE_ALPHA = 8,
};

enum D3DTEXTURESTAGESTATETYPE : int32_t {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_BUMPENVMAT00 = 7,
  D3DTSS_BUMPENVMAT01 = 8,
  D3DTSS_BUMPENVMAT10 = 9,
  D3DTSS_BUMPENVMAT11 = 10,
  D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_TEXTURETRANSFORMFLAGS = 24,
  D3DTSS_COLORARG0 = 26,
  D3DTSS_ALPHAARG0 = 27,
  D3DTSS_RESULTARG = 28,
  D3DTSS_CONSTANT = 32,
};
enum : uint32_t {
  D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4, D3DTOP_MODULATE2X = 5,
  D3DTOP_MODULATE4X = 6, D3DTOP_ADD = 7, D3DTOP_ADDSIGNED = 8, D3DTOP_ADDSIGNED2X = 9, D3DTOP_SUBTRACT = 10,
  D3DTOP_ADDSMOOTH = 11, D3DTOP_BLENDDIFFUSEALPHA = 12, D3DTOP_BLENDTEXTUREALPHA = 13,
  D3DTOP_BLENDFACTORALPHA = 14, D3DTOP_BLENDTEXTUREALPHAPM = 15, D3DTOP_BLENDCURRENTALPHA = 16,
  D3DTOP_PREMODULATE = 17, D3DTOP_MODULATEALPHA_ADDCOLOR = 18, D3DTOP_MODULATECOLOR_ADDALPHA = 19,
  D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20, D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21, D3DTOP_BUMPENVMAP = 22,
  D3DTOP_BUMPENVMAPLUMINANCE = 23, D3DTOP_DOTPRODUCT3 = 24,
  D3DTOP_MULTIPLYADD = 25, D3DTOP_LERP = 26,
  D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2, D3DTA_TFACTOR = 3, D3DTA_SPECULAR = 4,
  D3DTA_TEMP = 5, D3DTA_CONSTANT = 6, D3DTA_COMPLEMENT = 0x10, D3DTA_ALPHAREPLICATE = 0x20,
  D3DTTFF_DISABLE = 0, D3DTTFF_COUNT1 = 1, D3DTTFF_COUNT2 = 2, D3DTTFF_COUNT3 = 3, D3DTTFF_COUNT4 = 4,
  D3DTTFF_PROJECTED = 256,
  D3DTSS_TCI_PASSTHRU = 0, D3DTSS_TCI_CAMERASPACENORMAL = 0x10000, D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000,
  D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000, D3DTSS_TCI_SPHEREMAP = 0x40000,
};

enum D3DSAMPLERSTATETYPE : int32_t {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_ADDRESSW = 3,
  D3DSAMP_BORDERCOLOR = 4,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
  D3DSAMP_MIPMAPLODBIAS = 8,
  D3DSAMP_MAXMIPLEVEL = 9,
  D3DSAMP_MAXANISOTROPY = 10,
};
enum : uint32_t {
  D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3, D3DTADDRESS_BORDER = 4,
  D3DTADDRESS_MIRRORONCE = 5,
  D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2, D3DTEXF_ANISOTROPIC = 3,
};

enum D3DTRANSFORMSTATETYPE : int32_t {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  D3DTS_TEXTURE0 = 16,
  D3DTS_TEXTURE7 = 23,
  D3DTS_WORLD = 256,
};
// World matrix n of vertex blending (0 is D3DTS_WORLD).
#define D3DTS_WORLDMATRIX(index) static_cast<D3DTRANSFORMSTATETYPE>((index) + 256)

struct D3DCOLORVALUE {
  float r, g, b, a;
};
struct D3DVECTOR {
  float x, y, z;
};
enum D3DLIGHTTYPE : int32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };
// The light record as the device takes it (104 bytes).
struct D3DLIGHT9 {
  D3DLIGHTTYPE Type;
  D3DCOLORVALUE Diffuse;
  D3DCOLORVALUE Specular;
  D3DCOLORVALUE Ambient;
  D3DVECTOR Position;
  D3DVECTOR Direction;
  float Range;
  float Falloff;
  float Attenuation0;
  float Attenuation1;
  float Attenuation2;
  float Theta;
  float Phi;
};
struct D3DMATERIAL9 {
  D3DCOLORVALUE Diffuse;
  D3DCOLORVALUE Ambient;
  D3DCOLORVALUE Specular;
  D3DCOLORVALUE Emissive;
  float Power;
};

struct D3DMATRIX {
  float m[4][4];
};

struct D3DDISPLAYMODE {
  uint32_t Width;
  uint32_t Height;
  uint32_t RefreshRate;
  D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
  uint32_t BackBufferWidth;
  uint32_t BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  uint32_t BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  uint32_t MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  D3DWindowHandle hDeviceWindow;
  int32_t Windowed;
  int32_t EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  uint32_t Flags;
  uint32_t FullScreen_RefreshRateInHz;
  uint32_t PresentationInterval;
};

// The capability fields the engine reads.
struct D3DCAPS9 {
  D3DDEVTYPE DeviceType;
  uint32_t AdapterOrdinal;
  uint32_t Caps2;
  uint32_t DevCaps;
  uint32_t TextureCaps;
  uint32_t RasterCaps;
  uint32_t MaxTextureWidth;
  uint32_t MaxTextureHeight;
  uint32_t MaxTextureAspectRatio;
  uint32_t MaxSimultaneousTextures;
  uint32_t MaxTextureBlendStages;
  uint32_t MaxActiveLights;
  uint32_t MaxUserClipPlanes;
  uint32_t MaxPrimitiveCount;
  uint32_t MaxStreams;
  uint32_t VertexShaderVersion;
  uint32_t MaxVertexShaderConst;
  uint32_t PixelShaderVersion;
  float MaxPointSize;
  uint32_t MaxVertexBlendMatrices;
  uint32_t MaxVertexBlendMatrixIndex;
  uint32_t MaxAnisotropy;
  uint32_t NumSimultaneousRTs;
  uint32_t PrimitiveMiscCaps;
};

struct D3DADAPTER_IDENTIFIER9 {
  char Driver[512];
  char Description[512];
  char DeviceName[32];
  int64_t DriverVersion;
  uint32_t VendorId;
  uint32_t DeviceId;
  uint32_t SubSysId;
  uint32_t Revision;
  uint32_t WHQLLevel;
};

struct D3DVIEWPORT9 {
  uint32_t X;
  uint32_t Y;
  uint32_t Width;
  uint32_t Height;
  float MinZ;
  float MaxZ;
};

struct D3DRECT {
  int32_t x1, y1, x2, y2;
};

struct RECT {
  int32_t left, top, right, bottom;
};

struct D3DLOCKED_RECT {
  int32_t Pitch;
  void* pBits;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  uint32_t Usage;
  D3DPOOL Pool;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  uint32_t MultiSampleQuality;
  uint32_t Width;
  uint32_t Height;
};

class IDirect3DDevice9;
class IDirect3DTexture9;
struct D3DDeviceState;
class IDirect3DVertexShader9;
class IDirect3DPixelShader9;

struct D3DGAMMARAMP {
  uint16_t red[256];
  uint16_t green[256];
  uint16_t blue[256];
};

// Reference counting as COM: the creator holds one reference; Release frees at zero.
class D3DUnknown {
 public:
  uint32_t AddRef() { return ++refCount; }
  uint32_t Release();

 protected:
  D3DUnknown() = default;
  virtual ~D3DUnknown() = default;
  uint32_t refCount = 1;
};

// Bytes per pixel of an uncompressed format (0 for block-compressed and unknown formats).
uint32_t D3DFormatBytesPerPixel(D3DFORMAT format);
bool D3DFormatIsCompressed(D3DFORMAT format);
// Bytes of one row of blocks (compressed) or pixels, and the number of such rows.
uint32_t D3DFormatPitch(D3DFORMAT format, uint32_t width);
uint32_t D3DFormatRows(D3DFORMAT format, uint32_t height);

// A plain image. The back buffer and the automatic depth buffer are views of the device's
// own frame buffer; render targets and depth-stencil surfaces are GL render buffers;
// off-screen plain surfaces keep their pixels in memory (Direct3D's layout, as textures);
// a texture level is a view of one level of its texture (and holds a reference on it).
class IDirect3DSurface9 : public D3DUnknown {
 public:
  HRESULT GetDesc(D3DSURFACE_DESC* desc);
  // Only surfaces with pixels in memory (plain surfaces, levels of lockable textures) lock.
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags);
  HRESULT UnlockRect();

 private:
  friend class IDirect3DDevice9;
  friend class IDirect3DTexture9;
  friend struct D3DSurfaceAccess;
  friend HRESULT D3DWriteSurface(IDirect3DSurface9* surface, const RECT& rect, const uint8_t* bits, uint32_t pitch);
  enum Kind { kBackBuffer, kAutoDepth, kPlain, kRenderTarget, kDepthStencil, kTextureLevel };
  IDirect3DSurface9() = default;
  ~IDirect3DSurface9() override;
  Kind kind = kBackBuffer;
  IDirect3DDevice9* device = nullptr;
  D3DSURFACE_DESC description = {};
  uint8_t* bits = nullptr;
  uint32_t pitch = 0;
  bool locked = false;
  uint32_t glRenderbuffer = 0;
  IDirect3DTexture9* parent = nullptr;
  uint32_t level = 0;
};

// A texture with its mip levels kept in memory as Direct3D lays them out (32-bit pixels
// in B, G, R, A byte order, 16-bit and block-compressed formats as given) and uploaded to
// the GL texture on UnlockRect.
class IDirect3DTexture9 : public D3DUnknown {
 public:
  uint32_t GetLevelCount();
  HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc);
  HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags);
  HRESULT UnlockRect(uint32_t level);
  // A view of one level (the caller releases it).
  HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface);
  // The device the texture belongs to, with a reference added; D3DERR_INVALIDCALL once the
  // device is gone.
  HRESULT GetDevice(IDirect3DDevice9** owner);

  // For the stand-in only: replaces a whole level (pitch and rows of its format), as
  // D3DX fills textures of any pool.
  HRESULT UpdateLevel(uint32_t level, const void* bits, size_t size);
  // For the stand-in only: whether the level's pixels are held in memory as well as in the
  // GL texture (tests of the memory kept).
  bool HoldsLevelInMemory(uint32_t level) const { return level < levels && levelData[level].bits != nullptr; }
  // For the stand-in only: the GL texture name (0 while the device is lost and the
  // texture lived in the default pool).
  uint32_t GetGlName() const { return glName; }

 private:
  friend class IDirect3DDevice9;
  friend class IDirect3DSurface9;
  friend struct D3DSurfaceAccess;
  friend HRESULT D3DWriteSurface(IDirect3DSurface9* surface, const RECT& rect, const uint8_t* bits, uint32_t pitch);
  IDirect3DTexture9() = default;
  ~IDirect3DTexture9() override;
  void Upload(uint32_t level);
  // The same from the given pixels (the level's pitch and rows).
  void Upload(uint32_t level, const uint8_t* bits);
  // Sends a rectangle of one uncompressed level to the bound GL texture.
  void UploadRect(uint32_t level, const RECT& rect);
  // Whether the texture's levels may live in the GL texture alone: formats that GL gives
  // back bit for bit, and not dynamic (those are written again and again).
  bool MayLeaveMemory() const;
  // Frees the memory copy of each level once the GL texture holds it, unless the pixels
  // were asked for before.
  void LeaveMemory();
  // The level's pixels in memory, read back from the GL texture when only that holds them;
  // from then on the texture keeps its memory copy. Null when no memory could be had.
  uint8_t* LevelBits(uint32_t level);

  IDirect3DDevice9* device = nullptr;
  uint32_t glName = 0;
  uint32_t width = 0, height = 0, levels = 1, usage = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  D3DPOOL pool = D3DPOOL_MANAGED;
  struct Level {
    uint32_t width, height, pitch, rows;
    // Null while only the GL texture holds the level (MayLeaveMemory).
    uint8_t* bits;
    bool locked;
  };
  Level* levelData = nullptr;
  // Set once the pixels were asked for (a lock, a copy): the memory copy then stays.
  bool keepMemory = false;
};

// A buffer kept in memory (vertex or index buffer); draws read it from there.
class D3DMemoryBuffer : public D3DUnknown {
 public:
  HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
  HRESULT Unlock();
  uint32_t GetLength() const { return length; }
  uint32_t GetUsage() const { return usage; }
  D3DPOOL GetPool() const { return pool; }

 protected:
  friend class IDirect3DDevice9;
  D3DMemoryBuffer() = default;
  ~D3DMemoryBuffer() override { delete[] bytes; }
  // The zeroed memory of a new buffer; D3DERR_INVALIDCALL or E_OUTOFMEMORY when it cannot be.
  HRESULT Allocate(uint32_t size, uint32_t usageFlags, D3DPOOL memoryPool);
  uint8_t* bytes = nullptr;
  uint32_t length = 0, usage = 0;
  D3DPOOL pool = D3DPOOL_MANAGED;
  bool locked = false;
};

class IDirect3DVertexBuffer9 : public D3DMemoryBuffer {
 public:
  uint32_t GetFvf() const { return fvf; }

 private:
  friend class IDirect3DDevice9;
  IDirect3DVertexBuffer9() = default;
  uint32_t fvf = 0;
};

// 16- or 32-bit indices; an indexed draw sends the ones it uses to a GL element buffer.
class IDirect3DIndexBuffer9 : public D3DMemoryBuffer {
 public:
  D3DFORMAT GetFormat() const { return format; }

 private:
  friend class IDirect3DDevice9;
  IDirect3DIndexBuffer9() = default;
  D3DFORMAT format = D3DFMT_INDEX16;
};

class IDirect3DDevice9 : public D3DUnknown {
 public:
  HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** buffer, void* sharedHandle);
  // format: D3DFMT_INDEX16 or D3DFMT_INDEX32.
  HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, void* sharedHandle);
  HRESULT TestCooperativeLevel();
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters);
  HRESULT Present(const RECT* source, const RECT* destination, D3DWindowHandle overrideWindow, const void* dirtyRegion);
  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color, float z, uint32_t stencil);

  HRESULT GetDeviceCaps(D3DCAPS9* caps);
  uint32_t GetAvailableTextureMem();
  HRESULT GetDisplayMode(uint32_t swapChain, D3DDISPLAYMODE* mode);

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value);
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value);
  HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);
  HRESULT GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value);
  HRESULT SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value);
  HRESULT GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value);
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix);
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix);
  HRESULT SetViewport(const D3DVIEWPORT9* viewport);
  HRESULT GetViewport(D3DVIEWPORT9* viewport);
  HRESULT LightEnable(uint32_t index, int32_t enable);
  HRESULT GetLightEnable(uint32_t index, int32_t* enable);
  HRESULT SetLight(uint32_t index, const D3DLIGHT9* light);
  HRESULT GetLight(uint32_t index, D3DLIGHT9* light);
  HRESULT SetMaterial(const D3DMATERIAL9* material);
  HRESULT GetMaterial(D3DMATERIAL9* material);
  HRESULT SetClipPlane(uint32_t index, const float* plane);
  HRESULT GetClipPlane(uint32_t index, float* plane);
  // Only a device created for mixed vertex processing switches; the others refuse.
  HRESULT SetSoftwareVertexProcessing(int32_t software);
  int32_t GetSoftwareVertexProcessing();
  // Shaders are the effect layer's; the fixed-function stand-in only accepts none here.
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader);
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader);
  void SetGammaRamp(uint32_t swapChain, uint32_t flags, const D3DGAMMARAMP* ramp);
  void GetGammaRamp(uint32_t swapChain, D3DGAMMARAMP* ramp);

  HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, void* sharedHandle);
  // For the stand-in only: CreateTexture with each level's pixels given (pitch and rows of
  // its format, largest first; levels null for zeros), sent to GL once, as D3DX fills a
  // texture it has just made.
  HRESULT CreateTextureWithLevels(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                  D3DPOOL pool, const uint8_t* const* levelBits, IDirect3DTexture9** texture);
  HRESULT SetTexture(uint32_t stage, IDirect3DTexture9* texture);
  HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** surface);
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface);
  HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface);
  // Render target 0: the back buffer, a render-target surface or a level of a render-target
  // texture; the viewport becomes the whole target. Depth-stencil: null draws without one.
  HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface);
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);
  HRESULT CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             uint32_t quality, int32_t lockable, IDirect3DSurface9** surface, void* sharedHandle);
  HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    uint32_t quality, int32_t discard, IDirect3DSurface9** surface, void* sharedHandle);
  HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, void* sharedHandle);
  // A scaled copy between render targets, levels of textures and plain surfaces (depth
  // surfaces: whole onto whole, same size); D3DTEXF_POINT or D3DTEXF_LINEAR.
  HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                      const RECT* destinationRect, uint32_t filter);
  // An unscaled copy from a surface with pixels in memory to (x, y) of another of its format.
  HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const int32_t* destinationPoint);
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour);
  // The render target's pixels into a memory surface of the same size and format.
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination);
  // The last presented image into an A8R8G8B8 memory surface of the display's size.
  HRESULT GetFrontBufferData(uint32_t swapChain, IDirect3DSurface9* destination);
  HRESULT SetScissorRect(const RECT* rect);
  HRESULT GetScissorRect(RECT* rect);

  HRESULT SetFVF(uint32_t fvf);
  HRESULT GetFVF(uint32_t* fvf);
  // Draws vertices of the current flexible vertex format (pre-transformed or transformed,
  // blend weights, normal, diffuse, specular, up to eight texture-coordinate sets) through
  // the emulated fixed-function pipeline: one GLSL program made for the current lights,
  // material sources, fog, texture stages, coordinate generation, texture transforms and
  // vertex blending, kept by that state.
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
  HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset, uint32_t stride);
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount);
  // The index buffer of indexed draws (a reference is held; null: none).
  HRESULT SetIndices(IDirect3DIndexBuffer9* indices);
  HRESULT GetIndices(IDirect3DIndexBuffer9** indices);
  // Draws the primitives of the indices from startIndex on, each index counted from
  // baseVertexIndex in stream 0; every index used must lie in minIndex to
  // minIndex + vertexCount - 1, and those vertices within the stream.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, uint32_t minIndex, uint32_t vertexCount,
                               uint32_t startIndex, uint32_t primitiveCount);

  // Test hooks of the stand-in. MarkLost simulates a lost device: Present answers
  // D3DERR_DEVICELOST, TestCooperativeLevel answers D3DERR_DEVICELOST lostAnswers times
  // and then D3DERR_DEVICENOTRESET until Reset succeeds.
  void TestMarkLost(int lostAnswers);
  // The current render target's pixel at (x, y) from the top left, as ARGB.
  D3DCOLOR TestReadPixel(int x, int y);
  // The number of fixed-function programs made so far (each new state combination makes one).
  int TestProgramCount() const;
  // How often the device has released the shader compiler after frames that linked no new
  // program.
  uint32_t TestCompilerReleaseCount() const;
  // Makes Reset fail with the given result once (0: never).
  void TestFailNextReset(HRESULT result) { failNextReset = result; }
  int GetResetCount() const { return resetCount; }
  // The number of state calls (render, stage, sampler and transform states, viewport,
  // lights, material, clip planes, vertex processing, shaders, stream and format) so far.
  uint64_t TestStateCallCount() const { return stateCalls; }
  // Makes the next state call fail with the given result (0: none).
  void TestFailNextStateCall(HRESULT result) { failNextStateCall = result; }
  // For the benchmark: the same strips as DrawPrimitiveUP draws, sent to GL with one fixed
  // program and the same blending, alpha test and culling set directly; and waiting for GL
  // to finish.
  void TestDrawPlainGl(const void* vertices, uint32_t count, uint32_t stride, bool blend, int alphaReference,
                       bool cull);
  void TestFinish();
  // The behaviour flags the device was created with.
  uint32_t GetBehaviourFlags() const { return behaviourFlags; }

 private:
  friend class IDirect3D9;
  friend class IDirect3DTexture9;
  // The effect stand-in draws with its own programs over the device's states and buffers.
  friend class ID3DXEffect;
  friend class IDirect3DSurface9;
  friend struct D3DSurfaceAccess;
  IDirect3DDevice9() = default;
  ~IDirect3DDevice9() override;
  HRESULT Initialise(void* sdlWindow, const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS9& caps);
  HRESULT ApplyPresentParameters(const D3DPRESENT_PARAMETERS& parameters);
  // A new vertex or index buffer with its zeroed memory in *buffer, or the failure.
  template <class Buffer>
  static HRESULT NewMemoryBuffer(uint32_t length, uint32_t usage, D3DPOOL pool, Buffer** buffer);
  void ApplyDefaultDeviceStates();
  // Blending, depth, culling, colour writes and stencil as the render states say.
  void ApplyDrawStates();
  void MakeCurrent();
  void Forget(IDirect3DTexture9* texture);
  void Forget(IDirect3DSurface9* surface);
  // The frame buffer's own render buffers (colour, depth, the last presented image) at the
  // back-buffer size.
  void CreateFrameBuffers();
  // Binds the current colour and depth targets for drawing; the target's size.
  void BindTargets();
  void TargetSize(uint32_t& width, uint32_t& height) const;
  // indices (null for none): vertexCount indices into the vertices, 16- or 32-bit, each
  // below vertexLimit; without indices the vertices are drawn in order.
  HRESULT Draw(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride,
               const uint8_t* indices = nullptr, bool wideIndices = false, uint64_t vertexLimit = 0);
  // A render target or depth-stencil surface of its own render buffer (kind: the surface's
  // kind), in the device's live surfaces.
  HRESULT CreateRenderbufferSurface(IDirect3DSurface9::Kind kind, const D3DSURFACE_DESC& description,
                                    uint32_t internalFormat, IDirect3DSurface9** surface);
  void ReleaseIdleShaderCompiler();

  void* window = nullptr;
  void* context = nullptr;
  D3DPRESENT_PARAMETERS present = {};
  D3DCAPS9 caps = {};
  D3DDeviceState* state = nullptr;
  int lostAnswers = 0;
  bool lost = false;
  bool inScene = false;
  HRESULT failNextReset = 0;
  int resetCount = 0;
  uint32_t behaviourFlags = 0;
  uint64_t stateCalls = 0;
  HRESULT failNextStateCall = 0;
  // Counts a state call and answers a failure the test asked for.
  HRESULT CountStateCall();
};

class IDirect3D9 : public D3DUnknown {
 public:
  // One adapter per SDL display.
  uint32_t GetAdapterCount();
  HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DADAPTER_IDENTIFIER9* identifier);
  uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format);
  HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* displayMode);
  HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode);
  HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, uint32_t usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat);
  HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat);
  HRESULT CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, int32_t windowed,
                                     D3DMULTISAMPLE_TYPE multiSampleType, uint32_t* qualityLevels);
  HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps);
  HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE type, D3DWindowHandle window, uint32_t behaviourFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);

 private:
  friend IDirect3D9* Direct3DCreate9(uint32_t sdkVersion);
  IDirect3D9() = default;
  ~IDirect3D9() override;
};

// Starts the video system (once, for the rest of the run); null when it cannot start or
// the SDK version is not 32.
IDirect3D9* Direct3DCreate9(uint32_t sdkVersion);

// Test hooks: the depth formats the adapter refuses (bit 0 D32, bit 1 D24S8, bit 2 D16),
// and a fixed list of display modes in place of the displays' own (null restores them).
void D3D9TestSetRefusedDepthFormats(uint32_t mask);
// Test hook: changes the capabilities the adapter reports (null: the adapter's own).
void D3D9TestAdjustCaps(void (*adjust)(D3DCAPS9& caps));
void D3D9TestSetDisplayModes(const D3DDISPLAYMODE* modes, int count);

// The DirectX error-text lookup: the symbolic name of a result code; an unknown code
// gives "Unknown error 0x%08X".
const char* DXGetErrorString9(HRESULT result);

// The window's client size in pixels (the stand-in of the window information the layer
// reads); false for a handle without window.
bool D3DGetWindowClientSize(D3DWindowHandle window, int* width, int* height);
