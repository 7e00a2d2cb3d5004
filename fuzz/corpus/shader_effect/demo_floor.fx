// The floor: its diffuse map lit by the ambient light, with the specular terms of the height
// map; the level view sets the floor's own values.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4 Ambient : GlobalAmbient = {1, 1, 1, 1};
float HeightScale : HeightMapScale = 1;
float SpecularPower : SpecularPower_PS = 8;
float SpecularLevel : SpecularLevel_PS = 0;
float Time : GAMETIME;
texture Diffuse : DIFFUSEMAP;
bool HasDiffuse : IsDiffuseMap;

GLSLVertex FloorVS {
  void main() {
    gl_Position = WorldViewProj * inPosition;
    vColour = inColour;
    vTexCoord = inTexCoord;
  }
}
GLSLPixel FloorPS {
  void main() {
    vec4 base = HasDiffuse ? texture(Diffuse, vTexCoord) : vec4(1.0);
    outColour = vec4(base.rgb * vColour.rgb * Ambient.rgb + SpecularLevel * base.a, base.a * vColour.a);
  }
}

technique Floor {
  pass P0 { VertexShader = FloorVS; PixelShader = FloorPS; }
}
