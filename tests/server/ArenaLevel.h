#pragma once
// The arena of the server's load runs: the cellar's floor, objects and rats on a grid 35 units
// apart from (150, 150), the players' start at (700, 700); the floor is 14 tiles of 100
// square, larger when the rats need more room. The text is levelgen's input.

#include <algorithm>
#include <cmath>
#include <string>

inline std::string ArenaLevelText(int creatures) {
  const int side = int(std::ceil(std::sqrt(double(creatures))));
  const int tiles = std::max(14, (300 + side * 35 + 99) / 100);
  const std::string n = std::to_string(tiles), last = std::to_string(tiles - 1);
  std::string text =
      "version 0x109\nsize " + n + " " + n + "\ntile 100 100\nactive 1 1 " + last + " " + last + "\n"
      "floorcfg \"levels\\cellar\\floor.cfg\"\nobjectcfg \"levels\\cellar\\objects.cfg\"\n"
      "wallcfg \"levels\\cellar\\walls.cfg\"\ntexture \"stone\"\nfill stone\n"
      "object \"Start\" 700 700 0\nobject \"Patrol A\" 300 300 0\nobject \"Patrol B\" 1100 1100 0\n";
  for (int i = 0; i < creatures; ++i)
    text += "object \"Rat\" " + std::to_string(150 + (i % side) * 35) + " " + std::to_string(150 + (i / side) * 35) +
            " 0\n";
  return text;
}
