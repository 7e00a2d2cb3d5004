// The glow around highlighted objects; fParam1 is the glow strength.
float Strength : fParam1;
float Glow : GlowSize;
technique Highlight { pass P0 { } }
