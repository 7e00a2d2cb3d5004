// The level file reader on any bytes: the input is the level file. The configuration files
// that the seeds (written by tools/levelgen) name exist beside it: lv\floor.cfg,
// lv\objects.cfg and lv\walls.cfg. A file that loads goes on to its floor configuration,
// its floor surface, a view window and the floor queries, the last row and column and points
// off the floor included, and on to its walls and their direction graph.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "world/view/VSD_Viewer.h"

namespace {

class FuzzView : public VSD_Viewer {
 public:
  WorldCtrl* GetWorldCtrl() override { return nullptr; }
  void SetElementRenderStates() override {}
};

std::string g_InputName;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_LogTimeSuffix = false;
  std::filesystem::create_directories("lv");
  fuzz::WriteShared("lv/floor.cfg",
              "#grass\ndesc=\"grass\"\nfile=\"g.png\"\n#stone\ndesc=\"stone\"\nfile=\"s.png\"\nmaterial=3\n"
              "#sand\ndesc=\"sand\"\nfile=\"a.png\"\n");
  fuzz::WriteShared("lv/walls.cfg",
              "#a\ndesc=\"Wall A\"\ntype=\"normal\"\n#b\ndesc=\"Wall B\"\ntype=\"nomesh\"\n#c\ndesc=\"Wall C\"\ntyp=3\n");
  fuzz::WriteShared("lv/objects.cfg", "#w\ndesc=\"Well\"\ntype=\"object\"\n");
  g_InputName = fuzz::OwnFileName("input", ".vsd");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  fuzz::WriteFile(g_InputName, data, size);
  FuzzView view;
  view.levelFileName = g_InputName.c_str();
  try {
    if (view.LoadFile(0, 1) != 1) return 0;
    // Again keeping the geometry, as the same level entered a second time.
    view.LoadFile(1, 1);
  } catch (const ErrorMsg&) {
    return 0;
  }
  if (view.ReadFloorCfg(view.floorCfg, view.floorCfgFiles) > 0) view.floorCfgCount = int(view.floorCfg.size());
  view.CalcFloorNormals();
  view.SetFloorSize(8);
  const float width = float(view.W) * view.tileW, height = float(view.H) * view.tileH;
  const float xs[] = {-view.tileW, -1.0f, 0.0f, 0.5f * width, width - 0.5f, width, 1e20f, NAN};
  const float ys[] = {-1.0f, 0.0f, 0.5f * height, height - 0.5f, height};
  volatile float sink = 0.0f;
  for (float x : xs) {
    for (float y : ys) {
      sink = sink + view.GetFloorHeight(x, y) + view.GetFloorNormal(x, y).z + float(view.GetMaterialAt(x, y));
      Vec3 a, b, n;
      view.GetFloorFrame(x, y, a, b, n);
      sink = sink + a.x + b.y + (view.IsOutsideFloor(x, y) ? 1.0f : 0.0f) + (view.IsInsideActiveArea(x, y) ? 1.0f : 0.0f);
    }
  }
  for (int j = -1; j <= view.H + 1; j += std::max(1, view.H / 2))
    for (int i = -1; i <= view.W + 1; i += std::max(1, view.W / 2)) sink = sink + view.CalcVertexNormal(i, j).z;
  for (int k = 0; k < view.GetObjectCount(); ++k) sink = sink + float(view.GetObjectRecord(k).cfgText.GetLength());
  for (int k = 0; k < view.GetWallRecordCount(); ++k) sink = sink + float(view.GetWallCfg(view.GetWallRecord(k).index).height1);
  // The file's walls with their own texts, split, and entered into the direction graph.
  try {
    for (VSD_WallRecord& record : view.wallRecords) view.CreateWall(record, 0, 1, 1);
  } catch (const ErrorMsg&) {
    return 0;
  }
  view.CalculateWalls();
  return 0;
}
