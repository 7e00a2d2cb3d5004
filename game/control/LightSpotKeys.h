#pragma once
// The spot keys of a light's configuration entry: "FallOff", the width of the spot's soft
// edge in degrees (held in radians), and "SpotSize", the spot's size at its origin. A light's
// savegame record does not carry them, so a light read from a savegame takes them from its
// entry again.

class EntryKeys;
class GameCtrl;
class VSD_LightSource;

// Reads the two keys of the entry the keys stand for into the light; absent keys leave its
// values.
void ReadLightSpotKeys(EntryKeys& keys, VSD_LightSource& light);
// The two keys of the light entry its cfgID names; a light whose cfgID names no light entry
// keeps the values it has.
void RestoreLightSpotKeys(GameCtrl& game, VSD_LightSource& light);
