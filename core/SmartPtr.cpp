/*
 * Keeps both ends of a pointer link in step: registering returns the slot that unregistering must
 * present again, and destruction detaches the remaining guards and pointers.
 */
#include "core/SmartPtr.h"

#include "core/Log.h"

SmartClass::~SmartClass() {
  for (SmartGuard* guard = guards; guard; guard = guard->below) guard->object = nullptr;
  guards = nullptr;
  for (int i = 0; i < pointers.GetCount(); ++i) {
    SmartPtrBase* pointer = pointers.GetAt(i);
    if (!pointer) {
      WriteLog("SmartClass: Invalid pointer");
      continue;
    }
    pointer->target = nullptr;
    // With id -1, the pointer's later release skips UnregisterPointer on the dead object.
    pointer->id = -1;
  }
}

int SmartClass::RegisterPointer(SmartPtrBase* pointer) { return pointers.Add(pointer); }

void SmartClass::UnregisterPointer(int id, SmartPtrBase* pointer) {
  SmartPtrBase* held = pointers.GetSlot(id);
  if (!held) {
    WriteLog("SmartClass: Invalid pointer ID");
  } else if (held != pointer) {
    WriteLog("SmartClass: Pointer ID does not match pointer");
  } else {
    pointers.Remove(id);
  }
}
