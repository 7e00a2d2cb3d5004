/*
 * Turns one item's data into a framed block of formatted text, rebuilt on each draw. Draw calls
 * FillText, which adds the heading, level and price lines itself, passes each ability to
 * AddAbilityLine, then sizes the panel to the measured text and returns where that text starts.
 * Lines go through AddLine, which reads the members font and colour, so both must be set
 * beforehand. Ability types other than 3, 15 and 118 are driven by kRules, where a row pairs a
 * type with a label, a calculation and a format. SetItem must precede SetCreature, because it
 * clears the creature.
 */
#include "game/gui/ItemInfoGui.h"

#include <algorithm>
#include <cstdarg>

#include "core/NumericCast.h"
#include "core/WideFormat.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/control/ProgramEntry.h"
#include "game/gui/GameWindowText.h"
#include "game/gui/GuiResources.h"
#include "game/gui/ItemDragBase.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/dinput/ScanCodes.h"
#include "world/creatures/CreatureObj.h"

// The panel's own helpers, in a namespace of their own so that no other source of a unity
// batch meets their names.
namespace item_info_text {

constexpr uint32_t kInfoWhite = 0xFFFFFFFFu;
constexpr uint32_t kInfoKindColour = 0xFFF0CF41u;
constexpr uint32_t kInfoAbilityColour = 0xFFAEA895u;

// The text key of an item kind; empty for kinds without one.
const char* KindKey(int kind) {
  switch (kind) {
    case 0: return "weapon";
    case 1: return "head";
    case 2: return "body";
    case 100: return "all";
    case 101: return "gold";
    case 102: return "potion1";
    case 103: return "potion2";
    case 200: return "weapon_socket";
    case 201: return "head_socket";
    case 202: return "body_socket";
    default: return "";
  }
}

// The "content" of the item type table for a kind key (with suffix); the database's error
// text when the row is missing.
wString ItemTypeText(const char* key, const char* suffix) {
  String dbKey;
  // Key "weapon" with suffix "_NA" gives "DB:weapon_NA". GetDBText reads the key from text and
  // writes its result back into the same string.
  dbKey.Format("DB:%s%s", key, suffix);
  wString text(dbKey.CStr());
  GetDBText(text, "ItemType", "content");
  return text;
}

wString AbilityText(const char* key) { return GetGuiText("itemabil", key); }

wString NumberedAbilityText(const char* format, int number) {
  String key;
  key.Format(format, number);
  return AbilityText(key.CStr());
}

// How an ability line's number is made from the working value v, the raw value r, the
// ability's index and value2.
enum class Number {
  kValueTimesF,      // rnd(v x f)
  kValueTimesG,      // rnd(v x g)
  kIndexTimesF,      // rnd(index x f)
  kPercentOfGain,    // pct(v - 1)
  kPercentOfValue,   // pct(v)
  kPercentOfValue2,  // pct(value2)
  kTenth,            // rnd(v x 0.1)
  kGainTimes100,     // rnd((v - 1) x 100)
  kRaw,              // rnd(r)
};

// The format must suit the number: its third argument is a string (%s) for the three percent kinds
// and an int (%i) for the others. AddLine takes variable arguments, so a mismatch in a new row
// would compile and then misread the argument.
struct AbilityRule {
  int type;
  const char* label;    // a key of "itemabil", with %d for the index when indexed
  bool indexed;
  Number number;
  const char16_t* format;
};

// The lines of the ability types that have one; the types 3, 15 and 118 take their labels
// elsewhere and are handled apart.
const AbilityRule kRules[] = {
    {1, "damage%d", true, Number::kValueTimesF, u"%s%s: |C98badc%+i"},
    {4, "defense%d", true, Number::kValueTimesG, u"%s%s |C8fd15c%+i"},
    {7, "health", false, Number::kIndexTimesF, u"%s%s |C98badc%+i"},
    {8, "mana", false, Number::kIndexTimesF, u"%s%s |C98badc%+i"},
    {16, "hitpoints", false, Number::kValueTimesF, u"%s%s |C98badc%+i"},
    {17, "maxmana", false, Number::kValueTimesF, u"%s%s |C98badc%+i"},
    {21, "movementspeed", false, Number::kPercentOfGain, u"%s%s |C98badc%s%%"},
    {22, "combatspeed", false, Number::kPercentOfGain, u"%s%s |C98badc%s%%"},
    {27, "manaleech", false, Number::kPercentOfValue, u"%s%s |C98badc%s%%"},
    {28, "healthleech", false, Number::kPercentOfValue, u"%s%s |C98badc%s%%"},
    {29, "knockback", false, Number::kTenth, u"%s%s |C98badc%i"},
    {30, "manarecover", false, Number::kValueTimesF, u"%s%s |C98badc%+i"},
    {31, "healthrecover", false, Number::kValueTimesF, u"%s%s |C98badc%+i"},
    {32, "health", false, Number::kPercentOfValue2, u"%s%s |C98badc%s%%"},
    {33, "mana", false, Number::kPercentOfValue2, u"%s%s |C98badc%s%%"},
    {101, "damage%d", true, Number::kGainTimes100, u"%s%s: |C98badc%+i%%"},
    {103, "maxenergy", false, Number::kValueTimesF, u"%s%s |C98badc%+i"},
    {105, "shieldrecover", false, Number::kValueTimesF, u"%s%s |C98badc%+i"},
    {112, "dodgerefill", false, Number::kPercentOfGain, u"%s%s |C98badc%s%%"},
    {114, "skillbonus", false, Number::kRaw, u"%s%s |C98badc%+i"},
    {115, "fillshieldinsteadofmana", false, Number::kPercentOfValue, u"%s%s |C98badc%s%%"},
    {116, "alwaysrecovershield", false, Number::kPercentOfValue, u"%s%s |C98badc%s%%"},
    {117, "weapondamage%d", true, Number::kGainTimes100, u"%s%s: |C98badc%+i%%"},
};

// The types that are left out when their raw value at the display factor rounds to 0.
bool SkippedWhenZero(int type) {
  switch (type) {
    case 1: case 3: case 4: case 6: case 7: case 8: case 15: case 16: case 17: case 30: case 31: return true;
    default: return false;
  }
}

// Chooses between AddAbilityLine's two final calls, the one that passes FormatPercent's result and
// the one that passes a rounded int.
bool IsPercentNumber(Number number) {
  return number == Number::kPercentOfGain || number == Number::kPercentOfValue || number == Number::kPercentOfValue2;
}

}  // namespace item_info_text

using namespace item_info_text;

ItemInfoGui::ItemInfoGui() { SetName("ItemInfoGui"); }

void ItemInfoGui::SetItem(ItemBase* shown, bool trade, bool cost, float factor) {
  item = shown;
  inTrade = trade ? 1 : 0;
  showCost = cost ? 1 : 0;
  priceFactor = factor;
  creature = nullptr;
}

// Keeps a line in two forms: its text, font and colour in lines, and its layout in text. The
// layout needs a graphics device, the entry in lines does not, so GetLines also works without one.
void ItemInfoGui::AddLine(const char16_t* format, ...) {
  if (lineCount >= maxLines) return;
  std::vector<char16_t> buffer(kLineCapacity);
  va_list arguments;
  va_start(arguments, format);
  bool cut = false;
  const int length = FormatWideText(buffer.data(), kLineCapacity, format, arguments, &cut);
  va_end(arguments);
  // A text of 8190 characters passes silently; one of 8191 just fits with its terminator and still
  // gives the warning.
  if (cut || length >= kLineCapacity - 1) {
    buffer[kLineCapacity - 1] = 0;
    if (g_GameCtrl) g_GameCtrl->Warning("Text too long:%s", String(buffer.data()).CStr());
  }
  ++lineCount;
  Line line;
  line.font = font;
  line.colour = colour;
  line.text = buffer.data();
  RVM_Gfx* gfx = GetGui() ? GetGui()->GetGfx() : g_Gfx;
  if (gfx && gfx->IsDeviceCreated()) {
    // An invalid font is the graphics object's error.
    gfx->SetFont(font, 1.0f, colour);
    // The finished text goes in as an argument, not as the format, so a percent sign in it, as in
    // "+25%", is not read as a conversion.
    gfx->PrintfIntoBlockW(text, u"%s", line.text.CStr());
  }
  // The move empties line.text, so it has to come after the layout call that reads it.
  lines.push_back(std::move(line));
}

// Without an item it returns at once and leaves the earlier lines and size as they were. Otherwise
// the lines come in a fixed order: kind, name, weapon damage, abilities, required level, quest
// note, description, price.
RVM_Point ItemInfoGui::FillText() {
  ItemBase* shown = item.Get();
  if (!shown) return {0, 0};
  const int kind = shown->equipmentSlot;
  const char* kindKey = KindKey(kind);

  text.Clear();
  text.options = RVM_PrintfOptions{};
  // A roomy box for laying out the lines; the measured size replaces it at the end.
  text.options.width = 1000;
  text.options.height = 10000;
  lines.clear();
  lineCount = 0;
  RVM_Gfx* gfx = GetGui() ? GetGui()->GetGfx() : g_Gfx;
  const bool device = gfx && gfx->IsDeviceCreated();
  // AddLine changes the graphics object's current font, so the present one is remembered here and
  // put back after measuring.
  RVM_Font* const previousFont = device ? gfx->GetFont() : nullptr;
  RVM_Font* medium = FindStyleFont("Medium");
  if (!medium && GetGui()) medium = GetGui()->GetDefaultFont();

  // A negative level requirement reduces the panel to the "_NA" text of the item's kind: no name,
  // abilities or price.
  if (shown->requiresLevel < 0) {
    font = medium;
    colour = kInfoWhite;
    AddLine(u"%s", ItemTypeText(kindKey, "_NA").CStr());
  } else {
    wString kindText;
    // A kind without a key skips the lookup, which would otherwise put the database's error text
    // in the heading.
    if (*kindKey) kindText = ItemTypeText(kindKey, "");
    const auto* gameItem = dynamic_cast<const Item_KX*>(shown);
    const wString tierMarkup = GetItemTierColorMarkup(gameItem ? gameItem->tier : 0);

    // The description: the item's own info key, or the row of its internal name when there is one.
    wString description;
    if (!shown->abilityText.IsEmpty()) {
      // The prefix test ignores case, so "db:sword" stays as it is while "sword" becomes
      // "DB:sword".
      String key = StrNICmp(shown->abilityText.CStr(), "DB:", 3) == 0 ? shown->abilityText
                                                                      : String("DB:") + shown->abilityText;
      description = key.CStr();
      GetDBText(description, "Items", "info");
    } else {
      description = (String("DB:") + shown->name).CStr();
      // A failed lookup by internal name clears the text, so the description line is left out. The
      // branch above keeps whatever GetDBText leaves for an explicit key.
      if (!GetDBText(description, "Items", "info")) description = u"";
    }

    font = medium;
    colour = kInfoKindColour;
    // Matches exactly 1, 2 or 4. Other values, such as 0 or 3, add no class to the heading.
    const char* classKey = shown->requiresCharacterClass == 1   ? "class_short_ch_Marine"
                           : shown->requiresCharacterClass == 2 ? "class_short_ch_Pyro"
                           : shown->requiresCharacterClass == 4 ? "class_short_ch_Plasma"
                                                                : nullptr;
    if (classKey) {
      const wString label = GetGuiText("startMenu", classKey);
      if (!label.IsEmpty()) {
        kindText += u" (";
        kindText += label;
        kindText += u")";
      }
    }
    if (!kindText.IsEmpty()) AddLine(u"%s", (tierMarkup + kindText).CStr());

    // In debug mode, holding the right Alt key shows the item's internal name in place of its
    // display name.
    const bool internalName = g_DebugMode != 0 && GetGui() && GetGui()->IsKeyDown(platform::DIK_RMENU);
    AddLine(u"%s", (tierMarkup + (internalName ? wString(shown->name.CStr()) : GetItemDisplayName(shown))).CStr());

    colour = kInfoWhite;
    // Without a game controller both factors are 1, so values appear unscaled.
    const float f = g_GameCtrl ? g_GameCtrl->gameConstants.attributeDisplayFactor : 1.0f;
    const float g = g_GameCtrl ? g_GameCtrl->gameConstants.attributeDisplayFactorArmour : 1.0f;
    if (kind == 0) {
      // The damage line takes its markup from the highest level among the type 1 abilities: levels
      // 1 and 3 give 3. With none, the -1 is raised to 0 below.
      int highest = -1;
      for (int i = 0; i < shown->GetAbilityCount(); ++i) {
        const ItemAbility* ability = shown->GetAbility(i);
        if (ability && ability->key == 1) highest = std::max(highest, int(ability->level));
      }
      wString markup;
      GetAbilityColorMarkup(std::max(highest, 0), markup);
      // Stays 0 unless there is a game controller and the creature is a CreatureObj; the line is
      // added either way.
      float damage = 0.0f;
      KorvexGameCtrl* game = GetWindowGameCtrl();
      if (auto* wielder = dynamic_cast<CreatureObj*>(creature.Get()); game && wielder)
        damage = game->GetExpectedWeaponDamage(shown, 1, wielder);
      AddLine(u"%s%s: |C98badc%i", markup.CStr(), AbilityText("damage0").CStr(), RoundToInt(double(damage) * f));
    }
    colour = kInfoAbilityColour;
    for (int i = 0; i < shown->GetAbilityCount(); ++i)
      if (const ItemAbility* ability = shown->GetAbility(i)) AddAbilityLine(*ability, f, g);

    // A requirement of 0 adds no line. The colour depends on CanEquip for the main character, not
    // on the creature the panel is shown for, and without a main character it is the "not met"
    // one.
    if (shown->requiresLevel >= 1) {
      CreatureObj* hero = g_GameCtrl ? g_GameCtrl->GetMainCharacter() : nullptr;
      const bool met = hero && KorvexGameCtrl::CanEquip(hero, shown);
      AddLine(u"%s%s: %i", met ? u"|cFFF" : u"|cB22", AbilityText("requireslevel").CStr(), int(shown->requiresLevel));
    }
    if (shown->questKind != 0) AddLine(u"|Cc6af69%s", AbilityText("questitem").CStr());
    if (!description.IsEmpty()) AddLine(u"\n|Cd7ceb4%s", description.CStr());
    if (showCost) AddLine(u"\n|Cd7ceb4%s %d", AbilityText("cost").CStr(), GetItemPrice(-1, shown, priceFactor));
  }

  // Layout: the panel around the lines, at least 256 pixels wide.
  int tw = 0, th = 0;
  // Without a device, or with empty text, both stay 0 and the panel becomes 256 by 30, the minimum
  // width and two margins.
  if (device) {
    RVM_PrintfContainer& container = gfx->GetTextContainer();
    const RECT extent = container.GetExtent(text, 0, -1);
    if (!text.lines.empty() && extent.right > extent.left) {
      tw = extent.right - extent.left;
      th = extent.bottom - extent.top;
    }
    if (previousFont && previousFont->GetTexture() && previousFont->GetTexture()->HasData())
      gfx->SetFont(previousFont, 0.0f, 0);
  }
  // Text 300 wide gives a panel of 330 and a left offset of 15. Text 100 wide gets the minimum of
  // 256 and is centred, with an offset of (256 - 100) / 2 = 78.
  SetSize(std::max(tw + 2 * kMargin, kMinWidth), th + 2 * kMargin);
  text.options.width = tw;
  text.options.height = th;
  // Alignment works from the block's options, so the measured width and height have to be stored
  // first.
  if (device) gfx->GetTextContainer().AlignLines(text);
  return {(GetSize().x - tw) / 2, kMargin};
}

// Adds at most one line. The three special types are handled first, then the table; a type found
// in neither adds nothing.
void ItemInfoGui::AddAbilityLine(const ItemAbility& ability, float f, float g) {
  const float raw = ability.value;
  float v = raw;
  // The function's result goes into v alone. Raw is kept for the zero test and for the lines that
  // show the unmodified value.
  if (!ability.function.IsEmpty() && g_GameCtrl)
    v = g_GameCtrl->ApplyCreatureAttributeFunction(ability.function.CStr(), raw, creature.Get());
  wString markup;
  GetAbilityColorMarkup(ability.level, markup);
  colour = kInfoAbilityColour;
  // With f = 1 a raw value of 0.3 rounds to 0 and the line is dropped. Types outside the list,
  // such as 21, keep their line even at zero.
  if (SkippedWhenZero(ability.key) && RoundToInt(double(raw) * f) == 0) return;
  const int type = ability.key;
  const ItemBase* shown = item.Get();

  if (type == 3) {
    AddLine(u"%s%s (%s): |C98badc%+i", markup.CStr(), NumberedAbilityText("poisondamage%d", ability.subKey).CStr(),
            GetGuiText("skills", "persecond").CStr(), RoundToInt(double(v) * f));
    return;
  }
  if (type == 15) {
    AddLine(u"%s%s |C98badc%+i", markup.CStr(), GetGuiText("charattrib", "armour").CStr(), RoundToInt(double(v) * g));
    return;
  }
  // Here subKey is a skill ID and the label is that skill's display name. If there is no game
  // controller or the skill is not found, the line is left out.
  if (type == 118) {
    KorvexGameCtrl* game = GetWindowGameCtrl();
    SkillTreeEntry* skill = game ? game->FindOwnSkillByID(ability.subKey) : nullptr;
    if (!skill) return;
    AddLine(u"%s %s |C98badc%+i", markup.CStr(), skill->displayName.CStr(), RoundToInt(double(raw)));
    return;
  }
  // The damage of a weapon's own damage abilities is its damage line.
  if (type == 1 && shown && shown->equipmentSlot == 0) return;
  // Each type occurs once in the table, so the order of its rows does not matter; the panel's
  // order follows the item's abilities.
  for (const AbilityRule& rule : kRules) {
    if (rule.type != type) continue;
    // A negative subKey of type 4 is raised to 0 and gives the label key "defense0"; other indexed
    // types use theirs unchanged.
    const int index = type == 4 ? std::max(ability.subKey, 0) : ability.subKey;
    const wString label = rule.indexed ? NumberedAbilityText(rule.label, index) : AbilityText(rule.label);
    double number = 0.0;
    // For v = 1.25, kGainTimes100 gives 25, printed as "+25%", while kPercentOfGain gives 0.25 and
    // leaves the scaling to FormatPercent. kTenth turns 50 into 5.
    switch (rule.number) {
      case Number::kValueTimesF: number = double(v) * f; break;
      case Number::kValueTimesG: number = double(v) * g; break;
      case Number::kIndexTimesF: number = double(ability.subKey) * f; break;
      case Number::kPercentOfGain: number = double(v) - 1.0; break;
      case Number::kPercentOfValue: number = double(v); break;
      case Number::kPercentOfValue2: number = double(ability.value2); break;
      case Number::kTenth: number = double(v) * 0.1; break;
      case Number::kGainTimes100: number = (double(v) - 1.0) * 100.0; break;
      case Number::kRaw: number = double(raw); break;
    }
    if (IsPercentNumber(rule.number))
      AddLine(rule.format, markup.CStr(), label.CStr(), FormatPercent(float(number)));
    else
      AddLine(rule.format, markup.CStr(), label.CStr(), RoundToInt(number));
    return;
  }
}

void ItemInfoGui::Draw() {
  if (!item) return;
  const RVM_Point offset = FillText();
  // The requested position is applied anew at each draw, after FillText has set the size, so an
  // earlier correction by KeepOnScreen does not carry over.
  SetPos(posX, posY);
  KeepOnScreen();
  RVM_GuiTexFieldScaleable::Draw();
  RVM_Gfx* gfx = GetGui() ? GetGui()->GetGfx() : g_Gfx;
  if (gfx && gfx->IsDeviceCreated() && !text.lines.empty()) {
    // Read after KeepOnScreen, which may have moved the panel, so that the text lands inside the
    // frame just drawn.
    const RVM_Point screen = GetScreenPos();
    gfx->RenderTextBlock(text, screen.x + offset.x, screen.y + offset.y, 0, 0);
  }
}
