#include "game/gui/InventoryGui.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "game/gui/GuiResources.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/dinput/ScanCodes.h"
#include "world/creatures/CreatureObj.h"

namespace {

// Equipment kinds (the item's equipment type) that scrapping takes.
bool CanBeScrapped(const ItemBase* item) {
  switch (item->equipmentSlot) {
    case 0: case 1: case 2: case 200: case 201: case 202: return true;
    default: return false;
  }
}

bool IsAnyShiftDown() {
  return g_Gui && (g_Gui->IsKeyDown(platform::DIK_LSHIFT) || g_Gui->IsKeyDown(platform::DIK_RSHIFT));
}

// The socket overlays by footprint (2 x 2 helmet, 2 x 3 armour, 3 x 2 weapon) and filled
// socket count: helmet 1-2, armour 1-3, weapon 1-2, loaded together and kept for the run.
struct SocketUpgradeIcons {
  RVM_Texture textures[7];
  bool loaded = false;
};

SocketUpgradeIcons& TheSocketUpgradeIcons() {
  static SocketUpgradeIcons* icons = new SocketUpgradeIcons();
  return *icons;
}

RVM_Texture* SocketOverlay(int w, int h, int sockets) {
  int first = 0, most = 2;
  if (w == 2 && h == 2) first = 0;
  else if (w == 2 && h == 3) first = 2, most = 3;
  else if (w == 3 && h == 2) first = 5;
  else return nullptr;
  SocketUpgradeIcons& icons = TheSocketUpgradeIcons();
  if (!icons.loaded) LoadSocketUpgradeIcons();
  RVM_Texture& texture = icons.textures[first + std::min(sockets, most) - 1];
  return texture.HasData() ? &texture : nullptr;
}

// The corner of socket box i of count along a side of length span: from the far end (i = 0)
// toward the near one. A single box sits at the far end (no division by zero).
int SocketBoxOffset(int span, int i, int count) {
  if (count <= 1) return span - 50;
  return int(double(span - 50) * (1.0 - double(i) / double(count - 1)));
}

void DrawSocketedItems(const Item_KX& item, int left, int top, int right, int bottom) {
  GameCtrl* ctrl = g_GameCtrl;
  if (!ctrl) return;
  for (int i = 0; i < item.socketItems.GetCount(); ++i) {
    RVM_Texture* icon = ctrl->GetItemIcon(item.socketItems.GetAt(i)->CStr());
    if (!icon || !icon->HasData()) continue;
    int x, y;
    if (item.dimX == 2 && item.dimY == 3) {
      x = right - 50;
      y = top + SocketBoxOffset(bottom - top, i, item.dimY);
    } else {
      x = left + SocketBoxOffset(right - left, i, item.dimX);
      y = bottom - 50;
    }
    GuiDrawTexture(g_Gfx, *icon, x, y, x + 50, y + 50, 0xFFFFFFFFu);
  }
}

}  // namespace

void LoadSocketUpgradeIcons() {
  SocketUpgradeIcons& icons = TheSocketUpgradeIcons();
  icons.loaded = true;
  struct Kind {
    const char* format;
    int count;
  } const kinds[] = {{"graphics\\gui\\ui_socket_helmet_upgrade%i.png", 2},
                     {"graphics\\gui\\ui_socket_armor_upgrade%i.png", 3},
                     {"graphics\\gui\\ui_socket_weapon_upgrade%i.png", 2}};
  int slot = 0;
  for (const Kind& kind : kinds) {
    for (int n = 1; n <= kind.count; ++n, ++slot) {
      String name;
      name.Format(kind.format, n);
      LoadOptionalTexture(icons.textures[slot], name.CStr());
    }
  }
}

void DrawItemIcon(ItemBase* item, bool showCount, bool showSockets, int alpha, int x0, int y0, int x1, int y1) {
  if (!item || !item->picture || !item->picture->HasData() || !g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  RVM_Texture& texture = *item->picture;
  const float tw = texture.GetImageWidth(), th = texture.GetImageHeight();
  if (tw <= 0.0f || th <= 0.0f) return;
  if (item == GetDraggedEquipmentItem()) alpha = 200;
  g_Gfx->SetTextureFactor(uint32_t(std::clamp(alpha, 0, 255)));

  // Fit into the rectangle, keeping the icon's proportions.
  const float sx = float(x1 - x0) / tw, sy = float(y1 - y0) / th;
  int left = x0, top = y0, right = x1, bottom = y1;
  if (sy > sx) {
    const int h = int(th * sx);
    top = y0 + (y1 - y0 - h) / 2;
    bottom = top + h;
  } else {
    const int w = int(tw * sy);
    left = x0 + (x1 - x0 - w) / 2;
    right = left + w;
  }
  // An icon would grow to twice its size or more: it is drawn at its own size, centred.
  if (int(right - left) / int(tw) >= 2) {
    left = (x0 + x1) / 2 - int(tw) / 2;
    top = (y0 + y1) / 2 - int(th) / 2;
    right = left + int(tw);
    bottom = top + int(th);
  }
  const auto channel = [](float c) { return uint32_t(std::clamp(c, 0.0f, 1.0f) * 255.0f); };
  const uint32_t colour =
      0xFF000000u | channel(item->picCol[0]) << 16 | channel(item->picCol[1]) << 8 | channel(item->picCol[2]);
  if (item->mirrorImg) GuiDrawTexture(g_Gfx, texture, right, top, left, bottom, colour);
  else GuiDrawTexture(g_Gfx, texture, left, top, right, bottom, colour);

  const auto* game = dynamic_cast<const Item_KX*>(item);
  if (showSockets && game && game->GetSocketCount() > 0) {
    if (RVM_Texture* overlay = SocketOverlay(item->dimX, item->dimY, game->GetSocketCount()))
      GuiDrawTexture(g_Gfx, *overlay, left, top, right, bottom, 0xFFFFFFFFu);
    DrawSocketedItems(*game, left, top, right, bottom);
  }
  if (showCount && item->maxStack > 1) {
    GuiTextScope text(g_Gfx, FindStyleFont("Medium"), 1.0f, 0xFFFFFFFFu, 0);
    g_Gfx->PrintfRight(x1, y0, "%i", item->count);
  }
  g_Gfx->SetTextureFactor(255);
}

// --- InventoryGui ------------------------------------------------------------------------------

InventoryGui::InventoryGui() { SetName("InventoryGui"); }

bool InventoryGui::HasGrid() const {
  if (!inventory) return false;
  int w = 0, h = 0;
  inventory->GetGridSize(w, h);
  if (w > 0 && h > 0) return true;
  // A data mistake (an inventory window on an inventory without cells) shows nothing rather
  // than ending the game.
  if (!gridWarned) {
    gridWarned = true;
    const_cast<InventoryGui*>(this)->Warning("Inventories without a grid can not be shown (%i x %i cells)", w, h);
  }
  return false;
}

void InventoryGui::GetCellSize(float& cw, float& ch) const {
  cw = ch = 0.0f;
  if (!inventory) return;
  int w = 0, h = 0;
  inventory->GetGridSize(w, h);
  if (w <= 0 || h <= 0) return;
  const RVM_Point size = GetSize();
  cw = float(size.x) / float(w);
  ch = float(size.y) / float(h);
}

bool InventoryGui::PixelToCell(int x, int y, int& cx, int& cy) const {
  float cw, ch;
  GetCellSize(cw, ch);
  if (cw <= 0.0f || ch <= 0.0f) return false;
  cx = int(std::floor(float(x) / cw));
  cy = int(std::floor(float(y) / ch));
  return IsCellUsable(cx, cy);
}

int InventoryGui::ItemAtCell(int cx, int cy) const {
  if (!inventory) return -1;
  int w = 0, h = 0;
  inventory->GetGridSize(w, h);
  if (w <= 0) return -1;
  for (int i = 0; i < inventory->GetCount(); ++i) {
    const ItemBase* item = inventory->GetItem(i);
    if (!item || item->gridPos < 0) continue;
    const int x0 = item->gridPos % w, y0 = item->gridPos / w;
    if (cx >= x0 && cx < x0 + item->dimX && cy >= y0 && cy < y0 + item->dimY) return i;
  }
  return -1;
}

void InventoryGui::Draw() {
  if (!inventory) return;
  WorldElem* owner = inventory->GetOwner();
  if (owner && owner->IsDead()) {
    if (KorvexGameCtrl* ctrl = GetWindowGameCtrl(); ctrl && ctrl->GetHand().GetCount() > 0) ctrl->DropHandItemIntoWorld();
    scrapMode = false;
  } else if (scrapMode && g_Gui) {
    g_Gui->SetCursor(3);
  }
  if (!HasGrid()) return;
  // The item under the cursor asks for the item information panel.
  if (RVM_Gui* gui = GetGui() ? GetGui() : g_Gui) {
    const RVM_Point mouse = gui->GetMousePos();
    const RVM_Rect area = GetScreenRect();
    int cx = 0, cy = 0;
    const int position = PixelToCell(mouse.x - area.left, mouse.y - area.top, cx, cy) ? ItemAtCell(cx, cy) : -1;
    KorvexGameCtrl* ctrl = GetWindowGameCtrl();
    if (ItemBase* item = position >= 0 ? inventory->GetItem(position) : nullptr; item && ctrl)
      ctrl->UpdateItemMouseOver(item, dynamic_cast<CreatureObj*>(owner), mode == 1, priceFactor, float(mouse.x),
                         float(mouse.y));
  }
  if (g_Gfx && g_Gfx->IsDeviceCreated()) {
    int w = 0, h = 0;
    inventory->GetGridSize(w, h);
    float cw, ch;
    GetCellSize(cw, ch);
    const RVM_Rect screen = GetScreenRect();
    for (int i = 0; i < inventory->GetCount(); ++i) {
      ItemBase* item = inventory->GetItem(i);
      if (!item || item->gridPos < 0 || item->GetGoldValue() > 0 || !item->picture) continue;
      const int x0 = int(float(item->gridPos % w) * cw) + screen.left;
      const int y0 = int(float(item->gridPos / w) * ch) + screen.top;
      const int x1 = x0 + int(float(item->dimX) * cw), y1 = y0 + int(float(item->dimY) * ch);
      const int iw = int(item->picture->GetImageWidth()), ih = int(item->picture->GetImageHeight());
      const int left = int(float(x0 + x1) * 0.5f - float(iw) * 0.5f);
      const int top = int(float(y0 + y1) * 0.5f - float(ih) * 0.5f);
      DrawItemIcon(item, true, true, 255, left, top, left + iw, top + ih);
    }
    g_Gfx->SetTextureFactor(255);
  }
  RVM_GuiField::Draw();
}

RVM_GuiField* InventoryGui::OnMouse(int button, int kind, int x, int y) {
  WorldElem* owner = GetInventoryOwner();
  if (inventory && owner && !owner->IsDead() && GetWindowGameCtrl() && kind == kPress) {
    if (!IsEquipmentItemDragged()) {
      if (button == 1) UseItemAt(x, y);
      else if (button == 0) PickUpAt(x, y);
    } else if (button == 0) {
      DropHeldItem(x, y);
    }
  }
  return RVM_GuiField::OnMouse(button, kind, x, y);
}

void InventoryGui::UseItemAt(int x, int y) {
  int cx, cy;
  if (!PixelToCell(x, y, cx, cy)) return;
  const int position = ItemAtCell(cx, cy);
  if (position < 0) return;
  if (onUse && onUse(this, position, onUseArgument) != 1) return;
  GetWindowGameCtrl()->UseInventoryItem(inventory->GetItem(position), inventory->GetSlotIndexAt(position));
  PlayWindowSound("gui_use_object");
}

void InventoryGui::PickUpAt(int x, int y) {
  const bool scrapping = scrapMode;
  // Every left press switches the scrap mode off, whatever it hits.
  scrapMode = false;
  int cx, cy;
  if (!PixelToCell(x, y, cx, cy)) return;
  const int position = ItemAtCell(cx, cy);
  if (position < 0) return;
  ItemBase* item = inventory->GetItem(position);
  if (scrapping) {
    if (CanBeScrapped(item)) ScrapItem(position);
    return;
  }
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  if (mode == 0) {
    ctrl->RemoveInventoryItem(inventory.Get(), position, mode);
  } else if (ItemBase* copy = CloneItem(item)) {
    // A trader's item stays where it is: the hand carries a copy.
    ctrl->TakeItemIntoHand(copy, mode, dynamic_cast<CreatureObj*>(GetInventoryOwner()));
  }
}

void InventoryGui::ScrapItem(int position) {
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  WorldElem* owner = GetInventoryOwner();
  ItemBase* item = inventory->GetItem(position);
  const int oldPlace = item->gridPos;
  inventory->RemoveItem(position, -1, false);
  owner->OnInventoryChanged();
  PlayWindowSound("gui_scrap_object");
  ItemBase* created = ctrl->CreateTreasure("Scrapping", owner, 1.0f, float(ctrl->GetAreaLevel(0.5f)) + 2.0f, true, 1,
                                           -1, 1.0f, -1.0f, 0.0f);
  if (!created) {
    // Nothing came of it: the item goes back where it was.
    if (inventory->AddItem(item) >= 0) {
      if (inventory->IndexOf(item) >= 0) item->gridPos = oldPlace;
    } else {
      ctrl->DropItem(item, nullptr, owner, 0.0f, 0.0f, 0.0f);
      DeleteItem(item);
    }
    return;
  }
  if (created->itemId.EqualsNoCase("it_scrap")) created->value.value += std::trunc(item->value.value * 0.9f);
  DeleteItem(item);
}

void InventoryGui::DropHeldItem(int x, int y) {
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  const KorvexGameCtrl::ItemDragRecord& drag = ctrl->GetItemDrag();
  Inventory* hand = drag.hand.Get();
  ItemBase* held = GetDraggedEquipmentItem();
  if (!hand || !held) {
    EndDrag(false);
    PlayWindowSound("GuiError");
    return;
  }
  if (hand == inventory.Get()) {
    EndDrag(false);
    return;
  }
  // The held item is placed by its centre.
  float cw, ch;
  GetCellSize(cw, ch);
  const int px = std::max(0, x - int(float(held->dimX) * 0.5f * cw) + int(cw * 0.5f));
  const int py = std::max(0, y - int(float(held->dimY) * 0.5f * ch) + int(ch * 0.5f));
  int cx, cy;
  if (!PixelToCell(px, py, cx, cy)) {
    EndDrag(false);
    PlayWindowSound("GuiError");
    return;
  }
  WorldElem* owner = GetInventoryOwner();
  CreatureObj* source = drag.source.Get();
  // Between inventories of one owner the whole stack moves and Shift splits one off; between
  // owners (buying and selling) one piece moves and Shift moves the whole stack.
  const bool split = (static_cast<WorldElem*>(source) != owner) != IsAnyShiftDown();

  if (mode == 1) {
    // Selling to the trader: what is sold is not added to the stock.
    const int sourceMode = drag.value;
    if (held->IsQuestOrLinked()) {
      PlayWindowSound("GuiError");
    } else if (static_cast<WorldElem*>(source) == owner) {
      ctrl->ClearItemDrag();  // the trader's own copy comes back
    } else if (split) {
      SettleTrade(held, sourceMode, source, 1);
      if (--held->count <= 0) ctrl->ClearItemDrag();
    } else {
      SettleTrade(held, sourceMode, source, -1);
      ctrl->ClearItemDrag();
    }
    return;
  }
  if (inventory->CanPlaceAt(held, nullptr, cx, cy)) DropOnFreePlace(held, cx, cy, split);
  else DropOntoItem(held, cx, cy, split);
}

bool InventoryGui::AddPieceAt(ItemBase* held, int place, bool atPlace) {
  const KorvexGameCtrl::ItemDragRecord& drag = GetWindowGameCtrl()->GetItemDrag();
  ItemBase* piece = CloneItem(held);
  if (!piece) return false;
  piece->count = 1;
  SmartPtr<ItemBase> added(piece);
  if (inventory->AddItem(piece) < 0) {
    DeleteItem(piece);
    return false;
  }
  if (atPlace && added.Get() && inventory->IndexOf(piece) >= 0) piece->gridPos = place;
  // Affordable (tested before), so the payment goes through.
  SettleTrade(held, drag.value, drag.source.Get(), 1);
  --held->count;
  return true;
}

bool InventoryGui::MoveHeldStack(ItemBase* held, int place) {
  ItemBase* rest = nullptr;
  if (!MoveHeldAndPay(held, &rest)) return false;
  if (rest && inventory->IndexOf(rest) >= 0) rest->gridPos = place;
  return true;
}

void InventoryGui::DropOnFreePlace(ItemBase* held, int cx, int cy, bool split) {
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  const KorvexGameCtrl::ItemDragRecord& drag = ctrl->GetItemDrag();
  WorldElem* owner = GetInventoryOwner();
  int w = 0, h = 0;
  inventory->GetGridSize(w, h);
  const int place = cy * w + cx;
  const bool one = split && held->count > 1;
  if (!CanAffordTrade(drag.source.Get(), held, drag.value, one ? 1 : -1)) {
    ctrl->ClearItemDrag();  // a trader's copy that cannot be paid for
    PlayWindowSound("GuiError");
    return;
  }
  if (owner->GetAcceptableCount(held) <= 0) return;
  if (one) {
    AddPieceAt(held, place, true);
    return;
  }
  MoveHeldStack(held, place);
  // Whatever did not move stays in the hand; an empty hand ends the drag.
  EndDrag(false);
}

void InventoryGui::DropOntoItem(ItemBase* held, int cx, int cy, bool split) {
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  const KorvexGameCtrl::ItemDragRecord& drag = ctrl->GetItemDrag();
  CreatureObj* source = drag.source.Get();
  const int sourceMode = drag.value;
  WorldElem* owner = GetInventoryOwner();
  int w = 0, h = 0;
  inventory->GetGridSize(w, h);
  const int place = cy * w + cx;
  // The first item under the held item's footprint, column by column.
  int target = -1;
  for (int i = 0; i < held->dimX && target < 0; ++i)
    for (int j = 0; j < held->dimY && target < 0; ++j) target = ItemAtCell(cx + i, cy + j);
  if (target < 0) return;  // the footprint leaves the grid or meets a blocked cell
  ItemBase* other = inventory->GetItem(target);
  const bool one = split && held->count > 1;
  // The test counts the pieces that are in fact traded.
  if (!CanAffordTrade(source, held, sourceMode, one ? 1 : -1)) {
    ctrl->ClearItemDrag();
    PlayWindowSound("GuiError");
    return;
  }

  if (ctrl->CanApplyToSocket(other, held)) {
    PutHeldIntoSocket(other, held);
    return;
  }
  if (!inventory->CanPlaceAt(held, other, cx, cy)) return;

  const bool stacks = held->IsStackableWith(*other) && other->count < other->maxStack;
  if (one) {
    if (!stacks || owner->GetAcceptableCount(held) <= 0 || !AddPieceAt(held, place, false))
      PlayWindowSound("GuiError");
    return;
  }

  // Swap or stack. For a swap the item under the held one steps aside first (held here).
  const int otherPlace = other->gridPos;
  if (!stacks) {
    inventory->RemoveItem(target, -1, false);
    owner->OnInventoryChanged();
  }
  const auto putBack = [&] {
    if (stacks) return;
    if (inventory->AddItem(other) < 0) {
      // No room after all: rather at the owner's feet than lost.
      ctrl->DropItem(other, nullptr, owner, 0.0f, 0.0f, 0.0f);
      DeleteItem(other);
    } else if (inventory->IndexOf(other) >= 0) {
      other->gridPos = otherPlace;
    }
  };
  SmartPtr<ItemBase> tracked(held);
  if (owner->GetAcceptableCount(held) <= 0 || !MoveHeldStack(held, place)) {
    putBack();
    return;
  }
  ItemBase* rest = tracked.Get();
  const bool placed = rest && inventory->IndexOf(rest) >= 0;
  EndDrag(false);
  if (stacks) {
    // What did not fit onto the other stack goes back into the hand.
    if (placed) ctrl->RemoveInventoryItem(inventory.Get(), ListPosition(*inventory, rest), mode);
  } else if (placed) {
    ctrl->TakeItemIntoHand(other, mode, dynamic_cast<CreatureObj*>(owner));
  } else {
    putBack();
  }
}

// --- InventoryGuiEx ----------------------------------------------------------------------------

InventoryGuiEx::InventoryGuiEx() {
  AddChild(&grid);
  grid.inventory = &items;
}

InventoryGuiEx::~InventoryGuiEx() {
  // The view's inventory only refers to the source's items: they are not its to delete.
  items.Clear(false);
}

void InventoryGuiEx::SetSource(Inventory* inventory) {
  source = inventory;
  items.SetOwner(inventory ? inventory->GetOwner() : nullptr);
  Update();
}

void InventoryGuiEx::SetFilter(FilterFunction function, void* argument) {
  filter = function;
  filterArgument = argument;
  Update();
}

void InventoryGuiEx::Update() {
  if (!source || !filter) return;
  items.Clear(false);
  std::vector<ItemBase*> shown;
  for (int i = 0; i < source->GetCount(); ++i) {
    ItemBase* item = source->GetItem(i);
    if (item && filter(item, filterArgument)) shown.push_back(item);
  }
  const auto rank = [](const ItemBase* item) {
    switch (item->equipmentSlot) {
      case 1: return 0;    // head
      case 2: return 1;    // body
      case 0: return 2;    // weapon
      case 201: return 3;  // head socket
      case 202: return 4;  // body socket
      case 200: return 5;  // weapon socket
      default: return 6;
    }
  };
  std::stable_sort(shown.begin(), shown.end(), [&](const ItemBase* a, const ItemBase* b) {
    return rank(a) != rank(b) ? rank(a) < rank(b) : a->might < b->might;
  });
  // Each item gets an entry of its own at the first free place of the view's grid; the view
  // never merges them (they are the source's real items).
  for (ItemBase* item : shown) {
    const int place = items.FindFreeGridPlace(item);
    if (place < 0) continue;
    item->gridPos = place;
    items.entries.Add(SmartPtr<ItemBase>(item));
  }
}

void InventoryGuiEx::SetSize(int w, int h) {
  grid.SetSize(w, h);
  RVM_GuiField::SetSize(w, h);
}
