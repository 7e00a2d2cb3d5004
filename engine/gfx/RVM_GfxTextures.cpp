// RVM_Gfx: creating, loading and binding textures, and drawing screen quads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include "core/File.h"
#include "core/FileList.h"
#include "core/NumericCast.h"
#include "engine/gfx/RVM_Gfx.h"
#include "platform/d3d9/D3DX9.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/PathResolver.h"

namespace {

// Doubles 1 until it reaches the value: 300 gives 512 and 256 stays 256. 0 gives 1, so a caller
// that wants to keep a zero size has to test for it first.
uint32_t NextPowerOfTwo(uint32_t value) {
  uint32_t result = 1;
  while (result < value) result <<= 1;
  return result;
}

// A power of two has one bit set, and taking 1 away clears it: 8 & 7 is 0, while 6 & 5 is 4. Zero
// would pass that test too, so it is ruled out separately.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

bool IsCompressed(int format) { return D3DFormatIsCompressed(static_cast<D3DFORMAT>(format)); }

bool ContainsNoCase(const char* text, const char* part) {
  size_t length = std::strlen(part);
  for (; *text; ++text)
    if (StrNICmp(text, part, static_cast<int>(length)) == 0) return true;
  return false;
}


}  // namespace

// Frees the current image, creates a new one and hands it to the texture. The code after an Error
// call counts on that call not returning: a null texture would be used on the next line.
int RVM_Gfx::CreateTexture(RVM_Texture* texture, int width, int height, int mode, int format, int mipLevels) {
  if (!texture) Error("RVM_Texture pointer in CreateTexture is NULL pointer!");
  // On the sequence stage the images are numbered by frame, elsewhere by stage. A current frame
  // below 0 counts as frame 0.
  texture->FreeStage(texture->frameCount > 0 && texture->currentStage == texture->sequenceStage
                         ? std::max(texture->currentFrame, 0)
                         : texture->currentStage);
  texture->device = device;
  texture->mapInfo[texture->currentStage].mapType = eDiffuseMap;
  D3DPOOL pool = D3DPOOL_MANAGED;
  uint32_t usage = 0;
  // Bit 0x200 asks for a dynamic texture on top of the base mode. For example 0x201 splits into
  // dynamic and base 1, the default pool. -1 has all its bits set, so it must be told apart before
  // the bit is tested.
  bool dynamic = (mode & 0x200) != 0 && mode != -1;
  int base = mode == -1 ? -1 : (mode & ~0x200);
  switch (base) {
    case 1: pool = D3DPOOL_DEFAULT; break;
    case 2: pool = D3DPOOL_SYSTEMMEM; break;
    // Direct3D 9 does not allow a render target to be dynamic as well, so the request is dropped
    // here.
    case 3: pool = D3DPOOL_DEFAULT; usage = D3DUSAGE_RENDERTARGET; dynamic = false; break;
    case 4:
    case -1: pool = D3DPOOL_MANAGED; break;
    default: Error("Wrong texture parameter in CreateTexture!");
  }
  // Managed textures cannot be dynamic in Direct3D 9; the flag then only asks for
  // frequent locking, which the managed pool allows anyway.
  if (dynamic && pool != D3DPOOL_MANAGED) usage |= D3DUSAGE_DYNAMIC;
  D3DFORMAT d3dFormat = format == -1 ? formatWithAlpha : static_cast<D3DFORMAT>(format);
  uint32_t w = static_cast<uint32_t>(std::max(width, 0)), h = static_cast<uint32_t>(std::max(height, 0));
  // Devices with this capability bit take power-of-two sizes: 640 x 480 becomes 1024 x 512. A size
  // of 0 is left alone, as rounding would turn it into 1.
  if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
    if (w) w = NextPowerOfTwo(w);
    if (h) h = NextPowerOfTwo(h);
  }
  IDirect3DTexture9* image = nullptr;
  // Without a device the call counts as failed and ends in the same Error. A level count of 0,
  // which negative values are raised to, asks Direct3D for the full mipmap chain.
  lastResult = device ? device->CreateTexture(w, h, static_cast<uint32_t>(std::max(mipLevels, 0)), usage, d3dFormat, pool,
                                              &image, nullptr)
                      : D3DERR_INVALIDCALL;
  if (FAILED(lastResult)) Error(" D3DXCreateTexture failed: %s ", DXGetErrorString9(lastResult));
  ++createdTextureCount;
  texture->kind = 1;
  texture->Attach(image, pool, &textureManager);
  // These keep the size that was asked for, not the rounded one: a 640 wide request stays 640 here
  // even when the Direct3D texture is 1024 wide.
  texture->imageWidth = float(width);
  texture->imageHeight = float(height);
  // The whole image is drawn until a source rectangle says otherwise.
  const float identity[6] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  texture->SetUVMapping(identity);
  return 1;
}

// Takes one of several routes by name: a video source, an .ifl list (which comes back here once
// per frame), the placeholder, an image that is already loaded, or a fresh load through D3DX. The
// flags hold a pool choice in the low values and option bits above them.
int RVM_Gfx::LoadTexture(RVM_Texture* texture, const char* name, D3DCOLOR colourKey, int flags, int format, int mipLevels) {
  if (!texture) Error("RVM_Texture pointer in LoadTexture is NULL pointer!");
  if (name && name[0] && resourcePathCheckLevel >= 2) CheckResourcePath(name);
  if (!name || !name[0]) Error("Invalid file name in LoadTexture");
  if (fileListRecorder) fileListRecorder->Insert(name);
  if (StrNICmp(name, ">>Video", 7) == 0) return LoadVideoSourceTexture(texture, name);
  bool noStretch = false;
  uint32_t mirror = 0;
  bool keep = false;
  // -1 means defaults and has all its bits set, so the options are read from other values only.
  // For example 0x5001 gives noStretch and a mirrored U, and leaves 1, the default pool. The
  // option bits must be gone before the switch below, which accepts bare pool choices.
  if (flags != -1) {
    keep = (flags & 0x2000) != 0;
    flags &= ~0x2000;
    if (flags & 0x1000) noStretch = true;
    if (flags & 0x4000) mirror |= D3DX_FILTER_MIRROR_U;
    if (flags & 0x8000) mirror |= D3DX_FILTER_MIRROR_V;
    flags &= ~(0x1000 | 0x4000 | 0x8000);
  }
  // Unless asked to keep it, the image of the current frame or stage goes first.
  if (!keep) texture->GiveBack();
  texture->mapInfo[texture->currentStage].mapType = eDiffuseMap;
  texture->device = device;
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) mipLevels = 0;
  D3DPOOL pool = D3DPOOL_MANAGED;
  uint32_t usage = 0;
  switch (flags) {
    case -1:
    case 0:
    case 2: pool = D3DPOOL_MANAGED; break;
    case 1: pool = D3DPOOL_DEFAULT; break;
    case 3: pool = D3DPOOL_DEFAULT; usage = D3DUSAGE_RENDERTARGET; break;
    default: Error("Wrong texture parameter in LoadTexture!");
  }
  // By now the option bits are stripped, so the frames of a list receive the pool choice alone. 0
  // and -1 both select the managed pool, so turning one into the other changes nothing for them.
  const int remainder = flags == 0 ? -1 : flags;

  std::string path = platform::ResolvePath(name);
  // Looks at the resolved path, and refuses a folder as well as a missing file. This comes before
  // the branches below, so a list file or a texture replaced by the placeholder must exist too.
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) Error("Can not open file %s", name);

  const size_t nameLength = std::strlen(name);
  if (nameLength >= 4 && StrICmp(name + nameLength - 4, ".ifl") == 0) return LoadImageFileList(texture, name, colourKey, remainder, format, mipLevels);

  // With textures switched off, one grey 8 x 8 image stands in for the files. It is created on
  // first use and cloned after that. A texture that has frames is left as it is. The file name is
  // still recorded for the stage.
  if (noTextures) {
    if (texture->frameCount > 0) return 1;
    if (!placeholder.HasData()) {
      CreateTexture(&placeholder, 8, 8, 4, D3DFMT_A8R8G8B8, 1);
      placeholder.ColorFill(0xFFC8C8C8u);
    }
    texture->Clone(placeholder, 1, texture->currentStage);
    texture->fileNames[texture->currentStage] = name;
    return 1;
  }

  // Names and times are stored per stage, not per frame. The frames of a sequence share one stage
  // and would overwrite each other's entry, so they are not recorded.
  const bool sequence = texture->frameCount > 0 && texture->currentStage == texture->sequenceStage;
  // The key is made from the name alone. The colour key, format and mipmap count play no part in
  // the match, so a second load with other values gets the image as it was first loaded.
  const String key = GetShareKey(name);
  if (!sequence) {
    texture->fileNames[texture->currentStage] = name;
    int64_t time = platform::GetPathModificationTime(path.c_str());
    texture->fileTimes[texture->currentStage] = time < 0 ? 0 : time;
  }
  D3DXIMAGE_INFO info = {};
  // An unchanged file loaded already shares its image (and the image information read then).
  int sharedId = resourceSharing ? textureManager.AcquireByName(key.CStr()) : -1;
  if (sharedId >= 0) {
    RVM_ImageResource* entry = textureManager.GetSlot(sharedId);
    auto* image = static_cast<IDirect3DTexture9*>(entry->handle);
    // The texture needs a reference of its own. It is taken before GiveBack, because with the keep
    // flag the texture may still hold this very image, and letting go first could free it.
    image->AddRef();
    texture->GiveBack();
    texture->AttachShared(sharedId, image, pool, &textureManager);
    info = entry->info;
  } else {
    lastResult = D3DXGetImageInfoFromFileA(name, &info);
    if (FAILED(lastResult)) Error(" D3DXGetImageInfoFromFile failed: %s (file:%s)", DXGetErrorString9(lastResult), name);

    // A caller's explicit format is respected, and a name containing "_ntc." skips the choice. For
    // such a name the format stays -1 and is passed to D3DX as 0, which means the format of the
    // file.
    if (format == -1 && !ContainsNoCase(name, "_ntc.")) {
      // The threshold is compared with the area after rounding: 300 x 200 counts as 512 x 256, or
      // 131072 pixels. The product is taken in 64 bits so that large images do not wrap around.
      const uint64_t area = uint64_t{NextPowerOfTwo(info.Width)} * NextPowerOfTwo(info.Height);
      if (textureCompression > 0 && area >= uint64_t(std::max(compressionThreshold, 0))) {
        // Compressed: formats with alpha become DXT5, the others DXT1.
        if (IsCompressed(info.Format)) format = info.Format;
        else if (info.Format == D3DFMT_A8R8G8B8 || info.Format == D3DFMT_A1R5G5B5 || info.Format == D3DFMT_A4R4G4B4)
          format = D3DFMT_DXT5;
        else format = D3DFMT_DXT1;
      } else if (info.Format == D3DFMT_X1R5G5B5) {
        // Neither format has alpha and both use 16 bits, so the image takes no more memory and
        // gains one bit of green.
        format = D3DFMT_R5G6B5;
      } else if (info.Format == D3DFMT_X8R8G8B8 && displayMode.Format == D3DFMT_R5G6B5) {
        // On a 16-bit display a 32-bit image without alpha is stored in the display's own format,
        // at half the memory.
        format = D3DFMT_R5G6B5;
      } else {
        format = D3DFMT_UNKNOWN;
      }
    }
    // Zero lets D3DX take the size from the file and round it up to powers of two. That is what
    // devices with the power-of-two limit get; the others start from D3DX_DEFAULT_NONPOW2, which
    // keeps the exact size.
    uint32_t width = 0, height = 0;
    uint32_t mipFilter = D3DX_FILTER_BOX;
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_POW2)) {
      width = height = D3DX_DEFAULT_NONPOW2;
      if (!IsPowerOfTwo(info.Width) || !IsPowerOfTwo(info.Height)) {
        // On a device without the limit, a 300 x 200 image keeps its size and its mipmaps are
        // filtered linearly. If it is compressed and wants mipmaps, it is rounded up to 512 x 256
        // instead and keeps the box filter.
        if (mipLevels == 1 || !IsCompressed(format)) {
          mipFilter = D3DX_FILTER_LINEAR;
        } else {
          if (noStretch)
            Warning("Loading none-power of 2 texture '%s' with options: mipmaps+noStretch+compressed", name);
          width = NextPowerOfTwo(info.Width);
          height = NextPowerOfTwo(info.Height);
        }
      }
    }
    // Without stretching, the pixels are copied unscaled into the top left corner and the rest of
    // a rounded-up texture stays empty. The source rectangle set at the end then has to cut that
    // part off.
    uint32_t imageFilter = (noStretch ? D3DX_FILTER_NONE : D3DX_FILTER_LINEAR) | mirror;
    IDirect3DTexture9* image = nullptr;
    lastResult = D3DXCreateTextureFromFileExA(device, name, width, height, static_cast<uint32_t>(mipLevels), usage,
                                              static_cast<D3DFORMAT>(format == -1 ? 0 : format), pool, imageFilter,
                                              mipFilter | mirror, colourKey, &info, nullptr, &image);
    if (FAILED(lastResult)) Error("D3DXCreateTextureFromFileA failed: %s (file:%s)", DXGetErrorString9(lastResult), name);
    // Reducing copies the lower mipmap levels through locks. It therefore needs more than one
    // level and the managed pool, since a plain texture in the default pool cannot be locked.
    if (mipLevels != 1 && pool == D3DPOOL_MANAGED) image = AutoDownsize(image, name);
    ++createdTextureCount;
    texture->Attach(image, pool, &textureManager);
    // The key stored here is what AcquireByName looks for on a later load of the same file. The
    // image information goes with it, so that a shared load need not read the file header again.
    if (RVM_ImageResource* entry = textureManager.GetSlot(texture->resourceId)) {
      entry->name = key;
      entry->secondName = name;
      entry->info = info;
    }
  }
  // The size of the file's image is kept for stage 0, so further maps do not change it. It also
  // survives automatic reduction: a 2048 wide file held as a 1024 wide texture still reports 2048.
  if (texture->currentStage == 0) {
    texture->imageWidth = float(info.Width);
    texture->imageHeight = float(info.Height);
  }
  // With noStretch the image fills only part of a rounded-up texture. 300 x 200 inside 512 x 256
  // is drawn from the rectangle 0, 0, 300, 200; a stretched image uses the full texture.
  if (noStretch) texture->SetSourceRect(0, 0, static_cast<int>(info.Width), static_cast<int>(info.Height));
  else texture->SetSourceRect(0, 0, texture->width, texture->height);
  return 1;
}

void RVM_Gfx::DecodeAhead(const char* folder, std::span<const char* const> leftOut) {
  if (device) D3DXDecodeAhead(device, folder, leftOut);
}

// Reads the image information without creating a texture. On failure it returns false and leaves
// width and height untouched.
bool RVM_Gfx::ReadImageSize(const char* name, uint32_t& width, uint32_t& height) {
  D3DXIMAGE_INFO info = {};
  if (FAILED(D3DXGetImageInfoFromFileA(name, &info))) return false;
  width = info.Width, height = info.Height;
  return true;
}

// Does the same work as DecodeAhead, but passes no device and so can run before one exists.
// DecodeAhead itself does nothing while the device is missing.
void RVM_Gfx::DecodeAheadBeforeDevice(const char* folder, std::span<const char* const> leftOut) {
  D3DXDecodeAhead(nullptr, folder, leftOut);
}

void RVM_Gfx::EndDecodeAhead() { D3DXEndDecodeAhead(); }

// The number after the seven characters of ">>Video" counts from 1, while the array counts from 0:
// ">>Video3" uses videoSources[2]. Text that is not a number reads as 0 and ends in the Error.
int RVM_Gfx::LoadVideoSourceTexture(RVM_Texture* texture, const char* name) {
  const int number = RoundToInt(std::atof(name + 7));
  if (number - 1 < 0 || number - 1 >= kVideoSourceCount) Error("Invalid video source for texture: %i", number);
  VideoSource& source = videoSources[number - 1];
  texture->device = device;
  const int sharedId = resourceSharing ? textureManager.AcquireByName(name) : -1;
  if (sharedId >= 0) {
    auto* image = static_cast<IDirect3DTexture9*>(textureManager.GetSlot(sharedId)->handle);
    image->AddRef();
    texture->GiveBack();
    texture->AttachShared(sharedId, image, D3DPOOL_DEFAULT, &textureManager);
    // The source stores a plain pointer and takes no reference for it. The textures keep the image
    // alive, which is why UpdateVideoSource asks the manager about the pointer before using it.
    source.texture = image;
  } else {
    if (source.width < 1 || source.height < 1) Error("Invalid video source specifications for source %i", number);
    uint32_t w = uint32_t(source.width), h = uint32_t(source.height);
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
      w = NextPowerOfTwo(w);
      h = NextPowerOfTwo(h);
    }
    // A dynamic texture must live in the default pool. Without driver support the managed pool is
    // used, which can be locked for filling as well.
    const bool dynamic = (caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES) != 0;
    const D3DPOOL pool = dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    IDirect3DTexture9* image = nullptr;
    lastResult = device ? device->CreateTexture(w, h, 1, dynamic ? D3DUSAGE_DYNAMIC : 0,
                                                static_cast<D3DFORMAT>(source.format), pool, &image, nullptr)
                        : D3DERR_INVALIDCALL;
    if (FAILED(lastResult)) Error("CreateTexture for video source failed: %s ", DXGetErrorString9(lastResult));
    ++createdTextureCount;
    source.texture = image;
    // The old image is given back after the new one has been created, so a failed creation does
    // not leave the texture empty.
    texture->GiveBack();
    texture->Attach(image, pool, &textureManager);
    if (RVM_ImageResource* entry = textureManager.GetSlot(texture->resourceId)) entry->name = name;
  }
  texture->mapInfo[texture->currentStage].mapType = eDiffuseMap;
  texture->videoSource = number - 1;
  if (texture->currentStage == 0) {
    texture->imageWidth = float(source.width);
    texture->imageHeight = float(source.height);
  }
  // The texture may have been rounded up, so drawing is limited to the part the source fills: 640
  // x 480 out of 1024 x 512.
  texture->SetSourceRect(0, 0, source.width, source.height);
  return 1;
}

// The number counts from 0 here, so source 0 feeds the texture named ">>Video1". Size and format
// are read when that texture is created, so they must be set before it is loaded; setting them
// later does not change an existing image.
void RVM_Gfx::SetVideoSource(int number, VideoSourceUpdate update, int format, int width, int height) {
  if (number < 0 || number >= kVideoSourceCount) Error("Invalid video source nurber in SetVideoSource(): %i", number);
  VideoSource& source = videoSources[number];
  source.update = std::move(update);
  source.format = format;
  source.width = width;
  source.height = height;
}

// Has the callback of the source fill the top level of its texture. The order matters: acquiring
// proves that the stored pointer is still a live texture and holds it while the callback runs, and
// Unacquire gives that hold back.
void RVM_Gfx::UpdateVideoSource(int number) {
  if (number < 0 || number >= kVideoSourceCount) Error("Invalid video source nurber in UpdateVideoSource(): %i", number);
  VideoSource& source = videoSources[number];
  if (!source.update) Error("No video source update function specified for source %i", number);
  // The textures of the source hold its device texture; after the last one let go of it,
  // there is nothing to fill until the name is loaded again.
  const int id = source.texture ? textureManager.AcquireByHandle(source.texture) : -1;
  if (id < 0) {
    source.texture = nullptr;
    return;
  }
  IDirect3DSurface9* level = nullptr;
  lastResult = source.texture->GetSurfaceLevel(0, &level);
  // If the level cannot be fetched, the update is skipped without an Error. lastResult keeps the
  // code, and the hold on the texture is still given back below.
  if (SUCCEEDED(lastResult) && level) {
    RVM_Surface surface;
    surface.Attach(device, level, nullptr, 0, nullptr);
    source.update(surface);
    surface.Release();
  }
  textureManager.Unacquire(id);
}

// Drops the top mipmap level when either side reaches the limit. With a limit of 1024, 2048 x 512
// becomes 1024 x 256 with one level fewer. It takes one step per call, so 4096 becomes 2048. The
// caller hands over its reference to the image and owns whatever is returned, be it the same image
// or a new one.
IDirect3DTexture9* RVM_Gfx::AutoDownsize(IDirect3DTexture9* image, const char* name) {
  D3DSURFACE_DESC top = {};
  if (autoTextureDownsize <= 0 || FAILED(image->GetLevelDesc(0, &top))) return image;
  const uint32_t levels = image->GetLevelCount();
  if (levels < 2 || (int64_t(top.Width) < autoTextureDownsize && int64_t(top.Height) < autoTextureDownsize)) return image;
  D3DSURFACE_DESC second = {};
  image->GetLevelDesc(1, &second);
  IDirect3DTexture9* smaller = nullptr;
  lastResult = device->CreateTexture(second.Width, second.Height, levels - 1, second.Usage, second.Format, second.Pool,
                                     &smaller, nullptr);
  if (FAILED(lastResult)) {
    // Error does not come back, so what was created or locked has to be released before it is
    // called. The failure branches in the loop do the same.
    image->Release();
    Error("CreateTexture for auto texture downsize failed: %s (file:%s)", DXGetErrorString9(lastResult), name);
  }
  const bool compressed = IsCompressed(second.Format);
  // Level k of the old image becomes level k - 1 of the new one. Starting at 1 leaves out the
  // full-size level.
  for (uint32_t k = 1; k < levels; ++k) {
    D3DLOCKED_RECT from = {}, to = {};
    lastResult = image->LockRect(k, &from, nullptr, D3DLOCK_READONLY);
    if (FAILED(lastResult)) {
      image->Release();
      smaller->Release();
      Error("Source LockRect for auto texture downsize failed: %s (file:%s)", DXGetErrorString9(lastResult), name);
    }
    lastResult = smaller->LockRect(k - 1, &to, nullptr, 0);
    if (FAILED(lastResult)) {
      image->UnlockRect(k);
      image->Release();
      smaller->Release();
      Error("Destination LockRect for auto texture downsize failed: %s (file:%s)", DXGetErrorString9(lastResult), name);
    }
    D3DSURFACE_DESC level = {};
    image->GetLevelDesc(k, &level);
    // Compressed rows hold four pixel rows each; the smaller of the two pitches is copied so
    // that no row is read or written past its end.
    const uint32_t rows = compressed ? (level.Height + 3) / 4 : level.Height;
    const size_t bytes = size_t(std::min(from.Pitch, to.Pitch));
    for (uint32_t row = 0; row < rows; ++row)
      std::memcpy(static_cast<uint8_t*>(to.pBits) + size_t(row) * size_t(to.Pitch),
                  static_cast<const uint8_t*>(from.pBits) + size_t(row) * size_t(from.Pitch), bytes);
    smaller->UnlockRect(k - 1);
    image->UnlockRect(k);
  }
  image->Release();
  return smaller;
}

// Takes the first word of each line and drops the rest, so "fire1.tga 5" yields "fire1.tga", and a
// name with a space in it ends at the space. Control characters and bytes from 128 up count as
// blanks. Empty lines add nothing, which also covers the gap between the two characters of a
// Windows line end. The text needs no closing zero.
std::vector<String> RVM_ParseImageFileList(const char* text, size_t length) {
  std::vector<String> entries;
  auto blank = [](unsigned char c) { return c <= ' ' || c >= 128; };
  size_t i = 0;
  while (i < length) {
    size_t end = i;
    while (end < length && text[end] != '\n' && text[end] != '\r') ++end;
    size_t start = i;
    while (start < end && blank(static_cast<unsigned char>(text[start]))) ++start;
    size_t stop = start;
    if (stop < end) ++stop;
    while (stop < end && !blank(static_cast<unsigned char>(text[stop]))) ++stop;
    if (stop > start) entries.emplace_back(String(std::string(text + start, stop - start).c_str()));
    i = end + 1;
  }
  return entries;
}

void RVM_Gfx::CollectImageFileList(const char* name, std::vector<std::string>& frames, int depth) {
  // A list that (through others) names itself would never end.
  if (depth > kMaxImageListDepth) Error("Texture file lists nested too deeply: %s", name);
  // The whole list is read and the file closed before any entry is followed, so nested lists do
  // not keep their parents open.
  File file;
  if (!file.Open(name, true, File::kDiskAccess, false)) Error("Can not open file %s", name);
  const int64_t size = file.GetSize();
  if (size < 0 || size > kMaxImageListBytes) Error("Invalid texture file list: %s", name);
  std::vector<char> text(static_cast<size_t>(size));
  // An empty file is not read at all. It passes this check and is reported below as an empty list.
  const bool read = size == 0 || file.Read(text.data(), static_cast<int32_t>(size));
  file.Close();
  if (!read) Error("Can not open file %s", name);
  std::vector<String> entries = RVM_ParseImageFileList(text.data(), text.size());
  if (entries.empty()) Error("Empty texture file list");
  // Keeps the folder of the list with its last slash, for entries given without a path.
  // "maps/fire.ifl" gives "maps/", so its entry "a.tga" becomes "maps/a.tga". A nested list works
  // out its own folder in the same way.
  std::string folder = name;
  size_t slash = folder.find_last_of("\\/");
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  for (const String& line : entries) {
    const char* entry = line.CStr();
    // An entry with a colon, or with a slash at its start, is taken as a full path and not joined
    // to the folder.
    std::string path = std::strchr(entry, ':') || entry[0] == '\\' || entry[0] == '/' ? std::string(entry) : folder + entry;
    // A list inside a list adds its frames in its place.
    const size_t length = path.size();
    if (length >= 4 && StrICmp(path.c_str() + length - 4, ".ifl") == 0) {
      struct stat status;
      if (stat(platform::ResolvePath(path.c_str()).c_str(), &status) != 0) Error("Can not open file %s", path.c_str());
      CollectImageFileList(path.c_str(), frames, depth + 1);
    } else {
      frames.push_back(path);
    }
    // The frames of nested lists go into the same vector, so the limit applies to the total and
    // not to a single list.
    if (frames.size() > size_t(kMaxImageListFrames)) Error("Too many frames in texture file list: %s", name);
  }
}

// Names are gathered first because the sequence has to be allocated with its final length. Nested
// lists are already expanded, so LoadTexture does not come back here for a frame. It loads into
// whichever frame is selected, so SelectFrame must come before it.
int RVM_Gfx::LoadImageFileList(RVM_Texture* texture, const char* name, D3DCOLOR colourKey, int flags, int format,
                               int mipLevels) {
  std::vector<std::string> frames;
  CollectImageFileList(name, frames, 0);
  texture->AllocSequence(static_cast<int>(frames.size()));
  for (size_t i = 0; i < frames.size(); ++i) {
    texture->SelectFrame(static_cast<int>(i));
    LoadTexture(texture, frames[i].c_str(), colourKey, flags, format, mipLevels);
  }
  texture->SelectFrame(0);
  texture->RefreshDesc();
  return 1;
}

// --- binding textures to the device stages ---------------------------------------------

void RVM_Gfx::BindStageTexture(int stage, IDirect3DTexture9* image, const char* message) {
  // Skips the device call when the stage already holds this image. That works as long as
  // boundTextures matches the device, so textures should be bound through here. The entry is
  // updated after success only, so a failed call is not remembered as done.
  if (stage < 0 || stage > 7 || boundTextures[stage] == image) return;
  lastResult = device->SetTexture(static_cast<uint32_t>(stage), image);
  if (FAILED(lastResult)) {
    // The message serves only to choose between two wordings by its first character, so it may be
    // empty but not null.
    if (message[0] == ' ') Error(" SetTexture failed: %s", DXGetErrorString9(lastResult));
    Error("SetTexture failed: %s", DXGetErrorString9(lastResult));
  }
  boundTextures[stage] = image;
}

// The texture factor carries two things: the blend colour in its low 24 bits and the constant
// alpha on top. Blend colour 0x00102030 with alpha 128 gives 0x80102030.
void RVM_Gfx::SendBlendFactor() { SetTextureFactorColor((blendColour & 0x00FFFFFFu) | (constantAlpha << 24)); }

// D3DTOP_MULTIPLYADD computes arg0 + arg1 * arg2. This stage therefore adds the blend colour,
// multiplied by the argument ApplyUnlitTintArg2 sets, to the result of the stages before it.
void RVM_Gfx::BlendColourStage(int stage) {
  SetColorOp(stage, D3DTOP_MULTIPLYADD);
  SetColorArg0(stage, D3DTA_CURRENT);
  SetColorArg1(stage, D3DTA_TFACTOR);
  ApplyUnlitTintArg2(stage);
  SendBlendFactor();
}

uint32_t RVM_Gfx::AmountColour(const MapInfo& info, int stage) {
  const uint32_t k = static_cast<uint32_t>(std::clamp(TruncateToInt(info.amount * 255.0f), 0, 255));
  if (caps.PrimitiveMiscCaps & D3DPMISCCAPS_PERSTAGECONSTANT) {
    SetTextureStageState(stage, D3DTSS_CONSTANT, 0xFF000000u | k << 16 | k << 8 | k);
    return D3DTA_CONSTANT;
  }
  SetTextureFactorColor(constantAlpha << 24 | k << 16 | k << 8 | k);
  return D3DTA_TFACTOR;
}

// Sets up a diffuse map at device stage d and returns how many stages it uses beyond d. SetTexture
// relies on that count to place the next map. bindStage changes when the image has to sit on a
// later stage than d.
int RVM_Gfx::ConfigureDiffuse(RVM_Texture& texture, const MapInfo&, int d, int& bindStage) {
  diffuseStage = d;
  const int r = renderSources[d & 7];
  const bool textureSource = r == 1 || r == -1;
  const int first = texture.mapInfo[0].mapType;
  if (d == 0) {
    if (blendColour == 0) {
      if (textureSource) {
        SetColorOp(0, D3DTOP_MODULATE);
        SetColorArg1(0, D3DTA_TEXTURE);
      } else {
        SetColorOp(0, D3DTOP_SELECTARG2);
      }
      ApplyUnlitTintArg2(0);
      SetBlendMode(requestedBlendMode, static_cast<int>(constantAlpha), 0);
      return 0;
    }
    // The sum must be formed before lighting, (texture + factor) * diffuse, and that takes two
    // operations. Stage 1 does the multiplication, hence the return value of 1.
    if (textureSource) {
      SetColorOp(0, D3DTOP_ADD);
      SetColorArg1(0, D3DTA_TEXTURE);
      SetColorArg2(0, D3DTA_TFACTOR);
      SetColorOp(1, D3DTOP_MODULATE);
      SetColorArg1(1, D3DTA_CURRENT);
      SetColorArg2(1, D3DTA_DIFFUSE);
      SetAlphaOp(1, D3DTOP_SELECTARG1);
      SetAlphaArg1(1, D3DTA_CURRENT);
      SetAlphaOp(2, D3DTOP_DISABLE);
      SetColorOp(2, D3DTOP_DISABLE);
      const int16_t index = texture.mapInfo[0].texCoordIndex;
      SetTexCoordIndex(1, static_cast<uint32_t>(index < 0 ? 0 : index));
      SetTexCoordIndex(0, 0);
      SetBlendMode(requestedBlendMode, static_cast<int>(constantAlpha), 0);
      SendBlendFactor();
      return 1;
    }
    SetColorOp(0, D3DTOP_ADD);
    SetColorArg1(0, D3DTA_TFACTOR);
    SetColorArg2(0, D3DTA_DIFFUSE);
    SetTexCoordIndex(0, 0);
    SetBlendMode(requestedBlendMode, static_cast<int>(constantAlpha), 0);
    SendBlendFactor();
    return 0;
  }
  const int16_t index = texture.mapInfo[0].texCoordIndex < 0 ? 0 : texture.mapInfo[0].texCoordIndex;
  // Two diffuse maps: stage 0 passes its texture through unlit, stage d adds the second one, and
  // stage d + 1 multiplies the sum by the diffuse colour. Alpha comes from the second map.
  if (first == eDiffuseMap) {
    SetColorOp(0, D3DTOP_SELECTARG1);
    SetColorArg1(0, D3DTA_TEXTURE);
    SetColorOp(d, D3DTOP_ADD);
    SetColorArg1(d, D3DTA_CURRENT);
    SetColorArg2(d, D3DTA_TEXTURE);
    SetAlphaOp(d, D3DTOP_SELECTARG1);
    SetAlphaArg1(d, D3DTA_TEXTURE);
    SetColorOp(d + 1, D3DTOP_MODULATE);
    SetColorArg1(d + 1, D3DTA_CURRENT);
    SetColorArg2(d + 1, D3DTA_DIFFUSE);
    SetAlphaOp(d + 1, D3DTOP_SELECTARG1);
    SetAlphaArg1(d + 1, D3DTA_CURRENT);
    SetTexCoordIndex(d + 1, static_cast<uint32_t>(index));
    return 1;
  }
  // Over a reflection map the diffuse map is added to what stage 0 produced, so the lighting
  // applies to the diffuse part and not to the reflection.
  if (first == eReflectionMap) {
    if (blendColour == 0) {
      if (textureSource) {
        SetColorOp(d, D3DTOP_MULTIPLYADD);
        SetColorArg0(d, D3DTA_CURRENT);
        SetColorArg1(d, D3DTA_TEXTURE);
      } else {
        SetColorOp(d, D3DTOP_ADD);
        SetColorArg1(d, D3DTA_CURRENT);
      }
      ApplyUnlitTintArg2(d);
      SetColorOp(d + 1, D3DTOP_DISABLE);
      SetAlphaOp(d, D3DTOP_SELECTARG1);
      SetAlphaArg1(d, D3DTA_TEXTURE);
      SetBlendMode(requestedBlendMode, static_cast<int>(constantAlpha), d);
      return 0;
    }
    if (textureSource) {
      SetColorOp(d, D3DTOP_MULTIPLYADD);
      SetColorArg0(d, D3DTA_CURRENT);
      SetColorArg1(d, D3DTA_TFACTOR);
      ApplyUnlitTintArg2(d);
      SetAlphaOp(d, D3DTOP_SELECTARG1);
      SetAlphaArg1(d, D3DTA_CURRENT);
      SetColorOp(d + 1, D3DTOP_MULTIPLYADD);
      SetColorArg0(d + 1, D3DTA_CURRENT);
      SetColorArg1(d + 1, D3DTA_TEXTURE);
      ApplyUnlitTintArg2(d + 1);
      SetAlphaOp(d + 1, D3DTOP_SELECTARG1);
      SetAlphaArg1(d + 1, D3DTA_TEXTURE);
      SetTexCoordIndex(d + 1, static_cast<uint32_t>(index));
      // Stage d is used up by the blend colour and reads no texture, so the image has to be bound
      // one stage later. diffuseStage follows it.
      bindStage = d + 1;
      diffuseStage = d + 1;
      SetBlendMode(requestedBlendMode, static_cast<int>(constantAlpha), d);
      SendBlendFactor();
      return 1;
    }
    SetColorOp(d, D3DTOP_MULTIPLYADD);
    SetColorArg0(d, D3DTA_CURRENT);
    SetColorArg1(d, D3DTA_DIFFUSE);
    SetColorArg2(d, D3DTA_TFACTOR);
    SetBlendMode(requestedBlendMode, static_cast<int>(constantAlpha), d);
    SendBlendFactor();
    return 0;
  }
  Error("More than one diffuse map requires a diffuse map at stage 0");
  return 0;
}

// Sets up a reflection map at stage 0 and returns the number of extra stages. The setup depends on
// whether a second map follows, whether the diffuse colour is overridden, and whether the amount
// is below full strength. Amounts from 0.995 up count as full, which saves the stage for scaling.
int RVM_Gfx::ConfigureReflection(RVM_Texture& texture, const MapInfo& info) {
  const bool followed = texture.StageHasImage(1);
  const bool partial = info.amount < 0.995f;
  const bool constants = (caps.PrimitiveMiscCaps & D3DPMISCCAPS_PERSTAGECONSTANT) != 0;
  auto modulateTexture = [&]() {
    SetColorOp(0, D3DTOP_MODULATE);
    SetColorArg1(0, D3DTA_TEXTURE);
    ApplyUnlitTintArg2(0);
    SetAlphaOp(0, D3DTOP_SELECTARG1);
    SetAlphaArg1(0, D3DTA_DIFFUSE);
  };
  if (diffuseOverride) {
    if (!followed) {
      // Builds texture * tint * amount + saved diffuse * tint over stages 0 to 2. Stages 1 and 2
      // need different constants at the same time, so this form depends on per-stage constants.
      // The texture factor stays free for the blend colour, which takes stage 3 if there is one.
      if (partial && constants) {
        modulateTexture();
        SetColorOp(1, D3DTOP_MODULATE);
        SetColorArg1(1, D3DTA_CURRENT);
        SetColorArg2(1, AmountColour(info, 1));
        SetAlphaOp(1, D3DTOP_DISABLE);
        SetColorOp(2, D3DTOP_MULTIPLYADD);
        SetColorArg0(2, D3DTA_CURRENT);
        SetColorArg1(2, D3DTA_CONSTANT);
        ApplyUnlitTintArg2(2);
        // Adds 0.5 before cutting off the fraction, so the value is rounded: 0.5 gives 128. Values
        // outside 0 to 1 are clamped, so they cannot spill into the neighbouring channel.
        auto channel = [](float value) { return static_cast<uint32_t>(std::clamp(TruncateToInt(value * 255.0f + 0.5f), 0, 255)); };
        SetTextureStageState(2, D3DTSS_CONSTANT,
                             channel(savedDiffuse.a) << 24 | channel(savedDiffuse.r) << 16 |
                                 channel(savedDiffuse.g) << 8 | channel(savedDiffuse.b));
        SetTexCoordIndex(0, 0);
        if (blendColour != 0) {
          BlendColourStage(3);
          return 3;
        }
        return 2;
      }
      if (partial) {
        modulateTexture();
        auto channel = [](float value) { return static_cast<uint32_t>(std::clamp(TruncateToInt(value * 255.0f + 0.5f), 0, 255)); };
        SetTextureFactorColor(constantAlpha << 24 | channel(savedDiffuse.r) << 16 | channel(savedDiffuse.g) << 8 |
                              channel(savedDiffuse.b));
        SetColorOp(1, D3DTOP_MULTIPLYADD);
        SetColorArg0(1, D3DTA_CURRENT);
        SetColorArg1(1, D3DTA_TFACTOR);
        ApplyUnlitTintArg2(1);
        return 1;
      }
      modulateTexture();
      if (constants) SetTexCoordIndex(0, 0);
      else SetAlphaOp(1, D3DTOP_DISABLE);
      if (blendColour != 0) {
        BlendColourStage(1);
        return 1;
      }
      return 0;
    }
    // With another map following, the saved diffuse colour is not added here. The amount and the
    // tint each need a multiplication, so a partial reflection takes stages 0 and 1.
    if (partial) {
      SetColorOp(0, D3DTOP_MODULATE);
      SetColorArg1(0, D3DTA_TEXTURE);
      SetColorArg2(0, AmountColour(info, 0));
      SetAlphaOp(0, D3DTOP_SELECTARG1);
      SetAlphaArg1(0, D3DTA_DIFFUSE);
      SetColorOp(1, D3DTOP_MODULATE);
      SetColorArg1(1, D3DTA_CURRENT);
      ApplyUnlitTintArg2(1);
      SetTexCoordIndex(0, 1);
      return 1;
    }
    modulateTexture();
    SetTexCoordIndex(0, 1);
    return 0;
  }
  if (!followed) {
    if (partial) {
      // Gives diffuse + texture * amount in one stage, so the lit colour shows in full and the
      // reflection is laid on top.
      SetColorOp(0, D3DTOP_MULTIPLYADD);
      SetColorArg0(0, D3DTA_DIFFUSE);
      SetColorArg1(0, D3DTA_TEXTURE);
      SetColorArg2(0, AmountColour(info, 0));
    } else {
      SetColorOp(0, D3DTOP_SELECTARG2);
      SetColorArg2(0, D3DTA_TEXTURE);
    }
    return 0;
  }
  if (partial) {
    SetColorOp(0, D3DTOP_MODULATE);
    SetColorArg1(0, AmountColour(info, 0));
    SetColorArg2(0, D3DTA_TEXTURE);
  } else {
    SetColorOp(0, D3DTOP_SELECTARG2);
    SetColorArg2(0, D3DTA_TEXTURE);
  }
  SetAlphaOp(0, D3DTOP_SELECTARG1);
  SetAlphaArg1(0, D3DTA_DIFFUSE);
  return 0;
}

// Sets the fixed-function operations for one map at device stage d and returns the number of
// stages used beyond d. Light maps multiply, specular and self-illumination maps add, and a normal
// map bends the lookup of the stage after it.
int RVM_Gfx::ConfigureStage(RVM_Texture& texture, int stageIndex, int d, int& bindStage) {
  const MapInfo& info = texture.mapInfo[stageIndex];
  switch (info.mapType) {
    case eDiffuseMap: return ConfigureDiffuse(texture, info, d, bindStage);
    case eReflectionMap:
      if (d != 0) Error("Reflection map in stage other than zero!");
      return ConfigureReflection(texture, info);
    case eLightMap:
    case eSpecularMap:
    case eSelfIllumMap:
    case eNormalMap:
      SetColorOp(d, info.mapType == eLightMap   ? D3DTOP_MODULATE
                    : info.mapType == eNormalMap ? D3DTOP_BUMPENVMAP
                                                 : D3DTOP_ADD);
      SetColorArg1(d, D3DTA_CURRENT);
      SetColorArg2(d, D3DTA_TEXTURE);
      return 0;
    case eOpacityMap:
      // The colour passes through unchanged and only the alpha is multiplied by the map. The stage
      // after it is switched off but not counted as used, so a following map can take it over and
      // set it up again.
      SetColorOp(d, D3DTOP_SELECTARG1);
      SetColorArg1(d, D3DTA_CURRENT);
      SetAlphaOp(d, D3DTOP_MODULATE);
      SetAlphaArg1(d, D3DTA_CURRENT);
      SetAlphaArg2(d, D3DTA_TEXTURE);
      SetAlphaOp(d + 1, D3DTOP_DISABLE);
      SetColorOp(d + 1, D3DTOP_DISABLE);
      return 0;
    default: break;
  }
  Error("Texture of type 'eNone' !");
  return 0;
}

// Stage -1 applies the whole texture, spreading its maps over the device stages. A stage from 0 to
// 7 just binds the image of map 0 there and leaves the colour operations alone.
int RVM_Gfx::SetTexture(RVM_Texture* texture, int stage, int shaderFlag) {
  if (stage < -1 || stage > 7) Error("Invalid texture stage selected: %i", stage);
  diffuseStage = 0;
  // A texture that is not valid counts as none.
  if (texture && (!texture->HasData() || !texture->IsValid())) texture = nullptr;
  if (!texture) {
    if (stage == -1) {
      // Forgets the last blend state, so that the next blend setup is not mistaken for a repeat of
      // the old one.
      lastBlendMode = -1;
      lastBlendParameter = -1;
      for (int i = 0; i < 4; ++i) BindStageTexture(i, nullptr, " ");
      SetColorOp(0, D3DTOP_SELECTARG2);
      ApplyUnlitTintArg2(0);
      SetAlphaOp(0, D3DTOP_SELECTARG1);
      SetAlphaArg1(0, D3DTA_DIFFUSE);
      for (int i = 1; i < 4; ++i) SetColorOp(i, D3DTOP_DISABLE);
    } else {
      BindStageTexture(stage, nullptr, "");
    }
    if (stage <= 0) lastTexture = texture;
    return 1;
  }
  // Alpha in the texture turns the alpha test on, with mode 1 if none was chosen. A texture
  // without alpha turns it off, but only if it was on, which saves state calls.
  if (texture->HasAlpha()) SetAlphaTest(alphaTestMode ? alphaTestMode : 1, alphaTestReference);
  else if (alphaTestModeShadow > 0) SetAlphaTest(0, alphaTestReference);

  auto stageImage = [&](int i) -> IDirect3DTexture9* {
    const int type = texture->mapInfo[i].mapType;
    // A map counts as missing if its type is none or if reduced texturing leaves out everything
    // but diffuse maps. The walk below then handles it like a map without an image.
    if (type == eNone || (texturesReduced && type != eDiffuseMap)) return nullptr;
    return texture->GetStageTexture(i);
  };
  if (stage >= 0) {
    BindStageTexture(stage, stageImage(0), "");
    if (stage == 0) lastTexture = texture;
    return 1;
  }

  // A shader takes the maps when the texture has a specular map (or the caller says so).
  const bool shaderMaps = shaderFlag != 0 || texture->HasMapType();
  // i counts the maps of the texture and d the device stages, and the two drift apart. A diffuse
  // map with a blend colour can take stages 0 and 1, so map 1 then starts at stage 2.
  int d = 0;
  for (int i = 0; i < textureStageCount && d < 8; ++i) {
    IDirect3DTexture9* image = stageImage(i);
    const MapInfo& info = texture->mapInfo[i];
    // A map without an image still uses up a device stage. At stage 0 the operations are set to
    // produce a plain colour, with the blend colour worked in if there is one.
    if (!image) {
      if (d == 0) {
        if (blendColour == 0) {
          SetColorOp(0, D3DTOP_SELECTARG2);
          ApplyUnlitTintArg2(0);
        } else {
          SetColorOp(0, D3DTOP_MULTIPLYADD);
          ApplyUnlitTintArg0(0);
          SetColorArg1(0, D3DTA_TFACTOR);
          SetColorArg2(0, D3DTA_DIFFUSE);
          SendBlendFactor();
        }
      } else if (d == 1) {
        SetColorOp(1, D3DTOP_DISABLE);
      }
      BindStageTexture(d, nullptr, "");
      ++d;
      continue;
    }
    SetTexCoordIndex(d, static_cast<uint32_t>(info.texCoordIndex < 0 ? 0 : info.texCoordIndex));
    int n = 0, bindStage = d;
    if (!shaderMaps) n = ConfigureStage(*texture, i, d, bindStage);
    // The matrix and address modes go to each stage the map occupies, because the image may be
    // bound to a later stage than d.
    for (int e = d; e <= d + n && e < 8; ++e) {
      SetTextureTransform(e, info.matrixActive ? &info.matrix : nullptr);
      SetTextureAddressU(e, info.mirrorU ? D3DTADDRESS_MIRROR : info.wrapU ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
      SetTextureAddressV(e, info.mirrorV ? D3DTADDRESS_MIRROR : info.wrapV ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    }
    BindStageTexture(bindStage, image, "");
    d += n + 1;
  }
  // One past the free stage (the free stage itself keeps what the walk left there).
  if (d + 1 < 8) {
    SetAlphaOp(d + 1, D3DTOP_DISABLE);
    SetColorOp(d + 1, D3DTOP_DISABLE);
  }
  lastTexture = texture;
  return 1;
}

// Besides setting the stage, this stores the source in renderSources, where ConfigureDiffuse reads
// it to decide whether the texture takes part. The colour is used by source 3 alone and overwrites
// the texture factor shared by all stages.
int RVM_Gfx::SetRenderSource(int source, int stage, D3DCOLOR colour) {
  if (stage < 0 || stage > 7) Error("Invalid texture stage selected: %i", stage);
  switch (source) {
    case 1:
    case -1:
      SetColorOp(stage, D3DTOP_MODULATE);
      SetColorArg1(stage, D3DTA_TEXTURE);
      SetColorArg2(stage, D3DTA_DIFFUSE);
      break;
    case 2:
      SetColorOp(stage, D3DTOP_SELECTARG2);
      SetColorArg2(stage, D3DTA_DIFFUSE);
      break;
    case 3:
      SetColorOp(stage, D3DTOP_SELECTARG2);
      SetColorArg2(stage, D3DTA_TFACTOR);
      SetTextureFactorColor(colour);
      break;
    default: Error("Invalid render source selected");
  }
  renderSources[stage] = source;
  return 1;
}

// A null matrix switches the transform off and puts the identity into the stored copy; the matrix
// in the device stays, as the disabled flag makes it irrelevant. A bad stage is an Error with a
// matrix, but without one it just returns false.
bool RVM_Gfx::SetTextureTransform(int stage, const RVM_Matrix* matrix) {
  if (matrix) {
    if (stage < 0 || stage > 7) Error("Invalid texture stage in SetTextureTransform()");
    SetTextureTransformFlags(stage, D3DTTFF_COUNT3);
    textureMatrices[stage] = *matrix;
    return SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), *matrix);
  }
  if (stage < 0 || stage > 7) return false;
  SetTextureTransformFlags(stage, D3DTTFF_DISABLE);
  textureMatrices[stage] = RVM_Matrix::Identity();
  return true;
}

int RVM_Gfx::DrawScreenQuad(int x1, int y1, int x2, int y2, D3DCOLOR colour, float z0, float z1, float z2, float z3) {
  if (!lastTexture && !activeEffect) Error("No texture set");
  // The texture's corners in strip order (its mapping may be mirrored or turned).
  float uv[8] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
  if (lastTexture) lastTexture->GetQuadUV(uv);
  // Direct3D 9 puts pixel centres at whole numbers for vertices already in screen space. From 10
  // to 20 the edges become 9.75 and 19.75, which cover pixels 10 to 19: x2 and y2 are exclusive,
  // and no edge falls exactly on a centre.
  const float left = float(x1) - 0.25f, top = float(y1) - 0.25f, right = float(x2) - 0.25f, bottom = float(y2) - 0.25f;
  // Triangle strip: (left, bottom), (left, top), (right, bottom), (right, top).
  RVM_TLVertex quad[4] = {
      {left, bottom, z0, 1.0f, colour, 0xFF000000u, uv[0], uv[1]},
      {left, top, z1, 1.0f, colour, 0xFF000000u, uv[2], uv[3]},
      {right, bottom, z2, 1.0f, colour, 0xFF000000u, uv[4], uv[5]},
      {right, top, z3, 1.0f, colour, 0xFF000000u, uv[6], uv[7]},
  };
  // Read before SetCullMode(0), which may change the requested mode, so that the caller's mode can
  // be put back after drawing. Culling is off because swapped corners would turn the quad's
  // winding around.
  int cull = requestedCullMode;
  const bool depthTested = keepZBufferForQuads;
  if (!depthTested) DisableZBuffer();
  SetCullMode(0);
  SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
  // Inside an effect's pass the effect's program draws.
  // A suppressed frame draws nothing and counts nothing.
  lastResult = D3D_OK;
  if (!drawSuppressed) {
    lastResult = activeEffect ? activeEffect->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RVM_TLVertex))
                              : device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RVM_TLVertex));
  }
  // Restoring the depth buffer and cull mode can overwrite lastResult, so the result of the draw
  // is put aside. The states are restored before a failure is reported.
  HRESULT drawResult = lastResult;
  if (!depthTested) RestoreZBuffer();
  SetCullMode(cull);
  lastResult = drawResult;
  if (FAILED(lastResult)) Error(" DrawPrimitive in DrawLastTexture failed: %s", DXGetErrorString9(lastResult));
  if (!drawSuppressed) {
    triangleCount += 2;
    drawCallCount += 1;
  }
  return 1;
}

String RVM_Gfx::FindTextureFile(const char* name) const { return textureFinder.FindFile(name); }

// Either directory may be null and is then skipped. The first is added before the second.
void RVM_Gfx::SetTextureSearchDirectories(const char* first, const char* second) {
  if (first) textureFinder.AddDirectory(first, 0);
  if (second) textureFinder.AddDirectory(second, 0);
}

void RVM_Gfx::SetDefaultTextureExtensions(const char* first, const char* second) {
  if (first) textureFinder.SetDefaultExtension(first);
  if (second) textureFinder.AddExtension(second);
}

// --- fonts and the catalogue -----------------------------------------------------------

void RVM_Gfx::ReportInvalidFont(const RVM_Font* font) {
  // Puts the place where the font was defined in front of the message when it is known. A null
  // font gets the plain message.
  if (font && !font->definedAt.IsEmpty()) Error("%s: Tried to set invalid font", font->definedAt.CStr());
  else Error("Tried to set invalid font");
}

// Refuses a font whose texture is missing or empty. A scale of 0 and a colour with zero alpha mean
// "keep the font's own", so 0x00FF0000 changes nothing. Other values are written into the font
// itself and stay for later uses.
int RVM_Gfx::SetFont(RVM_Font* font, float fontScale, D3DCOLOR colour) {
  if (!font || !font->GetTexture() || !font->GetTexture()->HasData()) ReportInvalidFont(font);
  currentFont = font;
  if (fontScale != 0.0f) font->scale = fontScale;
  if (colour >> 24) font->colour = colour;
  return 1;
}

// Returns true whatever the load did, so the return value does not tell whether the catalogue was
// read.
bool RVM_Gfx::LoadTextureCatalogue(const char* file, const char* folderWord, const char* folder) {
  textureCatalogue.Load(file, folderWord, folder);
  return true;
}

bool RVM_Gfx::AddToTextureCatalogue(const char* name, const char* file) { return textureCatalogue.Add(name, file, 0); }

RVM_Texture* RVM_Gfx::FindCatalogueTexture(const char* name) { return textureCatalogue.Find(name); }
