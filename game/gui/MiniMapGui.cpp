/*
 * Draws the level map around the hero in a clipped part of the window, then marks, other players
 * and the hero on top, with a bar for experience. Draw leads each frame: it refreshes the bar,
 * fetches the world's map texture and stores centre, angle, cell size and hero cell in members.
 * DrawMark reads those members, so it can only run after that setup. The geometry in PlaceMark and
 * the fill in ExperienceFill are static and depend on their arguments alone.
 */
#include "game/gui/MiniMapGui.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_FontStyles.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/data/ExperienceTable.h"
#include "game/gui/GuiResources.h"
#include "game/gui/ItemDragBase.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

constexpr float kHalfPi = 1.5707963f;

// Draws the texture with its pivot at (x, y), turned by angle about it.
void DrawAtPivot(RVM_Texture& texture, float x, float y, float angle, uint32_t colour) {
  if (!texture.HasData() || !g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  const float px = texture.GetPivotX(), py = texture.GetPivotY();
  const float c = std::cos(angle), s = std::sin(angle);
  g_Gfx->SetTexture(&texture);
  // The quad is placed by its top left corner, so the turned pivot offset is taken off the target
  // point. With a pivot of (8, 8) and a quarter turn the offset becomes (-8, 8) and the corner
  // goes to (x + 8, y - 8).
  g_Gfx->DrawScreenQuadEx(colour, angle, 1.0f, x - (px * c - py * s), y - (px * s + py * c), 1.0f, 1.0f);
}

void CentrePivot(RVM_Texture& texture) {
  texture.SetPivot(float(int(texture.GetImageWidth()) / 2), float(int(texture.GetImageHeight()) / 2));
}

}  // namespace

MiniMapGui::MarkPlace MiniMapGui::PlaceMark(float mx, float my, float a, int w, int h, bool withArrow, int arrowW,
                                            int arrowH) {
  MarkPlace place;
  // Bounds relative to the centre.
  float left = float(kViewLeft - kCentreX), right = float(kViewLeft + w - kCentreX);
  float top = float(kViewTop - kCentreY), bottom = float(kViewTop + h - kCentreY);
  if (withArrow) {
    left += float(arrowW) / 2, right -= float(arrowW) / 2;
    top += float(arrowH) / 2, bottom -= float(arrowH) / 2;
  }
  const float c = std::cos(a), s = std::sin(a);
  const float px = mx * c - my * s, py = mx * s + my * c;
  // A NaN or infinite offset has no whole pixel, so such a mark stays undrawn.
  if (!std::isfinite(px) || !std::isfinite(py)) return place;
  const auto whole = [](float v) { return int(std::clamp(v, -1.0e9f, 1.0e9f)); };
  if (whole(left) <= whole(px) && whole(px) < whole(right) && whole(top) <= whole(py) && whole(py) < whole(bottom)) {
    place.drawn = place.inside = true;
    place.x = px, place.y = py;
    return place;
  }
  if (!withArrow) return place;
  // The nearest crossing of the bound rectangle's edges on the way from the centre.
  float t = 2.0f;
  // Each division gives the share of the way at which that edge is met, and the smallest is the
  // first edge reached. A mark at (240, 0) with a right bound of 120 gets t = 0.5 and lands at
  // (120, 0). The sign tests also keep zero out of the divisor.
  if (px > 0.0f) t = std::min(t, right / px);
  if (px < 0.0f) t = std::min(t, left / px);
  if (py > 0.0f) t = std::min(t, bottom / py);
  if (py < 0.0f) t = std::min(t, top / py);
  place.drawn = true;
  // The test above compares whole pixels, so a point can fail it and still lie within the exact
  // bounds. With a right bound of 120.5 a mark at 120.2 is cut to 120 and fails 120 < 120, yet its
  // t is just over 1, so it counts as inside.
  if (t < 0.0f || t > 1.0f) {
    place.inside = true;
    place.x = px, place.y = py;
    return place;
  }
  place.x = t * px, place.y = t * py;
  // Screen y grows downwards, so straight up is -pi/2 and the added quarter turn makes that an
  // unrotated arrow.
  place.angle = std::atan2(place.y, place.x) + kHalfPi;
  return place;
}

// The previous level's table entry is the start of this level and its own entry the end; level 0
// starts from 0. With entries 100 and 300 a level 1 creature at 150 gives (150 - 100) / (300 -
// 100) = 0.25.
float MiniMapGui::ExperienceFill(int level, float experience, const ExperienceTable& table) {
  const int count = table.GetLevelCount();
  if (level < 0 || level >= count || (level > 0 && level - 1 >= count)) return 0.0f;
  const int lower = level <= 0 ? 0 : int(*table.levels.GetAt(level - 1));
  const int upper = int(*table.levels.GetAt(level));
  // Limits that are equal would divide by zero, and falling ones would reverse the fill.
  if (upper <= lower || !std::isfinite(experience)) return 0.0f;
  const int xp = int(std::clamp(experience, -2.0e9f, 2.0e9f));
  return std::clamp(float(xp - lower) / float(upper - lower), 0.0f, 1.0f);
}

MiniMapGui::MiniMapGui() {
  SetName("MiniMapGui");
  AddChild(&xpBar);
  AddChild(&xpCaption);
  SetStaysOpen(true);
  SetHitTest(0);
}

void MiniMapGui::BuildLayout(RVM_Texture* levelMap) {
  RVM_Texture* const marksInOrder[5] = {&heroTexture, &targetTexture, &directionTexture, &playerTexture,
                                        &playerArrowTexture};
  static const char* const kFiles[5] = {
      "graphics\\gui\\ui_window_hud_minimap_character.png", "graphics\\gui\\ui_window_hud_minimap_target.png",
      "graphics\\gui\\ui_window_hud_minimap_direction.png", "graphics\\gui\\ui_window_hud_minimap_player.png",
      "graphics\\gui\\ui_window_hud_minimap_player_direction.png"};
  for (int i = 0; i < 5; ++i) {
    LoadOptionalTexture(*marksInOrder[i], kFiles[i]);
    CentrePivot(*marksInOrder[i]);
  }
  mapTexture = levelMap;

  xpCaption.SetRect(0, 0, 158, 25);
  if (FontStyle* small = FindFontStyle("Small")) xpCaption.SetFont(&small->font, small->font.scale, 0xFFFFFFFFu);
  xpCaption.SetColour(0xFFFFFFFFu);
  xpCaption.SetAlignment(3, 4);
  xpCaption.SetText(GetGuiText("minimap", "xpCaption"));
  xpCaption.SetStaysOpen(true);
  xpCaption.SetPassThrough(true);
  xpCaption.SetHitTest(0);

  xpBar.SetPos(150, 3);
  RVM_Texture back, front;
  if (LoadOptionalTexture(back, "graphics\\gui\\ui_load_03_back.png")) xpBar.SetTexture(&back, true);
  else xpBar.GetTexture()->Release();
  if (LoadOptionalTexture(front, "graphics\\gui\\ui_load_03_front.png")) {
    xpBar.SetFillTexture(&front);
    xpBar.SetFillRect(0, 0, int(front.GetImageWidth()), int(front.GetImageHeight()));
  }
  xpBar.SetStaysOpen(true);
  xpBar.SetPassThrough(true);
  xpBar.SetHitTest(0);
}

void MiniMapGui::SetCharacter(CreatureObj* creature) { character = creature; }

void MiniMapGui::RebuildMarks() {
  // The story's stages name no target objects in this game's story file, so there is
  // nothing to mark; the list is emptied so that no stale mark stays.
  marks.Clear();
}

void MiniMapGui::UpdateExperience() {
  CreatureObj* creature = character.Get();
  if (!creature || !g_GameCtrl) return;
  xpBar.SetProgress(ExperienceFill(creature->GetLevel(), creature->GetExperience(), g_GameCtrl->GetExperienceTable()));
}

void MiniMapGui::DrawMark(WorldElem* element, RVM_Texture& inside, const RVM_Rect& viewport, RVM_Texture* outside,
                          uint32_t colour) {
  if (!element) return;
  // The offset is taken from the hero's rounded cell and the fraction comes off when drawing. With
  // the hero at 10.25 and the element at 13.25, mx is 3.25 and fracX 0.25, so on an unturned map
  // the mark sits 3 pixels from the centre.
  const float mx = element->x / cellW - float(heroCellX), my = element->y / cellH - float(heroCellY);
  const MarkPlace place = PlaceMark(mx, my, angle, viewport.right - viewport.left, viewport.bottom - viewport.top,
                                    outside != nullptr, int(inside.GetImageWidth()), int(inside.GetImageHeight()));
  if (!place.drawn) return;
  if (place.inside) DrawAtPivot(inside, cx + place.x - fracX, cy + place.y - fracY, 0.0f, colour);
  else DrawAtPivot(*outside, cx + place.x - fracX, cy + place.y - fracY, place.angle, colour);
}

void MiniMapGui::Draw() {
  UpdateExperience();
  RVM_GuiTexField::Draw();
  if (!g_GameCtrl || !g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  WorldCtrl& world = g_GameCtrl->GetWorld();
  // The level view makes a new map texture for every level.
  mapTexture = world.GetMapTexture();
  if (!mapTexture || !mapTexture->HasData() || !mapTexture->IsValid()) return;

  const RVM_Point p = GetScreenPos();
  const RVM_Rect viewport{p.x + kViewLeft, p.y + kViewTop, p.x + kViewLeft + kViewWidth, p.y + kViewTop + kViewHeight};
  const D3DVIEWPORT9 saved = g_Gfx->GetViewport();
  g_Gfx->SetViewport(viewport.left, viewport.top, viewport.right, viewport.bottom);
  cx = float(int((2 * p.x + 536) / 2)), cy = float(int((2 * p.y + 263) / 2));
  // A camera angle of 0 looks along +x; turning the map by a quarter back brings that direction to
  // the top.
  angle = -world.GetCameraAngle() - kHalfPi;

  CreatureObj* hero = g_GameCtrl->GetMainCharacter();
  cellW = world.tileW > 0.0f ? world.tileW : 1.0f;
  cellH = world.tileH > 0.0f ? world.tileH : 1.0f;
  const float heroX = hero ? hero->x / cellW : 0.0f, heroY = hero ? hero->y / cellH : 0.0f;
  // Rounding to the nearest cell keeps the fraction between -0.5 and 0.5: 10.6 gives cell 11 and
  // fraction -0.4.
  heroCellX = int(std::lround(heroX)), heroCellY = int(std::lround(heroY));
  fracX = heroX - float(heroCellX), fracY = heroY - float(heroCellY);

  // One map pixel per floor cell: the hero's cell at the centre.
  mapTexture->SetPivot(float(heroCellX), float(heroCellY));
  // Clamping keeps the map from repeating beyond its border when the hero is near the edge of the
  // level; wrapping is set again after the draw.
  for (int stage = 0; stage < 2; ++stage) g_Gfx->SetTextureAddressMode(stage, D3DTADDRESS_CLAMP);
  DrawAtPivot(*mapTexture, cx - fracX, cy - fracY, angle, 0xFFFFFFFFu);
  for (int stage = 0; stage < 2; ++stage) g_Gfx->SetTextureAddressMode(stage, D3DTADDRESS_WRAP);
  // The texture belongs to the level view, so the pivot set for this draw is not left on it.
  mapTexture->SetPivot(0.0f, 0.0f);

  for (int i = 0; i < marks.GetCount(); ++i) {
    WorldElem* element = marks.GetAt(i)->element.Get();
    // RebuildMarks empties the list being walked, so the loop has to end here.
    if (!element) {
      RebuildMarks();
      break;
    }
    if (targetTexture.HasData()) DrawMark(element, targetTexture, viewport, nullptr, 0xFFFFFFFFu);
  }
#if !BRASK_DEDICATED_SERVER
  if (KorvexGameCtrl* ctrl = GetWindowGameCtrl(); ctrl && ctrl->IsMultiplayer())
    for (const auto& player : ctrl->playerInfos)
      if (CreatureObj* other = player.creature.Get(); other && other != hero)
        DrawMark(other, playerTexture, viewport, &playerArrowTexture, 0xFFFFFFFFu);
#endif
  // The quarter turns cancel out, leaving the hero's angle minus the camera's: a hero facing the
  // view direction points straight up.
  if (hero) DrawAtPivot(heroTexture, cx, cy, hero->angle + kHalfPi + angle, 0xFFFFFFFFu);
  // The depth range goes back with the rectangle, so later drawing is no longer clipped to the
  // map.
  g_Gfx->SetViewport(int(saved.X), int(saved.Y), int(saved.X + saved.Width), int(saved.Y + saved.Height), saved.MinZ,
                     saved.MaxZ);
}
