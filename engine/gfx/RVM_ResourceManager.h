#pragma once
// Device objects shared by name with reference counts. A manager keeps one entry per device
// object (the handle, the names it came from and its count); engine objects hold an entry's
// id (its slot). The manager never releases device objects: when Unacquire reports the last
// holder gone, the caller releases the object itself.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/String.h"
#include "engine/gfx/RVM_Base.h"
#include "platform/d3d9/D3DX9.h"

struct RVM_Resource {
  void* handle = nullptr;
  String name;
  String secondName;
  int32_t referenceCount = 1;
};

// An image entry also carries the image information its loader read.
struct RVM_ImageResource : RVM_Resource {
  D3DXIMAGE_INFO info = {};
};

class RVM_ResourceManagerBase : public RVM_Base {
 public:
  RVM_ResourceManagerBase();
  RVM_ResourceManagerBase(const RVM_ResourceManagerBase&) = delete;
  RVM_ResourceManagerBase& operator=(const RVM_ResourceManagerBase&) = delete;
  ~RVM_ResourceManagerBase() override;
  // Whether the manager still exists: engine objects may outlive the graphics object that
  // owns their manager, and then have nothing to give their id back to.
  static bool IsLive(const RVM_ResourceManagerBase* manager);
  // -1 passes through; otherwise the id must name an entry, whose count rises.
  virtual int Acquire(int id) = 0;
  // The first entry with this handle or name (ignoring case), its count raised; -1 when none.
  virtual int AcquireByHandle(const void* handle) = 0;
  virtual int AcquireByName(const char* name) = 0;
  // A new entry with count 1; its id.
  virtual int Add(void* handle, const char* name, const char* secondName) = 0;
  // 1 when the entry went away (the caller releases the device object), 0 while others hold it.
  virtual int Unacquire(int id) = 0;
  virtual void* GetHandle(int id) = 0;
  virtual bool IsValidId(int id) = 0;
  virtual int GetRefCount(int id) = 0;
  virtual RVM_Resource* GetEntry(int position) = 0;
  virtual int GetCount() = 0;
};

template <class Entry>
class RVM_ResourceManagerTemplate : public RVM_ResourceManagerBase {
 public:
  int Acquire(int id) override {
    if (id == -1) return -1;
    Entry* entry = entries.GetSlot(id);
    if (!entry) Error("Invalid ID number in Acquire:%i", id);
    ++entry->referenceCount;
    return id;
  }
  int AcquireByHandle(const void* handle) override {
    for (int i = 0; i < entries.GetCount(); ++i) {
      Entry* entry = entries.GetAt(i);
      if (entry->handle == handle) {
        ++entry->referenceCount;
        return entries.GetIdAt(i);
      }
    }
    return -1;
  }
  int AcquireByName(const char* name) override {
    if (!name || !*name) Error("Invalid file name in Acquire!");
    for (int i = 0; i < entries.GetCount(); ++i) {
      Entry* entry = entries.GetAt(i);
      if (entry->name.EqualsNoCase(name)) {
        ++entry->referenceCount;
        return entries.GetIdAt(i);
      }
    }
    return -1;
  }
  int Add(void* handle, const char* name, const char* secondName) override {
    Entry entry;
    entry.handle = handle;
    entry.name = name ? name : "";
    entry.secondName = secondName ? secondName : "";
    return entries.Add(entry);
  }
  int Unacquire(int id) override {
    if (id == -1) return 1;
    Entry* entry = entries.GetSlot(id);
    if (!entry) Error("Invalid ID number in Unacquire");
    if (--entry->referenceCount > 0) return 0;
    entries.Delete(id);
    return 1;
  }
  void* GetHandle(int id) override {
    Entry* entry = entries.GetSlot(id);
    return entry ? entry->handle : nullptr;
  }
  bool IsValidId(int id) override { return entries.GetSlot(id) != nullptr; }
  int GetRefCount(int id) override {
    Entry* entry = entries.GetSlot(id);
    return entry ? entry->referenceCount : 0;
  }
  RVM_Resource* GetEntry(int position) override { return entries.GetAt(position); }
  int GetCount() override { return entries.GetCount(); }
  // The entry of an id, with its own type (null for none).
  Entry* GetSlot(int id) { return entries.GetSlot(id); }
  // Replaces the device object of an entry in place (recreation after a reset).
  void SetHandle(int id, void* handle) {
    if (Entry* entry = entries.GetSlot(id)) entry->handle = handle;
  }

 private:
  DynaMem<Entry, 4, 1> entries;
};

using RVM_ImageResourceManager = RVM_ResourceManagerTemplate<RVM_ImageResource>;
using RVM_PlainResourceManager = RVM_ResourceManagerTemplate<RVM_Resource>;

// The base of engine objects that refer to a managed resource.
class RVM_ResourceBase : public RVM_Base {
 public:
  virtual bool IsValid() const {
    return manager && manager->IsValidId(resourceId) && manager->GetHandle(resourceId) != nullptr;
  }
  int32_t resourceId = -1;
  RVM_ResourceManagerBase* manager = nullptr;
};
