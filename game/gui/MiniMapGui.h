#pragma once
// The map in the top right corner during the game: the level's map around the hero, turned
// with the camera so that up is the view direction, the hero as an arrow in the middle and,
// in a multiplayer game, the other players (an arrow at the map's edge for one outside it).
// Above the map a bar shows the hero's progress through the current experience level.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/SmartPtr.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiProgressBar.h"
#include "engine/gui/RVM_GuiTexField.h"
#include "engine/gui/RVM_GuiText.h"

class CreatureObj;
class ExperienceTable;
class WorldElem;

struct MiniMapMarks {
  SmartPtr<WorldElem> element;
};

class MiniMapGui : public RVM_GuiTexField {
 public:
  static constexpr const char* kWindowTexture = "graphics\\gui\\ui_window_hud_minimap.png";
  // The map's viewport within the window and its centre.
  static constexpr int kViewLeft = 140, kViewTop = 26, kViewWidth = 256, kViewHeight = 211;
  static constexpr int kCentreX = 268, kCentreY = 131;

  // Where a mark goes, relative to the map's centre.
  struct MarkPlace {
    bool drawn = false;   // something is drawn
    bool inside = false;  // the inside texture (else the edge arrow)
    float x = 0.0f, y = 0.0f;
    float angle = 0.0f;   // the arrow's rotation
  };
  // The mark of an element at map offset (mx, my) cells from the hero, the map turned by
  // angle a, for a viewport of w x h around the centre; with an arrow of size arrowW x arrowH
  // (0 without an outside texture) the bounds shrink by its half.
  static MarkPlace PlaceMark(float mx, float my, float a, int w, int h, bool withArrow, int arrowW, int arrowH);
  // The experience bar's fill for a creature of that level and experience.
  static float ExperienceFill(int level, float experience, const ExperienceTable& table);

  MiniMapGui();
  // The mark textures, the map texture of the level view and the experience display.
  void BuildLayout(RVM_Texture* levelMap);
  void SetCharacter(CreatureObj* creature);
  void RebuildMarks();
  void Draw() override;
  float GetExperienceShown() const { return xpBar.GetProgress(); }

  RVM_Texture* mapTexture = nullptr;
  RVM_Texture heroTexture, targetTexture, directionTexture, playerTexture, playerArrowTexture;
  RVM_Texture spareTextures[2];
  DynaMem<MiniMapMarks, 256, 1> marks;
  SmartPtr<CreatureObj> character;
  RVM_GuiText xpCaption;
  RVM_GuiProgressBar xpBar;

 private:
  void UpdateExperience();
  void DrawMark(WorldElem* element, RVM_Texture& inside, const RVM_Rect& viewport, RVM_Texture* outside,
                uint32_t colour);
  // Per frame: the centre on screen, the map angle, the hero's cell and its fraction.
  float cx = 0, cy = 0, angle = 0, fracX = 0, fracY = 0;
  int heroCellX = 0, heroCellY = 0;
  float cellW = 1, cellH = 1;
};
