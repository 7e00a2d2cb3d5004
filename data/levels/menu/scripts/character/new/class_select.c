// A class is selected by an arrow (iTmp[0]: -1 left, 1 right).
// The demo menu shows every creature where the menu level makes it: in front of the camera.
return 0;
