// The outline glow of highlighted objects, drawn over the object's screen rectangle once the
// object's silhouette is in screen buffer 1: a pixel near the silhouette but outside it glows
// in the silhouette's colour, the more of a ring of GlowSize pixels around it the silhouette
// covers. fParam1 is the glow's strength; the glow pulses slowly with the game time.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float Strength : fParam1 = 1;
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
    vec3 centre = texture(Silhouette, vTexCoord).rgb;
    float inside = max(centre.r, max(centre.g, centre.b));
    // Two rings, at the glow's size and at half of it, twelve samples each.
    vec3 colour = vec3(0.0);
    float cover = 0.0;
    for (int i = 0; i < 24; ++i) {
      float angle = float(i) * 0.5235988;
      float radius = i < 12 ? Glow : Glow * 0.5;
      vec2 offset = vec2(cos(angle), sin(angle)) * radius * InvViewport.xy;
      vec3 s = texture(Silhouette, vTexCoord + offset).rgb;
      colour += s;
      cover += max(s.r, max(s.g, s.b));
    }
    float pulse = 0.75 + 0.25 * sin(Time * 3.0);
    float alpha = clamp(cover / 24.0 * 2.0, 0.0, 1.0) * (1.0 - inside) * Strength * pulse;
    outColour = vec4(cover > 0.0 ? colour / cover : vec3(0.0), alpha);
  }
}

technique Highlight {
  pass P0 { VertexShader = GlowVS; PixelShader = GlowPS; AlphaBlendEnable = true; SrcBlend = SrcAlpha;
            DestBlend = One; ZWriteEnable = false; ZEnable = false; }
}
