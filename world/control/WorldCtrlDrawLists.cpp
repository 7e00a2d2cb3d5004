// The draw lists of one frame: the scene objects, walls and effects near the view, each keyed
// by its draw group (SortClass) and view depth, sorted once and merged into one list that the
// two passes draw, the first the groups before the floor, the second those after it.
#include <algorithm>
#include <cmath>

#include "core/Time.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/SceneObject.h"

namespace {

// View-space depth of a world point under the view matrix (its third column).
float ViewDepth(const RVM_Matrix& view, const Vec3& p) {
  return p.x * view.At(0, 2) + p.y * view.At(1, 2) + p.z * view.At(2, 2) + view.At(3, 2);
}

// The order of the element list: group, opaque before translucent, translucent back to
// front, opaque by batch key and then front to back.
bool ElementBefore(const DrawListData& a, const DrawListData& b) {
  if (a.drawGroup != b.drawGroup) return a.drawGroup < b.drawGroup;
  if (a.translucent != b.translucent) return a.translucent == 0;
  if (a.translucent) return a.depthKey > b.depthKey;
  if (a.groupKey != b.groupKey) return a.groupKey < b.groupKey;
  return a.depthKey < b.depthKey;
}

// The merge rule between an effect and an element: the effect counts as translucent; at
// equal depth the element goes first.
bool EffectBeforeElement(const DrawListData& effect, const DrawListData& element) {
  if (effect.drawGroup != element.drawGroup) return effect.drawGroup < element.drawGroup;
  if (!element.translucent) return false;
  return effect.sortDepth > element.depthKey;
}

double Seconds() { return GetTimeSinceStart(); }

// Calls visit(cell) for the grid cells around the view cell, column by column: as many cells
// as half the active tile rectangle spans, plus extra, clamped to the grid.
template <class Visit>
void ForEachDrawCell(WorldCtrl& world, int extra, Visit&& visit, float reach = 0.0f) {
  const int t = int(int16_t(world.tileW));
  const int w = int(int16_t(world.activeX2 - world.activeX1));
  int r = std::max(0, t * w / 2 + 511) / 512 + extra;
  // The cells of everything within reach of the view centre, which in a level narrower than
  // the view window lies further out than the level's width.
  if (reach > 0.0f && std::isfinite(reach)) r = std::max(r, int(std::fmin(reach, 1.0e6f)) / 512 + extra);
  const Vec2 centre = world.GetViewCentre();
  const int cx = VSD_Viewer::GridCellOf(centre.x), cy = VSD_Viewer::GridCellOf(centre.y);
  const int x0 = std::max(0, cx - r), y0 = std::max(0, cy - r);
  const int x1 = std::min(world.cellsAcross - 1, cx + r), y1 = std::min(world.cellsDown - 1, cy + r);
  for (int i = x0; i <= x1; ++i)
    for (int j = y0; j <= y1; ++j)
      if (VSD_GridCell* cell = world.GetGridCell(i, j)) visit(*cell);
}

}  // namespace

// --- collection -----------------------------------------------------------------------------

void WorldCtrl::CollectVisibleElements() {
  ForEachDrawCell(*this, 4, [this](VSD_GridCell& cell) {
    for (int k = 0; k < cell.elements.GetCount(); ++k) {
      if (auto* element = dynamic_cast<WorldElem*>(cell.elements.GetAt(k)); element && !element->IsInactive())
        RequestElementLoopSounds(*element);
      auto* object = dynamic_cast<SceneObject*>(cell.elements.GetAt(k));
      if (!object || object->IsEnvironmentObject() || !object->ShouldDraw()) continue;
      AddElementToDrawList(object);
    }
  });
}

void WorldCtrl::RequestElementLoopSounds(WorldElem& element) {
  // Only what the player has seen sounds (everything without fog of war).
  if (!element.seen && fogOfWar != 0) return;
  const Vec2 p = element.GetPos();
  const float volume = element.GetOpacity();
  const String& ambient = element.sounds[WorldElem::kSoundAmbient];
  if (!ambient.IsEmpty())
    RequestLoopSound(ambient.CStr(), volume, int(std::lround(element.GetRndFactor() * 100.0f)), 0.0f, p.x, p.y);
  const String& moving = element.sounds[WorldElem::kSoundMoving];
  if (element.moving && !moving.IsEmpty()) RequestLoopSound(moving.CStr(), volume, 0, 0.0f, p.x, p.y);
  // A living creature's idle sound ("sndBored") loops beside it; a corpse falls silent.
  if (element.GetType() != kElemCreature || element.IsDead()) return;
  if (auto* creature = dynamic_cast<CreatureObj*>(&element)) {
    const String& idle = creature->creatureSounds[CreatureObj::kSndBored];
    if (!idle.IsEmpty()) RequestLoopSound(idle.CStr(), volume, 0, 0.0f, p.x, p.y);
  }
}

void WorldCtrl::AddElementToDrawList(WorldElem* element) {
  if (!element) return;
  auto* object = dynamic_cast<SceneObject*>(element);
  const float f = element->GetGroundZ();
  const float o = object ? object->GetDrawAlpha(f) : element->GetOpacity();
  const int type = element->GetType();
  if (!(o > 0.0f) && !debugDisplay && type != kElemCreature) {
    if (type != kElemItem || !object) return;
    if (object->fadeOutIfInView > 0.0f && object->inView) return;
  }
  const int slot = elementDrawList.Add();
  DrawListData* entry = elementDrawList.GetSlot(slot);
  if (!entry) return;
  *entry = DrawListData();
  const Vec2 p = element->GetPos();
  Vec3 point{p.x, p.y, element->GetZ() + f};
  point = point + element->GetCenter();
  if (object) point = point + object->ModelToElement(element->sortPos);
  const RVM_Matrix view = g_Gfx ? g_Gfx->GetViewMatrix() : viewMatrix;
  entry->object = element;
  entry->depthKey = ViewDepth(view, point) + element->sortDistOff;
  entry->groundHeight = f;
  entry->alpha = o;
  entry->drawGroup = element->sortClass;
  entry->groupKey = object ? object->configEntry : -1;
  if (type == kElemCreature || type == kElemItem)
    entry->translucent = (o < 1.0f || (object && object->IsTranslucent())) ? 1 : 0;
}

void WorldCtrl::CollectVisibleEffects() {
  const int mode = gameCtrl ? gameCtrl->gameMode : 0;
  ForEachDrawCell(*this, 2, [&](VSD_GridCell& cell) {
    for (int k = 0; k < cell.effects.GetCount(); ++k) {
      auto* effect = dynamic_cast<EffectObj*>(cell.effects.GetAt(k));
      if (!effect || !effect->m_Element) continue;
      const VisualEffectElement& e = *effect->m_Element;
      if (effect->m_Time < e.BirthTime + double(e.BirthCountOff) * double(effect->m_CountIndex)) continue;
      const Vec2 p = effect->GetPos();
      if (fogOfWar > 0) {
        const int tx = int(p.x / tileW), ty = int(p.y / tileH);
        bool seen = false;
        for (int c = 0; c < 4 && !seen; ++c) {
          const int vx = tx + (c & 1), vy = ty + (c >> 1);
          if (vx >= 0 && vy >= 0 && vx <= W && vy <= H && GetFloorVertex(vx, vy).visibility > 0.0f) seen = true;
        }
        if (!seen) continue;
      }
      if (GetDistanceOutsideView(p.x, p.y) > e.vsize) continue;
      if (mode != 0 && mode != 2) {
        WorldElemBase* carrier = effect->parent.Get();
        auto* element = dynamic_cast<WorldElem*>(carrier);
        if (carrier && carrier->elementType != kElemWall && carrier->elementType != kElemEffect &&
            carrier->elementType != kElemNone && element && element->hiddenPending)
          continue;
      }
      AddEffectToDrawList(effect);
    }
  }, GetViewRadius() + tileW);
}

void WorldCtrl::AddEffectToDrawList(EffectObj* effect) {
  if (!effect) return;
  const float f = effect->GetGroundZ();
  float o = effect->GetDrawAlpha(f);
  if (!(o > 0.0f)) return;
  if (effect->backDraw < 1.0f) {
    const float facing = effect->GetRootAngle();
    const Vec2 p = effect->GetPos();
    const float w = GetBackDrawFactor(Vec3{p.x, p.y, effect->GetZ() + f}, Vec3{std::cos(facing), std::sin(facing), 0.0f});
    o *= 1.0f - (1.0f - w) * (1.0f - effect->backDraw);
  }
  if (WorldElemBase* carrier = effect->parent.Get()) o *= carrier->GetOpacity();
  if (!(o > 0.0f)) return;
  const int slot = effectDrawList.Add();
  DrawListData* entry = effectDrawList.GetSlot(slot);
  if (!entry) return;
  *entry = DrawListData();
  entry->object = effect;
  entry->isEffect = 1;
  entry->translucent = 1;
  entry->groundHeight = f;
  entry->alpha = o;
  const bool screenLayer = effect->m_Element && effect->m_Element->BillBoard == 3;
  if (screenLayer) {
    entry->depthKey = entry->sortDepth = -1000.0f;
  } else {
    const RVM_Matrix view = g_Gfx ? g_Gfx->GetViewMatrix() : viewMatrix;
    entry->depthKey = entry->sortDepth = ViewDepth(view, Vec3{effect->m_Origin.x, effect->m_Origin.y, effect->m_Origin.z});
  }
}

void WorldCtrl::PrepareWallDrawList() {
  for (int n = 0; n < wallDrawList.GetCount(); ++n) {
    const DrawListData& wall = *wallDrawList.GetAt(n);
    const int slot = elementDrawList.Add(wall);
    if (DrawListData* entry = elementDrawList.GetSlot(slot)) {
      entry->object = nullptr;
      entry->drawGroup = 0;
      entry->isEffect = 0;
      entry->translucent = wall.blended;
    }
  }
}

// --- sort and merge -------------------------------------------------------------------------

void WorldCtrl::MergeDrawLists() {
  mergedDrawList.Clear();
  elementDrawList.Sort(ElementBefore);
  // Effects back to front within their draw group: sorted by depth alone, an effect of an
  // early group behind the others would come after the later groups and no pass would draw it.
  effectDrawList.Sort([](const DrawListData& a, const DrawListData& b) {
    if (a.drawGroup != b.drawGroup) return a.drawGroup < b.drawGroup;
    return a.sortDepth > b.sortDepth;
  });
  const int elements = elementDrawList.GetCount(), effects = effectDrawList.GetCount();
  int i = 0, j = 0;
  // A full merged list raises its own "Maximum number of data elements reached" error.
  auto append = [this](DrawListData* entry) { mergedDrawList.Add(entry); };
  while (i < elements && j < effects) {
    DrawListData* element = elementDrawList.GetAt(i);
    DrawListData* effect = effectDrawList.GetAt(j);
    if (EffectBeforeElement(*effect, *element)) {
      append(effect);
      ++j;
    } else {
      append(element);
      ++i;
    }
  }
  for (; i < elements; ++i) append(elementDrawList.GetAt(i));
  for (; j < effects; ++j) append(effectDrawList.GetAt(j));
}

// --- the passes -----------------------------------------------------------------------------

void WorldCtrl::DrawListPass(bool first) {
  RVM_Gfx& gfx = *g_Gfx;
  const EngineSettings& settings = GetEngineSettings();
  gfx.SetTextureFilter(0, 1);
  gfx.SetTextureFilter(0, 3);
  if (normalMapping) {
    gfx.SetTextureFilter(1, 1);
    gfx.SetTextureFilter(1, 3);
  }
  gfx.SetBlendMode(9);
  gfx.SetMipMapMode(0, D3DTEXF_LINEAR, settings.mipMapLoD);
  if (lightingOff) gfx.SetRenderState(D3DRS_FOGENABLE, 0);
  const double start = Seconds();
  if (first)
    DrawListSlice(kPassALow, kPassAHigh);
  else
    DrawListSlice(kPassBLow, kPassBHigh);
  effectSystem.GetTraces().Draw();
  (first ? stageTimings.passA : stageTimings.passB) = Seconds() - start;
}

void WorldCtrl::DrawListSlice(int16_t lo, int16_t hi) {
  RVM_Gfx& gfx = *g_Gfx;
  const EngineSettings& settings = GetEngineSettings();
  for (int n = 0; n < mergedDrawList.GetCount(); ++n) {
    DrawListData& entry = *mergedDrawList.GetAt(n);
    if (entry.drawGroup < lo) continue;
    if (entry.drawGroup > hi) break;
    if (entry.kind == 1) {
      if (wallsOff) continue;
      FlushEffectBlock();
      VSD_WallIntern* wall = GetWallChecked(entry.wallId);
      if (!wall) continue;
      wall->drawnFrame = drawFrameNumber;
      wall->fadeLevel = entry.frontAlpha;
      wall->drawnAlpha = entry.alpha;
      if (entry.alpha * entry.backAlpha > 0.0f) RenderWalls(entry.wallId, entry.alpha * entry.backAlpha, true);
      if (entry.alpha * entry.frontAlpha > 0.0f) RenderWalls(entry.wallId, entry.alpha * entry.frontAlpha, false);
      ++frameCounts.walls;
      continue;
    }
    if (entry.isEffect) {
      auto* effect = static_cast<EffectObj*>(entry.object);
      const long alphaByte = std::lround(entry.alpha * 255.0f);
      effectBlock.push_back({effect, float(alphaByte) / 255.0f, EffectLightColor(*effect)});
      ++frameCounts.effects;
      continue;
    }
    auto* element = dynamic_cast<WorldElem*>(entry.object);
    if (!element) continue;
    auto* object = dynamic_cast<SceneObject*>(element);
    if (object && object->castShadow == 2) continue;
    if (lightingOff) {
      gfx.SetLighting(false);
      gfx.SetSpecularEnable(false);
    } else {
      gfx.SetLighting(true);
      gfx.SetSpecularEnable(settings.specularLighting);
    }
    if (auto* item = dynamic_cast<ItemObj*>(element); item && item->specialEffect != 0) continue;
    FlushEffectBlock();
    DrawElementLit(element, entry.groundHeight);
    ++frameCounts.elements;
  }
}

uint32_t WorldCtrl::EffectLightColor(const EffectObj& effect) const {
  const VisualEffectElement& e = *effect.m_Element;
  if (e.ColorFromFloorAdd == 0.0f && e.ColorFromFloorMul == 0.0f) return 0xffffffffu;
  if (e.ColorFromFloorStatic && effect.m_Color != VisualEffectObject::kResetColor) return effect.m_Color;
  uint32_t colour = 0xff000000u;
  const Vec2 p = effect.GetPos();
  GetFloorLightColor(p.x, p.y, colour);
  return colour;
}

void WorldCtrl::FlushEffectBlock() {
  if (effectBlock.empty()) return;
  const double start = Seconds();
  // The effects between two solid entries of the merged order are drawn together, lit by the
  // colour found for them and faded by their own alpha tracks and fade times.
  for (const EffectBlockEntry& entry : effectBlock) {
    EffectObj& effect = *entry.effect;
    const VisualEffectElement& e = *effect.m_Element;
    const double age = effect.m_Time - e.GetBirth(effect.m_CountIndex);
    effect.m_Color = (effect.m_Color & 0xff000000u) | (entry.color & 0x00ffffffu);
    effect.m_Alpha = float(double(e.EvaluateAlpha(effect.m_CountIndex, effect.m_Random, age)) *
                           double(e.GetFade(age, effect.m_CountIndex)) * double(entry.opacity));
    effectSystem.AddObject(&effect);
  }
  effectBlock.clear();
  effectSystem.DrawObjects();
  ++frameCounts.effectBlocks;
  frameCounts.effectDrawCalls += effectSystem.m_DrawCallCount;
  stageTimings.effects += Seconds() - start;
}
