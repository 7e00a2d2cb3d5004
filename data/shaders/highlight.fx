// The glow around highlighted objects; fParam1 is the glow strength.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float Strength : fParam1 = 1;
float Glow : GlowSize = 2;
float Time : GAMETIME;

GLSLVertex GlowVS {
  void main() {
    gl_Position = WorldViewProj * inPosition;
    vColour = inColour;
    vTexCoord = inTexCoord;
  }
}
GLSLPixel GlowPS {
  void main() {
    // The glow pulses slowly with the game time.
    float pulse = 0.75 + 0.25 * sin(Time * 3.0);
    outColour = vec4(vColour.rgb, vColour.a * Strength * pulse);
  }
}

technique Highlight {
  pass P0 { VertexShader = GlowVS; PixelShader = GlowPS; AlphaBlendEnable = true; SrcBlend = SrcAlpha;
            DestBlend = One; ZWriteEnable = false; }
}
