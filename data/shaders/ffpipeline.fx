// The fixed-function pipeline in a shader: the vertex colour and the diffuse map under the
// scene's ambient and directional lights, for the geometry that the device cannot draw
// without one (bump-mapped wall meshes). The world matrices are those of the skinned
// vertices' bones; the first is the object's own.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4x4 WorldMatrices[4] : WORLDMATRIXARRAY;
float Opacity : OPACITY = 1;
float4 DiffuseColour : DiffuseMaterial = {1, 1, 1, 1};
float4 Emissive : EmissiveMaterial;
float4 AmbientLight : AmbientColor;
int DirectionalCount : NumDirectionalLights;
float4 LightDirection[2] : DirectionalLightDirection;
float4 LightColour[2] : DirectionalLightDiffCol;
texture DiffuseMap : DIFFUSEMAP;
bool HasDiffuseMap : IsDiffuseMap;

GLSLVertex FixedVS {
  out vec3 vNormal;
  void main() {
    gl_Position = WorldViewProj * inPosition;
    vNormal = mat3(WorldMatrices[0]) * inNormal;
    vColour = inColour;
    vTexCoord = inTexCoord;
  }
}
GLSLPixel FixedPS {
  in vec3 vNormal;
  void main() {
    vec3 normal = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0, 0.0, 1.0);
    vec3 light = AmbientLight.rgb + Emissive.rgb;
    for (int i = 0; i < DirectionalCount && i < 2; ++i)
      light += LightColour[i].rgb * max(dot(normal, -normalize(LightDirection[i].xyz)), 0.0);
    vec4 base = HasDiffuseMap ? texture(DiffuseMap, vTexCoord) : vec4(1.0);
    outColour = vec4(base.rgb * DiffuseColour.rgb * vColour.rgb * light, base.a * DiffuseColour.a * vColour.a * Opacity);
  }
}

// The flat colour of the silhouettes that the world draws for highlights (technique 1) and
// shadows (technique 2): the diffuse colour alone, unlit and untextured.
GLSLPixel FlatPS {
  void main() {
    outColour = vec4(DiffuseColour.rgb * vColour.rgb, DiffuseColour.a * vColour.a * Opacity);
  }
}

technique FixedFunction {
  pass P0 { VertexShader = FixedVS; PixelShader = FixedPS; }
}
technique FlatHighlight {
  pass P0 { VertexShader = FixedVS; PixelShader = FlatPS; }
}
technique FlatSilhouette {
  pass P0 { VertexShader = FixedVS; PixelShader = FlatPS; }
}
