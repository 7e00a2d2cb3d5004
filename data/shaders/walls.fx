// File-mesh walls lit from the floor light map: the level view hands in one light colour
// and one horizontal light direction per light sample along the wall (n + 1 of them for n
// segments). The model spans x = 0..100 along the wall in its own frame; a vertex mixes the
// two samples around its position along the wall, lights its normal with them (three
// quarters by the angle, one quarter flat) and adds the level's ambient colour.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4x4 World : WORLD;
float4 LightScale : WallLightScaleFactor = {1, 1, 0, 0};
float4 LightColors[32] : WallLightColorArray;
float4 LightDirections[32] : WallLightDirectionArray;
float SegmentScale : WallSegmentScale = 0.01;
float SegmentCount : WallSegmentCount = 1;
float4 Ambient : WallAmbientCol = {0, 0, 0, 0};
bool MirrorX : WallMirrorX;
texture Diffuse : DIFFUSEMAP;
bool HasDiffuse : IsDiffuseMap;

GLSLVertex WallVS {
  void main() {
    gl_Position = WorldViewProj * inPosition;
    float along = MirrorX ? (100.0 - inPosition.x) : inPosition.x;
    float t = clamp(along * SegmentScale, 0.0, SegmentCount);
    int i = int(clamp(floor(t), 0.0, SegmentCount));
    int next = int(min(float(i + 1), SegmentCount));
    float f = clamp(t - floor(t), 0.0, 1.0);
    vec3 colour = min(mix(LightColors[i].rgb, LightColors[next].rgb, f), vec3(1.0));
    vec3 direction = mix(LightDirections[i].xyz, LightDirections[next].xyz, f);
    vec2 across = direction.xy;
    vec3 normal = mat3(World) * inNormal;
    float factor = LightScale.y * 0.25;
    if (length(across) > 0.0 && length(normal) > 0.0)
      factor += LightScale.x * 0.75 * max(dot(normalize(normal), vec3(normalize(across), 0.0)), 0.0);
    else
      factor += LightScale.x * 0.75;
    vColour = vec4(min(colour * factor + Ambient.rgb, vec3(1.0)), inColour.a);
    vTexCoord = inTexCoord;
  }
}
GLSLPixel WallPS {
  void main() {
    vec4 base = HasDiffuse ? texture(Diffuse, vTexCoord) : vec4(1.0);
    outColour = vec4(base.rgb * vColour.rgb, base.a * vColour.a);
  }
}

technique Walls {
  pass P0 { VertexShader = WallVS; PixelShader = WallPS; }
}
