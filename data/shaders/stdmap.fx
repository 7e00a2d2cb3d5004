// The standard map shader: diffuse, specular and self-illumination maps under the scene's
// lights.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4x4 World : WORLD;
float4 CameraPosition : VIEWPOSITION;
float Opacity : OPACITY = 1;
float4 DiffuseColour : DiffuseMaterial = {1, 1, 1, 1};
float4 SpecularColour : SpecularMaterial;
float SpecularPower : SpecularPower = 16;
float4 Emissive : EmissiveMaterial;
float4 AmbientLight : AmbientColor;
int DirectionalCount : NumDirectionalLights;
float4 LightDirection[2] : DirectionalLightDirection;
float4 LightColour[2] : DirectionalLightDiffCol;
texture DiffuseMap : DIFFUSEMAP;
bool HasDiffuseMap : IsDiffuseMap;
texture SpecularMap : SPECULARMAP;
bool HasSpecularMap : IsSpecularMap;
texture SelfIllumMap : SELFILLUMMAP;
bool HasSelfIllumMap : IsSelfIllumMap;

GLSLVertex StdVS {
  out vec3 vNormal;
  out vec3 vToCamera;
  void main() {
    gl_Position = WorldViewProj * inPosition;
    vec4 worldPosition = World * inPosition;
    vNormal = mat3(World) * inNormal;
    vToCamera = CameraPosition.xyz - worldPosition.xyz;
    vColour = inColour;
    vTexCoord = inTexCoord;
  }
}
GLSLPixel StdPS {
  in vec3 vNormal;
  in vec3 vToCamera;
  void main() {
    vec3 normal = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0, 0.0, 1.0);
    vec3 light = AmbientLight.rgb + Emissive.rgb;
    vec3 specular = vec3(0.0);
    for (int i = 0; i < DirectionalCount && i < 2; ++i) {
      vec3 toLight = -normalize(LightDirection[i].xyz);
      light += LightColour[i].rgb * max(dot(normal, toLight), 0.0);
      vec3 halfway = normalize(toLight + normalize(vToCamera + vec3(0.0, 0.0, 1e-4)));
      specular += SpecularColour.rgb * pow(max(dot(normal, halfway), 0.0), SpecularPower);
    }
    vec4 base = HasDiffuseMap ? texture(DiffuseMap, vTexCoord) : vec4(1.0);
    if (HasSpecularMap) specular *= texture(SpecularMap, vTexCoord).rgb;
    vec3 colour = base.rgb * DiffuseColour.rgb * light + specular;
    if (HasSelfIllumMap) colour += texture(SelfIllumMap, vTexCoord).rgb;
    outColour = vec4(colour, base.a * DiffuseColour.a * Opacity);
  }
}

technique StandardMap {
  pass P0 { VertexShader = StdVS; PixelShader = StdPS; }
}
