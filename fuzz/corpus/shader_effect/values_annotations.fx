float4 Tint : vParam3 = {1, 0, 0, 1};
float f : fParam4 < string UIName = "Four"; float UIMin = 0; > = 1;
technique Fast < string Group = "a"; > { pass P { } }
