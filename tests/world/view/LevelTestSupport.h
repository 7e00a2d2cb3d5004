#pragma once
// A level view that stands alone (world control derives from it in the game), and the
// writing of small level files and their configuration files into the test's folder.

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "tools/levelgen/LevelWriter.h"
#include "world/view/VSD_Viewer.h"

class TestView : public VSD_Viewer {
 public:
  WorldCtrl* GetWorldCtrl() override { return nullptr; }
  void SetElementRenderStates() override {}
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

// Loads the level file at path; the view's own messages are thrown.
inline int LoadLevelFile(VSD_Viewer& view, const std::string& path, int keepGeometry = 0, int createWalls = 1) {
  view.levelFileName = path.c_str();
  return view.LoadFile(keepGeometry, createWalls);
}
