float A : fParam1;
float B : FPARAM1;
technique T0 { pass P { VertexShader = compile vs_2_0 Main(); } }
technique T1 { pass P { { } } }
technique T2 { }
