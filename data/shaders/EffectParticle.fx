// The effect particles: each vertex carries its particle's centre, colour, rotation (cos, sin)
// and half size, and its corner's texture coordinates and offset (-1 or 1 in x and y). The
// billboard matrix's first two rows are the world directions in which a corner's x and y
// offsets point, negated; without UseParticlePos the quads are built around the origin of the
// view the draw sets. The second technique takes the particle centres as positions relative to
// the camera and the billboard matrix as the camera's placement in the world.
float4x4 ViewProj : VIEWPROJECTION;
float4x4 Billboard : BillboardMatrix;
bool UseParticlePos : UseParticlePos;
texture DiffuseMap : DIFFUSEMAP;
bool HasDiffuseMap : IsDiffuseMap;

GLSLVertex FacingVS {
  // The corner's offset from the particle centre, sized and turned in the quad's plane.
  vec2 CornerOffset() {
    vec2 corner = inTexCoord3.xy * inTexCoord1.xy;
    return vec2(inTexCoord.x * corner.x - inTexCoord.y * corner.y, inTexCoord.y * corner.x + inTexCoord.x * corner.y);
  }
  void main() {
    vec2 offset = CornerOffset();
    vec3 centre = UseParticlePos ? inPosition.xyz : vec3(0.0);
    vec3 world = centre - Billboard[0].xyz * offset.x - Billboard[1].xyz * offset.y;
    gl_Position = ViewProj * vec4(world, 1.0);
    vColour = inColour;
    vTexCoord = inTexCoord2.xy;
  }
}
GLSLVertex CameraVS {
  vec2 CornerOffset() {
    vec2 corner = inTexCoord3.xy * inTexCoord1.xy;
    return vec2(inTexCoord.x * corner.x - inTexCoord.y * corner.y, inTexCoord.y * corner.x + inTexCoord.x * corner.y);
  }
  void main() {
    vec2 offset = CornerOffset();
    vec4 world = Billboard * vec4(inPosition.xyz + vec3(offset.x, -offset.y, 0.0), 1.0);
    gl_Position = ViewProj * world;
    vColour = inColour;
    vTexCoord = inTexCoord2.xy;
  }
}
GLSLPixel ParticlePS {
  void main() {
    vec4 texel = HasDiffuseMap ? texture(DiffuseMap, vTexCoord) : vec4(1.0);
    outColour = vColour * texel;
  }
}

technique Facing {
  pass P0 { VertexShader = FacingVS; PixelShader = ParticlePS; }
}
technique CameraRelative {
  pass P0 { VertexShader = CameraVS; PixelShader = ParticlePS; }
}
