// The game's classes that the controller's factories make for the engine.

#include "game/rules/EventObj_KX.h"
#include "game/rules/KorvexGameCtrl.h"

// --- event objects ---
EventObj* KorvexGameCtrl::NewEventObj() { return new EventObj_KX(); }
