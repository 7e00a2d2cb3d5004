#pragma once
// The device states the video player and the slide show draw their screen quads with: alpha
// blending with the source alpha, and the output alpha the texture's alpha times the
// vertex colour's, so that the colour's alpha fades the picture.

#include "engine/gfx/RVM_Gfx.h"

inline void SetBlendedQuadStates(RVM_Gfx& gfx) {
  gfx.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  gfx.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  gfx.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  gfx.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  gfx.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  gfx.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  gfx.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}
