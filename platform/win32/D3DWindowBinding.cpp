#include "platform/win32/D3DWindowBinding.h"

#include "platform/d3d9/D3D9.h"
#include "platform/win32/WindowInternal.h"

namespace platform {

namespace {
void* SdlWindowOf(D3DWindowHandle window) { return GetSdlWindow(static_cast<HWND>(window)); }
}  // namespace

void BindWindowsToDirect3D() { g_D3DWindowToSdl = SdlWindowOf; }

}  // namespace platform
