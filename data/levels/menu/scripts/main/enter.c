// The main page is shown again.
// The demo menu shows every creature where the menu level makes it: in front of the camera.
return 0;
