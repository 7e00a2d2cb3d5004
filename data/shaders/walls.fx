// Walls lit by the level's lights: up to eight directional lights of the wall segment, scaled,
// over the wall's ambient colour.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4 LightScale : WallLightScaleFactor = {1, 1, 0, 0};
float4 LightColors[8] : WallLightColorArray;
float4 LightDirections[8] : WallLightDirectionArray;
float4 SegmentScale : WallSegmentScale = {1, 1, 1, 1};
float SegmentCount : WallSegmentCount = 1;
float4 Ambient : WallAmbientCol = {1, 1, 1, 1};
float MirrorX : WallMirrorX;
texture Diffuse : DIFFUSEMAP;
bool HasDiffuse : IsDiffuseMap;

GLSLVertex WallVS {
  out vec3 vNormal;
  void main() {
    vec4 position = inPosition * vec4(SegmentScale.xyz, 1.0);
    if (MirrorX != 0.0) position.x = -position.x;
    gl_Position = WorldViewProj * position;
    vNormal = inNormal;
    vColour = inColour;
    vTexCoord = inTexCoord;
  }
}
GLSLPixel WallPS {
  in vec3 vNormal;
  void main() {
    vec3 normal = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0, 0.0, 1.0);
    vec3 light = Ambient.rgb;
    for (int i = 0; i < 8; ++i)
      light += LightColors[i].rgb * max(dot(normal, -LightDirections[i].xyz), 0.0) * LightScale.x;
    vec4 base = HasDiffuse ? texture(Diffuse, vTexCoord) : vec4(1.0);
    outColour = vec4(base.rgb * vColour.rgb * light, base.a * vColour.a);
  }
}

technique Walls {
  pass P0 { VertexShader = WallVS; PixelShader = WallPS; }
}
