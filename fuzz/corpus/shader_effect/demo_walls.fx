// Walls lit by the level's lights.
float4 LightScale : WallLightScaleFactor;
float4 LightColors[8] : WallLightColorArray;
float4 LightDirections[8] : WallLightDirectionArray;
float4 SegmentScale : WallSegmentScale;
float SegmentCount : WallSegmentCount;
float4 Ambient : WallAmbientCol;
float MirrorX : WallMirrorX;
technique Walls { pass P0 { } }
