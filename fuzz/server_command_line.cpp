// The dedicated server's command line: arguments separated by zero bytes. Whatever they hold,
// the values stay in their ranges and lengths.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "server/ServerProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size && arguments.size() < 64; ++i) {
    if (data[i] == 0) arguments.emplace_back();
    else arguments.back() += char(data[i]);
  }
  const ServerCommandLine line = ParseServerCommandLine(arguments);
  if (line.difficulty < 1 || line.difficulty > 3) std::abort();
  if (line.maxPlayers < 1 || line.maxPlayers > kMaxServerPlayers) std::abort();
  if (line.serverName.GetLength() > kMaxArgumentLength || line.levelFile.GetLength() > kMaxArgumentLength)
    std::abort();
  return 0;
}
