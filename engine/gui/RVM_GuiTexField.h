#pragma once
// A field that draws one texture over its rectangle. The texture shares its images with the
// texture it was given; the GUI manager's built-in drag image is one.

#include "engine/gui/RVM_GuiField.h"

class RVM_Texture;

class RVM_GuiTexField : public virtual RVM_GuiField {
 public:
  RVM_GuiTexField();
  ~RVM_GuiTexField() override;

  // Shares the given texture's images; a missing or invalid one releases the texture.
  void SetTexture(const RVM_Texture* texture);
  // Whether the field holds a valid texture, and its image size (0, 0 without).
  bool HasTexture() const;
  RVM_Point GetTextureSize() const;
  RVM_Texture* GetTexture() const { return m_Texture; }

  void Draw() override;
  virtual void DrawTexture();

 protected:
  RVM_Texture* m_Texture = nullptr;  // owned; shares its images with its source
};
