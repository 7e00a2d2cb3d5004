/*
 * Turns one world object into a few lines of text and fits the label's frame around them.
 * SetObject stores the object, has GenerateText write the lines and then sizes the label in steps,
 * because the height of the text depends on the width it is laid out in. Draw calls GenerateText
 * again when hovering changes the text colour. OnMouse passes a press of a world button to the
 * game controller as a click on the stored object and leaves the rest to the text viewer.
 */
#include "game/gui/ObjectNameGui.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/gui/RVM_Gui.h"
#include "game/control/Localisation.h"
#include "game/gui/GameWindowText.h"
#include "game/gui/ItemDragBase.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/objects/WorldElem.h"

namespace {

// The database key of an item kind's name line: the kinds with an equipment type only.
const char* ItemKindKey(int kind) {
  // A kind without an entry, such as 101, gives null, and GenerateText then leaves out the kind
  // line but still writes the name.
  switch (kind) {
    case 0: return "weapon";
    case 1: return "head";
    case 2: return "body";
    case 200: return "weapon_socket";
    case 201: return "head_socket";
    case 202: return "body_socket";
    default: return nullptr;
  }
}

// A null string becomes an empty one, because building a std::u16string from a null pointer is
// undefined behaviour.
std::u16string Text(const wString& text) { return text.CStr() ? text.CStr() : u""; }

}  // namespace

ObjectNameGui::ObjectNameGui() { SetName("ObjectNameGui"); }

void ObjectNameGui::GenerateText() {
  // Cleared before the null test, so a label whose object is gone ends up empty instead of keeping
  // the old name.
  ClearText();
  m_ScrollStart = -1.0;
  WorldElem* element = object.Get();
  if (!element) return;
  // An object that carries no item (a chest, a lever) is named as any other element; only a
  // carried item record of another kind is an internal error.
  if (element->GetType() != kElemItem || !element->itemRecord) {
    AddLine(element->GetDisplayName().CStr());
  } else if (auto* item = dynamic_cast<Item_KX*>(element->itemRecord); !item) {
    if (KorvexGameCtrl* ctrl = GetWindowGameCtrl())
      ctrl->Warning("internal error: dynamic_cast< Item_KX* > failed in GenerateText()");
  } else {
    const std::u16string tier = Text(GetItemTierColorMarkup(item->tier));
    if (const char* key = ItemKindKey(item->equipmentSlot)) {
      wString kind(key);
      GetDBText(kind, "ItemType", "content");
      AddLine((tier + Text(kind)).c_str());
    }
    const std::u16string name = Text(GetItemDisplayName(item));
    // A stack of 5 gives "5 " and the name without the tier's markup; a single item gives the
    // markup and the name. Slot 101 shows its count even when it is 1.
    if (item->count >= 2 || item->equipmentSlot == 101) {
      char count[16];
      std::snprintf(count, sizeof count, "%i ", item->count);
      std::u16string line;
      for (const char* c = count; *c; ++c) line += char16_t(*c);
      AddLine((line + name).c_str());
    } else {
      AddLine((tier + name).c_str());
    }
  }
  if (KorvexGameCtrl* ctrl = GetWindowGameCtrl(); ctrl && ctrl->IsDeadHighlightTarget(element))
    AddLine(GetGuiText("multiplayer", "revive_info").CStr());
}

void ObjectNameGui::SetObject(WorldElem* element) {
  bool rebuild = false;
  // The same item with a new count, say 5 down to 4, must rebuild although the element is
  // unchanged; otherwise the early return below would keep the old number.
  if (element && element->GetType() == kElemItem && element->itemRecord &&
      element->itemRecord->count != shownCount) {
    shownCount = element->itemRecord->count;
    rebuild = true;
  }
  if (element == object.Get() && !rebuild) return;
  object = element;
  GenerateText();
  const RVM_Point screen = m_Gui ? m_Gui->GetScreenSize() : RVM_Point{1024, 768};
  const int borders = int(m_Top.GetImageHeight()) + int(m_Bottom.GetImageHeight());
  // The width starts at a quarter of the screen so that the layout has a line width to work with.
  // At 1024 x 768 that is 256; FitHeight then gets 19 as extra, and the last step narrows the
  // label to the text, its margins and 7 more.
  SetSize(int(0.25f * float(screen.x)), borders);
  FitHeight(int(0.025f * float(screen.y)), borders);
  SetSize(int(m_TotalWidth) + m_MarginLeft + m_MarginRight - int(-0.01f * float(screen.y)), GetSize().y);
}

void ObjectNameGui::FitHeight(int extra, int minimum) {
  if (NeedsLayout()) Layout();
  const int height = extra + int(m_TotalHeight) + m_MarginTop + m_MarginBottom;
  // With a minimum of 40, a needed height of 30 gives 40, 300 stays 300 and 700 is cut to 500.
  SetSize(GetSize().x, height >= minimum ? std::min(height, 500) : minimum);
}

RVM_GuiField* ObjectNameGui::OnMouse(int button, int kind, int x, int y) {
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  const bool worldButton = ctrl && (button == ctrl->primaryButton || button == ctrl->secondaryButton ||
                                    button == ctrl->skillActionButton);
  if (kind == kPress && object.Get() && worldButton) {
    // As if the object itself had been clicked: the label under the mouse does not count as
    // a window that takes the click from the world.
    ctrl->SetHoveredElement(object.Get());
    ctrl->OnWorldClick(button, true);
    return nullptr;
  }
  return RVM_GuiTextViewerTmp<RVM_GuiTexFieldScaleable>::OnMouse(button, kind, x, y);
}

void ObjectNameGui::Draw() {
  const uint32_t colour = IsVisible() && IsMouseOver(true) ? kHoverColour : kNormalColour;
  // The text is rebuilt just on the frame where the hover state flips, not on each frame.
  if (colour != textColour) {
    textColour = colour;
    SetColour(colour);
    SetScale(1.0f);
    GenerateText();
  }
  RVM_GuiTextViewerTmp<RVM_GuiTexFieldScaleable>::Draw();
}
