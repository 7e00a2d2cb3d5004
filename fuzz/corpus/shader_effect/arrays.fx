// The fixed-function emulation: skinning and the wall light factors.
float4x4 Bones[20] : WORLDMATRIXARRAY;
float OmniFactor[4] : WallOmniLightIntFactor;
float DirFactor[ 2 ] : WallDirectionLightIntFactor;
float4 Empty[] : vParam1;
technique Skin { pass P0 { } }
