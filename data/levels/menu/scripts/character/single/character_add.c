// A single-player character joins the menu's list; obj[0] is its creature.
// The demo menu shows every creature where the menu level makes it: in front of the camera.
return 0;
