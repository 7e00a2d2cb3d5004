// The input controllers that drive the creatures (the player's and the AI's): one list of the
// controller, with the entries of the main and the secondary controller, and the operations
// the game flow and the scripts use on the whole list.
#include "game/control/GameCtrl.h"
#include "world/creatures/InputCtrl.h"

void GameCtrl::AddInputCtrl(InputCtrl* controller, int type) {
  // The list reports a null controller and a full list itself.
  const int index = inputCtrls.Add(controller);
  if (index < 0) return;
  controller->world = &world;
  controller->kind = type;
  rememberedInputIndex = index;
  if (type == 1) mainInputIndex = index;
  if (type == 3) secondaryInputIndex = index;
}

InputCtrl* GameCtrl::GetInputCtrl(int index) {
  if (InputCtrl* controller = inputCtrls.GetSlot(index)) return controller;
  Error("Invalid input selected: %i", index);
  return nullptr;
}

WorldElem* GameCtrl::GetMainInputObject(int index) {
  if (secondaryInputIndex < 0) return nullptr;
  InputCtrl* controller = GetInputCtrl(secondaryInputIndex);
  if (!controller) return nullptr;
  SmartPtr<WorldElem>* entry = controller->elements.GetSlot(index);
  return entry ? entry->Get() : nullptr;
}

int GameCtrl::FindInputCtrlOfType3() {
  for (int i = 0; i < inputCtrls.GetCount(); ++i)
    if (inputCtrls.GetAt(i)->kind == 3) return inputCtrls.GetIdAt(i);
  return -1;
}

void GameCtrl::ResetInputCtrls() {
  for (int i = 0; i < inputCtrls.GetCount(); ++i) inputCtrls.GetAt(i)->Reset();
}

void GameCtrl::DeleteInputCtrl(int32_t index) {
  InputCtrl* controller = inputCtrls.GetSlot(index);
  if (!controller) {
    Warning("Tried to delete invalid input: %i", index);
    return;
  }
  inputCtrls.Remove(index);
  delete controller;
}

void GameCtrl::DeleteInputCtrls() {
  for (int i = 0; i < inputCtrls.GetCount(); ++i) delete inputCtrls.GetAt(i);
  inputCtrls.Clear();
  mainInputIndex = secondaryInputIndex = rememberedInputIndex = -1;
}

void GameCtrl::DisableInputType(int type) {
  for (int i = 0; i < inputCtrls.GetCount(); ++i)
    if (InputCtrl* controller = inputCtrls.GetAt(i); controller->kind == type) controller->Disable(true);
}

void GameCtrl::EnableInputType(int type) {
  for (int i = 0; i < inputCtrls.GetCount(); ++i)
    if (InputCtrl* controller = inputCtrls.GetAt(i); controller->kind == type) controller->Enable();
}

int GameCtrl::GetInputCtrlIndex(InputCtrl* controller) {
  if (mainInputIndex >= 0 && controller && inputCtrls.GetSlot(mainInputIndex) == controller) return mainInputIndex;
  if (controller && controller->IsPlayerControlled() && IsMultiplayer()) return -1;
  return secondaryInputIndex;
}
