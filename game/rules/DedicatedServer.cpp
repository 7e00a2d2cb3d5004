/*
 * Builds the dedicated server's argument list and finds its program. RunningProgramFolder answers
 * an empty string on failure, which FindServerProgram accepts and turns into the bare program
 * name.
 */
#include "game/rules/DedicatedServer.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::vector<std::string> DedicatedServerArguments(const String& level, int difficulty, const String& name) {
  return {level.CStr(), "/Diff=" + std::to_string(difficulty), std::string("/Name=") + name.CStr()};
}

std::string FindServerProgram(const std::string& clientFolder) {
  if (!clientFolder.empty()) {
    const fs::path folder(clientFolder);
    for (const fs::path& candidate : {folder / kServerProgramName, folder / ".." / "server" / kServerProgramName}) {
      std::error_code error;
      // With the error code a missing path counts as no file instead of throwing; access passes
      // over files this process may not execute.
      if (fs::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
        return candidate.lexically_normal().string();
    }
  }
  return kServerProgramName;
}

std::string RunningProgramFolder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.parent_path().string();
}
