float x : fParam1;
}
technique T { pass P { } }
