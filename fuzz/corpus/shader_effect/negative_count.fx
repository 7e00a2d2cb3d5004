float Bad[-1] : vParam2;
float Big[2147483648] : vParam3;
technique T { }
