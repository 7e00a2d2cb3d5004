// The highlight shader of the demo: an object's silhouette in screen buffer 1 and the outline
// glow the shader draws around it over the object's screen rectangle, against a stored image.
#include "../gfx/GfxTestSupport.h"
#include "engine/gfx/RVM_ShaderEffect.h"

namespace {

class HighlightShaderRenderTest : public GfxImageTest {};

double FixedGameTime() { return 0.0; }

TEST_F(HighlightShaderRenderTest, TheOutlineGlowsAroundTheSilhouetteOnly) {
  RVM_ShaderEffect effect;
  ASSERT_EQ(gfx->LoadShaderEffect(Data("shaders/highlight.fx").c_str(), gfx.get(), &effect), 1);
  ASSERT_TRUE(effect.IsValid()) << Log();
  ASSERT_TRUE(effect.SetFloat(effect.GetHandleBySemantic("GlowSize"), 4.0f));
  gfx->gameTimeFunction = FixedGameTime;  // the pulse at its middle: three quarters
  gfx->SetTexture(nullptr, -1);
  gfx->BeginScene();
  // The silhouette into the screen buffer.
  gfx->SetRenderTargetTexture(gfx->GetScreenBufferTexture(2, 0));
  gfx->Clear(0);
  Quad(40, 8, 56, 24, 0xFFFFFFFFu, 0xFFFFFFFFu);
  gfx->RestoreRenderTarget();
  // The frame: a dark floor and the object itself; then the glow over its rectangle grown
  // by the glow's size and one pixel.
  gfx->Clear(0xFF102030u);
  Quad(40, 8, 56, 24, 0xFF802020u, 0xFF802020u);
  const RECT rect = {40 - 5, 8 - 5, 56 + 5, 24 + 5};
  gfx->DrawFullScreenEffect(&effect, &rect);
  gfx->EndScene();
  ExpectImage("highlight_shader", ReadBack());
  gfx->gameTimeFunction = nullptr;
}

}  // namespace
