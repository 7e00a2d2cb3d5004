#pragma once
// A scrolling container: fields added to it go onto a content field that may be larger than
// the container; a horizontal and a vertical slider appear when the content does not fit,
// their values being the scroll offsets in pixels. The content is drawn clipped to the
// container through the viewport.

#include "engine/gui/RVM_GuiField.h"
#include "engine/gui/RVM_GuiSliderEx.h"

template <class Base>
class RVM_GuiScrollFieldTmp : public Base {
 public:
  RVM_GuiScrollFieldTmp();

  // Children go onto the content.
  int AddChild(RVM_GuiField* child) override;
  void SetSize(int w, int h) override;
  void Draw() override;

  // The content's size without the sliders' parts that SetContentSize added.
  RVM_Point GetContentSize();
  // Shows the sliders the content needs, sets their ranges, places and sizes them and sizes
  // the content; owners call it after filling the content.
  void SetContentSize(int width, int height);
  // Has the ranges recomputed at the next draw.
  void SetDirty() { m_Dirty = 1; }
  void SetGaps(int x, int y) {
    m_GapX = x;
    m_GapY = y;
  }
  RVM_GuiSliderEx& GetHScroll() { return m_HScroll; }
  RVM_GuiSliderEx& GetVScroll() { return m_VScroll; }
  RVM_GuiField& GetContent() { return m_Content; }

 protected:
  RVM_GuiSliderEx m_HScroll;
  RVM_GuiSliderEx m_VScroll;
  RVM_GuiField m_Content;
  int m_Dirty = 0;
  int m_GapX = 0, m_GapY = 0;
};

extern template class RVM_GuiScrollFieldTmp<RVM_GuiField>;
