// The floor: the base image of each tile times the light of the floor's vertices plus the
// level's ambient light, faded by the vertices' alpha. Technique 1 (textures with a normal or
// specular map) lights the normal map with each vertex's light direction, turned into the
// tile's tangent space, and adds the specular map's highlights. The images are the device
// stages the level view binds: 0 the base image, 1 the normal map, 2 the specular map.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4 Ambient : GlobalAmbient = {0, 0, 0, 0};
float HeightScale : HeightMapScale = 0.02;
float SpecularPower : SpecularPower_PS = 5;
float4 SpecularLevel : SpecularLevel_PS = {1, 1, 1, 0};
bool HasBase : IsDiffuseMap;
texture BaseMap : FLOORBASEMAP < int Stage = 0; >;
texture NormalMap : FLOORNORMALMAP < int Stage = 1; >;
texture SpecularMap : FLOORSPECULARMAP < int Stage = 2; >;

GLSLVertex FloorVS {
  void main() {
    gl_Position = WorldViewProj * inPosition;
    vColour = inColour;
    vTexCoord = inTexCoord;
  }
}
GLSLPixel FloorPS {
  void main() {
    vec4 base = HasBase ? texture(BaseMap, vTexCoord) : vec4(1.0);
    vec3 light = min(vColour.rgb + Ambient.rgb, vec3(1.0));
    outColour = vec4(base.rgb * light, base.a * vColour.a);
  }
}

GLSLVertex FloorBumpVS {
  out vec3 vLight;
  void main() {
    gl_Position = WorldViewProj * inPosition;
    vColour = inColour;
    vTexCoord = inTexCoord;
    // Set 1 the light direction, sets 2 to 4 normal, tangent and bitangent.
    vec3 l = inTexCoord1.xyz;
    vLight = vec3(dot(l, inTexCoord3.xyz), dot(l, inTexCoord4.xyz), dot(l, inTexCoord2.xyz));
  }
}
GLSLPixel FloorBumpPS {
  in vec3 vLight;
  void main() {
    vec4 base = HasBase ? texture(BaseMap, vTexCoord) : vec4(1.0);
    vec3 normal = normalize(texture(NormalMap, vTexCoord).xyz * 2.0 - 1.0);
    float lit = max(dot(normal, vLight), 0.0);
    vec3 highlight = SpecularLevel.rgb * texture(SpecularMap, vTexCoord).rgb * pow(lit, SpecularPower);
    vec3 light = min(vColour.rgb * lit + Ambient.rgb, vec3(1.0));
    outColour = vec4(base.rgb * light + highlight, base.a * vColour.a);
  }
}

technique Floor {
  pass P0 { VertexShader = FloorVS; PixelShader = FloorPS; }
}
technique FloorBumped < int OwnTexCoords = 1; > {
  pass P0 { VertexShader = FloorBumpVS; PixelShader = FloorBumpPS; }
}
