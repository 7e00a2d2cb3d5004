#pragma once
// Auto-zeroing pointers. A SmartPtr is a non-owning pointer that becomes null when the object
// it points at is destroyed. Target classes derive virtually from SmartClass, which keeps the
// list of every SmartPtr currently pointing at the object and clears them all when it dies.
// Since SmartClass is a virtual base, its destructor runs last: while the target's own
// destructors run, pointers to it are still set.
//
//   class Door : public virtual SmartClass { ... };
//   SmartPtr<Door> door(&someDoor);  ...  if (door) door->Open();

#include <cstdint>

#include "core/DynaMem.h"

class SmartClass;
class SmartGuard;

// The untyped part of every SmartPtr, which a dying target clears.
class SmartPtrBase {
 public:
  // The slot of this pointer in its target's back-reference list, -1 when not registered.
  int GetId() const { return id; }

 protected:
  SmartPtrBase() = default;
  ~SmartPtrBase() = default;

  void* target = nullptr;  // the SmartPtr<T>'s T*, or null
  int32_t id = -1;

  friend class SmartClass;
};

class SmartClass {
 public:
  // Copy flag 0: the back-references belong to this object and are never copied.
  using PointerList = DynaPtrList<SmartPtrBase*, 2, 0>;

  SmartClass() = default;
  // A copy starts without pointers; an assigned object keeps the pointers already at it.
  SmartClass(const SmartClass&) {}
  SmartClass& operator=(const SmartClass&) { return *this; }
  // Clears every pointer still pointing at this object (target null, id -1).
  virtual ~SmartClass();

  // Adds the pointer to the back-reference list; returns its slot, the pointer's id.
  int RegisterPointer(SmartPtrBase* pointer);
  // Empties slot id when it holds this very pointer; logs a mismatch or an invalid id.
  void UnregisterPointer(int id, SmartPtrBase* pointer);

  const PointerList& GetPointerList() const { return pointers; }

 private:
  PointerList pointers;
  // The innermost guard on this object (SmartGuard), each naming the one below it.
  SmartGuard* guards = nullptr;
  friend class SmartGuard;
};

// Whether an object is still alive, for the function that may delete it while it runs (its
// own update): as a SmartPtr at it, but pushed on and popped off a chain in the object rather
// than entered in its pointer list, so it costs a few stores. Guards live on the stack of the
// one thread that runs the object and end in the reverse order of their making.
class SmartGuard {
 public:
  explicit SmartGuard(SmartClass* object) : object(object), below(object ? object->guards : nullptr) {
    if (object) object->guards = this;
  }
  ~SmartGuard() {
    if (object) object->guards = below;
  }
  SmartGuard(const SmartGuard&) = delete;
  SmartGuard& operator=(const SmartGuard&) = delete;
  // False once the object has been destroyed.
  explicit operator bool() const { return object != nullptr; }

 private:
  SmartClass* object;
  SmartGuard* below;
  friend class SmartClass;
};

template <class T>
class SmartPtr : public SmartPtrBase {
 public:
  SmartPtr() = default;
  SmartPtr(T* object) { Set(object); }
  SmartPtr(const SmartPtr& other) : SmartPtrBase() { Assign(other); }
  SmartPtr& operator=(const SmartPtr& other) {
    Assign(other);
    return *this;
  }
  SmartPtr& operator=(T* object) {
    Set(object);
    return *this;
  }
  virtual ~SmartPtr() { Unregister(); }

  // Points at object (null releases); pointing at the current target does nothing.
  void Set(T* object) {
    if (object == Get()) return;
    Unregister();
    if (!object) return;
    int newId = static_cast<SmartClass*>(object)->RegisterPointer(this);
    target = object;
    id = newId;
  }

  // Takes the other's target, registering only when the other is registered.
  void Assign(const SmartPtr& other) {
    if (other.target == target) return;
    Unregister();
    T* object = other.Get();
    if (!object) return;
    int newId = other.id >= 0 ? static_cast<SmartClass*>(object)->RegisterPointer(this) : -1;
    target = object;
    id = newId;
  }

  T* Get() const { return static_cast<T*>(target); }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }

 private:
  void Unregister() {
    if (target && id >= 0) static_cast<SmartClass*>(Get())->UnregisterPointer(id, this);
    target = nullptr;
    id = -1;
  }
};
