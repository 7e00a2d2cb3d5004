// The HUD's small value bars (shield and dodge): the bar's picture on stage 0 cut by its fill
// mask on stage 1. The mask's grey level says from which fill on a pixel of the picture
// shows; the fill reaches the effect as the first element of stage 1's texture transform.
float4x4 TexTransforms[2] : TextureMatrix;
texture Picture < int Stage = 0; >;
texture Mask < int Stage = 1; >;

GLSLPixel StatusBarPS {
  void main() {
    float fill = TexTransforms[1][0][0];
    vec4 picture = texture(Picture, vTexCoord);
    float level = texture(Mask, vTexCoord).r;
    float shown = level < fill ? 1.0 : 0.0;
    outColour = vec4(picture.rgb * vColour.rgb, picture.a * vColour.a * shown);
  }
}

technique StatusBar {
  pass P0 { PixelShader = StatusBarPS; AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
            ZEnable = false; ZWriteEnable = false; }
}
