#pragma once
// Textures named once in "cfg/texCatalogue.cfg" and created on their first lookup.

#include "core/SearchTree.h"
#include "core/String.h"
#include "engine/gfx/RVM_Base.h"
#include "engine/gfx/RVM_Texture.h"

class RVM_Gfx;

class RVM_TextureCatalogue : public RVM_Base {
 public:
  explicit RVM_TextureCatalogue(RVM_Gfx* gfx);
  RVM_TextureCatalogue(const RVM_TextureCatalogue&) = delete;
  RVM_TextureCatalogue& operator=(const RVM_TextureCatalogue&) = delete;
  ~RVM_TextureCatalogue();

  void Clear();
  // False when the name is present already (the first entry of a name wins).
  bool Add(const char* name, const char* file, int mipLevels);
  // Reads the catalogue file; the first occurrence of folderWord in each file name is
  // replaced by folder when both are given.
  void Load(const char* file, const char* folderWord = nullptr, const char* folder = nullptr);
  // The named texture, created on first use; null for an unknown name.
  RVM_Texture* Find(const char* name);
  int GetCount() const;

 private:
  struct Entry {
    RVM_Texture* texture;
    String file;
    int mipLevels;
  };

  RVM_Gfx* gfx;
  SearchTree<Entry*> entries;
  int count = 0;
};
