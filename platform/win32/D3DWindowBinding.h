#pragma once
// Connects the Direct3D stand-in to the window stand-in: a device is created for a window
// handle and draws into that window's SDL window.

namespace platform {

// Makes the Direct3D stand-in map window handles to their SDL windows; harmless to repeat.
void BindWindowsToDirect3D();

}  // namespace platform
