// The character creation page is shown; obj[0] is the selected class.
// The demo menu shows every creature where the menu level makes it: in front of the camera.
return 0;
