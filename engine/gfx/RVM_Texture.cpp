/*
 * Keeps one image per stage, lets one stage play a sequence of frames instead, and derives the
 * current image, the texture matrices and the UV mapping from them. Each slot pairs a manager id
 * with an image and owns a reference; texture and resourceId only mirror the slot in use, so
 * UpdateCurrent follows a slot change. SetTime advances matrices and frame together. Mapping
 * changes just raise quadDirty, and EnsureQuad rewrites the vertices when they are next wanted.
 * Pixel work needs a lock, which the fill and copy methods take themselves when the caller holds
 * none.
 */
#include "engine/gfx/RVM_Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/File.h"
#include "core/NumericCast.h"
#include "engine/gfx/RVM_Surface.h"
#include "engine/gfx/RVM_VertexList.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/PathResolver.h"

namespace {

bool IsAlphaFormat(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || D3DFormatIsCompressed(format);
}

// Rounds half away from zero.
int RoundHalfAway(double value) { return TruncateToInt(value < 0 ? value - 0.5 : value + 0.5); }


}  // namespace

// Has to run after a change of the animation values, as in SetTime and ReadStageRecord. Neutral
// values (offsets and rotation 0, scales 1) leave the identity and clear matrixActive.
void MapInfo::UpdateMatrix() {
  const float* a = animation.values;
  const float ou = a[RVM_TextureAnimation::kOffsetU], ov = a[RVM_TextureAnimation::kOffsetV];
  const float su = a[RVM_TextureAnimation::kScaleU], sv = a[RVM_TextureAnimation::kScaleV];
  const float r = a[RVM_TextureAnimation::kRotation];
  matrix.SetIdentity();
  if (ou == 0.0f && ov == 0.0f && su == 1.0f && sv == 1.0f && r == 0.0f) {
    matrixActive = 0;
    return;
  }
  matrixActive = 1;
  // (u, v) -> (su (x cos r + y sin r) + 0.5, sv (y cos r - x sin r) + 0.5) with
  // x = u - ou - 0.5 and y = v + ov - 0.5, for row vectors (u, v, 1).
  const float c = std::cos(r), s = std::sin(r);
  // The 0.5 shifts keep the image centre fixed under scaling and rotation. With both scales 2 and
  // no offset or rotation, m11 is 2 and m31 is 2 * -0.5 + 0.5 = -0.5, so u = 0.5 stays 0.5 while u
  // = 0 goes to -0.5.
  const float x0 = -ou - 0.5f, y0 = ov - 0.5f;
  matrix.m11 = su * c;
  matrix.m12 = -sv * s;
  matrix.m21 = su * s;
  matrix.m22 = sv * c;
  matrix.m31 = su * (x0 * c + y0 * s) + 0.5f;
  matrix.m32 = sv * (y0 * c - x0 * s) + 0.5f;
}

RVM_Texture::RVM_Texture() { SetName("RVM_Texture"); }

RVM_Texture::~RVM_Texture() { Release(); }

// Empties one slot. An open lock on the image is ended before the device reference is released,
// because the unlock still needs the image. If the slot held the image in use, texture and
// resourceId are cleared with it. For an empty slot only the id is reset.
void RVM_Texture::GiveBack(int32_t& id, IDirect3DTexture9*& image) {
  // Every holder keeps a device reference of its own besides the manager's count, so that a
  // texture that outlives the graphics object (and its manager) still lets go of its image.
  if (image) {
    if (id >= 0 && RVM_ResourceManagerBase::IsLive(manager)) manager->Unacquire(id);
    if (image == texture) {
      if (lockedBits) texture->UnlockRect(static_cast<uint32_t>(lockedLevel));
      lockedBits = nullptr;
      texture = nullptr;
      resourceId = -1;
    }
    image->Release();
  }
  image = nullptr;
  id = -1;
}

// The selected frame's slot while the current stage plays the sequence, else the stage's own.
// CurrentTextureSlot must keep the same condition, because id and image form a pair.
int32_t& RVM_Texture::CurrentIdSlot() {
  if (frameCount > 0 && currentStage == sequenceStage && currentFrame >= 0) return frameIds[size_t(currentFrame)];
  return stageIds[currentStage];
}

IDirect3DTexture9*& RVM_Texture::CurrentTextureSlot() {
  if (frameCount > 0 && currentStage == sequenceStage && currentFrame >= 0)
    return frameTextures[size_t(currentFrame)];
  return stageTextures[currentStage];
}

void RVM_Texture::GiveBack() { GiveBack(CurrentIdSlot(), CurrentTextureSlot()); }

// Mirrors the slot in use without taking a reference, so it must follow each change of slot, stage
// or frame. Frame 0 stands in while no frame is selected.
void RVM_Texture::UpdateCurrent() {
  IDirect3DTexture9* previous = texture;
  if (frameCount > 0 && currentStage == sequenceStage) {
    int frame = currentFrame >= 0 ? currentFrame : 0;
    texture = frameTextures[size_t(frame)];
    resourceId = frameIds[size_t(frame)];
  } else {
    texture = stageTextures[currentStage];
    resourceId = stageIds[currentStage];
  }
  if (texture != previous) quadDirty = 1;
}

// Overwrites pointers without releasing them, so images and quad must be given back first, as
// Release does. The manager pointer is kept for the next Attach.
void RVM_Texture::ResetMembers() {
  for (int i = 0; i < kStages; ++i) {
    stageIds[i] = -1;
    stageTextures[i] = nullptr;
    pools[i] = D3DPOOL_MANAGED;
    mapInfo[i] = MapInfo{};
    alphaBlend[i] = 1;
    fileNames[i] = "";
    fileTimes[i] = -1;
  }
  frameCount = 0;
  startTime = 0.0f;
  frameDuration = 0.2f;
  frameIds.clear();
  frameTextures.clear();
  currentFrame = -1;
  sequenceStage = 0;
  playMode = 0;
  currentStage = 0;
  texture = nullptr;
  resourceId = -1;
  device = nullptr;
  format = D3DFMT_UNKNOWN;
  pixelInfo = RVM_PixelFormatInfo{};
  pixelInfoValid = false;
  semiTransparency = -1;
  lockedBits = nullptr;
  lockedPitch = 0;
  lockRect = {0, 0, 0, 0};
  kind = 0;
  width = height = levels = mipLevel = 0;
  lastTime = 0.0f;
  floatValue = 1.0f;
  videoSource = -1;
  imageWidth = imageHeight = 0.0f;
  pivot[0] = pivot[1] = 0.0f;
  uo = vo = vA = uB = 0.0f;
  uA = vB = 1.0f;
  hasAlpha = false;
  spriteWrap = 0;
  quadDirty = 1;
}

void RVM_Texture::Release() {
  if (lockedBits && texture) texture->UnlockRect(static_cast<uint32_t>(lockedLevel));
  lockedBits = nullptr;
  for (int i = 0; i < frameCount; ++i) GiveBack(frameIds[size_t(i)], frameTextures[size_t(i)]);
  for (int i = 0; i < kStages; ++i) GiveBack(stageIds[i], stageTextures[i]);
  if (quad) quad->Release();
  quad = nullptr;
  ResetMembers();
}

// The index names a frame while the current stage plays the sequence, and a stage otherwise. A
// freed frame leaves an empty slot and frameCount unchanged; a freed stage also loses its map
// settings and file name.
void RVM_Texture::FreeStage(int index) {
  if (frameCount > 0 && currentStage == sequenceStage) {
    if (index < 0 || index >= frameCount) Error("Invalid sequence to free: %i", index);
    GiveBack(frameIds[size_t(index)], frameTextures[size_t(index)]);
    UpdateCurrent();
    return;
  }
  if (index < 0 || index >= kStages) Error("Invalid stage: %i", index);
  GiveBack(stageIds[index], stageTextures[index]);
  mapInfo[index] = MapInfo{};
  fileNames[index] = "";
  fileTimes[index] = -1;
  UpdateCurrent();
}

// Makes the current stage the sequence stage; a count of 0 or less ends the sequence. The old
// frames are given back first, since assign would drop their pointers without releasing them.
void RVM_Texture::AllocSequence(int count) {
  if (count < 0) count = 0;
  for (int i = 0; i < frameCount; ++i) GiveBack(frameIds[size_t(i)], frameTextures[size_t(i)]);
  frameCount = count;
  frameIds.assign(size_t(count), -1);
  frameTextures.assign(size_t(count), nullptr);
  currentFrame = -1;
  sequenceStage = currentStage;
  UpdateCurrent();
}

void RVM_Texture::SelectStage(int stage, int refresh) {
  if (stage < 0 || stage >= kStages) Error("Invalid texture stage selected: %i", stage);
  // The open lock belongs to the old stage's image, so it must end before UpdateCurrent points
  // texture elsewhere.
  if (lockedBits) UnlockRect();
  currentStage = stage;
  UpdateCurrent();
  if (refresh) RefreshDesc();
}

void RVM_Texture::SelectFrame(int frame) {
  if (frame < 0 || frame >= frameCount) Error("Invalid sequence number");
  currentFrame = frame;
  if (currentStage == sequenceStage) UpdateCurrent();
}

// Without an image the former size and format stay. hasAlpha covers the images of all stages and
// is false for a sequence. The transparency answer is reset to -1, to be worked out anew for this
// image.
void RVM_Texture::RefreshDesc() {
  if (!texture) return;
  D3DSURFACE_DESC desc = {};
  lastResult = texture->GetLevelDesc(0, &desc);
  if (FAILED(lastResult)) Error("GetDesc failed: %s", DXGetErrorString9(lastResult));
  width = static_cast<int>(desc.Width);
  height = static_cast<int>(desc.Height);
  levels = static_cast<int>(texture->GetLevelCount());
  hasAlpha = false;
  if (frameCount == 0) {
    for (int i = 0; i < kStages; ++i) {
      D3DSURFACE_DESC stageDesc = {};
      if (stageTextures[i] && SUCCEEDED(stageTextures[i]->GetLevelDesc(0, &stageDesc)) && IsAlphaFormat(stageDesc.Format))
        hasAlpha = true;
    }
  }
  quadDirty = 1;
  SetPixelFormat(desc.Format);
  semiTransparency = -1;
}

// Takes over the caller's reference: no AddRef is made, and GiveBack later releases the image.
// Without a living manager the id stays -1 and only the device reference counts.
void RVM_Texture::Attach(IDirect3DTexture9* image, D3DPOOL imagePool, RVM_ImageResourceManager* imageManager) {
  GiveBack();
  if (imageManager) manager = imageManager;
  int32_t id = -1;
  if (image && RVM_ResourceManagerBase::IsLive(manager)) id = manager->Add(image, "", "");
  AttachShared(id, image, imagePool, nullptr);
}

// Overwrites the slot in use without giving its content back, so the slot must be empty on entry,
// as Attach makes it.
void RVM_Texture::AttachShared(int id, IDirect3DTexture9* image, D3DPOOL imagePool,
                               RVM_ImageResourceManager* imageManager) {
  if (imageManager) manager = imageManager;
  CurrentIdSlot() = id;
  CurrentTextureSlot() = image;
  pools[currentStage] = imagePool;
  // GetDevice adds a reference, which is dropped at once: device is kept as a borrowed pointer.
  if (image && !device && SUCCEEDED(image->GetDevice(&device))) device->Release();
  UpdateCurrent();
  RefreshDesc();
}

// Shares the other texture's current image and that stage's settings. A null or empty source frees
// the slot and gives 0. If the slot already holds the image, the result is 1 and the settings are
// not copied.
int RVM_Texture::SetTexture(const RVM_Texture* other) {
  if (!other || !other->texture) {
    FreeStage(frameCount > 0 && currentStage == sequenceStage ? std::max(currentFrame, 0) : currentStage);
    return 0;
  }
  if (CurrentTextureSlot() == other->texture) return 1;
  width = other->width;
  height = other->height;
  if (!manager) manager = other->manager;
  if (manager != other->manager) Error("Invalid resource managers for RVM_Texture::SetTexture()");
  GiveBack();
  // The new holder needs its own count on both sides, Acquire for the manager and AddRef for the
  // device, matching the two that GiveBack returns.
  int32_t id = other->resourceId;
  if (id >= 0 && RVM_ResourceManagerBase::IsLive(manager)) id = manager->Acquire(id);
  other->texture->AddRef();
  CurrentIdSlot() = id;
  CurrentTextureSlot() = other->texture;
  pools[currentStage] = other->pools[other->currentStage];
  mapInfo[currentStage] = other->mapInfo[other->currentStage];
  alphaBlend[currentStage] = other->alphaBlend[other->currentStage];
  fileNames[currentStage] = other->fileNames[other->currentStage];
  fileTimes[currentStage] = other->fileTimes[other->currentStage];
  if (!device) device = other->device;
  UpdateCurrent();
  levels = other->levels;
  hasAlpha = other->hasAlpha;
  SetPixelFormat(other->format);
  quadDirty = 1;
  return 1;
}

// With a negative stage the whole object is released and rebuilt, and share decides whether images
// are referenced or only settings come over. With a stage from 0 the other's current stage
// replaces just that one, which requires share.
int RVM_Texture::Clone(const RVM_Texture& o, int share, int stage) {
  if (&o == this) return 1;
  if (stage >= 0 && (!share || stage >= kStages)) Error("Internal error: RVM_Texture::Clone invalid parameters");
  if (stage < 0) Release();
  const bool live = RVM_ResourceManagerBase::IsLive(o.manager);
  auto copyStage = [&](int to, int from) {
    // A single-stage copy has not gone through Release, so the old image is given back before its
    // slot is overwritten.
    if (stage >= 0) GiveBack(stageIds[to], stageTextures[to]);
    mapInfo[to] = o.mapInfo[from];
    alphaBlend[to] = o.alphaBlend[from];
    fileNames[to] = o.fileNames[from];
    fileTimes[to] = o.fileTimes[from];
    pools[to] = o.pools[from];
    if (share && o.stageTextures[from]) {
      stageTextures[to] = o.stageTextures[from];
      stageTextures[to]->AddRef();
      stageIds[to] = o.stageIds[from] >= 0 && live ? o.manager->Acquire(o.stageIds[from]) : -1;
    }
  };
  if (!o.manager) {
    // Nothing is shared without a manager: only the file names come over.
    if (stage >= 0) fileNames[stage] = o.fileNames[o.currentStage];
    else
      for (int i = 0; i < kStages; ++i) fileNames[i] = o.fileNames[i];
    return 0;
  }
  manager = o.manager;
  if (stage >= 0) {
    if (!device) device = o.device;
    copyStage(stage, o.currentStage);
    UpdateCurrent();
    RefreshDesc();
    return 1;
  }
  for (int i = 0; i < kStages; ++i) copyStage(i, i);
  frameCount = 0;
  if (share && o.frameCount > 0) {
    frameCount = o.frameCount;
    frameIds.assign(size_t(frameCount), -1);
    frameTextures.assign(size_t(frameCount), nullptr);
    for (int i = 0; i < frameCount; ++i) {
      IDirect3DTexture9* image = o.frameTextures[size_t(i)];
      if (!image) continue;
      image->AddRef();
      frameTextures[size_t(i)] = image;
      frameIds[size_t(i)] = o.frameIds[size_t(i)] >= 0 && live ? o.manager->Acquire(o.frameIds[size_t(i)]) : -1;
    }
    currentFrame = o.currentFrame;
  }
  startTime = o.startTime;
  frameDuration = o.frameDuration;
  sequenceStage = o.sequenceStage;
  playMode = o.playMode;
  currentStage = o.currentStage;
  device = o.device;
  kind = o.kind;
  lastTime = o.lastTime;
  floatValue = o.floatValue;
  videoSource = o.videoSource;
  imageWidth = o.imageWidth;
  imageHeight = o.imageHeight;
  mipLevel = o.mipLevel;
  pivot[0] = o.pivot[0];
  pivot[1] = o.pivot[1];
  uo = o.uo, vo = o.vo, uA = o.uA, vA = o.vA, uB = o.uB, vB = o.vB;
  spriteWrap = o.spriteWrap;
  UpdateCurrent();
  // After a copy that does not share there is no image to describe, so size and format come from
  // the source's fields.
  if (texture) {
    RefreshDesc();
  } else {
    width = o.width;
    height = o.height;
    levels = o.levels;
    SetPixelFormat(o.format);
  }
  hasAlpha = o.hasAlpha;
  quadDirty = 1;
  return 1;
}

// Evaluates the animation tracks and rebuilds a stage's matrix only when one of its values
// changed, then picks the frame from the time since startTime. Tracks without keys leave their
// value alone.
void RVM_Texture::SetTime(float time) {
  lastTime = time;
  for (int i = 0; i < kStages; ++i) {
    MapInfo& info = mapInfo[i];
    bool changed = false;
    for (int k = 0; k < RVM_TextureAnimation::kTracks; ++k) {
      const BezierSpline<float>& track = info.animation.tracks[k];
      if (track.GetKeyCount() == 0) continue;
      float value = track.Evaluate(time);
      if (value != info.animation.values[k]) {
        info.animation.values[k] = value;
        changed = true;
      }
    }
    if (changed) info.UpdateMatrix();
  }
  if (frameCount <= 0) return;
  const int c = frameCount;
  const double d = frameDuration, t = double(time) - startTime;
  int64_t frame = 0;
  if (d <= 0.0) {
    frame = 0;
  } else if (playMode == 1 && c != 1) {
    // Plays back and forth: even passes run up, odd ones down. With 4 frames of 0.2 s and t = 1.1,
    // pass is 1, the remaining 0.3 s give f = 1, and the frame is 4 - 1 - 1 = 2.
    double pass = std::floor(t / (c * d));
    int64_t f = TruncateToInt64(std::floor((t - pass * c * d) / d)) % c;
    if (f < 0) f += c;
    frame = (TruncateToInt64(pass) & 1) ? c - f - 1 : f;
  } else if (playMode == 2) {
    frame = t < 0 ? 0 : std::min<int64_t>(TruncateToInt64(std::floor(t / d)), c - 1);
  } else {
    // Loops. The % operator keeps the sign, so times before the start need the correction: with 4
    // frames of 0.2 s and t = -0.1, floor gives -1 and the frame becomes 3.
    frame = TruncateToInt64(std::floor(t / d)) % c;
    if (frame < 0) frame += c;
  }
  if (frame < 0 || frame >= c) Error("Invalid sequence number");
  currentFrame = static_cast<int>(frame);
  if (currentStage == sequenceStage) UpdateCurrent();
}

// --- the UV mapping ---------------------------------------------------------------------

void RVM_Texture::SetSourceRect(int sizeFlag, int transpose, int x0, int y0, int x1, int y1) {
  // The mapping is an origin (uo, vo) and two steps, A = (uA, vA) and B = (uB, vB), that span the
  // rectangle. A size of 0 counts as 1 to keep the divisions defined.
  const float w = width > 0 ? float(width) : 1.0f, h = height > 0 ? float(height) : 1.0f;
  const float ex = x0 < x1 ? 1.0f : -1.0f, ey = y0 < y1 ? 1.0f : -1.0f;
  // The start moves a quarter texel along the direction and the length loses 0.02 texel. For width
  // 256 and x from 0 to 64, uo is 0.25 / 256 and the step 63.98 / 256; the end is 64.23 / 256, and
  // GetSourceRect rounds back to 0 and 64.
  uo = (float(x0) + 0.25f * ex) / w;
  vo = (float(y0) + 0.25f * ey) / h;
  const float first = (float(x1 - x0) - 0.02f * ex) / w;
  const float second = (float(y1 - y0) - 0.02f * ey) / h;
  if (transpose) {
    uA = vB = 0.0f;
    vA = second;
    uB = first;
  } else {
    uA = first;
    vB = second;
    vA = uB = 0.0f;
  }
  quadDirty = 1;
  // The stored size is what ResetSourceRect goes back to; it is positive even when reversed
  // corners mirror the picture.
  if (sizeFlag) {
    imageWidth = float(std::abs(x1 - x0));
    imageHeight = float(std::abs(y1 - y0));
  }
}

void RVM_Texture::ResetSourceRect() {
  SetSourceRect(0, 0, 0, 0, RoundHalfAway(imageWidth), RoundHalfAway(imageHeight));
}

namespace {

// Mirrors the texture coordinates along one image axis of the size (in texels): that axis's
// offset moves on by its step less half a texel in the step's direction, the other offset by
// the other step, and both steps of the axis turn round.
void MirrorAxis(int size, float& offset, float& otherOffset, float& step, float& otherStep) {
  // In texels, with size 256, offset 0.25 and step 63.98, the offset becomes 0.25 - 0.5 + 63.98 =
  // 63.73 and the step -63.98. The coordinates then run from 63.73 to -0.25, which round to 64 and
  // 0.
  const float s = size > 0 ? float(size) : 1.0f;
  const float k = step > 0 ? 2.0f : -2.0f;
  offset = offset - 0.25f * k / s + step;
  otherOffset = otherOffset + otherStep;
  step = -step;
  otherStep = -otherStep;
}

}  // namespace

void RVM_Texture::MirrorU() {
  MirrorAxis(width, uo, vo, uA, vA);
  quadDirty = 1;
}

void RVM_Texture::MirrorV() {
  MirrorAxis(height, vo, uo, vB, uB);
  quadDirty = 1;
}

// The clockwise case moves the origin to the end of step A, makes B the new A and the reversed A
// the new B. Origin (0, 0), A = (64, 0), B = (0, 32) in texels become (64, 0), (0, 32), (-64, 0).
// The other case is the inverse turn.
void RVM_Texture::Rotate90(int clockwise) {
  const float w = width > 0 ? float(width) : 1.0f, h = height > 0 ? float(height) : 1.0f;
  float ox = uo * w, oy = vo * h, ax = uA * w, ay = vA * h, bx = uB * w, by = vB * h;
  float nax, nay, nbx, nby;
  if (clockwise) {
    ox += ax;
    oy += ay;
    nax = bx, nay = by;
    nbx = -ax, nby = -ay;
  } else {
    ox += bx;
    oy += by;
    nax = -bx, nay = -by;
    nbx = ax, nby = ay;
  }
  uo = ox / w, vo = oy / h;
  uA = nax / w, vA = nay / h;
  uB = nbx / w, vB = nby / h;
  quadDirty = 1;
}

void RVM_Texture::GetSourceRect(RVM_IntRect& rect) const {
  const double w = width, h = height;
  rect.left = RoundHalfAway(w * uo);
  rect.top = RoundHalfAway(h * vo);
  rect.right = RoundHalfAway(w * (double(uo) + uA + uB));
  rect.bottom = RoundHalfAway(h * (double(vo) + vA + vB));
}

void RVM_Texture::GetSourceRect(int& x0, int& y0, int& x1, int& y1) const {
  RVM_IntRect rect;
  GetSourceRect(rect);
  x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
}

void RVM_Texture::GetUVMapping(float mapping[6]) const {
  mapping[0] = uo, mapping[1] = vo, mapping[2] = uA, mapping[3] = vA, mapping[4] = uB, mapping[5] = vB;
}

void RVM_Texture::SetUVMapping(const float mapping[6]) {
  uo = mapping[0], vo = mapping[1], uA = mapping[2], vA = mapping[3], uB = mapping[4], vB = mapping[5];
  quadDirty = 1;
}

void RVM_Texture::GetUV(float& u0, float& v0, float& u1, float& v1) const {
  u0 = uo;
  v0 = vo;
  u1 = uo + uA + uB;
  v1 = vo + vA + vB;
}

// For a plain mapping the corners are bottom left, top left, bottom right and top right of the
// picture, the order of a triangle strip.
void RVM_Texture::GetQuadUV(float uv[8]) const {
  uv[0] = uo + uB, uv[1] = vo + vB;
  uv[2] = uo, uv[3] = vo;
  uv[4] = uo + uA + uB, uv[5] = vo + vA + vB;
  uv[6] = uo + uA, uv[7] = vo + vA;
}

// Returns the quad with current texture coordinates, or null when there is neither a quad nor a
// device to make one. The buffer stays owned by this object until Release. Only u and v are
// written here.
IDirect3DVertexBuffer9* RVM_Texture::EnsureQuad() {
  if (!quad) {
    if (!device) return nullptr;
    lastResult = device->CreateVertexBuffer(4 * sizeof(RVM_TLVertex), D3DUSAGE_WRITEONLY, RVM_TLVertex::kFvf, D3DPOOL_SYSTEMMEM, &quad,
                                            nullptr);
    if (FAILED(lastResult)) Error("CreateVertexBuffer failed: %s", DXGetErrorString9(lastResult));
    quadDirty = 1;
  }
  if (quadDirty) {
    void* bits = nullptr;
    lastResult = quad->Lock(0, 0, &bits, 0);
    if (FAILED(lastResult)) Error(" VB Lock failed: %s", DXGetErrorString9(lastResult));
    float uv[8];
    GetQuadUV(uv);
    auto* vertices = static_cast<RVM_TLVertex*>(bits);
    for (int i = 0; i < 4; ++i) {
      vertices[i].u = uv[2 * i];
      vertices[i].v = uv[2 * i + 1];
    }
    quad->Unlock();
    quadDirty = 0;
  }
  return quad;
}

// --- stages -----------------------------------------------------------------------------

MapInfo& RVM_Texture::GetMapInfo(int stage) {
  if (stage < 0 || stage >= kStages) Error("Incorrect stage in GetMapInfo(): %i", stage);
  return mapInfo[stage];
}

const MapInfo& RVM_Texture::GetMapInfo(int stage) const { return const_cast<RVM_Texture*>(this)->GetMapInfo(stage); }

IDirect3DTexture9* RVM_Texture::GetStageTexture(int stage) const {
  if (stage < 0 || stage >= kStages) return nullptr;
  if (frameCount > 0 && stage == sequenceStage && currentFrame >= 0) return frameTextures[size_t(currentFrame)];
  return stageTextures[stage];
}

// Finds the first reflection map and returns its stage plus 1, so that 0 can mean none: stage 2
// gives 3. The stage need not hold an image.
int RVM_Texture::FindMapType() const {
  for (int i = 0; i < kStages; ++i)
    if (mapInfo[i].mapType == eReflectionMap) return i + 1;
  return 0;
}

// Asks for a specular map, and unlike FindMapType counts only stages that hold an image.
bool RVM_Texture::HasMapType() const {
  for (int i = 0; i < kStages; ++i)
    if (StageHasImage(i) && mapInfo[i].mapType == eSpecularMap) return true;
  return false;
}

// Stages without a file name are skipped, and a named stage without a recorded time (-1) makes the
// answer false.
bool RVM_Texture::FilesUpToDate() const {
  for (int i = 0; i < kStages; ++i) {
    if (fileNames[i].IsEmpty()) continue;
    if (fileTimes[i] < 0) return false;
    int64_t now = platform::GetPathModificationTime(platform::ResolvePath(fileNames[i].CStr()).c_str());
    // A file whose time cannot be read counts as time 0, so it matches only a stage that recorded
    // 0.
    if (now < 0) now = 0;
    if (now != fileTimes[i]) return false;
  }
  return true;
}

// Hands on results, not inputs: the matrices of a still texture, or the frame number between
// sequences of equal length. The destination's animation values stay, so its next UpdateMatrix
// computes from those again.
void RVM_Texture::CopyAnimationState(const RVM_Texture& source, RVM_Texture& destination) {
  if (source.frameCount == 0) {
    for (int i = 0; i < kStages; ++i) {
      destination.mapInfo[i].matrixActive = source.mapInfo[i].matrixActive;
      destination.mapInfo[i].matrix = source.mapInfo[i].matrix;
    }
  } else if (source.frameCount == destination.frameCount && source.currentFrame >= 0) {
    destination.SelectFrame(source.currentFrame);
  }
}

// --- files ------------------------------------------------------------------------------

bool RVM_Texture::ReadStageRecord(File& file, MapInfo& info) {
  // The field order must match WriteStageRecord, with the map type 16 bits wide. A failed read
  // leaves info partly filled. The matrix is not in the file and is rebuilt from the values.
  int16_t mapType = 0;
  if (!file.Read(mapType) || !file.Read(info.texCoordIndex)) return false;
  info.mapType = mapType;
  for (auto& track : info.animation.tracks)
    if (!track.Read(file)) return false;
  for (float& value : info.animation.values)
    if (!file.Read(value)) return false;
  if (!file.Read(info.amount)) return false;
  if (!file.Read(info.mirrorU) || !file.Read(info.mirrorV) || !file.Read(info.wrapU) || !file.Read(info.wrapV))
    return false;
  info.UpdateMatrix();
  return true;
}

bool RVM_Texture::WriteStageRecord(File& file, const MapInfo& info) {
  bool ok = file.Write(static_cast<int16_t>(info.mapType)) && file.Write(info.texCoordIndex);
  for (const auto& track : info.animation.tracks) ok = ok && track.Write(file);
  for (float value : info.animation.values) ok = ok && file.Write(value);
  return ok && file.Write(info.amount) && file.Write(info.mirrorU) && file.Write(info.mirrorV) &&
         file.Write(info.wrapU) && file.Write(info.wrapV);
}

bool RVM_Texture::WriteBinary(File& file) const {
  // The sequence stage takes the upper 16 bits and the play mode the lower: stage 1 with mode 2 is
  // written as 0x00010002. The mask keeps a negative mode out of the stage's bits.
  const int32_t packed = int32_t((uint32_t(sequenceStage) << 16) | uint32_t(playMode & 0xFFFF));
  bool ok = file.Write(static_cast<int32_t>(levels)) && file.Write(startTime) && file.Write(frameDuration) &&
            file.Write(packed) && file.Write(floatValue) && file.Write(static_cast<int32_t>(videoSource));
  for (int i = 0; i < kStages && ok; ++i) ok = WriteStageRecord(file, mapInfo[i]) && file.WriteString(fileNames[i]);
  return ok;
}

// --- locking ----------------------------------------------------------------------------

int RVM_Texture::LockLevel(int level, const RECT* rect, uint32_t flags) {
  if (!texture) Error("LockRect failed: %s", DXGetErrorString9(D3DERR_INVALIDCALL));
  D3DLOCKED_RECT locked = {};
  lastResult = texture->LockRect(static_cast<uint32_t>(level), &locked, rect, flags);
  if (FAILED(lastResult)) Error("LockRect failed: %s", DXGetErrorString9(lastResult));
  // Remembered because mipLevel may change before the unlock, which must name the level that was
  // locked.
  lockedLevel = level;
  // Each level halves the size, but not below 1: a 256 by 4 image at level 3 is 32 by 1.
  const int w = std::max(1, width >> level), h = std::max(1, height >> level);
  SetLocked(locked, rect ? RVM_IntRect{rect->left, rect->top, rect->right, rect->bottom} : RVM_IntRect{0, 0, w, h});
  return 1;
}

void RVM_Texture::SetLevel(int level) {
  if (level < 0 || level >= levels) Error("Invalid level (%i) in SetLevel", level);
  SetMipLevel(level);
}

int RVM_Texture::LockRect(const RECT* rect, uint32_t flags) { return LockLevel(mipLevel, rect, flags); }

void RVM_Texture::UnlockRect() {
  if (!texture || !lockedBits) return;
  lockedBits = nullptr;
  lastResult = texture->UnlockRect(static_cast<uint32_t>(lockedLevel));
  if (FAILED(lastResult)) Error("UnlockRect failed: %s", DXGetErrorString9(lastResult));
}

int RVM_Texture::LockRect(D3DLOCKED_RECT& locked, int level) {
  LockLevel(level, nullptr, 0);
  locked.pBits = lockedBits;
  locked.Pitch = lockedPitch;
  return 1;
}

const char* RVM_Texture::GetFileName() const {
  // An id the manager does not know only causes a warning; the name is still returned.
  if (manager && resourceId >= 0 && !manager->IsValidId(resourceId))
    const_cast<RVM_Texture*>(this)->Warning("invalid resource ID in texture %s", GetName());
  return fileNames[currentStage].CStr();
}

// Gives the size of the selected mip level, and 1 by 1 for a stored size of 0; GetSizeChecked also
// tells whether there is an image.
void RVM_Texture::GetSize(int& w, int& h) const {
  w = std::max(1, width >> mipLevel);
  h = std::max(1, height >> mipLevel);
}

HRESULT RVM_Texture::GetSizeChecked(int& w, int& h) const {
  GetSize(w, h);
  return texture ? D3D_OK : D3DERR_INVALIDCALL;
}

// --- pixels -----------------------------------------------------------------------------

int RVM_Texture::GetCompressedPixel(int x, int y, uint32_t& colour) {
  // Outside the locked region colour is left untouched, which AnalyseTransparency relies on.
  if (!InsideLock(x, y)) return 0;
  if (!D3DFormatIsCompressed(format)) {
    colour = GetPixel(x, y);
    return 1;
  }
  if (!RVM_DecodeCompressedTexel(format, lockedBits, lockedPitch, x, y, colour))
    Error("Unsupported texture compression format for GetCompressedPix(), file: %s", GetFileName());
  return 1;
}

// Coordinates count from the locked region's top left, and SetPixel drops points outside it. Steep
// lines swap x and y and the ends are put in order, so that the loop can step x by one.
void RVM_Texture::DrawLine(int x0, int y0, int x1, int y1, uint32_t colour) {
  bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  // y moves when error falls below 0. From (0, 0) to (4, 2), dx is 4, dy 2 and error starts at 2,
  // giving (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2).
  int dx = x1 - x0, dy = std::abs(y1 - y0), error = dx / 2, step = y0 < y1 ? 1 : -1;
  for (int x = x0, y = y0; x <= x1; ++x) {
    if (steep) SetPixel(y, x, colour);
    else SetPixel(x, y, colour);
    error -= dy;
    if (error < 0) {
      y += step;
      error += dx;
    }
  }
}

void RVM_Texture::FillLocked(uint32_t colour) {
  if (!lockedBits) return;
  // Checked once for the whole fill, because SetPixelUnchecked tests nothing per pixel.
  CheckPixelFormat();
  if (pixelInfo.bytesPerPixel == 0) return;
  for (int y = 0; y < lockRect.bottom - lockRect.top; ++y)
    for (int x = 0; x < lockRect.right - lockRect.left; ++x) SetPixelUnchecked(x, y, colour);
}

int RVM_Texture::ColorFill(uint32_t colour) {
  if (!texture) return 0;
  // Filling an image nobody locked would write through no pointer: lock it for the fill.
  bool lockHere = !lockedBits;
  D3DLOCKED_RECT locked;
  if (lockHere) LockRect(locked);
  FillLocked(colour);
  if (lockHere) UnlockRect();
  semiTransparency = -1;
  return 1;
}

// Copies raw rows without conversion, so both formats need the same pixel size. An all-zero rect
// means the whole source. The result is 1 even when clipping leaves nothing to copy, and 0 when an
// image is missing.
int RVM_Texture::DrawTexture(RVM_Texture& source, int x, int y, RVM_IntRect rect) {
  if (!texture || !source.texture) return 0;
  if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) rect = {0, 0, source.width, source.height};
  if (!ClipCopyRect(rect, x, y, width, height)) return 1;
  if (!pixelInfoValid || !source.pixelInfoValid || pixelInfo.bytesPerPixel != source.pixelInfo.bytesPerPixel ||
      pixelInfo.bytesPerPixel == 0)
    Error("Mismatching pixel formats for DrawTexture()");
  // Only locks taken here are undone below; a caller's own lock stays open.
  bool lockSource = !source.lockedBits, lockThis = !lockedBits;
  D3DLOCKED_RECT locked;
  if (lockSource) source.LockRect(locked);
  if (lockThis) LockRect(locked);
  int bytes = pixelInfo.bytesPerPixel;
  for (int row = rect.top; row < rect.bottom; ++row)
    std::memcpy(lockedBits + int64_t(y + row - rect.top) * lockedPitch + int64_t(x) * bytes,
                source.lockedBits + int64_t(row) * source.lockedPitch + int64_t(rect.left) * bytes,
                size_t(rect.right - rect.left) * size_t(bytes));
  if (lockThis) UnlockRect();
  if (lockSource) source.UnlockRect();
  semiTransparency = -1;
  return 1;
}

// Copies the source's own rectangle to (x, y): through the device for a default-pool target, by
// memory copy under locks for a managed one. Other pools are refused.
int RVM_Texture::DrawSurface(RVM_SurfaceBase& source, int x, int y) {
  if (!texture || !source.HasData()) return 0;
  RVM_IntRect rect;
  source.GetSourceRect(rect);
  int w = 0, h = 0;
  GetSize(w, h);
  if (!ClipCopyRect(rect, x, y, w, h)) return 1;
  const RECT from = {rect.left, rect.top, rect.right, rect.bottom};
  if (GetPool() == D3DPOOL_DEFAULT) {
    IDirect3DSurface9* destination = nullptr;
    lastResult = texture->GetSurfaceLevel(uint32_t(mipLevel), &destination);
    if (FAILED(lastResult)) Error("GetSurfaceLevel failed: %s", DXGetErrorString9(lastResult));
    IDirect3DSurface9* image = nullptr;
    // A surface lends its pointer while GetSurfaceLevel adds a reference; this flag records which,
    // so that only the latter is released.
    bool ownImage = false;
    if (auto* surface = dynamic_cast<RVM_Surface*>(&source)) {
      image = surface->GetD3DSurface();
    } else if (auto* other = dynamic_cast<RVM_Texture*>(&source); other && other->texture) {
      lastResult = other->texture->GetSurfaceLevel(uint32_t(other->mipLevel), &image);
      if (FAILED(lastResult)) {
        destination->Release();
        Error("GetSurfaceLevel failed: %s", DXGetErrorString9(lastResult));
      }
      ownImage = true;
    }
    const int32_t point[2] = {x, y};
    lastResult = image ? device->UpdateSurface(image, &from, destination, point) : D3DERR_INVALIDCALL;
    if (ownImage) image->Release();
    destination->Release();
    if (FAILED(lastResult)) Error("UpdateSurface failed: %s", DXGetErrorString9(lastResult));
    semiTransparency = -1;
    return 1;
  }
  if (GetPool() != D3DPOOL_MANAGED) Error("Invalid texture pool for DrawSurface()");
  CheckPixelFormat();
  const int bytes = pixelInfo.bytesPerPixel;
  if (bytes == 0 || bytes != source.GetBytesPerPixel()) Error("Mismatching pixel formats for DrawSurface()");
  const bool lockSource = !source.IsLocked(), lockThis = !lockedBits;
  if (lockSource) source.LockRect(&from, 0);
  if (lockThis) {
    const RECT to = {x, y, x + rect.right - rect.left, y + rect.bottom - rect.top};
    LockRect(&to, 0);
  }
  // Either side may have been locked before over a larger region: addresses are taken
  // relative to each side's own lock.
  const RVM_IntRect& in = source.GetLockRect();
  // If the target was locked here at x = 10, lockRect.left is 10 and each row starts at byte 0 of
  // the lock. Under an earlier whole-image lock it is 0, and with 4 bytes a pixel the row starts
  // 40 bytes in.
  for (int row = rect.top; row < rect.bottom; ++row)
    std::memcpy(lockedBits + int64_t(y + row - rect.top - lockRect.top) * lockedPitch + int64_t(x - lockRect.left) * bytes,
                source.GetLockedBits() + int64_t(row - in.top) * source.GetLockedPitch() +
                    int64_t(rect.left - in.left) * bytes,
                size_t(rect.right - rect.left) * size_t(bytes));
  if (lockThis) UnlockRect();
  if (lockSource) source.UnlockRect();
  semiTransparency = -1;
  return 1;
}

// Samples a grid of texels and stops at the first alpha strictly between 0 and 255. A result of 0
// therefore says that no sampled point was partly transparent; formats not listed get 0 without a
// look at the image.
void RVM_Texture::AnalyseTransparency() {
  if (!texture || width == 0 || height == 0) return;
  if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_A4R4G4B4 && format != D3DFMT_DXT5) {
    semiTransparency = 0;
    return;
  }
  auto grid = [](int size, int& step, int& first) {
    // Takes a sixteenth of the size, between 4 and 64 points, but no more than there are texels.
    // Size 100 gives n = 6, step 16, rest 4 and first 2, so the points run from 2 to 82.
    int n = std::min(std::clamp(size / 16, 4, 64), size);
    step = size / n;
    int rest = size % n;
    first = (rest != 0 ? rest : step) / 2;
    return n;
  };
  int stepX, firstX, stepY, firstY;
  int columns = grid(width, stepX, firstX), rows = grid(height, stepY, firstY);
  bool lockHere = !lockedBits;
  D3DLOCKED_RECT locked;
  if (lockHere) LockRect(locked);
  semiTransparency = 0;
  for (int j = 0; j < rows && semiTransparency == 0; ++j)
    for (int i = 0; i < columns; ++i) {
      // Opaque to begin with, so points outside a smaller lock held by the caller do not count as
      // transparent.
      uint32_t colour = 0xFF000000u;
      GetCompressedPixel(firstX + i * stepX, firstY + j * stepY, colour);
      uint32_t alpha = colour >> 24;
      if (alpha != 0 && alpha != 255) {
        semiTransparency = 1;
        break;
      }
    }
  if (lockHere) UnlockRect();
}

// Analyses only while the stored value is -1. Without an image it stays -1, so the answer is false
// and the next call tries again.
bool RVM_Texture::HasSemiTransparency() {
  if (semiTransparency < 0) AnalyseTransparency();
  return semiTransparency == 1;
}
