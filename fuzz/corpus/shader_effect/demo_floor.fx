// The floor: ambient light, height map scale and the specular terms.
float4 Ambient : GlobalAmbient;
float HeightScale : HeightMapScale;
float SpecularPower : SpecularPower_PS;
float SpecularLevel : SpecularLevel_PS;
float Time : GAMETIME;
technique Floor { pass P0 { } }
