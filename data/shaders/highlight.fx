// The outline glow of highlighted objects, drawn over the object's screen rectangle once the
// object's silhouette is in screen buffer 1 (its alpha: the buffer is cleared to nothing): a
// pixel near the silhouette but outside it glows, the more of two rings of GlowSize and half
// of it pixels around it the silhouette covers. fParam1 is the glow's strength, vParam1 its
// colour; the glow pulses slowly with the game time.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float Strength : fParam1 = 1;
float3 Tint : vParam1 = {1.0, 0.8, 0.3};
float Glow : GlowSize = 2;
float Time : GAMETIME;
float4 InvViewport : InvViewPortDim;
texture Silhouette : SCREENBUFFER1;

GLSLVertex GlowVS {
  void main() {
    gl_Position = WorldViewProj * inPosition;
    vColour = inColour;
    vTexCoord = inTexCoord;
  }
}
GLSLPixel GlowPS {
  void main() {
    float inside = texture(Silhouette, vTexCoord).a;
    float cover = 0.0;
    for (int i = 0; i < 24; ++i) {
      float angle = float(i) * 0.5235988;
      float radius = i < 12 ? Glow : Glow * 0.5;
      vec2 offset = vec2(cos(angle), sin(angle)) * radius * InvViewport.xy;
      cover += texture(Silhouette, vTexCoord + offset).a;
    }
    float pulse = 0.75 + 0.25 * sin(Time * 3.0);
    float alpha = clamp(cover / 12.0, 0.0, 1.0) * (1.0 - inside) * Strength * pulse;
    outColour = vec4(Tint, alpha);
  }
}

technique Highlight {
  pass P0 { VertexShader = GlowVS; PixelShader = GlowPS; AlphaBlendEnable = true; SrcBlend = SrcAlpha;
            DestBlend = One; ZWriteEnable = false; ZEnable = false; }
}
