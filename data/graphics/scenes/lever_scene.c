// The village lever's scene, over the map table: the hand cursor comes up, the camera glides
// down towards the table while the lever swings over, and when the lever is down the scene
// ends; its end tells the game, whose use script of the lever then goes on.
int hinge = GetSceneObject("lever_hinge");
SetDoLoop(hinge, 0);
SetAniTime(hinge, 0);
SetAniSpeed(hinge, 0);
LoadCursor("graphics\\gui\\ui_cursor_02.png", 16, 16);
EnableCursor();
LogToFile("Scene: the map table and its lever");
CallFunction("Pull", 0.2);
CallFunction("MoveCamera", 0.2, 1);

// The lever swings down over a second.
void Pull() {
  SetAniSpeed(GetSceneObject("lever_hinge"), 1.0);
  LogToFile("Scene: the lever swings down");
}

// Four steps of the camera towards the table, a quarter of a second apart; after the last
// the lever is down.
void MoveCamera(int step) {
  SetScenePos(GetSceneObject("lever_camera"), 0, -400 + 50 * step, 300 - 40 * step);
  if (step < 4) {
    CallFunction("MoveCamera", 0.25, step + 1);
  } else {
    LogToFile("Scene: the camera is over the table");
    CallFunction("Finish", 0.3);
  }
}

void Finish() {
  LogToFile("Scene: the lever is down at ", GetAniTime(GetSceneObject("lever_hinge")));
  Exit();
}

void OnExit() {
  LogToFile("Scene: the scene ends");
}
