// The character selection page is shown on the single-player road; obj[0] is the selected character.
// The demo menu shows every creature where the menu level makes it: in front of the camera.
return 0;
