#pragma once
// The character sheet: the hero's inventory grid and three equipment slots, class and name,
// money, experience bar and level, weapon and its damage, maximum health, shield, mana
// ("energy") and armour with the buttons that spend attribute advance points on the first
// three, the scrap-mode switch of the inventory, the use button of the hero's special item
// with its recharge bar, and the hero's model turning on a small stage, which the player
// turns by dragging the mouse across it.

#include <cstdint>

#include "core/SmartPtr.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiProgressBar.h"
#include "engine/gui/RVM_GuiTexButton.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiText.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/gui/InventoryGui.h"
#include "game/gui/ItemHolderGui.h"

class CreatureObj_KX;

class CharacterGui : public RVM_GuiTexFieldEx {
 public:
  // The stage the hero's model turns on.
  static constexpr const char* kSceneFile = "graphics/objects/other/hero_scene.3sc";
  // Radians of turn per pixel of a drag across the stage.
  static constexpr float kTurnPerPixel = 0.01f;

  // The rows of values under the inventory.
  struct AttributeRows {
    RVM_GuiText experienceLabel;
    RVM_GuiProgressBar experienceBar;
    RVM_GuiText levelLabel, levelValue;
    RVM_GuiText weaponLabel, weaponValue;
    RVM_GuiText damageLabel, damageValue;
    RVM_GuiText healthLabel, healthValue;
    RVM_GuiTexButton healthPlus;
    RVM_GuiText shieldLabel, shieldValue;
    RVM_GuiTexButton shieldPlus;
    RVM_GuiText energyLabel, energyValue;
    RVM_GuiTexButton energyPlus;
    RVM_GuiText armourLabel, armourValue;
  };

  CharacterGui();

  // Positions, sizes, fonts, texts, tooltips and textures of every element (once, after the
  // window has its picture).
  void BuildLayout();
  // The character shown (null: none); binds the grid and the equipment slots to it.
  void SetCharacter(CreatureObj_KX* creature);
  CreatureObj_KX* GetCharacter() const { return character.Get(); }

  // Neither opens nor closes while an item is held; showing resets the stage's turn, hiding
  // ends scrap mode.
  void Show(int show) override;
  void SetSize(int w, int h) override { RVM_GuiTexFieldEx::SetSize(w, h); }
  // A drag of the left button across the stage turns the model.
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;
  // The values of the character, the spend and scrap buttons, the window, then the stage.
  void Draw() override;
  // The stage and the character's model on it, in the stage's rectangle of the screen.
  void DrawPreview(CreatureObj_KX* creature);
  // The stage's turn shown now: the stored turn plus a drag in progress.
  float GetDisplayYaw();
  // The per-frame values without drawing (Draw runs it first).
  void UpdateValues();

  ItemHolderGui weaponSlot, headSlot, bodySlot;
  InventoryGui inventoryGrid;
  RVM_GuiText caption, inventoryCaption, moneyLabel, moneyAmount, classLabel, characterName, attributeCaption,
      advancePointsLabel, advancePointsValue;
  RVM_GuiField previewPanel;
  RVM_GuiField specialItemPanel;
  RVM_GuiProgressBar specialItemBar;
  RVM_GuiTexButton specialItemButton;
  RVM_GuiTexButton scrapButton;
  AttributeRows rows;
  RVM_3dScene scene;
  float previewYaw = 0.0f;
  int32_t dragStartX = 0, dragStartY = 0, dragEndX = 0, dragEndY = 0;
  uint8_t dragging = 0;

 private:
  // The special item's use button and recharge bar; the icon's alpha, -1 when hidden.
  int UpdateSpecialItem(ItemBase*& definition);

  SmartPtr<CreatureObj_KX> character;
  RVM_Texture plusTexture, plusOverTexture, scrapTexture, scrapOverTexture, useTexture;
};
