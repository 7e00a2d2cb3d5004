/*
 * Maps names to texture files and puts off creating a texture until Find first asks for it. Load
 * reads pairs of the form "name" = "file" and passes them to Add, which stores the file name with
 * a null texture. Find fills that pointer on the first lookup and returns the same texture
 * afterwards. The catalogue owns its textures, so a pointer from Find is good only until Clear or
 * the destructor runs.
 */
#include "engine/gfx/RVM_TextureCatalogue.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/TextDataFileReader.h"
#include "engine/gfx/RVM_Gfx.h"

RVM_TextureCatalogue::RVM_TextureCatalogue(RVM_Gfx* owner) : gfx(owner) { SetName("RVM_TextureCatalogue"); }

RVM_TextureCatalogue::~RVM_TextureCatalogue() { Clear(); }

void RVM_TextureCatalogue::Clear() {
  entries.ResetIterator();
  while (Entry** entry = entries.GetNext()) {
    // The tree holds bare pointers, so the texture and its entry have to be deleted here before
    // the tree itself is emptied.
    delete (*entry)->texture;
    delete *entry;
  }
  entries.Clear();
  count = 0;
}

int RVM_TextureCatalogue::GetCount() const { return count; }

bool RVM_TextureCatalogue::Add(const char* name, const char* file, int mipLevels) {
  if (!name || !name[0] || entries.Find(name)) return false;
  Entry** slot = entries.Insert(name);
  if (!slot) return false;
  *slot = new Entry{nullptr, String(file ? file : ""), mipLevels};
  ++count;
  // A missing file only warns: the entry stays and counts, and Find looks for the file again when
  // it creates the texture.
  if (gfx->FindTextureFile(file ? file : "").IsEmpty()) Warning("Texture file not found: '%s'", file ? file : "");
  return true;
}

void RVM_TextureCatalogue::Load(const char* file, const char* folderWord, const char* folder) {
  TextDataFileReader reader;
  if (!reader.Load(file)) return;
  bool nameSeen = false;
  String name;
  TextDataFileReader::Token token;
  for (;;) {
    reader.SkipSpaces();
    if (reader.ReadWord(token) != 0) break;
    if (token[0] == ';') {
      reader.GotoNextLine();
      nameSeen = false;
    } else if (token[0] == '"') {
      reader.StepBack();
      String text;
      if (reader.ReadQuotedString(text) != 0) {
        nameSeen = false;
      } else if (nameSeen) {
        if (folderWord && folder) {
          std::string path = text.CStr();
          size_t at = path.find(folderWord);
          if (at != std::string::npos) path.replace(at, std::strlen(folderWord), folder);
          text = path.c_str();
        }
        Add(name.CStr(), text.CStr(), 1);
        nameSeen = false;
      } else {
        name = text;
        if (const int c = SearchTree<Entry*>::OutOfRangeCharacter(name.CStr()))
          reader.Error("Character in name string out of range: %i at line %i", c, reader.GetCurrentLine() + 1);
        reader.SkipSpaces();
        if (reader.ReadWord(token) != 0) break;
        if (token[0] == ';') {
          reader.GotoNextLine();
          nameSeen = false;
        } else {
          // Only a lone "=" ties the name to the next quoted string; after any other word that
          // string is taken as a new name.
          nameSeen = token[0] == '=' && token[1] == 0;
          // A quoted file right after the "=" is read by the next round.
          if (token[0] == '"') reader.StepBack();
        }
      }
    }
  }
}

RVM_Texture* RVM_TextureCatalogue::Find(const char* name) {
  Entry** slot = name ? entries.Find(name) : nullptr;
  if (!slot) return nullptr;
  Entry* entry = *slot;
  if (!entry->texture) {
    entry->texture = new RVM_Texture;
    String path = gfx->FindTextureFile(entry->file.CStr());
    if (path.IsEmpty()) {
      gfx->CreateTexture(entry->texture, 4, 4, 4, -1, 1);
      D3DLOCKED_RECT locked;
      entry->texture->LockRect(locked);
      // Without a file the texture becomes a 4 by 4 opaque grey, 150 in each colour channel. Rows
      // are stepped by Pitch, which may be wider than the 16 bytes of four pixels.
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF969696u;
      entry->texture->UnlockRect();
    } else {
      gfx->LoadTexture(entry->texture, path.CStr(), 0, -1, -1, entry->mipLevels);
    }
  }
  return entry->texture;
}
