/*
 * Draws a batch of textured particles as quads, six vertices each, from one vertex buffer and one
 * shader effect. Create must come first: it allocates the particle array, loads the effect and
 * writes the corner data that stays the same for every quad. AddParticle then fills the array, and
 * Draw writes the particles into the buffer, picks a billboard matrix by mode and draws, without
 * removing the particles. Release returns the object to its empty state and also runs at the start
 * of Create and in the destructor.
 */
#include "engine/effects/EffectParticleSystem.h"

#include <cmath>
#include <cstring>

#include "engine/gfx/RVM_Gfx.h"

EffectParticleSystem::EffectParticleSystem() { SetClassName("EffectParticleSystem"); }

EffectParticleSystem::~EffectParticleSystem() { Release(); }

// The Release at the start resets the texture and the billboard mode, so both must be set after
// this call.
void EffectParticleSystem::Create(RVM_Gfx* graphics, int vertexBufferType) {
  Release();
  gfx = graphics;
  noVertexShader11 = false;
  if (!gfx) Error("No graphics device for the particle system");
  noVertexShader11 = gfx->GetDeviceCaps().VertexShaderVersion < D3DVS_VERSION(1, 1);
  capacity = kCapacity;
  particles = std::make_unique<EffectParticle[]>(size_t(capacity));
  Init();

  list.SetFormat(EffectParticleVertex::kFvf);
  list.SetPrimitiveType(D3DPT_TRIANGLELIST);
  int usage = int(D3DUSAGE_WRITEONLY);
  if (noVertexShader11) usage |= int(D3DUSAGE_SOFTWAREPROCESSING);
  if (vertexBufferType == 2) usage |= int(D3DUSAGE_DYNAMIC);
  // Type 1 asks for a static buffer and type 2 for a dynamic one, both outside system memory;
  // other values put it in system memory.
  const bool systemMemory = vertexBufferType != 1 && vertexBufferType != 2;
  gfx->CreateVertexList(&list, 6 * capacity, usage, systemMemory);

  // The corners of the two triangles of each quad: offset x, y and texture u, v.
  static const float kCorners[6][4] = {{-1, -1, 0, 0}, {1, 1, 1, 1}, {1, -1, 1, 0},
                                       {-1, -1, 0, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}};
  auto* vertices = static_cast<EffectParticleVertex*>(list.Lock(6 * capacity));
  // The corner offsets and texture coordinates are written just here. Draw replaces only the
  // members before u and relies on the rest staying in the buffer.
  for (int i = 0; i < 6 * capacity; ++i) {
    const float* corner = kCorners[i % 6];
    vertices[i] = {0, 0, 0, 0xFFFF00FFu, 1, 0, 100, 100, corner[2], corner[3], corner[0], corner[1], 0};
  }
  list.Unlock();
}

// The handles belong to the loaded effect, so they are looked up again after each load.
void EffectParticleSystem::Init() {
  if (!gfx) return;
  gfx->LoadShaderEffect(kShaderFile, gfx, &effect);
  billboardMatrixHandle = effect.FindParameterBySemantic("BillboardMatrix");
  if (!billboardMatrixHandle) Error("Missing semantic 'BillboardMatrix' in shader");
  useParticlePosHandle = effect.FindParameterBySemantic("UseParticlePos");
  if (!useParticlePosHandle) Error("Missing semantic 'UseParticlePos' in shader");
}

void EffectParticleSystem::AddParticle(const EffectParticle& particle) {
  // The flag is shared by all particle systems, so the warning comes once in a program run, while
  // further particles are dropped silently.
  static bool warnedFull = false;
  if (count >= capacity) {
    if (!warnedFull) {
      warnedFull = true;
      Warning("Stack full");
    }
    return;
  }
  particles[size_t(count++)] = particle;
}

// Modes 3 and 4 turn the particle position off in the shader. Mode 11 gives -1, which tells Draw
// to leave that parameter as it is, and asks for technique 1. The default branch negates the first
// row of the inverse view matrix, and mode 1 then sets the second row to (0, 0, 1), so that the
// quad's second axis follows z.
RVM_Matrix EffectParticleSystem::BillboardMatrix(int mode, int& useParticlePos, int& technique) const {
  RVM_Matrix m = RVM_Matrix::Identity();
  useParticlePos = 1;
  technique = 0;
  switch (mode) {
    case 0:
      m.m11 = -1.0f;
      m.m22 = -1.0f;
      break;
    case 3:
    case 4:
      m.m11 = -1.0f;
      useParticlePos = 0;
      break;
    case 11:
      m = inverseViewMatrix;
      useParticlePos = -1;
      technique = 1;
      break;
    default:
      // Mode 2, and as mode 2 every mode that has no matrix of its own.
      m = inverseViewMatrix;
      m.m11 = -m.m11, m.m12 = -m.m12, m.m13 = -m.m13, m.m14 = -m.m14;
      if (mode == 1) m.m21 = 0.0f, m.m22 = 0.0f, m.m23 = 1.0f;
      break;
  }
  return m;
}

void EffectParticleSystem::Draw() {
  if (count <= 0 || !gfx || !list.GetBuffer()) return;
  int useParticlePos = 1, technique = 0;
  const RVM_Matrix billboard = BillboardMatrix(billboardMode, useParticlePos, technique);
  const bool fixedOnScreen = billboardMode == 3 || billboardMode == 4;
  if (useParticlePos >= 0) effect.SetBool(useParticlePosHandle, useParticlePos != 0);
  gfx->SetTexture(texture, -1, 1);

  auto* vertices = static_cast<EffectParticleVertex*>(list.Lock(6 * count));
  for (int k = 0; k < count; ++k) {
    const EffectParticle& p = particles[size_t(k)];
    // Particle k owns vertices 6k to 6k + 5, so particle 2 fills 12 to 17. AddParticle keeps count
    // within capacity, which keeps this inside the buffer.
    EffectParticleVertex* quad = vertices + 6 * k;
    quad[0].x = p.x, quad[0].y = p.y, quad[0].z = p.z;
    quad[0].colour = p.colour;
    quad[0].cosAngle = float(std::cos(double(p.angle)));
    quad[0].sinAngle = float(std::sin(double(p.angle)));
    quad[0].width = p.width, quad[0].height = p.height;
    // The copy stops at u, so every per-particle member must be declared before u and every
    // per-corner member from u on.
    for (int corner = 1; corner < 6; ++corner) std::memcpy(&quad[corner], &quad[0], offsetof(EffectParticleVertex, u));
  }
  list.Unlock();

  const int cull = gfx->GetRequestedCullMode();
  gfx->SetCullMode(0);
  if (fixedOnScreen) {
    RVM_Matrix screen = RVM_Matrix::Identity();
    screen.SetTranslation(0.0f, 0.0f, 100.0f);
    gfx->SetViewMatrix(screen);
  }
  gfx->SetShaderEffect(&effect);
  // An effect without the wanted technique keeps its current one.
  if (technique < effect.GetTechniqueCount()) effect.SetTechnique(technique);
  // The device goes back to its states also when the effect refuses the matrix.
  auto restore = [&] {
    gfx->SetShaderEffect(nullptr);
    gfx->SetCullMode(cull);
    // The view is restored from viewMatrix, not read back from the device, so that member must
    // hold the view in use.
    if (fixedOnScreen) gfx->SetViewMatrix(viewMatrix);
  };
  try {
    effect.SetMatrix(billboardMatrixHandle, billboard);
    // Two triangles per particle: 3 particles draw 6 triangles from 18 vertices.
    gfx->DrawVertexList(&list, 0, count * 2);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// With capacity back at 0, AddParticle drops everything until the next Create. The handles are
// cleared along with the effect they came from, while gfx is kept.
void EffectParticleSystem::Release() {
  particles.reset();
  effect.Release();
  list.ReleaseBuffer();
  list.Reset();
  billboardMatrixHandle = useParticlePosHandle = 0;
  count = capacity = 0;
  texture = nullptr;
  billboardMode = 2;
}
