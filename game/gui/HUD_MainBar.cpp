/*
 * Shows the hero's health, energy, shield and dodge as nested bars with percentages, potion counts
 * and status icons, and turns clicks on the bar into window toggles and potion use. The
 * constructor builds the widget tree and its tooltip formats; BuildLayout loads the pictures and
 * places the menu buttons by their measured captions. Each Draw then reads the hero afresh, sets
 * the bars, copies their tooltips to the fields lying over them, draws the children, paints the
 * numbers on top and finally handles the collected clicks.
 */
#include "game/gui/HUD_MainBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "game/control/Localisation.h"
#include "game/gui/GuiResources.h"
#include "game/gui/ItemDragBase.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

wString HudText(const char* key) { return GetGuiText("hud", key); }

// Expands the conversions of a tooltip text in order with the numbers given: "%i" and "%d"
// (with flags and width) take them truncated, "%f", "%g" and "%e" (with a precision) as
// they are, "%%" is a percent sign. The text is the game's own; any other conversion, or one
// beyond the numbers, is copied as it stands, so that a translated text cannot read past them.
wString ExpandNumbers(const wString& format, const double* numbers, int count) {
  std::u16string out;
  int next = 0;
  for (const char16_t* p = format.CStr(); p && *p; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    if (p[1] == u'%') {
      out += u'%';
      ++p;
      continue;
    }
    // At most eleven flag, width and precision characters follow the percent sign, which leaves
    // room in the 16 bytes for the conversion letter and the terminator.
    char spec[16] = "%";
    int n = 1;
    const char16_t* q = p + 1;
    while (*q && n < 12 && std::strchr("-+ #0123456789.", char(*q)) && *q < 128) spec[n++] = char(*q++);
    const char kind = *q < 128 ? char(*q) : 0;
    char buffer[128] = "";
    if (next < count && kind && std::strchr("idfgeFGE", kind)) {
      spec[n++] = kind;
      spec[n] = 0;
      // A number is used up only by a conversion that is carried out.
      const double value = numbers[next++];
      if (kind == 'i' || kind == 'd')
        std::snprintf(buffer, sizeof buffer, spec, std::isfinite(value) ? int(std::clamp(value, -2.0e9, 2.0e9)) : 0);
      else
        std::snprintf(buffer, sizeof buffer, spec, value);
      for (const char* c = buffer; *c; ++c) out += char16_t(*c);
      // Leaves p on the conversion letter, which the loop's own step then passes.
      p = q;
    } else {
      // Only the percent sign is copied here; p stays on it, so the characters after it follow as
      // ordinary text.
      out += u'%';
    }
  }
  return wString(out.c_str());
}

// A whole number the bars treat as a value: non-finite values count as 0.
int Truncate(float value) {
  if (!std::isfinite(value)) return 0;
  // The limits lie inside the range of int, since converting a larger float would be undefined.
  return int(std::clamp(value, -2.0e9f, 2.0e9f));
}

wString BuildTooltip(float value, float maximum, const wString& format, HudTooltipCallback callback, void* argument) {
  // A callback takes precedence and receives the untruncated values and the format. Without one,
  // 57.9 of 120 in the format "%i/%i" reads "57/120"; without a format either, the tooltip is
  // empty.
  if (callback) return callback(value, maximum, format, argument);
  if (!format.IsEmpty()) {
    const double numbers[2] = {double(Truncate(value)), double(Truncate(maximum))};
    return ExpandNumbers(format, numbers, 2);
  }
  return wString();
}

float SafeFraction(float value, float maximum) {
  // Written as a negated comparison so that a NaN maximum is caught together with zero and
  // negative ones. The quotient is not limited to 0..1; the drawing code does that.
  if (!(maximum > 0.0f) || !std::isfinite(value)) return 0.0f;
  return value / maximum;
}

void DrawBarInPass(void* context, int) {
  // The context is the caller's rectangle, which has to outlive the effect's passes.
  const RVM_Rect& r = *static_cast<const RVM_Rect*>(context);
  g_Gfx->DrawScreenQuad(r.left, r.top, r.right, r.bottom, 0xFFFFFFFFu);
}

CreatureObj_KX* HudHero() {
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();
  // Null without a controller, without a main character or when that character is of another
  // class, so callers have to test the result.
  return ctrl ? dynamic_cast<CreatureObj_KX*>(ctrl->GetMainCharacter()) : nullptr;
}

}  // namespace

// --- rules --------------------------------------------------------------------------------------

int HudRules::HealthPercent(float health, float maximum) {
  // With no usable maximum, or a health that is not finite, the result only tells whether any
  // health is left: 1 or 0.
  if (!(maximum > 0.0f) || !std::isfinite(health)) return health > 0.0f ? 1 : 0;
  const double raw = double(health) / double(maximum) * 100.0;
  // Capped before the conversion to int, because a tiny maximum can make the quotient too large
  // for one.
  int percent = raw >= 1000.0 ? 1000 : int(raw);
  if (percent < 0) percent = health > 0.0f ? 1 : 0;
  // Any remaining health shows as at least 1: 0.4 of 200 is 0.2 percent, truncated to 0 and raised
  // to 1, so 0 is kept for no health.
  if (percent == 0 && health > 0.0f) percent = 1;
  return std::min(percent, 100);
}

int HudRules::EnergyPercent(float energy, float maximum) {
  if (!(maximum > 0.0f) || !std::isfinite(energy)) return 0;
  const double raw = 100.0 * (double(energy) / double(maximum));
  // Truncated, and unlike health not raised to 1: 0.4 of 200 gives 0.
  return raw >= 100.0 ? 100 : raw <= 0.0 ? 0 : int(raw);
}

void HudRules::BigBarFrameAlphas(float fill, int alphas[10]) {
  const float f = std::isfinite(fill) ? std::clamp(fill, 0.0f, 1.0f) : 0.0f;
  // The factor just under 10 keeps a full bar on frame 9 instead of a frame 10 that does not
  // exist. A fill of 0.25 gives last = 2 and fraction = 0.5, so frames 0 and 1 get 255, frame 2
  // gets 128 and the others 0; a fill of 1 gives last = 9 and fraction = 1, so all ten get 255.
  const int last = int(f * 9.999f);
  const float fraction = f * 10.0f - float(last);
  for (int i = 0; i < 10; ++i)
    alphas[i] = i < last ? 255 : i == last ? std::clamp(int(std::lround(fraction * 255.0f)), 0, 255) : 0;
}

int HudRules::ClampCount(int count) { return std::clamp(count, 0, 19); }

wString FormatDodgeTooltip(float value, float maximum, wString format, void* argument) {
  (void)value, (void)argument;
  const CreatureObj_KX* hero = HudHero();
  const float perSecond = hero ? hero->effectiveAttributes.dodgeRefill : 0.0f;
  // The seconds a complete refill takes: a maximum of 60 at 12 per second gives 5. Without a hero
  // or a refill rate it is 0, which avoids the division.
  const double seconds = perSecond > 0.0f ? double(maximum) / double(perSecond) : 0.0;
  return ExpandNumbers(format, &seconds, 1);
}

// --- the bars ---------------------------------------------------------------------------------

void HudValueBar::SetTooltipFormat(const wString& format, HudTooltipCallback callback, void* argument) {
  // The tooltip itself is not rebuilt here; the new format takes effect with the next SetValue.
  tooltipFormat = format;
  tooltipCallback = callback;
  tooltipArgument = argument;
}

void HudValueBar::SetValue(float value, float maximum) {
  fill = SafeFraction(value, maximum);
  SetToolTip(BuildTooltip(value, maximum, tooltipFormat, tooltipCallback, tooltipArgument).CStr());
}

void HUD_BigEnergyBar::LoadFrames(const char* pattern) {
  for (int i = 0; i < 10; ++i) {
    char name[512];
    std::snprintf(name, sizeof name, pattern, i);
    LoadOptionalTexture(frames[i], name);
  }
}

void HUD_BigEnergyBar::DrawTexture() {
  if (!HudHero() || !g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  int alphas[10];
  HudRules::BigBarFrameAlphas(fill, alphas);
  const RVM_Rect r = GetScreenRect();
  // The alphas never rise from one frame to the next, so the first 0 ends the drawing.
  for (int i = 0; i < 10 && alphas[i] > 0; ++i)
    GuiDrawTexture(g_Gfx, frames[i], r.left, r.top, r.right, r.bottom, uint32_t(alphas[i]) << 24 | 0x00FFFFFFu);
}

void HUD_SmallEnergyBar::LoadTextures(const char* picture, const char* mask) {
  // The two layers are put together in a local texture first, so that the widget's own textures
  // are replaced only once the outcome is known. Picture and mask are both required: if either is
  // missing, valid stays false.
  RVM_Texture layers;
  bool valid = false;
  RVM_Point size{0, 0};
  if (g_Gfx && g_Gfx->IsDeviceCreated()) {
    RVM_Texture maskImage, pictureImage;
    if (LoadOptionalTexture(maskImage, mask) && LoadOptionalTexture(pictureImage, picture)) {
      layers.Clone(pictureImage, 1, 0);
      layers.Clone(maskImage, 1, 1);
      layers.SelectStage(0);
      valid = layers.HasData();
      size = {int(pictureImage.GetImageWidth()), int(pictureImage.GetImageHeight())};
    }
  }
  maskLayer.Release();
  if (valid) {
    layers.SelectStage(1);
    // The mask is also kept as a texture of its own, because drawing binds it to stage 1
    // separately from the picture.
    maskLayer.Clone(layers, 1, 0);
    layers.SelectStage(0);
    m_Texture.Release();
    m_Texture.Clone(layers, 1);
    SetSize(size.x, size.y);
  } else {
    // With no texture DrawTexture returns early, so the bar stays invisible, while its size is
    // left as it was.
    m_Texture.Release();
  }
  ShaderParamSet* set = g_GameCtrl ? g_GameCtrl->FindShader("statusBar") : nullptr;
  // Borrowed from the controller's shader set, not owned; null makes the bar draw as a plain quad.
  shader = set ? set->effect.get() : nullptr;
}

void HUD_SmallEnergyBar::DrawTexture() {
  if (!g_Gfx || !g_Gfx->IsDeviceCreated() || !m_Texture.HasData()) return;
  const float f = std::isfinite(fill) ? std::clamp(fill, 0.0f, 1.0f) : 0.0f;
  MapInfo& mask = m_Texture.GetMapInfo(1);
  mask.matrix = RVM_Matrix{};
  // Scales the mask's horizontal texture coordinate by the fill: at 0.25 the coordinates across
  // the whole bar cover only a quarter of their usual span. The effect uses the mask looked up
  // this way to show the fill.
  mask.matrix.m11 = f;
  mask.matrixActive = 1;
  m_Texture.SelectStage(0);
  g_Gfx->SetTextureAddressMode(1, D3DTADDRESS_CLAMP);
  g_Gfx->SetShaderEffect(shader && shader->IsValid() ? shader : nullptr);
  // The picture on stage 0 and the mask with its transform on stage 1, bound without
  // reconfiguring the stages' combiner (the effect combines them).
  const RVM_Rect r = GetScreenRect();
  g_Gfx->SetTexture(&m_Texture, 0);
  g_Gfx->SetTexture(&maskLayer, 1);
  g_Gfx->SetTextureTransform(1, &mask.matrix);
  g_Gfx->SetTextureAddressMode(0, D3DTADDRESS_CLAMP);
  // The graphics layer's screen quads take an effect only inside the effect's passes.
  RVM_ShaderEffect* effect = g_Gfx->GetShaderEffect();
  if (effect)
    g_Gfx->DrawWithEffect(effect, DrawBarInPass, const_cast<RVM_Rect*>(&r));
  else
    g_Gfx->DrawScreenQuad(r.left, r.top, r.right, r.bottom, 0xFFFFFFFFu);
  // These settings belong to the device and not to this widget, so the effect, the transform and
  // the mask on stage 1 are taken off again before anything else is drawn.
  g_Gfx->SetShaderEffect(nullptr);
  g_Gfx->SetTextureTransform(1, nullptr);
  g_Gfx->SetTexture(nullptr, 1);
  g_Gfx->SetTextureAddressMode(1, D3DTADDRESS_WRAP);
}

// --- HUD_MainBar --------------------------------------------------------------------------------

HUD_MainBar::HUD_MainBar() {
  static const char* const kCaptions[3] = {"menu_charsheet", "menu_skills", "menu_mission"};
  for (int i = 0; i < 3; ++i) {
    RVM_GuiFontButton& button = menuButtons[i];
    AddChild(&button);
    button.SetCaption(HudText(kCaptions[i]));
    button.SetBlink(0xFFAAAAAAu);
    button.SetCaptionAlign(2);
  }
  // From left to right: the health number, the health potions, the energy number's neighbour with
  // the mana potions, and the energy number. Draw uses the first two for health potions and the
  // last two for mana potions.
  for (RVM_GuiButton& button : overlayButtons) AddChild(&button);
  overlayButtons[0].SetRect(205, 18, 325, 68);
  overlayButtons[1].SetRect(325, 18, 390, 68);
  overlayButtons[1].SetToolTip(HudText("medi_packs_overlay").CStr());
  overlayButtons[2].SetRect(610, 18, 675, 68);
  overlayButtons[2].SetToolTip(HudText("energy_cells_overlay").CStr());
  overlayButtons[3].SetRect(675, 18, 795, 68);

  AddChild(&shieldBar);
  shieldBar.SetPos(21, 15);
  shieldBar.SetTooltipFormat(HudText("shield_overlay"), nullptr, nullptr);
  shieldBar.AddChild(&healthBar);
  // Child positions are relative to the parent, so the shield bar's origin (21, 15) is subtracted
  // to put the health bar at (55, 30) in the main bar.
  healthBar.SetRect(55 - 21, 30 - 15, 55 - 21 + 141, 30 - 15 + 64);
  healthBar.SetTooltipFormat(HudText("health_overlay"), nullptr, nullptr);
  // A small field in the health bar's upper left corner that carries the shield's tooltip, filled
  // in by Draw; without it the health bar's own tooltip would apply there.
  healthBar.AddChild(&shieldSpot);
  shieldSpot.SetRect(0, 0, 18, 35);
  shieldBar.AddChild(&shieldBox);
  shieldBox.SetRect(7, 55, 35, 75);
  shieldBox.SetToolTip(HudText("shieldBox").CStr());

  AddChild(&dodgeBar);
  dodgeBar.SetPos(794, 15);
  // The callback replaces the usual value and maximum with the refill time, so this format takes a
  // single number.
  dodgeBar.SetTooltipFormat(HudText("dodge_overlay"), FormatDodgeTooltip, nullptr);
  dodgeBar.AddChild(&dodgeBox);
  dodgeBox.SetRect(148, 55, 176, 75);
  dodgeBox.SetToolTip(HudText("dodgeBox").CStr());
  dodgeBar.AddChild(&energyBar);
  energyBar.SetRect(802 - 794, 30 - 15, 802 - 794 + 141, 30 - 15 + 64);
  energyBar.SetTooltipFormat(HudText("energy_overlay"), nullptr, nullptr);
  // The counterpart of the shield spot, in the upper right corner: 123 to 141 is the last 18 of
  // the energy bar's width of 141.
  energyBar.AddChild(&dodgeSpot);
  dodgeSpot.SetRect(123, 0, 141, 35);
}

void HUD_MainBar::BuildLayout() {
  RVM_Texture window;
  if (LoadOptionalTexture(window, kWindowTexture)) SetTexture(&window, true);
  else m_Texture.Release();
  LoadOptionalTexture(symbol100, "graphics/gui/ui_symbol100.png");
  symbol100.SetPivot(symbol100.GetImageWidth(), 0.0f);
  LoadOptionalTexture(shieldStatus, "graphics/gui/ui_window_hud_load_shield_status.png");
  LoadOptionalTexture(dodgeStatus, "graphics/gui/ui_window_hud_load_dodge_status.png");

  RVM_Font* small = FindStyleFont("Small");
  int widths[3], total = 0;
  for (int i = 0; i < 3; ++i) {
    RVM_GuiFontButton& button = menuButtons[i];
    button.SetFont(small, 0xFFD7CEB4u, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // A provisional width; the final rectangles are set below, once all three captions have been
    // measured.
    button.SetRect(0, 0, 1000, 22);
    widths[i] = button.GetCaptionSize().x + 20;
    total += widths[i];
  }
  // Centres the row as a whole. In a bar 1024 wide, widths of 100, 80 and 120 total 300, so the
  // buttons start at 362, 462 and 542.
  int x = (GetSize().x - total) / 2;
  for (int i = 0; i < 3; ++i) {
    menuButtons[i].SetRect(x, 0, x + widths[i], 22);
    x += widths[i];
  }
  // The pattern is filled with 0 to 9, so the frames are the files ending in 00 to 09.
  energyBar.LoadFrames("graphics/gui/ui_window_hud_load_energy_%02i.png");
  healthBar.LoadFrames("graphics/gui/ui_window_hud_load_health_%02i.png");
  shieldBar.LoadTextures("graphics/gui/ui_window_hud_load_shield.png", "graphics/gui/ui_window_hud_load_shield_mask.bmp");
  dodgeBar.LoadTextures("graphics/gui/ui_window_hud_load_dodge.png", "graphics/gui/ui_window_hud_load_dodge_mask.bmp");
}

// x is the right edge of the number. The caller has to make sure of the graphics device and set
// the font first, since neither is checked or chosen here.
void HUD_MainBar::DrawPercent(int percent, int x, int y) {
  // When the picture for 100 is not loaded, the value falls through to the ordinary digits.
  if (percent == 100 && symbol100.HasData()) {
    const RVM_Point size = {int(symbol100.GetImageWidth()), int(symbol100.GetImageHeight())};
    GuiDrawTexture(g_Gfx, symbol100, x - size.x, y, x, y + size.y);
    return;
  }
  if (percent < 10) {
    char padded[16];
    std::snprintf(padded, sizeof padded, "%02i", percent);
    // The width of both digits places the zero: for 7, "07" is measured, the dim "0" starts that
    // far left of x, and the "7" is drawn right-aligned at x afterwards.
    const int width = g_Gfx->GetPrintfExtent("%s", padded).width;
    // The dim leading zero: the current alpha value (255) scaled by 100 / 255 as texture
    // factor, modulated with the glyphs' alpha; then the default alpha state again.
    g_Gfx->SetTextureFactor(uint32_t(255 * 100 / 255));
    g_Gfx->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    g_Gfx->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    g_Gfx->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    g_Gfx->Printf(x - width, y, "0");
    g_Gfx->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    g_Gfx->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    g_Gfx->SetTextureFactor(255);
  }
  g_Gfx->PrintfRight(x, y, "%i", percent);
}

void HUD_MainBar::Draw() {
  CreatureObj_KX* hero = HudHero();
  // Without a hero nothing is drawn and no clicks are taken.
  if (!hero) return;
  KorvexGameCtrl* ctrl = GetWindowGameCtrl();

  // Blinking menu buttons.
  const auto blink = [](RVM_GuiFontButton& button, bool on) {
    if (on) button.StartBlink();
    else button.StopBlink();
  };
  blink(menuButtons[2], ctrl && ctrl->GetMissionLogGui().GetNewEntryIndex() >= 0);
  blink(menuButtons[0], hero->attributePoints >= 1);
  blink(menuButtons[1], hero->skillPoints >= 1);

  // A dead hero keeps these defaults, so the bars are empty and both percentages are 0; the maxima
  // of 1 keep the divisions valid.
  float health = 0, healthMax = 1, energy = 0, energyMax = 1, shield = 0, shieldMax = 1, dodge = 0, dodgeMax = 1;
  if (!hero->IsDead()) {
    health = hero->health, healthMax = hero->GetMaxHealth(1);
    energy = hero->GetEffectiveMana(), energyMax = hero->GetMaxMana(1);
    shield = hero->shieldEnergy, shieldMax = hero->effectiveAttributes.shieldEnergyMax;
    dodge = hero->dodgeEnergy, dodgeMax = hero->effectiveAttributes.dodgeEnergyMax;
  }
  shownHealth = HudRules::HealthPercent(health, healthMax);
  shownEnergy = HudRules::EnergyPercent(energy, energyMax);
  healthBar.SetValue(health, healthMax);
  // Copied after SetValue, which has just rebuilt the text; the overlay buttons and the two spots
  // would otherwise show the previous draw's values.
  overlayButtons[0].SetToolTip(healthBar.GetToolTip().CStr());
  energyBar.SetValue(energy, energyMax);
  overlayButtons[3].SetToolTip(energyBar.GetToolTip().CStr());
  shieldBar.SetValue(shield, shieldMax);
  dodgeBar.SetValue(dodge, dodgeMax);
  shieldSpot.SetToolTip(shieldBar.GetToolTip().CStr());
  dodgeSpot.SetToolTip(dodgeBar.GetToolTip().CStr());

  // The bars draw as children in here, so their values have to be set before it, and the icons and
  // numbers that lie on top come after it.
  RVM_GuiTexField::Draw();

  if (g_Gfx && g_Gfx->IsDeviceCreated()) {
    const RVM_Point p = GetScreenPos();
    if (shield > 0.0f && shieldStatus.HasData())
      GuiDrawTexture(g_Gfx, shieldStatus, p.x + 20, p.y + 63, p.x + 20 + int(shieldStatus.GetImageWidth()),
                     p.y + 63 + int(shieldStatus.GetImageHeight()));
    if (HudRules::ShowsDodgeIcon(dodge) && dodgeStatus.HasData())
      GuiDrawTexture(g_Gfx, dodgeStatus, p.x + 935, p.y + 63, p.x + 935 + int(dodgeStatus.GetImageWidth()),
                     p.y + 63 + int(dodgeStatus.GetImageHeight()));
    // Sets the font for the number calls that follow in this block.
    GuiTextScope text(g_Gfx, FindStyleFont("BigNumbers"), 0.0f, 0xFFFFFFFFu, 0);
    DrawPercent(shownHealth, p.x + 266, p.y + 20);
    DrawPercent(shownEnergy, p.x + 788, p.y + 20);
    g_Gfx->Printf(p.x + 325, p.y + 20, "%i", HudRules::ClampCount(hero->CountHealthPotions()));
    g_Gfx->PrintfRight(p.x + 671, p.y + 20, "%i", HudRules::ClampCount(hero->CountManaPotions()));
  }

  if (ctrl) {
    if (menuButtons[0].TakeClicks()) ctrl->ToggleCharacterSheet();
    if (menuButtons[1].TakeClicks()) ctrl->ToggleSkillTree();
    if (menuButtons[2].TakeClicks()) ctrl->ToggleQuestLog();
  }
  // However many clicks were collected, one draw uses at most one health potion, and likewise one
  // mana potion below.
  if (overlayButtons[0].TakeClicks() || overlayButtons[1].TakeClicks()) hero->UseHealthPotion();
  if (overlayButtons[2].TakeClicks() || overlayButtons[3].TakeClicks()) hero->UseManaPotion();
}
