#pragma once
// Between the adapter and its first device.

// The OpenGL context that read the adapter's limits before any device existed (on a hidden
// window of the same frame buffer), made current with the SDL window and handed over to the
// first device made there, which then creates none of its own; null when there is none or it
// cannot draw into that window (it is then deleted).
void* D3DTakeProbeContext(void* sdlWindow);
