#pragma once
// The link of a lit element to the light cache that the level view's element lighting keeps
// for it. A copied element starts without one: its lights are gathered anew.

#include <memory>

struct VSD_LightCache;

struct LightCacheRef {
  LightCacheRef() = default;
  LightCacheRef(const LightCacheRef&) {}
  LightCacheRef& operator=(const LightCacheRef&) { return *this; }
  void Invalidate() { cache.reset(); }
  std::shared_ptr<VSD_LightCache> cache;
};
