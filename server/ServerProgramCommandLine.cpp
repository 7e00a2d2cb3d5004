// The dedicated server's command line.
#include <cctype>
#include <cstdint>
#include <string>

#include "server/ServerProgram.h"

namespace {

// The size check comes first, so a text shorter than the prefix fails before a missing character
// is read. With the prefix "/DIFF", "/diff=2" matches and "/di" does not.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) !=
                                std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::string Cut(const std::string& text) { return text.substr(0, size_t(kMaxArgumentLength)); }

// The first argument that begins with the option; its value behind ":" or "=" in value.
// 0 absent, 1 present with a value, -1 present without the separator.
int FindOption(const std::vector<std::string>& arguments, const char* option, std::string& value) {
  const size_t length = std::char_traits<char>::length(option);
  // The first argument with the prefix decides, even without a separator: "/DIFF=2 /DIFF=3" gives
  // 2, and "/MAXPLAYERS=8" counts as /MAXPL without one, since "A" follows the prefix.
  for (const std::string& argument : arguments) {
    if (!StartsWithNoCase(argument, option)) continue;
    if (argument.size() <= length || (argument[length] != ':' && argument[length] != '=')) return -1;
    value = Cut(argument.substr(length + 1));
    return 1;
  }
  return 0;
}

// A decimal number of at most 10 digits, with an optional "-"; values beyond 32 bits stop at
// the ends of the range.
bool ParseNumber(const std::string& text, int32_t& out) {
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  const size_t digits = text.size() - i;
  // Ten digits at most keep the sum well inside 64 bits, so the range can be applied at the end:
  // "9999999999" becomes 2147483647, while eleven digits are refused. An empty text or a lone "-"
  // fails here, which makes the later look at text[0] valid.
  if (digits < 1 || digits > 10) return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (text[0] == '-') value = -value;
  out = int32_t(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
  return true;
}

// ParseNumber writes value only on success, so after either failure it still holds the caller's
// default and the message can quote it as kept. The range is left to the caller.
void ReadNumberOption(const std::vector<std::string>& arguments, const char* option, int32_t& value,
                      std::vector<std::string>& problems) {
  std::string text;
  const int found = FindOption(arguments, option, text);
  if (found == 0) return;
  if (found < 0) {
    problems.push_back(std::string("Option ") + option + " needs ':' or '=' before its value - " +
                       std::to_string(value) + " kept");
  } else if (!ParseNumber(text, value)) {
    problems.push_back(std::string("Option ") + option + " needs a number, not '" + text + "' - " +
                       std::to_string(value) + " kept");
  }
}

}  // namespace

ServerCommandLine ParseServerCommandLine(const std::vector<std::string>& arguments) {
  ServerCommandLine line;
  for (const std::string& argument : arguments)
    if (argument == "/?") line.help = true;
  for (const std::string& argument : arguments) {
    // An empty argument gives 0 and is passed over like an option. The first one that passes is
    // the level file; later ones are ignored.
    const unsigned char first = argument.empty() ? 0 : static_cast<unsigned char>(argument[0]);
    if (first == '-' || first == '/' || first < 33 || first > 127) continue;
    line.levelFile = Cut(argument).c_str();
    break;
  }
  ReadNumberOption(arguments, "/MAXPL", line.maxPlayers, line.problems);
  // "/MAXPL=500" is held to 64 and "/MAXPL=0" to 1, each with a problem line; "/MAXPL=abc" has
  // left the default 3, which passes.
  if (line.maxPlayers < 1 || line.maxPlayers > kMaxServerPlayers) {
    const int32_t held = line.maxPlayers < 1 ? 1 : kMaxServerPlayers;
    line.problems.push_back("The maximum number of players lies between 1 and " + std::to_string(kMaxServerPlayers) +
                            " - " + std::to_string(held) + " taken");
    line.maxPlayers = held;
  }
  ReadNumberOption(arguments, "/DIFF", line.difficulty, line.problems);
  if (line.difficulty < 1 || line.difficulty > 3) {
    const int32_t held = line.difficulty < 1 ? 1 : 3;
    line.problems.push_back("The difficulty lies between 1 and 3 - " + std::to_string(held) + " taken");
    line.difficulty = held;
  }
  std::string name;
  // An absent option leaves the default name; "/NAME=" gives an empty name without a problem line.
  const int found = FindOption(arguments, "/NAME", name);
  if (found > 0) line.serverName = name.c_str();
  if (found < 0) {
    line.serverName = "";
    line.problems.push_back("Option /NAME needs ':' or '=' before the name - the name is empty");
  }
  return line;
}
