// The level view's light list: adding, removing and recolouring lights.
#include "world/view/VSD_Viewer.h"

// Keeps the level's light records in a slot list whose slot number is the light's id. A new light
// is filled from the caller's source before it gets its id and radius, since the radius is worked
// out from the stored record. New and recoloured lights are marked dirty, and deletion detaches a
// light from its grid cell before its slot is freed.
int VSD_Viewer::NewLight(const VSD_LightSource& source) {
  if (lights.GetCount() >= kMaxLights) return -1;
  const int id = NewLightSlot();
  VSD_LightIntern* light = lights.GetSlot(id);
  if (!light) return -1;
  light->CopyFrom(source);
  if (light->lightUpdate == -1 && lightMap == 0) light->lightUpdate = 0;
  light->dirty = 1;
  light->objectId = id;
  VSD_LightSource::CalcRadius(*this, id);
  return id;
}

void VSD_Viewer::DelLight(int id) {
  VSD_LightIntern* light = lights.GetSlot(id);
  if (!light) {
    Warning("Invalid light id in DelLight: %i", id);
    return;
  }
  if (light->cellListIndex >= 0) {
    // The entry goes only if it still points at this light, so a stale index cannot remove another
    // one.
    if (VSD_GridCell* cell = GetGridCell(light->cellX, light->cellY))
      if (cell->lights.GetSlot(light->cellListIndex) == light) cell->lights.Remove(light->cellListIndex);
    light->cellListIndex = -1;
    light->cellIndex = -1;
  }
  light->world = nullptr;
  lights.Delete(id);
}

void VSD_Viewer::SetLightColor(VSD_LightIntern& light, uint32_t color) {
  light.red = uint8_t((color >> 16) & 0xFF);
  light.green = uint8_t((color >> 8) & 0xFF);
  light.blue = uint8_t(color & 0xFF);
  light.dirty = 1;
}

void VSD_Viewer::ClearLights() {
  // The cells point at the records, so they are emptied first.
  for (VSD_GridCell& cell : gridCells) cell.lights.Clear();
  lights.Clear();
}
