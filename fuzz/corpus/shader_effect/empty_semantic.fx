float a : ;
technique T { }
