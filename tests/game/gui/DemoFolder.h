#pragma once
// A folder of the test's own that shows the named folders of the build tree's demo data
// (links to them), for the GUI tests that load the demo's pictures, shaders and texts under
// their names in the data.

#include <filesystem>
#include <initializer_list>
#include <system_error>

// Makes the folder below the current one, links the demo's folders into it and goes there;
// returns the folder it left (to go back to after the test).
inline std::filesystem::path EnterDemoFolder(const char* name, std::initializer_list<const char*> demoFolders) {
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path folder = previous / name;
  std::filesystem::create_directories(folder);
  for (const char* demo : demoFolders) {
    std::error_code ignored;  // a link left by an earlier test of the same run serves as well
    std::filesystem::create_directory_symlink(std::filesystem::path(BRASK_BUILD_DATA_DIR) / demo, folder / demo,
                                              ignored);
  }
  std::filesystem::current_path(folder);
  return previous;
}
