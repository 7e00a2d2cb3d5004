// A class creature is made for the creation page; obj[0] is the creature.
// The demo menu shows every creature where the menu level makes it: in front of the camera.
return 0;
