// The game-data readers of game/data/, all on the same text, which is read as the game reads
// its data files: by a configuration reader (entries indexed by "desc", named constants) and a
// token reader over one file. Every input goes through every reader, so a treasure list is also
// tried as stories, sounds, shaders, animation cycles, key bindings and languages. Covered: the
// experience table, game functions with the attributes and difficulty bound to them, treasure
// lists, stories (without and with the localisation database), sound and shader entries,
// animation-cycle sets, key bindings, the language list, inventory types, story-video names
// and the line tokens themselves.
//
// Files the input may name: the scene anim.x and the shader effect effect.fx (parameters
// fParam1, vParam2 and GAMETIME, two techniques).
#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ConfigFileReader.h"
#include "core/Log.h"
#include "core/NamedValueMap.h"
#include "core/TextDataFileReader.h"
#include "core/TextDatabase.h"
#include "fuzz/FuzzSupport.h"
#include "game/data/AniCycleSet.h"
#include "game/data/DifficultySettings.h"
#include "game/data/ExperienceTable.h"
#include "game/data/GameFunction.h"
#include "game/data/InventoryType.h"
#include "game/data/KeyBindings.h"
#include "game/data/LanguageList.h"
#include "game/data/LineTokens.h"
#include "game/data/ShaderTable.h"
#include "game/data/SoundConfig.h"
#include "game/data/Stories.h"
#include "game/data/TreasureList.h"
#include "game/data/UnlockedVideos.h"

namespace {

// Entries read by the readers that take one entry at a time; the animation-cycle sets, which
// try some 450 keys each, fewer.
constexpr int kMaxEntries = 8;
constexpr int kMaxAniCycleEntries = 2;
// Attribute keys (named by their "_func" keys) tried per input.
constexpr size_t kMaxAttributeKeys = 6;
// Where curves are evaluated: ends, between keys, far outside.
const float kCurveInputs[] = {-1e6f, -2.5f, 0.0f, 0.5f, 1.0f, 3.0f, 17.25f, 1e6f};

// The localisation database of the quest texts ("DB:id,value") and the "DB_" tags.
const char kQuestTexts[] = R"sql(
CREATE TABLE Quests (id TEXT NOT NULL, value INTEGER NOT NULL, content TEXT, info TEXT);
INSERT INTO Quests VALUES ('q_well', 0, 'The well', 'Ask the elder'), ('q_well', 1, 'Bucket', NULL),
  ('q_well', 2, NULL, 'Clean it');
CREATE TABLE Gui (id TEXT NOT NULL, content TEXT);
INSERT INTO Gui VALUES ('ok', 'OK');
)sql";

const char kEffect[] =
    "float F1 : fParam1;\nfloat4 V2 : vParam2;\nfloat T : GAMETIME;\n"
    "technique A { pass P { } }\ntechnique B { pass P { } }\n";

// The processes of a fork-mode run share the folder: each reads an input file and a database
// of its own, and the files all of them name are the same for each and replaced whole.
std::string g_InputName;
std::string g_DatabaseName;
TextDatabase* g_OpenDatabase = nullptr;
// The named constants numbers may name; the readers only look them up.
NamedValueMap g_Constants;

void MakeDatabase(const char* path) {
  std::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path, &db) == SQLITE_OK) sqlite3_exec(db, kQuestTexts, nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// The names of the keys "<name>_func" of the text, up to a limit.
std::vector<std::string> AttributeKeysOf(const std::string& text) {
  static const std::string kSuffix = "_func";
  std::vector<std::string> keys;
  size_t at = 0;
  while (keys.size() < kMaxAttributeKeys && (at = text.find(kSuffix, at)) != std::string::npos) {
    size_t start = at;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == '_')) --start;
    if (start < at) keys.push_back(text.substr(start, at - start));
    at += kSuffix.size();
  }
  return keys;
}

bool ContainsNoCase(const std::string& text, const char* word) {
  const size_t length = std::strlen(word);
  for (size_t at = 0; at + length <= text.size(); ++at)
    if (StrNICmp(text.c_str() + at, word, int(length)) == 0) return true;
  return false;
}

void EvaluateCurve(const BezierSpline<float>& curve) {
  for (float x : kCurveInputs) curve.Evaluate(x);
}

// Item classes of the game's kind; any name starting "itm_" is an item.
TreasureNameResolver MakeNameResolver() {
  TreasureNameResolver names;
  names.equipmentSlotOf = [](const char* name) {
    if (StrICmp(name, "gold") == 0) return 101;
    if (StrICmp(name, "weapon") == 0) return 3;
    return -1;
  };
  names.itemExists = [](const char* name) { return StrNICmp(name, "itm_", 4) == 0; };
  return names;
}

// Leaves the token reader as a fresh load does, whatever the reader before it did.
void Rewind(TextDataFileReader& tokens) {
  tokens.SetStopAtLineEnd(false);
  tokens.Seek(0);
}

void ReadProgress(ConfigFileReader& config, TextDataFileReader& tokens, ErrorClass& reporter) {
  try {
    ExperienceTable table;
    table.Read(config, reporter);
    for (float x : kCurveInputs) {
      table.GetLevelForExperience(x);
      table.GetExperienceFactor(x);
    }
  } catch (const ErrorMsg&) {
  }
  try {
    BezierSpline<float> might;
    ReadBezierSpline(config, "Treasure list", might, "MightProbFunct", -1, -1, -1, reporter);
    EvaluateCurve(might);
  } catch (const ErrorMsg&) {
  }
  Rewind(tokens);
  try {
    TreasureTable lists;
    ReadTreasureLists(config, tokens, lists, MakeNameResolver(), reporter);
    lists.ResetIterator();
    while (TreasureList* list = lists.GetNext()) {
      list->Choose(0.0f);
      list->Choose(0.5f);
      list->Choose(0.999f);
    }
  } catch (const ErrorMsg&) {
  }
  // Quest texts are titles without the database and keys into it with it.
  for (TextDatabase* database : {static_cast<TextDatabase*>(nullptr), g_OpenDatabase}) {
    g_TextDatabase = database;
    Rewind(tokens);
    try {
      StoryTable stories;
      ReadStories(config, tokens, stories, reporter);
      stories.ResetIterator();
      while (StoryVariable* story = stories.GetNext()) {
        bool done = false;
        story->GetQuestStep(done, false);
        story->GetQuestStep(done, true);
        story->value = 1;
        story->FindValue(story->value);
      }
      DynaMem<String, 16, 1> lines;
      AppendStoryDebugLines(stories, lines);
    } catch (const ErrorMsg&) {
    }
  }
  g_TextDatabase = g_OpenDatabase;
}

void ReadBalance(ConfigFileReader& config, const std::string& text, ErrorClass& reporter) {
  GameFunctionTable functions;
  try {
    ReadGameFunctions(config, functions, reporter);
  } catch (const ErrorMsg&) {
  }
  functions.ResetIterator();
  while (GameFunction* function = functions.GetNext()) {
    EvaluateCurve(function->curve);
    function->Apply(2.0f, 3.0f);
  }
  const int entries = config.GetEntryCount();
  for (int n = 0; n < entries && n < kMaxEntries; ++n) {
    try {
      ReadDifficultyEntry(config, n, functions, reporter);
      g_DifficultySettings.monsterHealthMultiplayerFunc.Apply(1.0f, 3.0f);
      g_DifficultySettings.monsterXPMultiplayerFunc.Apply(1.0f, 3.0f);
    } catch (const ErrorMsg&) {
    }
  }
  for (const std::string& key : AttributeKeysOf(text)) {
    for (int line : {-1, 0}) {
      try {
        TransformableAttribute attribute;
        GetAttributeFunctionValue(functions, key.c_str(), config, attribute, line, reporter);
        TransformableAttribute pair[2];
        GetAttributeFunction(functions, key.c_str(), config, pair, line, reporter);
        GameFunction function;
        FindGameFunction(functions, (key + "_func").c_str(), config, function, line, reporter);
      } catch (const ErrorMsg&) {
      }
    }
  }
}

void ReadAssets(ConfigFileReader& config, const std::string& text, ErrorClass& reporter) {
  const SoundDefaults defaults = ReadSoundDefaults(config);
  const int entries = config.GetEntryCount();
  for (int n = 0; n < entries && n < kMaxEntries; ++n) {
    try {
      SoundData sound;
      String name;
      ReadSoundEntry(config, n, defaults, "en\\", sound, name, reporter);
    } catch (const ErrorMsg&) {
    }
    try {
      ShaderParamSet shader;
      ReadShaderEntry(config, n, shader, reporter);
    } catch (const ErrorMsg&) {
    }
    String word;
    if (config.GetString("invType", word, n) == 0) ParseInventoryType(word.CStr());
    if (config.GetString("file", word, n) == 0) GetStoryVideoNumber(word.CStr());
  }
  // A set without bored cycles ends at their check; only a text that names one builds sets.
  if (!ContainsNoCase(text, "acBored")) return;
  const AniCycleSplineReader readSpline = [&reporter](ConfigFileReader& reader, BezierSpline<float>& curve,
                                                      const char* key, int entry, int i, int j) {
    return ReadBezierSpline(reader, key, curve, key, entry, i, j, reporter);
  };
  for (int n = 0; n < entries && n < kMaxAniCycleEntries; ++n) {
    auto set = std::make_unique<AniCycleSet>();
    try {
      ReadAniCycleSet(config, n, *set, reporter, readSpline);
    } catch (const ErrorMsg&) {
    }
  }
}

void ReadTokenFiles(TextDataFileReader& tokens) {
  Rewind(tokens);
  try {
    KeyBindingTable keys;
    ReadKeyBindings(tokens, keys);
  } catch (const ErrorMsg&) {
  }
  Rewind(tokens);
  try {
    LanguageList languages;
    ReadLanguageList(tokens, languages);
    FindLanguageFileDir(languages, "en\\");
    for (int i = 0; i < languages.GetCount(); ++i) {
      String folder = languages.GetAt(i)->folder;
      folder += "\\";
      FindLanguageFileDir(languages, folder);
    }
  } catch (const ErrorMsg&) {
  }
}

// Every line read word by word with the line tokens, the next character choosing the read.
void ReadLineTokens(TextDataFileReader& tokens) {
  using namespace line_tokens;
  for (int line = 0; line < tokens.GetLineCount(); ++line) {
    try {
      if (!StartLine(tokens, line)) break;
      // A read that moves nothing ends the line, so every line ends.
      for (int step = 0; step < 64 && !AtLineEnd(tokens); ++step) {
        char c = 0;
        tokens.PeekChar(c);
        double number = 0.0;
        String text;
        TextDataFileReader::Token word;
        const int before = tokens.GetPosition();
        // Words of letters are left to the list readers: as numbers each names a constant.
        const bool numeric = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (NextIsQuote(tokens)) ReadQuoted(tokens, text);
        else if (!numeric || !ReadNumber(tokens, number)) NextWord(tokens, word);
        if (tokens.GetPosition() == before) break;
      }
    } catch (const ErrorMsg&) {
    }
  }
  Rewind(tokens);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Log lines without the time and memory suffix: the query of free memory is slow.
  g_LogTimeSuffix = false;
  fuzz::WriteShared("anim.x", "scene");
  fuzz::WriteShared("effect.fx", kEffect);
  g_Constants.Set("Rare", 2);
  g_Constants.Set("Speed", 2.5);
  g_Constants.Set("Big", 1e300);
  g_InputName = fuzz::OwnFileName("input", ".cfg");
  g_DatabaseName = fuzz::OwnFileName("texts", ".db");
  MakeDatabase(g_DatabaseName.c_str());
  InitializeTextDatabase();
  g_TextDatabase->Open(g_DatabaseName.c_str());
  g_OpenDatabase = g_TextDatabase;
  // Closed at exit before the own files go.
  std::atexit(ShutdownTextDatabase);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  fuzz::WriteFile(g_InputName, data, size);

  const std::string text(reinterpret_cast<const char*>(data), size);
  ErrorClass reporter;
  reporter.SetClassName("GameCtrl");

  ConfigFileReader config;
  config.SetIndexKey("desc");
  config.SetConstants(&g_Constants);
  bool configLoaded = false;
  try {
    configLoaded = config.Open(g_InputName.c_str()) == 0;
  } catch (const ErrorMsg&) {
    // A brace error: the game reads nothing of the file.
  }
  TextDataFileReader tokens;
  tokens.SetConstants(&g_Constants);
  bool tokensLoaded = false;
  try {
    tokensLoaded = tokens.Load(g_InputName.c_str()) != 0;
  } catch (const ErrorMsg&) {
  }

  if (configLoaded) {
    ReadBalance(config, text, reporter);
    ReadAssets(config, text, reporter);
    if (tokensLoaded) ReadProgress(config, tokens, reporter);
  }
  if (tokensLoaded) {
    ReadTokenFiles(tokens);
    ReadLineTokens(tokens);
  }
  return 0;
}
