float4 Ambient : GlobalAmbient;
float Scale : HeightMapScale;
float F1 : fParam1;
float4 V2 : vParam2;
technique A { pass P { } }
technique B { pass P { } }
