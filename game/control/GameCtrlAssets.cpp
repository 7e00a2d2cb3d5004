// The game-data loaders of key bindings, debug scripts, sounds, fonts, shaders, animation
// cycles and the default damage values.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/FilePlace.h"
#include "core/Log.h"
#include "core/TextDataFileReader.h"
#include "core/Time.h"
#include "engine/effects/VisualEffectSystem.h"
#include "engine/gfx/RVM_FontStyles.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/media/SoundManager.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameConfig.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/control/ProgramEntry.h"
#include "game/data/ActionAttack.h"
#include "game/data/DamageValues.h"
#include "game/data/ProtectionValues.h"
#include "game/data/SoundConfig.h"
#include "platform/fs/PathResolver.h"

namespace {

constexpr const char* kKeysFile = "cfg\\keys.cfg";
constexpr const char* kDebugScriptsFile = "cfg/debugScripts.cfg";
constexpr const char* kSoundsFile = "cfg\\sounds.cfg";
constexpr const char* kFontsFile = "cfg/fonts.cfg";
constexpr const char* kShadersFile = "cfg\\shaders.cfg";
constexpr const char* kAnicyclesFile = "cfg\\anicycles.cfg";

// The first "LANG\" of name replaced by folder.
String ReplaceLangFolder(const String& name, const char* folder) {
  // Only the first mark is replaced, and the search is case-sensitive. The mark includes its
  // backslash, so folder has to end with one: with "german\" the name "fonts\LANG\a.tga" becomes
  // "fonts\german\a.tga". A null folder just removes the mark.
  std::string text = name.CStr();
  size_t at = text.find("LANG\\");
  if (at != std::string::npos) text.replace(at, 5, folder ? folder : "");
  return String(text.c_str());
}

// Maps 0..1 to 0..255, rounding to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
uint8_t ColourByte(float value) {
  // Written as a negated comparison so that NaN, which fails every comparison, also ends up as 0
  // instead of reaching the integer cast.
  if (!(value > 0.0f)) value = 0.0f;
  if (value > 1.0f) value = 1.0f;
  return uint8_t(value * 255.0f + 0.5f);
}

wString WidenBytes(const char* text) {
  std::u16string wide;
  // The cast through unsigned char keeps bytes above 127 positive: 0xE4 becomes 0x00E4, where a
  // signed char would be extended to 0xFFE4. Null text gives an empty string.
  for (const char* p = text; p && *p; ++p) wide += char16_t(static_cast<unsigned char>(*p));
  return wString(wide.c_str());
}

}  // namespace

// --- key bindings and debug scripts --------------------------------------------------------

void GameCtrl::LoadKeys() {
  // Cleared before the file is looked for, so a missing or unreadable file leaves no bindings
  // instead of the previous ones.
  keyBindings.Clear();
  if (!platform::PathExists(kKeysFile)) return;
  TextDataFileReader reader;
  if (!reader.Load(kKeysFile)) return;
  ReadKeyBindings(reader, keyBindings);
}

void GameCtrl::LoadDebugScripts() {
  // Must stay ahead of the emptying below: an unchanged file is not read again, so its scripts
  // have to survive the call.
  if (!debugScriptReader.HasChanged()) return;
  // Every script is emptied, so that a script removed from the file no longer runs.
  for (String& script : debugScripts) script = "";
  if (!platform::PathExists(kDebugScriptsFile)) return;
  if (!OpenConfigFile(debugScriptReader, kDebugScriptsFile, kKeepIndexKey)) return;
  // The scripts are numbered from 1 in the file and stored from 0, so number 9 lands in slot 8.
  for (int i = 1; i <= 9; ++i) debugScriptReader.GetString("script", debugScripts[i - 1], -1, i);
}

const String& GameCtrl::GetDebugScript(int index) const {
  // The result is a reference, so an index outside 1..9 needs a string that outlives the call.
  static const String empty;
  return index >= 1 && index <= 9 ? debugScripts[index - 1] : empty;
}

// --- sounds ---------------------------------------------------------------------------------

void GameCtrl::LoadSounds() {
  // Linked before HasChanged is asked, because a changed constant also counts as a change of the
  // file.
  LinkToConstants(soundReader);
  // After the first load the file is read again only when it or the named constants changed.
  if (soundsLoaded && !soundReader.HasChanged()) return;
  // A reload takes the old state down first: playing sounds are stopped before the device is
  // unloaded and the definitions they came from are cleared.
  if (soundsLoaded) {
    world.StopAllSounds();
    SoundManager::Instance()->device->unload();
    world.soundDefinitions.Clear();
  }
  // Set before the file is opened, so it records that a load was begun, not that it succeeded. A
  // later load after a failed one therefore still goes through the teardown above.
  soundsLoaded = true;
  if (!OpenConfigFile(soundReader, kSoundsFile, kKeepIndexKey)) {
    if (platform::PathExists(kSoundsFile)) Error("%s", soundReader.GetErrorText());
    return;  // reported by the open: the game has no sounds
  }

  // A read that stops at a bad entry leaves the file counted as not read.
  struct ClearUnlessRead {
    ConfigFileReader& reader;
    bool read = false;
    // Runs on every way out of the function, including the exceptions of a quit request or a bad
    // entry in the loop below.
    ~ClearUnlessRead() {
      if (!read) reader.Clear();
    }
  } guard{soundReader};

  const SoundDefaults defaults = ReadSoundDefaults(soundReader);
  // The world's own language folder goes first; the global one is used only when that is empty.
  const String& languageDir = world.GetLangDir(0).IsEmpty() ? g_LanguageDir : world.GetLangDir(0);
  const int count = soundReader.GetEntryCount();
  double lastUpdate = GetTimeSinceStart();
  for (int i = 0; i < count; ++i) {
    // The table decides how long this takes: the program's quit request ends it.
    ThrowIfQuitRequested();
    SoundData sound;
    String name;
    ReadSoundEntry(soundReader, i, defaults, languageDir.CStr(), sound, name, *this);
    if (name.IsEmpty()) {
      Warning("%s: Sound entry %i without 'desc'", soundReader.PlaceOf(i).CStr(), i);
      continue;
    }
    // Definitions are stored under their name, which is what FindSound looks up later. An entry
    // without a name could never be found and is skipped above.
    world.AddSoundDefinition(name.CStr(), sound);
    // The clock is looked at only for entries whose index ends in 5, and the screen is redrawn at
    // most every 0.2 seconds, so that progress display does not slow the load.
    if (i % 10 == 5 && GetTimeSinceStart() - lastUpdate >= 0.2) {
      lastUpdate = GetTimeSinceStart();
      // Sounds take the stretch from 40 to 50 of the loading bar, rounded to whole steps: entry
      // 105 of 200 gives 40 + 5.25 + 0.5, cut to 45.
      UpdateLoadingScreen(float(int(40.0f + 10.0f * float(i) / float(count) + 0.5f)), loadingScreenText);
    }
  }
  // Reached only once the whole table was read; from here on the guard leaves the reader filled.
  guard.read = true;
  WriteLog("Sounds loaded");
}

void GameCtrl::FindSound(String* names, int count) {
  // With sound switched off the names are left as they are, since missing definitions say nothing
  // about them then.
  if (g_NoSound != 0 || !names) return;
  for (int i = 0; i < count; ++i) {
    if (names[i].IsEmpty() || world.soundDefinitions.Find(names[i])) continue;
    Warning("Sound '%s' does not exist", names[i].CStr());
    // The unknown name is blanked in the caller's array, so a second check of the same array skips
    // it and does not warn again.
    names[i] = "";
  }
}

// --- fonts ----------------------------------------------------------------------------------

void GameCtrl::LoadFonts() {
  ConfigFileReader& reader = GetFontStyleReader();
  if (!reader.HasChanged()) return;
  // Without the file every text uses the built-in font.
  if (!platform::PathExists(kFontsFile)) return;
  ErrorClass reporter;
  reporter.SetClassName("GameCtrl");
  reader.SetIndexKey("desc");
  // Open and the Get functions of the reader return 0 for success, unlike OpenConfigFile, which
  // returns true.
  if (reader.Open(kFontsFile) != 0) {
    reporter.Warning("Can not load file '%s': %s", kFontsFile, reader.GetErrorText());
    return;
  }

  String languageDir;
  const bool haveLanguage = g_GameConfig.GetString("langdir", languageDir) == 0;
  // ReplaceLangFolder removes the backslash together with the mark, so the folder must bring its
  // own. The empty test comes first because the last character of an empty string would be at
  // index -1.
  if (haveLanguage && (languageDir.IsEmpty() || languageDir.CStr()[languageDir.GetLength() - 1] != '\\'))
    languageDir += "\\";

  for (int i = 0; i < reader.GetEntryCount(); ++i) {
    const char* desc = reader.GetEntryDesc(i);
    if (!desc || !*desc) continue;  // the reader has warned about the entry
    // An existing style is reused, so a reload updates its font in place, and of two entries with
    // the same 'desc' the later one writes over the earlier.
    FontStyle* style = GetFontStyles().Find(desc);
    if (!style) {
      style = GetFontStyles().Insert(desc);
      if (!style) continue;
      style->name = desc;
    }
    RVM_Font& font = style->font;
    // A style whose font cannot be used is reported where the style is defined, also one
    // that is left without a font below.
    String definedAt = reader.PlaceOf(i, "file");
    definedAt += " (style '";
    definedAt += desc;
    definedAt += "')";
    font.definedAt = definedAt;
    float colour[3] = {1.0f, 1.0f, 1.0f};
    reader.GetFloat3("col", colour[0], colour[1], colour[2], i);
    // These values, and the floats below, are the defaults for keys that the entry leaves out. A
    // dimY of 0 asks for the number of rows to be worked out from the character set.
    int alphaThresh = 50, dimX = 25, dimY = 0, minWidth = 0;
    reader.GetInt("alphaThresh", alphaThresh, i);
    reader.GetInt("dimX", dimX, i);
    reader.GetInt("dimY", dimY, i);
    float offX = 0.0f, offY = 0.0f, size = 1.0f, spaceSize = 0.3f, baseLine = 0.75f, top = 0.0f, bottom = 0.2f;
    reader.GetFloat("offX", offX, i);
    reader.GetFloat("offY", offY, i);
    reader.GetFloat("size", size, i);
    reader.GetFloat("SpaceSize", spaceSize, i);
    reader.GetFloat("BaseLine", baseLine, i);
    reader.GetFloat("top", top, i);
    reader.GetFloat("bottom", bottom, i);
    reader.GetInt("minwidth", minWidth, i);
    String file;
    if (reader.GetString("file", file, i) != 0) {
      WriteLog("Font entry '%s' without 'file'", desc);
      continue;
    }
    if (haveLanguage) file = ReplaceLangFolder(file, languageDir.CStr());
    String charsetKey;
    reader.GetString("charset", charsetKey, i);

    // A "DB:" character set comes from the localisation database; the glyph rows follow the
    // set that was found, not the length of its key.
    wString charset = WidenBytes(charsetKey.CStr());
    // Stays true for a plain character set, which is taken from the entry itself. Only a failed
    // database lookup clears it, and the grid is then sized by the length of the key.
    bool charsetFound = true;
    if (StrNICmp(charsetKey.CStr(), "DB:", 3) == 0) charsetFound = GetDBText(charset, "other", "content");
    const int length = charsetFound ? charset.GetLength() : charsetKey.GetLength();
    if (dimX < 1) dimX = 1;
    // Rounds up so that the last, partly filled row counts: 60 characters in 25 columns give (60 +
    // 24) / 25 = 3 rows. The 64-bit sum cannot overflow with a huge dimX.
    if (dimY <= 0) dimY = int((int64_t(length) + dimX - 1) / dimX);
    // The grid is bounded before its glyph tables are made.
    if (int64_t(dimX) * std::max(dimY, 1) > kMaxGridFontGlyphs) {
      // The product is formed in 64 bits as well, and an empty character set, which gives 0 rows,
      // is counted as one row.
      reporter.Warning("Font grid of %i x %i cells ('dimX', 'dimY') in entry '%s' of file '%s' has more than %i cells",
                       dimX, dimY, desc, kFontsFile, kMaxGridFontGlyphs);
      continue;
    }

    const bool withGlyphs = g_Gfx && g_Gfx->IsDeviceCreated();
    if (withGlyphs) {
      // A glyph texture that does not load is reported by the graphics layer; only its style
      // goes without a font.
      try {
        g_Gfx->LoadFont(&font, file.CStr(), dimX, dimY, alphaThresh, top, bottom, spaceSize, minWidth);
      } catch (const RVM_Error&) {
        // Drops whatever the failed load left in the font; the loop then goes on with the next
        // entry.
        font.Clear();
        continue;
      }
    }
    if (!charsetFound) {
      WriteLog("Font character set entry not found in database (font:'%s')", desc);
      continue;
    }
    // Without a graphics device (the dedicated server) the font has no glyphs to lay the
    // character set out on.
    if (withGlyphs) font.SetCharset(charset.CStr());
    font.scale = size;
    // Packed as 0xAARRGGBB with full alpha: the colour 1, 0.5, 0 becomes 0xFFFF8000.
    font.colour = 0xFF000000u | uint32_t(ColourByte(colour[0])) << 16 | uint32_t(ColourByte(colour[1])) << 8 |
                  uint32_t(ColourByte(colour[2]));
    // -999 in the file is the mark for "leave this offset as the font has it"; the test for offY
    // works the same way.
    if (offX != -999.0f) font.offsetX = offX;
    if (offY != -999.0f) font.offsetY = offY;
    font.baseline = baseLine;
  }
}

// --- shaders --------------------------------------------------------------------------------

ShaderParamSet* GameCtrl::LookupShader(const char* name) {
  // An entry's index in the reader is also its index in the shader table, so the two must keep the
  // same order and count. An empty or unknown name gives -1, for which the table is expected to
  // return null.
  const int entry = name && *name ? shaderReader.FindEntry(name) : -1;
  return ShaderTable::Instance().GetAt(entry);
}

// The context decides how serious a missing shader is: with one it is an error that names the
// place, without one a warning and a null result the caller has to check.
ShaderParamSet* GameCtrl::FindShader(const char* name, const char* context) {
  if (ShaderParamSet* shader = LookupShader(name)) return shader;
  if (context) Error("Shader '%s' not found! (%s)", name ? name : "", context);
  Warning("Shader '%s' not found!", name ? name : "");
  return nullptr;
}

void GameCtrl::LoadShaders(bool reload) {
  if (!g_Gfx || !g_Gfx->IsDeviceCreated()) return;
  ShaderTable& table = ShaderTable::Instance();
  // With no table yet there is nothing to reload, so the call becomes a first load.
  if (!table.Exists()) reload = false;
  LinkToConstants(shaderReader);

  bool readEntries = true;
  if (reload) {
    // The changed file is opened in a reader of its own first. If its entry count differs, for
    // example 21 entries against a table of 20, the function leaves with shaderReader and the
    // table still matching each other.
    ConfigFileReader fresh;
    fresh.SetConstants(&namedConstants);
    if (!OpenConfigFile(fresh, kShadersFile)) Error("%s", fresh.GetErrorText());
    if (fresh.GetEntryCount() != table.GetCount()) {
      world.AddTextMessage(5.0f, wString(u"Number of shader.cfg entries has changed, can not reload shaders"));
      return;
    }
    if (!OpenConfigFile(shaderReader, kShadersFile)) Error("%s", shaderReader.GetErrorText());
    world.effectSystem.m_ParticleSystem.Init();
  } else {
    if (!OpenConfigFile(shaderReader, kShadersFile)) Error("%s", shaderReader.GetErrorText());
    // An ordinary load with an existing table keeps the shaders as they are; only the selections
    // below are made again.
    if (table.Exists()) readEntries = false;
    else table.Create(shaderReader.GetEntryCount());
  }
  if (readEntries)
    for (int i = 0; i < table.GetCount() && i < shaderReader.GetEntryCount(); ++i)
      ReadShaderEntry(shaderReader, i, *table.GetAt(i), *this);

  // The fixed-function pipeline, or the standard map shader without it.
  fixedFunctionShader = nullptr;
  if (engineSettings.useFixedFunctionShader <= 0) {
    const uint32_t version = g_Gfx->GetDeviceCaps().PixelShaderVersion;
    // Major and minor version are joined into one number: 1.4 gives 104 and passes, 1.3 gives 103
    // and does not, 2.0 gives 200.
    if (D3DSHADER_VERSION_MAJOR(version) * 100 + D3DSHADER_VERSION_MINOR(version) >= 104) {
      const int entry = shaderReader.FindEntry("stdmap");
      ShaderParamSet* stdmap = table.GetAt(entry);
      if (!stdmap) Warning("No standard map shader specified - specular maps will no work");
      else if (!stdmap->invalid) g_StandardMapShader = stdmap;
    }
  } else {
    fixedFunctionShader = table.GetAt(shaderReader.FindEntry("FFPipeline"));
    if (!fixedFunctionShader) Error("Fixed function shader emulation enabled, but no shader specified");
  }

  // Walls.
  world.wallShader = nullptr;
  if (engineSettings.wallShader > 0) {
    ShaderParamSet* walls = table.GetAt(shaderReader.FindEntry("walls"));
    // Error does not return; the next line relies on that when it uses walls.
    if (!walls) Error("Wall shader enabled, but no shader specified");
    if (walls->invalid) {
      // Switches the setting itself off, so later loads skip the wall shader too until the setting
      // is raised again.
      engineSettings.wallShader = 0;
    } else {
      static const char* const kWallSemantics[7] = {"WallLightScaleFactor", "WallLightColorArray",
                                                    "WallLightDirectionArray", "WallSegmentScale",
                                                    "WallSegmentCount", "WallAmbientCol", "WallMirrorX"};
      bool missing = false;
      for (int i = 0; i < 7; ++i) {
        // The handles are stored in the order of kWallSemantics, so slot 0 is
        // WallLightScaleFactor, which is set below. Reordering the names moves every handle.
        world.wallShaderHandles[i] = walls->effect->FindParameterBySemantic(kWallSemantics[i]);
        if (world.wallShaderHandles[i] == 0) missing = true;
      }
      if (missing) Error("Some wall shader semantic(s) missing");
      const float scale[4] = {world.wallLightScale[0], world.wallLightScale[1], 0.0f, 0.0f};
      if (!walls->effect->SetVector(world.wallShaderHandles[0], scale))
        walls->Error("Can not SetParameter :%s", kWallSemantics[0]);
      world.wallShader = walls;
    }
  }

  // What the fixed-function shader carries for the walls and the skinning.
  world.wallOmniLightIntFactorHandle = world.wallOmniLightIntFactorCount = 0;
  world.wallDirectionLightIntFactorHandle = world.wallDirectionLightIntFactorCount = 0;
  if (fixedFunctionShader && !fixedFunctionShader->invalid) {
    RVM_ShaderEffect& effect = *fixedFunctionShader->effect;
    g_WorldMatrixArrayCount = effect.GetElementCount(effect.FindParameterBySemantic("WORLDMATRIXARRAY"));
    world.wallOmniLightIntFactorHandle = effect.FindParameterBySemantic("WallOmniLightIntFactor");
    world.wallDirectionLightIntFactorHandle = effect.FindParameterBySemantic("WallDirectionLightIntFactor");
    // A negative element count is stored as 0, so that these counts are never below zero.
    world.wallOmniLightIntFactorCount = std::max(effect.GetElementCount(world.wallOmniLightIntFactorHandle), 0);
    world.wallDirectionLightIntFactorCount =
        std::max(effect.GetElementCount(world.wallDirectionLightIntFactorHandle), 0);
    if (g_WorldMatrixArrayCount < 1)
      Error("Fixed function shader must contain matrix array with semantic WORLDMATRIXARRAY");
    SetFixedFunctionShader(fixedFunctionShader);
  } else {
    SetFixedFunctionShader(nullptr);
  }

  // The floor.
  world.floorShader = nullptr;
  // Called without a context, so a missing floor shader first warns and then stops the load by the
  // error below.
  ShaderParamSet* floor = FindShader("Floor");
  if (!floor) Error("No floor shader specified");
  if (floor->effect) {
    floor->effect->setsWorldMatrix = false;
    floor->effect->setsMaterial = false;
  }
  world.floorShader = floor;
  static const char* const kFloorSemantics[4] = {"GlobalAmbient", "HeightMapScale", "SpecularPower_PS",
                                                 "SpecularLevel_PS"};
  for (int i = 0; i < 4; ++i)
    world.floorShaderHandles[i] = floor->effect ? floor->effect->FindParameterBySemantic(kFloorSemantics[i]) : 0;
  // Only the first of the four semantics is required; the others may stay 0. A floor shader
  // without an effect has all handles at 0 and ends here as well.
  if (world.floorShaderHandles[0] == 0) {
    // Named with the effect file that lacks the parameter, in front as every file's message.
    String file;
    shaderReader.GetString("shader", file, shaderReader.FindEntry("Floor"));
    Error("%s: Missing parameter semantics 'GlobalAmbient' in floor shader", FilePlace(file.CStr()).CStr());
  }

  // The highlight shaders.
  for (int i = 1; i <= 4; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Highlight%i", i);
    ShaderParamSet* highlight = table.GetAt(shaderReader.FindEntry(name));
    // Stored even when null, so a slot never keeps a pointer from an earlier load. Highlight1 to
    // Highlight4 go to slots 0 to 3, and a missing one is only a warning.
    highlightShaders[i - 1] = highlight;
    highlightGlowSizeHandles[i - 1] = 0;
    if (!highlight) {
      Warning("Shader '%s' not found!", name);
      if (i == 1) Warning("No highlight shader specified");
      continue;
    }
    if (highlight->effect) highlightGlowSizeHandles[i - 1] = highlight->effect->FindParameterBySemantic("GlowSize");
  }
}

// --- animation cycles -----------------------------------------------------------------------

bool GameCtrl::LoadAnicycles() {
  LinkToConstants(aniCycleReader);
  // False tells the caller that the existing sets, and the indexes into them, still hold; true
  // means that all were replaced by empty ones.
  if (!aniCycleReader.HasChanged()) return false;
  // Creatures point into the sets, so the sets are only replaced while the world is empty.
  if (world.elements.GetCount() > 0) Error("Internal error: LoadAnicycles() called with world objects present");
  aniCycleSets.clear();
  // The creatures cannot do without their sets: a missing or broken file stops the load.
  if (!OpenConfigFile(aniCycleReader, kAnicyclesFile)) Error("%s", aniCycleReader.GetErrorText());
  // One empty set per entry, under the entry's index. ReadAnicycleSet fills a set when it is first
  // asked for, so unused cycles cost no loading time.
  for (int i = 0; i < aniCycleReader.GetEntryCount(); ++i) aniCycleSets.push_back(std::make_unique<AniCycleSet>());
  return true;
}

int GameCtrl::ReadAnicycleSet(const char* name) {
  const int n = name && *name ? aniCycleReader.FindEntry(name) : -1;
  // Checked against the sets as well as the reader, because n indexes both. An unknown name is an
  // error here, so a returned index is valid.
  if (n < 0 || n >= int(aniCycleSets.size())) Error("Anicycle '%s' not found", name ? name : "");
  AniCycleSet& set = *aniCycleSets[size_t(n)];
  if (set.loaded) return n;
  const double start = GetTimeSinceStart();
  ReadAniCycleSet(aniCycleReader, n, set, *this,
                  [this](ConfigFileReader& reader, BezierSpline<float>& curve, const char* key, int entry, int i,
                         int j) { return ::ReadBezierSpline(reader, key, curve, key, entry, i, j, *this); });
  WriteLog("Anicycle set '%s' loaded (%.2f sec)", name, GetTimeSinceStart() - start);
  return n;
}

AniCycleSet* GameCtrl::GetAniCycleSet(int n) const {
  // The set stays owned by aniCycleSets; the pointer holds until LoadAnicycles replaces the sets.
  // An index out of range gives null.
  return n >= 0 && n < int(aniCycleSets.size()) ? aniCycleSets[size_t(n)].get() : nullptr;
}

// --- damage values --------------------------------------------------------------------------

void GameCtrl::ReadDamageValues(ConfigFileReader*, int, DamageValues*) {}

void GameCtrl::ReadHitEffects(ConfigFileReader* reader, int entry, DamageValues** record) {
  // LoadActions installs this as a hook that passes a pointer to the record pointer, so both
  // levels are checked. The record is filled in place and never exchanged.
  if (!reader || !record || !*record) return;
  DamageValues& values = **record;
  reader->GetFloat("knockback", values.knockback, entry);
  reader->GetFloat("knockdown", values.knockdown, entry);
  reader->GetFloat("stun", values.stun, entry);
  reader->GetFloat("stunTime", values.stunTime, entry);
  reader->GetFloat("freeze", values.freeze, entry);
  reader->GetFloat("slow", values.slow, entry);
  reader->GetBool("EnterHitCycle", values.enterHitCycle, entry);
}
