#pragma once
// What the world-object factory is asked to do when it turns a configuration entry into a
// live element (level placement, savegame load, spawning, network synchronisation).

class WorldElem;

struct WorldObjectCreateOptions {
  bool addToWorld = true;                // register the element with world control
  bool readItem = true;                  // an object entry reads its "item" key
  bool createChildren = true;            // create the entry's children that are not effects
  bool createBoxAndWallChildren = true;  // an object entry reads "box" and "wallChild"
  bool readAttackData = true;            // passed on as the apply-area-level flag
  bool restoring = false;                // restored from a savegame or the network
  bool createEffectChildren = true;      // create the entry's effect children
  bool fromNetworkSync = false;          // created by the network object synchronisation
  int owner = -1;                        // input controller of a creature; -1: the default
  float angle = 0;                       // initial angle, radians
  bool hasPos = false;                   // pos is given
  float pos[2] = {0, 0};                 // initial position on the floor plane
  float height = 0;                      // added to the element's height
  WorldElem* parent = nullptr;           // attach the new element to it as a child
  bool isStartPos = false;               // result: the entry was a start position
};
