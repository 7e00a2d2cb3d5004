#pragma once
// The item definitions of a test: one definition per entry of an item file, each read with the
// controller's item-entry reader in file order, as the game's item loader does.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "game/control/GameCtrl.h"

// Loads the item file (a copy of the text under name) into the controller's definitions.
inline void LoadItemDefs(GameCtrl& ctrl, const std::string& name, const std::string& text) {
  WriteWholeFile(name, text);
  ctrl.ReadItemDefinitions(name.c_str());
}

inline std::string ItemFixture(const char* file) { return ReadWholeFile(std::string(BRASK_TEST_DATA) + "/" + file); }
