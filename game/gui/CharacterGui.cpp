/*
 * Runs the hero's character window: it lays out the fields, binds them to one creature, refreshes
 * the shown values and draws a small 3D stage over the window. The constructor only links the
 * fields into a tree; BuildLayout gives them places and pictures, and SetCharacter supplies the
 * creature whose inventories the grid and the slots show. On each Draw the button clicks are
 * handled and the values rewritten before the window is painted, then the stage and last the
 * special item's icon go on top. Mouse drags change only previewYaw and the drag fields, which
 * DrawPreview reads through GetDisplayYaw.
 */
#include "game/gui/CharacterGui.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "core/NumericCast.h"
#include "core/Time.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "game/gui/GuiResources.h"
#include "game/gui/MenuWindowText.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// A text whose right edge lies at right.
void PlaceSheetRightText(RVM_GuiText& text, int right, int y, int w, int h, const char* font, const wString& content) {
  // The box is placed from its right end: right 464 with w 200 starts at 264, so a longer text
  // grows to the left.
  PlaceWindowText(text, right - w, y, w, h, font, 3, 4, content);
}

void SetSheetTip(RVM_GuiField& field, const char* key) { field.SetToolTip(GetGuiText("charattrib", key).CStr()); }

// A progress bar with its back picture (which sets its size; a missing one leaves the size)
// and its fill picture.
void LoadSheetBar(RVM_GuiProgressBar& bar, const char* back, const char* front) {
  RVM_Texture texture;
  // Without a back picture the bar's own texture is released, so a picture from an earlier call
  // does not stay.
  if (LoadOptionalTexture(texture, back)) bar.SetTexture(&texture, true);
  else bar.GetTexture()->Release();
  RVM_Texture fill;
  LoadOptionalTexture(fill, front);
  bar.SetFillTexture(&fill);
}

// The hover and pressed states share one picture, and the empty caption keeps text off the
// picture.
void SetSheetButtonTextures(RVM_GuiTexButton& button, RVM_Texture& normal, RVM_Texture& over) {
  button.SetNormalTexture(&normal, true);
  button.SetHoverTexture(&over);
  button.SetPressedTexture(&over);
  button.SetCaption(u"");
}

}  // namespace

// Sets up the parent links only. The special item's button and bar sit in their own panel inside
// the preview panel, so their positions are relative to it and UpdateSpecialItem can show or hide
// both through that one panel.
CharacterGui::CharacterGui() {
  SetName("CharacterGui");
  SetWindowLevel(0);
  AddChild(&inventoryGrid);
  AddChild(&headSlot);
  AddChild(&bodySlot);
  AddChild(&weaponSlot);
  for (RVM_GuiText* text : {&caption, &inventoryCaption, &moneyLabel, &moneyAmount, &classLabel, &characterName,
                            &attributeCaption, &advancePointsLabel, &advancePointsValue})
    AddChild(text);
  AttributeRows& r = rows;
  for (RVM_GuiField* field : std::initializer_list<RVM_GuiField*>{
           &r.experienceLabel, &r.experienceBar, &r.levelLabel, &r.levelValue, &r.weaponLabel, &r.weaponValue,
           &r.damageLabel, &r.damageValue, &r.healthLabel, &r.healthValue, &r.healthPlus, &r.shieldLabel,
           &r.shieldValue, &r.shieldPlus, &r.energyLabel, &r.energyValue, &r.energyPlus, &r.armourLabel,
           &r.armourValue})
    AddChild(field);
  AddChild(&scrapButton);
  AddChild(&previewPanel);
  previewPanel.AddChild(&specialItemPanel);
  specialItemPanel.AddChild(&specialItemButton);
  specialItemPanel.AddChild(&specialItemBar);
}

void CharacterGui::BuildLayout() {
  inventoryGrid.SetPos(60, 93);
  inventoryGrid.SetSize(300, 350);
  PlaceEquipmentSlots(headSlot, bodySlot, weaponSlot);

  PlaceWindowText(caption, 0, 30, 400, 30, "Big", 2, 4, GetGuiText("character", "caption"));
  caption.CenterX();
  PlaceWindowText(inventoryCaption, 52, 64, 200, 25, "Medium", 1, 4, GetGuiText("character", "inventory"));
  PlaceWindowText(moneyLabel, 0, 0, 0, 0, "Small", 3, 4, GetGuiText("character", "money"));
  // The label gets a box exactly as large as its text, because UpdateValues uses its width to set
  // it directly left of the digits. Its position stays open until then.
  const RVM_Point moneySize = moneyLabel.GetTextSize();
  moneyLabel.SetSize(moneySize.x, moneySize.y);
  PlaceSheetRightText(moneyAmount, 464, 64, 200, 25, "Medium", wString());
  // The label is given its own present text back, so a class name that SetCharacter has already
  // set survives the layout.
  PlaceWindowText(classLabel, 499, 64, 200, 25, "Small", 1, 4, classLabel.GetText());
  PlaceSheetRightText(characterName, 850, 64, 250, 25, "Medium", wString());
  PlaceWindowText(attributeCaption, 52, 452, 200, 25, "Medium", 1, 4, GetGuiText("character", "attribute"));
  PlaceWindowText(advancePointsLabel, 303, 452, 100, 25, "Small", 1, 4, GetGuiText("character", "advance_points"));
  // The box runs from 392 to 492, which puts its middle at 442.
  PlaceWindowText(advancePointsValue, 442 - 50, 452, 100, 25, "Medium", 2, 4, wString());

  AttributeRows& r = rows;
  PlaceWindowText(r.experienceLabel, 63, 489, 150, 25, "Small", 1, 4, GetGuiText("charattrib", "experience"));
  SetSheetTip(r.experienceLabel, "experienceinfo");
  LoadSheetBar(r.experienceBar, "graphics\\gui\\ui_load_01_back.png", "graphics\\gui\\ui_load_01_front.png");
  r.experienceBar.SetFillRect(0, 0, 75, 19);
  // The bar's right end lines up with the values below it at 260, so its size must be known first:
  // a bar 80 wide starts at 180.
  r.experienceBar.SetPos(260 - r.experienceBar.GetSize().x, 492);
  SetSheetTip(r.experienceBar, "experienceinfo");

  // Label, value, their x, the value's right edge, y, widths, value height, texts and tips.
  const struct {
    // References, so that the loop below changes the sheet's own fields and not copies of them.
    RVM_GuiText &label, &value;
    int x, right, y, w, valueHeight;
    const char *text, *tip;
  } lines[] = {
      {r.levelLabel, r.levelValue, 63, 260, 506, 150, 25, "level", "levelinfo"},
      {r.weaponLabel, r.weaponValue, 63, 260, 525, 150, 23, "weapon", "weaponinfo"},
      {r.damageLabel, r.damageValue, 63, 260, 543, 150, 25, "damage", "damageinfo"},
      {r.healthLabel, r.healthValue, 315, 433, 489, 100, 25, "health", "healthinfo"},
      {r.shieldLabel, r.shieldValue, 315, 433, 506, 100, 25, "shield", "shieldinfo"},
      {r.energyLabel, r.energyValue, 315, 433, 525, 100, 25, "energy", "energyinfo"},
      {r.armourLabel, r.armourValue, 315, 433, 543, 100, 25, "armour", "armourinfo"},
  };
  // Label and value boxes of a row overlap, but their texts start from opposite ends. For the
  // level row the label's box covers 63 to 213 and the value's 110 to 260. Both carry the same
  // tip, so it appears over either text.
  for (const auto& line : lines) {
    PlaceWindowText(line.label, line.x, line.y, line.w, 25, "Small", 1, 4, GetGuiText("charattrib", line.text));
    PlaceSheetRightText(line.value, line.right, line.y, line.w, line.valueHeight, "Small", wString());
    SetSheetTip(line.label, line.tip);
    SetSheetTip(line.value, line.tip);
  }

  LoadOptionalTexture(plusTexture, "graphics\\gui\\ui_button_plus.png");
  LoadOptionalTexture(plusOverTexture, "graphics\\gui\\ui_button_plus_over.png");
  const struct {
    RVM_GuiTexButton& button;
    int y;
    const char* tip;
  } plus[] = {{r.healthPlus, 491, "healthinfo"}, {r.shieldPlus, 508, "shieldinfo"}, {r.energyPlus, 527, "energyinfo"}};
  for (const auto& p : plus) {
    SetSheetButtonTextures(p.button, plusTexture, plusOverTexture);
    p.button.SetPos(433, p.y);
    SetSheetTip(p.button, p.tip);
  }

  LoadOptionalTexture(scrapTexture, "graphics\\gui\\ui_button_scrap.png");
  LoadOptionalTexture(scrapOverTexture, "graphics\\gui\\ui_button_scrap_over.png");
  SetSheetButtonTextures(scrapButton, scrapTexture, scrapOverTexture);
  scrapButton.SetToolTip(GetGuiText("character", "scrapping_overlay").CStr());

  previewPanel.SetPos(507, 94);
  previewPanel.SetSize(336, 480);
  LoadOptionalTexture(useTexture, "graphics\\gui\\ui_icon_teleporter.png");
  specialItemButton.SetNormalTexture(&useTexture, true);
  specialItemButton.SetHoverTexture(&useTexture);
  specialItemButton.SetPressedTexture(&useTexture);
  specialItemButton.SetCaption(u"");
  specialItemButton.SetPos(0, 0);
  // The size is read after the button has its picture, since the panel takes this size and is
  // placed by it in the lower right corner of the preview. A 64 x 64 picture gives x = 336 - 64 -
  // 5 = 267 and y = 480 - 64 - 6 = 410.
  const RVM_Point useSize = specialItemButton.GetSize();
  specialItemPanel.SetSize(useSize.x, useSize.y);
  specialItemPanel.SetPos(previewPanel.GetSize().x - useSize.x - 5, previewPanel.GetSize().y - useSize.y - 6);
  LoadSheetBar(specialItemBar, "graphics\\gui\\ui_icon_teleporter_load_back.png",
          "graphics\\gui\\ui_icon_teleporter_load_front.png");
  const RVM_Point barSize = specialItemBar.GetSize();
  // The fill covers the whole bar, so the size has to be read after the back picture is loaded.
  specialItemBar.SetFillRect(0, 0, barSize.x, barSize.y);
  specialItemBar.SetRelativePos(0.5f, 0.5f);
  specialItemPanel.Show(0);
  previewYaw = 0.0f;
}

// Equipment index 0 is the weapon, 1 the head and 2 the body; UpdateValues relies on the same 0
// for the weapon. The class name is looked up under "class_" plus the creature's cfgID, and a
// colon is added because the hero's name follows it on the same line.
void CharacterGui::SetCharacter(CreatureObj_KX* creature) {
  character = creature;
  if (creature) {
    String key;
    key.Format("class_%s", creature->cfgID.CStr());
    classLabel.SetText(wString((std::u16string(GetGuiText("character", key.CStr()).CStr()) + u":").c_str()));
    inventoryGrid.inventory = creature->GetInventory();
    headSlot.SetInventory(creature->GetEquipmentInventory(1));
    weaponSlot.SetInventory(creature->GetEquipmentInventory(0));
    bodySlot.SetInventory(creature->GetEquipmentInventory(2));
  }
  // This runs after the slots have received the new creature's inventories, so that the owner is
  // set on those and not on the ones shown before. A slot that has no inventory yet is passed
  // over.
  for (ItemHolderGui* slot : {&weaponSlot, &headSlot, &bodySlot}) {
    slot->infoOwner = creature;
    if (slot->inventory) slot->inventory->SetOwner(creature);
  }
  if (creature)
    for (ItemDragBase* window : std::initializer_list<ItemDragBase*>{&inventoryGrid, &weaponSlot, &headSlot, &bodySlot})
      window->priceFactor = creature->tradeRate;
}

void CharacterGui::Show(int show) {
  if (g_Gui && g_Gui->GetDragSource() != 0) return;
  if (show) {
    // A drag that was cut off by closing the window must not go on when it opens again, as
    // GetDisplayYaw would keep adding the cursor's distance.
    dragging = 0;
    previewYaw = 0.0f;
  } else {
    // Scrap mode is switched through the InventoryGui class and not through this window's grid, so
    // it would outlast the closed window if it were not ended here.
    InventoryGui::SetScrapMode(false);
  }
  RVM_GuiTexFieldEx::Show(show);
}

// Follows only the start and the end of a left drag; between them GetDisplayYaw reads the cursor
// itself. Every event is passed on to the base class afterwards, including those used here.
RVM_GuiField* CharacterGui::OnMouse(int button, int kind, int x, int y) {
  if (button == 0) {
    const RVM_Rect panel = previewPanel.GetRect();
    if (kind == kDragStart && x >= panel.left && x < panel.right && y >= panel.top && y < panel.bottom) {
      dragging = 1;
      dragStartX = dragEndX = x;
      dragStartY = dragEndY = y;
    } else if (dragging && (kind == kDrop || kind == kRelease)) {
      // Releases carry the cursor's screen position. The turn is kept as the drag ends, so
      // that no drag is lost when it ends before a frame has drawn it.
      const RVM_Point at = kind == kRelease ? GetScreenPos() : RVM_Point{};
      dragging = 0;
      dragEndX = x - at.x;
      dragEndY = y - at.y;
      // Adds the same amount that GetDisplayYaw showed during the drag, so the model does not jump
      // on release. A drag from x = 600 to x = 700 adds 100 x 0.01 = 1 radian.
      previewYaw += float(dragEndX - dragStartX) * kTurnPerPixel;
    }
  }
  return RVM_GuiTexFieldEx::OnMouse(button, kind, x, y);
}

// Returns the alpha for the icon that Draw paints later: 255 when the hero carries the item, 50
// when it is only assigned, and -1 when there is no hero, controller or assigned item. The
// definition may be null even when the alpha is not -1, so the caller has to test both.
int CharacterGui::UpdateSpecialItem(ItemBase*& definition) {
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  CreatureObj_KX* hero = character.Get();
  definition = nullptr;
  // Clicks are taken before the early return and on every call, so a click is used in the call
  // that reads it or not at all.
  const bool clicked = specialItemButton.TakeClicks() > 0;
  if (!hero || !ctrl || hero->quickUseItemName.IsEmpty()) {
    specialItemPanel.Show(0);
    return -1;
  }
  definition = ctrl->GetItemDef(hero->quickUseItemName.CStr(), true);
  Inventory* inventory = hero->GetInventory();
  int alpha = 50;
  float fraction = 0.0f;
  if (inventory && definition) {
    // The panel's visibility is still that of the previous call, because Show(1) comes further
    // down. A panel that has just appeared therefore gives its item information one call later.
    if (specialItemPanel.IsVisible() && specialItemPanel.IsMouseOver(true) && g_Gui) {
      const RVM_Point cursor = g_Gui->GetMousePos();
      ctrl->UpdateItemMouseOver(definition, nullptr, false, 1.0f, float(cursor.x), float(cursor.y));
    }
    const int slot = inventory->FindItemByName(hero->quickUseItemName.CStr());
    ItemBase* item = slot >= 0 ? inventory->GetEntryObject(slot) : nullptr;
    // The cast also covers an item that was not found, since casting a null pointer gives null;
    // the bar then stays empty and a click does nothing.
    if (dynamic_cast<Item_KX*>(item)) {
      // Our items carry no recharge time: a carried special item is always ready.
      fraction = 1.0f;
      alpha = 255;
      if (clicked) ctrl->UseInventoryItem(item, ListPosition(*inventory, item));
    }
  }
  specialItemBar.SetProgress(fraction);
  specialItemPanel.Show(1);
  return alpha;
}

// Rewrites all values from the hero on each call, so no change has to be reported to the window.
// Without a hero or a controller the old texts stay.
void CharacterGui::UpdateValues() {
  CreatureObj_KX* hero = character.Get();
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  if (!hero || !ctrl) return;
  AttributeRows& r = rows;
  r.experienceBar.SetProgress(ctrl->GetExperienceTable().GetLevelProgress(hero->level, hero->experience));

  const Inventory* inventory = hero->GetInventory();
  moneyAmount.SetText(WindowNumber(inventory ? inventory->GetTotalOfAttribute20() : 0));
  {
    const RVM_Rect amount = moneyAmount.GetRect();
    const int digits = moneyAmount.GetTextSize().x;
    const RVM_Point label = moneyLabel.GetSize();
    moneyLabel.SetPos(amount.right - label.x - digits, amount.top);
    scrapButton.SetPos(moneyLabel.GetPos().x - scrapButton.GetSize().x, moneyLabel.GetPos().y + 2);
  }
  characterName.SetText(hero->GetDisplayName());
  advancePointsValue.SetText(WindowNumber(hero->attributePoints));

  ItemBase* weapon = hero->GetEquipment(0);
  r.weaponValue.SetText(weapon ? GetItemDisplayName(weapon) : wString());
  // Damage and armour are rounded while health, shield and energy are cut off: 12.6 damage reads
  // 13, but 120.9 health reads 120. Without a weapon both weapon texts are empty.
  r.damageValue.SetText(weapon ? WindowNumber(RoundToInt(ctrl->GetExpectedWeaponDamage(weapon, 1, hero))) : wString());
  r.levelValue.SetText(WindowNumber(hero->level));
  r.healthValue.SetText(WindowNumber(TruncateToInt(hero->GetMaxHealth(1))));
  r.shieldValue.SetText(WindowNumber(TruncateToInt(hero->effectiveAttributes.shieldEnergyMax)));
  r.energyValue.SetText(WindowNumber(TruncateToInt(hero->GetMaxMana(1))));
  r.armourValue.SetText(
      WindowNumber(RoundToInt(double(hero->effectiveAttributes.armour) * ctrl->gameConstants.attributeDisplayFactorArmour)));

  const bool canSpend = hero->attributePoints >= 1;
  for (RVM_GuiTexButton* button : {&r.healthPlus, &r.shieldPlus, &r.energyPlus}) button->Show(canSpend ? 1 : 0);
  // The sound plays only if the Advance call reports success. The texts above are already written
  // by now, so a spent point shows in the numbers at the next call.
  if (canSpend) {
    if (r.healthPlus.TakeClicks() > 0 && hero->AdvanceHitpoints()) PlayWindowSound("gui_spend_advancepoint");
    if (r.shieldPlus.TakeClicks() > 0 && hero->AdvanceShield()) PlayWindowSound("gui_spend_advancepoint");
    if (r.energyPlus.TakeClicks() > 0 && hero->AdvanceMana()) PlayWindowSound("gui_spend_advancepoint");
  }
}

// Both updates come before the visibility test, so they run for a hidden window too. The stage is
// drawn after the window, whose picture would otherwise cover it, and the icon after the stage,
// because the special item's panel lies within the stage's rectangle.
void CharacterGui::Draw() {
  ItemBase* definition = nullptr;
  const int alpha = UpdateSpecialItem(definition);
  UpdateValues();
  if (scrapButton.TakeClicks() > 0) InventoryGui::SetScrapMode(!InventoryGui::IsScrapMode());
  Process();
  if (!IsVisible()) return;
  RVM_GuiTexField::Draw();
  DrawPreview(character.Get());
  if (alpha >= 0 && definition) {
    const RVM_Rect bar = specialItemBar.GetScreenRect();
    DrawItemIcon(definition, false, false, alpha, bar.left, bar.top, bar.right, bar.bottom);
  }
}

// During a drag the live cursor is made relative to the window, as dragStartX is. A stored turn of
// 0.5 and a cursor 100 pixels right of the start give 1.5 radians.
float CharacterGui::GetDisplayYaw() {
  if (!dragging || !g_Gui) return previewYaw;
  const int endX = g_Gui->GetMousePos().x - GetScreenPos().x;
  return previewYaw + float(endX - dragStartX) * kTurnPerPixel;
}

namespace {

// The axis and angle of a rotation into an object (the identity when it has no axis).
void SetPreviewAxisAngle(RVM_3dObject& object, const RVM_Quaternion& q) {
  Vec3 axis;
  float angle = 0.0f;
  QuatToAxisAngle(q, axis, angle);
  // The axis is brought to length 1 before it is stored; one of length zero cannot be divided, so
  // it becomes a turn of 0 about z.
  const float length = Length(axis);
  if (length > 0.0f) {
    object.rotationAxis = axis / length;
    object.rotationAngle = angle;
  } else {
    object.rotationAxis = {0, 0, 1};
    object.rotationAngle = 0.0f;
  }
}

}  // namespace

void CharacterGui::DrawPreview(CreatureObj_KX* creature) {
  RVM_Gfx* gfx = g_Gfx;
  const float yaw = GetDisplayYaw();
  // A stage without meshes ends the call, and then the hero's model is not drawn either.
  if (!gfx || !gfx->IsDeviceCreated() || scene.GetMeshCount() == 0) return;
  const double time = GetTimeSinceStart();

  const RVM_Matrix savedView = gfx->GetViewMatrix();
  RVM_Matrix savedProjection;
  gfx->GetProjectionMatrix(savedProjection);
  const D3DVIEWPORT9 saved = gfx->GetViewport();
  const RVM_Rect panel = previewPanel.GetScreenRect();
  // The panel is cut to the present viewport: one from 1107 to 1443 in a viewport 1280 wide is
  // drawn from 1107 to 1280. If nothing remains, the return below comes before any device state
  // has changed.
  const int left = std::max<int>(panel.left, int(saved.X)), top = std::max<int>(panel.top, int(saved.Y));
  const int right = std::min<int>(panel.right, int(saved.X + saved.Width));
  const int bottom = std::min<int>(panel.bottom, int(saved.Y + saved.Height));
  if (right <= left || bottom <= top) return;
  gfx->SetViewport(left, top, right, bottom, 0.0f, 1.0f);
  const D3DRECT area{left, top, right, bottom};
  // Depth left in this rectangle by earlier drawing would hide parts of the stage; the depth
  // outside it is kept.
  gfx->ClearZBuffer(&area);

  // The states the stage changes come back for the windows drawn after it.
  const D3DRENDERSTATETYPE kept[] = {D3DRS_ZENABLE,  D3DRS_ZWRITEENABLE, D3DRS_LIGHTING, D3DRS_SPECULARENABLE,
                                     D3DRS_FOGENABLE, D3DRS_AMBIENT,      D3DRS_CULLMODE, D3DRS_ALPHABLENDENABLE};
  uint32_t keptValues[std::size(kept)];
  for (size_t i = 0; i < std::size(kept); ++i) keptValues[i] = gfx->GetRenderState(kept[i]);
  gfx->SetTextureFilter(0, 1);
  gfx->SetMipMapMode(0, D3DTEXF_LINEAR, gfx->GetMipMapBias());
  gfx->SetRenderState(D3DRS_LIGHTING, 1);
  gfx->SetRenderState(D3DRS_SPECULARENABLE, 1);
  gfx->SetRenderState(D3DRS_FOGENABLE, 0);

  scene.Animate(time, 1, 0);
  const RVM_Quaternion turn = QuatRotationAxis(Vec3{0, 0, 1}, yaw);
  for (int i = 0; i < scene.GetMeshCount(); ++i) {
    RVM_Mesh* mesh = scene.GetMeshAt(i);
    // The turn goes to each mesh of the stage, not to the scene, and takes effect through
    // UpdateMatrix.
    SetPreviewAxisAngle(*mesh, turn);
    mesh->UpdateMatrix();
  }
  gfx->RenderScene(&scene, 0, 0, 0);

  RVM_3dScene* model = creature ? creature->GetScene() : nullptr;
  if (model && model->GetMeshCount() > 0) {
    // The model is the creature's own scene and not a copy, so its placement is saved here and put
    // back after drawing. Otherwise the creature would keep the stage's position and turn
    // elsewhere.
    const Vec3 position = model->basePosition, scale = model->extraScale, axis = model->rotationAxis;
    const float angle = model->rotationAngle;
    // The order counts: the animation is set to the time of the creature's first channel, then the
    // blend is updated, and the resulting pose is applied to the scene before its matrices are
    // built.
    model->Animate(double(creature->fadeChannels[0].GetTime()), 1, 0);
    creature->UpdateChannelBlend();
    creature->ApplyPoseToScene();
    model->basePosition = {0, 0, 0};
    model->extraScale = creature->GetCombinedScale();
    const RVM_Quaternion own = QuaternionFromAxisAngle(creature->rotationAxis.x, creature->rotationAxis.y,
                                                       creature->rotationAxis.z, creature->rotationAngle);
    // The creature's own rotation is combined with the turn at the opposite sign from the one
    // given to the stage's meshes. Changing one sign alone changes how the model stands to the
    // stage.
    SetPreviewAxisAngle(*model, QuatMultiply(own, QuatRotationAxis(Vec3{0, 0, 1}, -yaw)));
    model->UpdateMatrix();
    gfx->SetRenderState(D3DRS_AMBIENT, 0);
    creature->ApplyMeshSelection();
    creature->SetDrawMaterial(0, 1.0f);
    // The stage's camera and lights stay: the model stands where the stage's origin is.
    gfx->ApplySceneLights(scene);
    gfx->RenderScene(model, 0, 0, 1);
    creature->DrawEquipment(1.0f);
    // Undoes the material and draw states set for this picture, so that they do not carry over to
    // the next drawing of the creature.
    creature->ResetDrawOverrides();
    gfx->sceneMaterialOverride = nullptr;
    creature->RestoreDrawStates();
    gfx->DisableSceneLights(scene);
    model->basePosition = position;
    model->extraScale = scale;
    model->rotationAxis = axis;
    model->rotationAngle = angle;
    // The matrices are rebuilt from the restored values; without this they would still hold the
    // stage's placement.
    model->UpdateMatrix();
  }

  // SetViewport takes edges and not a size, so the saved width and height are added to the corner.
  gfx->SetViewport(int(saved.X), int(saved.Y), int(saved.X + saved.Width), int(saved.Y + saved.Height), saved.MinZ,
                   saved.MaxZ);
  gfx->SetViewMatrix(savedView);
  gfx->SetProjectionMatrix(savedProjection);
  for (size_t i = 0; i < std::size(kept); ++i) gfx->SetRenderState(kept[i], keptValues[i]);
}
