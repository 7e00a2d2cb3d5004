#pragma once
// A field that draws one texture over its rectangle, and follows the cursor while it is
// dragged. The texture shares its images with the texture it was given; the GUI manager's
// built-in drag image is one.

#include <string>

#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiField.h"

class RVM_GuiTexField : public virtual RVM_GuiField {
 public:
  RVM_GuiTexField();

  // Draws m_Texture over the screen rectangle in white.
  virtual void DrawTexture();
  void Draw() override;

  // Shares the given texture's images (a missing or invalid one releases the texture); with
  // resize the field takes the texture's size.
  void SetTexture(const RVM_Texture* texture, bool resize = false);
  // Gives the field the picture of the file, loaded when the field is first drawn while
  // visible, or asked for its texture, rather than now: a window that is never opened never
  // decodes its picture, one that was opened keeps it. The field takes the picture's size at once (read
  // from the file's header). The picture loads as it would now (the graphics object's
  // texture switch as it is now). False, the texture released and the size kept, when the
  // file's header cannot be read.
  bool SetTextureWhenShown(const char* name);
  // Draws neither the texture nor the window movement any more (children still draw).
  void HideTexture() { m_DrawTexture = 0; }
  void ShowTexture() { m_DrawTexture = 1; }
  // Whether the field holds a valid texture, and its image size (0, 0 without).
  bool HasTexture() const { return m_Texture.HasData() || !m_WaitingPicture.empty(); }
  RVM_Point GetTextureSize() const;
  RVM_Texture* GetTexture() {
    LoadWaitingPicture();
    return &m_Texture;
  }

  // While the window's moving flag is set, places it at its position at the drag start plus
  // the cursor's movement since the press of button 0.
  static void FollowDrag(RVM_GuiField& window);

 protected:
  // Loads the picture of SetTextureWhenShown now, when one waits.
  void LoadWaitingPicture();

  RVM_Texture m_Texture;
  int m_DrawTexture = 1;

 private:
  std::string m_WaitingPicture;
  RVM_Point m_WaitingPictureSize;
  int m_WaitingNoTextures = 0;
};
