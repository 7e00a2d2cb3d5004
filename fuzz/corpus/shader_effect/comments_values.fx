/* header
   comment */ float Time : GAMETIME = 0.5; // the clock
float Opacity : opacity = 1;
float4 Tint : vParam3 = {1, 0, 0, 1};
float NoSemantic = 2;
technique{ }
technique   Named /* c */ { pass { } pass { } }
techniqueX { }
/* open comment