// The story windows of the game's controller: dialogue lines, books, speech with its
// subtitle, and their windows' creation and placing.
#include <algorithm>
#include <cstring>

#include "core/Time.h"

#include "core/TextDatabase.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/Localisation.h"
#include "game/data/BalanceConstants.h"
#include "game/gui/DialogGui.h"
#include "game/gui/GuiResources.h"
#include "game/gui/MenuWindowText.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/fs/PathResolver.h"

namespace {

// Whether the localisation database has a table of that name (asked with the name bound, so
// that a class without its own table is passed over without a failed statement).
bool HasTextTable(const String& table) {
  if (!g_TextDatabase || !g_TextDatabase->IsOpen()) return false;
  return g_TextDatabase->RunQuery("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", &table, 1) == 1;
}

// The column of the row whose id is the key, from a table the program names; false when the
// table has no such row.
bool QueryKeyColumn(const String& table, const char* column, const String& key, wString& out) {
  if (!HasTextTable(table)) return false;
  String statement;
  statement.Format("SELECT %s FROM %s WHERE id = ?", column, table.CStr());
  if (g_TextDatabase->RunQuery(statement.CStr(), &key, 1) != 1 || g_TextDatabase->GetRows().GetCount() == 0)
    return false;
  out = g_TextDatabase->GetRows().GetAt(0)->value;
  return true;
}

// The column of the key from the hero's class table, else from the common one.
bool QueryClassColumn(const char* base, const String& heroClass, const char* column, const String& key,
                      wString& out) {
  if (!heroClass.IsEmpty() && QueryKeyColumn(String(base) + "_" + heroClass, column, key, out)) return true;
  return QueryKeyColumn(String(base), column, key, out);
}

// Only names of letters, digits and "_" become part of a table name.
bool IsPlainTableName(const String& name) {
  for (const char* c = name.CStr(); *c; ++c)
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_')) return false;
  return true;
}

// A voice file's name is made of a key from scripts, the network or the database: only
// letters, digits, "_", "-" and "," make one, so that no key reaches outside the folder.
bool IsSafeVoiceName(const String& name) {
  if (name.IsEmpty()) return false;
  for (const char* c = name.CStr(); *c; ++c)
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
          *c == '-' || *c == ','))
      return false;
  return true;
}

}  // namespace

String KorvexGameCtrl::GetHeroClassName() {
  CreatureObj* hero = GetMainCharacter();
  if (!hero) return String();
  String name(hero->name.CStr());
  if (name.GetLength() >= 3 && (name[0] == 'c' || name[0] == 'C') && (name[1] == 'h' || name[1] == 'H') &&
      name[2] == '_')
    name = String(name.CStr() + 3);
  return IsPlainTableName(name) ? name : String();
}

const char* KorvexGameCtrl::GetHeroVoicePrefix() {
  const String name = GetHeroClassName();
  if (name.GetLength() < 2) return "";
  switch (name[1]) {
    case 'a': case 'A': return "MA_";
    case 'l': case 'L': return "PL_";
    case 'y': case 'Y': return "PY_";
    default: return "";
  }
}

String KorvexGameCtrl::GetSpeechFolder() {
  String folder("lang\\");
  folder += GetWorld().GetLangDir(0);
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\') folder += "\\";
  return folder;
}

void KorvexGameCtrl::ShowDialogLine(const DialogLineRequest& line) {
  if (!GetMainCharacter()) return;
  const String heroClass = GetHeroClassName();
  const String& key = line.key;
  wString speaker;
  String voiceFile;
  const bool isKey = key.GetLength() > 3 && std::strncmp(key.CStr(), "DB:", 3) == 0;
  if (isKey) {
    if (!QueryClassColumn("Dialogues", heroClass, "speaker", key, speaker)) speaker = wString();
    const String name(key.CStr() + 3);
    String file = name + ".ogg";
    if (String(speaker.CStr()) == "hero") {
      speaker = currentCharacterName;
      file = String(GetHeroVoicePrefix()) + file;
    } else {
      wString name = speaker;
      GetDBText(name, "Names", "content");
      speaker = name;
    }
    if (IsSafeVoiceName(name)) voiceFile = GetSpeechFolder() + "dialogues\\" + file;
  }
  if (line.invisible) {
    if (!voiceFile.IsEmpty() && platform::PathExists(voiceFile.CStr())) GetWorld().PlaySpeech(voiceFile.CStr());
    return;
  }
  wString text;
  if (!isKey || !QueryClassColumn("Dialogues", heroClass, "text", key, text)) {
    text = wString(key.CStr());
    ResolveDBText(text, "Dialogues", "text");
  }
  dialogGui.ShowLine(line.speakerA, line.speakerB, line.script, speaker, text, voiceFile);
}

void KorvexGameCtrl::ShowBook(const char* key, bool noLogEntry) {
  const String bookKey(key ? key : "");
  wString caption, content(bookKey.CStr());
  if (!QueryKeyColumn("books", "caption", bookKey, caption)) caption = wString();
  GetDBText(content, "books", "content");
  // The book is printed as one text: a longer one is cut here, once, with the reason, rather
  // than at every print.
  constexpr int kMaxBookCharacters = RVM_Gfx::kPrintfBufferSize - 256;
  if (content.GetLength() > kMaxBookCharacters) {
    Warning("Book '%s' of '%s': its text of %i characters is cut to %i", bookKey.CStr(),
            g_TextDatabase ? g_TextDatabase->GetPath() : "", content.GetLength(), kMaxBookCharacters);
    content.SetLength(kMaxBookCharacters);
  }
  bookGui.Open(caption, content);
  if (!noLogEntry) missionLogGui.FillPage(MissionLogGui::kKindBook, bookKey);
}

bool KorvexGameCtrl::IsDialogueOpen(CreatureObj*) { return dialogGui.IsVisible() != 0; }

float KorvexGameCtrl::PlaySpeech(const char* id, WorldElem*, bool lengthOnly) {
  const String key(id ? id : "");
  const String heroClass = GetHeroClassName();
  wString speaker, content(key.CStr());
  float duration = 0.0f;
  if (key.GetLength() > 3 && std::strncmp(key.CStr(), "DB:", 3) == 0 && g_TextDatabase) {
    DBRows rows;
    const char* kQuery = "SELECT speaker, content FROM %s WHERE id = ? AND value = ?";
    String statement;
    bool found = false;
    for (const String& table : {heroClass.IsEmpty() ? String() : String("Subtitles_") + heroClass,
                                String("Subtitles")}) {
      if (found || table.IsEmpty() || !HasTextTable(table)) continue;
      statement.Format(kQuery, table.CStr());
      found = QueryTextDatabase(key.CStr(), *g_TextDatabase, rows, statement.CStr()) == 1 && rows.GetCount() >= 2;
    }
    if (found) {
      speaker = rows.GetAt(0)->value;
      content = rows.GetAt(1)->value;
      String arguments[1];
      SplitDatabaseArguments(key.CStr(), arguments, 1);
      String file = arguments[0] + ".ogg";
      if (String(speaker.CStr()) == "hero") {
        speaker = currentCharacterName;
        file = String(GetHeroVoicePrefix()) + file;
      } else if (!speaker.IsEmpty()) {
        GetDBText(speaker, "Names", "content");
      }
      const String voiceFile = GetSpeechFolder() + "subtitles\\" + file;
      if (IsSafeVoiceName(arguments[0]) && platform::PathExists(voiceFile.CStr())) {
        duration = lengthOnly ? float(GetSoundLengthByName(voiceFile.CStr()))
                              : GetWorld().PlaySpeech(voiceFile.CStr());
      }
    }
  }
  const wString subtitle = speaker.IsEmpty() ? wString(u"|cAAA") + content : speaker + wString(u": ") + content;
  if (!lengthOnly) subTitleGui.Show(1);
  subTitleGui.m_CentreVertically = 1;
  subTitleGui.ClearText();
  subTitleGui.AddLine(subtitle.CStr());
  const float textSpeed = engineSettings.dialogTextSpeed > 0.0f ? engineSettings.dialogTextSpeed : 25.0f;
  const float length = float(subTitleGui.GetRevealLength());
  if (duration <= 0.0f) duration = length / textSpeed;
  const BalanceConstants& c = g_BalanceConstants;
  const float shown = std::max(c.subtitleFadeOffset + duration, 0.5f);
  const double now = subTitleGui.GetGui() ? subTitleGui.GetGui()->GetTime() : GetTimeSinceStart();
  subTitleGui.StartScroll(now, length / shown, DialogGui::kRevealWindow);
  subTitleGui.holdTime = c.subtitlePause - c.subtitleFadeOffset;
  return c.subtitlePause + duration;
}

#if !BRASK_DEDICATED_SERVER

void KorvexGameCtrl::CreateStoryWindows() {
  if (!g_Gui) return;
  // The subtitle box: a tenth of the screen high, most of its width, the line centred.
  const RVM_Point screen = g_Gui->GetRoot()->GetSize();
  subTitleGui.SetSize(screen.x * 7 / 10, screen.y / 10);
  subTitleGui.m_MarginLeft = subTitleGui.m_MarginTop = subTitleGui.m_MarginRight = subTitleGui.m_MarginBottom = 0;
  subTitleGui.SetFont(NamedFont("Big"));
  subTitleGui.SetScale(1.0f);
  subTitleGui.SetColour(0xFFFFFFFFu);
  subTitleGui.m_Alignment = 1;
  subTitleGui.m_CentreVertically = 1;
  subTitleGui.RVM_GuiField::Show(0);
  g_Gui->AddWindow(&subTitleGui);
  SetStoryPanelFrame(bookGui, "book");
  bookGui.RVM_GuiField::Show(0);
  g_Gui->AddWindow(&bookGui);
  bookGui.BuildLayout();
  SetStoryPanelFrame(dialogGui, "text");
  g_Gui->AddWindow(&dialogGui);
  dialogGui.BuildLayout();
  dialogGui.SetRelativePos(0.5f, 0.05f);
  // The information box: its picture and the picture's size, the message in white.
  if (LoadOptionalTexture(*messageBoxGui.GetTexture(), "graphics\\gui\\ui_info.png"))
    messageBoxGui.SetSize(int(messageBoxGui.GetTexture()->GetImageWidth()),
                          int(messageBoxGui.GetTexture()->GetImageHeight()));
  messageBoxGui.SetFont(NamedFont("Medium"));
  messageBoxGui.SetScale(1.0f);
  messageBoxGui.SetColour(0xFFFFFFFFu);
  messageBoxGui.m_MarginLeft = messageBoxGui.m_MarginRight = 70;
  messageBoxGui.m_MarginTop = messageBoxGui.m_MarginBottom = 20;
  messageBoxGui.SetSize(messageBoxGui.GetSize().x, messageBoxGui.GetSize().y);
  // The mission log: its picture and size, the close button at (840, 29).
  if (!GiveWindowTexture(missionLogGui, kMissionLogWindowPicture)) missionLogGui.SetSize(900, 600);
  missionLogGui.GetCloseButton().SetPos(840, 29);
  missionLogGui.GetCloseButton().SetSize(21, 21);
  missionLogGui.GetCloseButton().Show(1);
  g_Gui->AddWindow(&missionLogGui);
  missionLogGui.BuildLayout();
}

void KorvexGameCtrl::LayoutStoryWindows() {
  subTitleGui.SetRelativePos(0.5f, 1.0f);
  messageBoxGui.SetRelativePos(0.5f, 0.13f);
  missionLogGui.SetRelativePos(0.5f, 0.5f);
  if (!dialogGui.IsVisible()) dialogGui.SetRelativePos(0.5f, 0.05f);
}

#else

void KorvexGameCtrl::CreateStoryWindows() {}
void KorvexGameCtrl::LayoutStoryWindows() {}

#endif
