// The standard map shader: specular and self-illumination maps.
float Opacity : OPACITY;
technique StandardMap { pass P0 { } }
