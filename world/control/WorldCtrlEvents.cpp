// Deferred world events (queue, walk and the work of each kind), the message log, the
// on-screen text messages and queued sounds.
#include <cstdarg>
#include <cstring>
#include <strings.h>

#include "core/Log.h"
#include "core/TextDatabase.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/data/Inventory.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

// The payload layouts of the event kinds (little-endian, no padding except where stated).
struct KillRecord {
  // Each object is named by an id and an rnd value, looked up as a pair. A victim that is not
  // found drops the event, while a killer that is not found becomes -1 for the scripts.
  int32_t victimId, victimRnd, killerId, killerRnd;
};
struct TextRecord {
  char text[64];
  float seconds;
};
struct RunScriptRecord {
  char name[256];
  char label[256];
  // The handler copies the first kScriptObjectCount entries from here into the script objects, so
  // that constant must not exceed 256.
  int32_t obj[256];
  int32_t callerId, callerRnd;
  int16_t callerType;
  uint8_t pad0[2];
  uint8_t setCallerObject, callFlags;
  uint8_t pad1[2];
};
struct SoundRecord {
  char name[124];
  int32_t key;
  float x, y;
  uint8_t hasPosition;
  uint8_t pad[3];
  int32_t elementId;
};
// ReadPayload accepts a payload only when its size equals sizeof of the record, and copies it byte
// for byte. A changed field therefore changes which stored or received events are accepted, and
// these checks make such a change visible at compile time.
static_assert(sizeof(KillRecord) == 16 && sizeof(TextRecord) == 68);
static_assert(sizeof(LevelChangeRecord) == 196 && sizeof(RunScriptRecord) == 1552 && sizeof(SoundRecord) == 144);
static_assert(sizeof(MusicRecord) == 136 && sizeof(VideoRecord) == 128);

// Reads a payload of the kind's exact size with every fixed text field terminated; false for
// a payload of another size (a damaged savegame or a peer's record).
template <class T>
bool ReadPayload(const WorldEvent& event, T& out) {
  // The size is compared before any byte is copied, so a short payload is never read past its end.
  // On false, out stays untouched and the caller breaks out of its case to the shared warning.
  if (event.dataSize != int32_t(sizeof(T)) || !event.data) return false;
  std::memcpy(&out, event.data, sizeof(T));
  return true;
}
// Overwrites the last byte, so text that fills the whole field loses its final character: a
// 64-byte text keeps at most 63.
template <size_t N>
void Terminate(char (&text)[N]) {
  text[N - 1] = 0;
}

}  // namespace

// --- the queue --------------------------------------------------------------------------------

void WorldCtrl::AddEvent(const WorldEvent& event) {
  // While ProcessWorldEventQueue walks the list it is fixed, and events raised by the handlers
  // wait in the second list until the walk has ended.
  if (worldEvents.IsFixed()) deferredWorldEvents.Add(event);
  else worldEvents.Add(event);
}

// Searches both lists, because a resumption queued by a handler during the walk may still be in
// the deferred one. With a controller, the controller decides which events count as resumptions;
// without one, the type does.
bool WorldCtrl::IsResumeQueued(int index) const {
  for (const DynaMem<WorldEvent, 4, 1>* list : {&worldEvents, &deferredWorldEvents})
    for (int i = 0; i < list->GetCount(); ++i) {
      const WorldEvent* event = list->GetAt(i);
      const bool resume = gameCtrl ? gameCtrl->IsReenterEvent(event) : event && event->type == WorldEvent::kResumeScript;
      int32_t waiting = -1;
      if (resume && event->dataSize == int32_t(sizeof waiting) && event->data) {
        std::memcpy(&waiting, event->data, sizeof waiting);
        if (waiting == index) return true;
      }
    }
  return false;
}

void WorldCtrl::ClearWorldEvents() {
  worldEvents.Clear();
  deferredWorldEvents.Clear();
}

// Runs each due event once and returns the last non-zero result, or 0. Events a handler adds
// meanwhile are passed on after the walk, so they cannot extend it.
int WorldCtrl::ProcessWorldEventQueue() {
  int result = 0;
  const double now = GetGameTime();
  worldEvents.Fix();
  try {
    // The order list stays as it was when the walk began; deleted entries read as empty.
    const int n = worldEvents.GetCount();
    for (int i = 0; i < n; ++i) {
      const int slot = worldEvents.GetIdAt(i);
      WorldEvent* event = worldEvents.GetSlot(slot);
      // A slot can be empty because an earlier handler cleared the queue. An event that is not yet
      // due stays for a later call.
      if (!event || event->dueTime > now) continue;
      int r = 0;
      const bool done = ProcessWorldEvents(r, *event);
      if (r != 0) result = r;
      // A handler that returned false keeps its event in the list, so it is tried again on the
      // next call.
      if (done) worldEvents.Delete(slot);
    }
  } catch (...) {
    // Without this, an exception from a handler would leave the list fixed and AddEvent would
    // divert every later event to the deferred list.
    worldEvents.Unfix();
    throw;
  }
  // The list must be released before the deferred events are passed on. If it were still fixed,
  // AddEvent would append to the very list being read and the loop would not end.
  worldEvents.Unfix();
  for (int i = 0; i < deferredWorldEvents.GetCount(); ++i) {
    const WorldEvent& event = *deferredWorldEvents.GetAt(i);
    if (gameCtrl) gameCtrl->AddNetEvent(event);
    else AddEvent(event);
  }
  deferredWorldEvents.Clear();
  return result;
}

// Returns true when the event is finished and may be deleted, false to keep it queued. The result
// is a code for the caller of the queue: 1 for a level change, 2, 3 or 5 for a restart, 4 or 6 for
// a level reset, otherwise 0. A break leads to the warning at the end, which also drops the event.
bool WorldCtrl::ProcessWorldEvents(int& result, WorldEvent& event) {
  result = 0;
  switch (event.type) {
    case WorldEvent::kKill: {
      KillRecord r;
      if (!ReadPayload(event, r)) break;
      WorldElem* victimElement = GetObjByIdentifier({r.victimId, r.victimRnd});
      if (!victimElement) return true;
      auto* victim = dynamic_cast<CreatureObj*>(victimElement);
      if (!victim || !victim->IsCreature()) {
        // A stale or foreign record must not end the game: reported, dropped.
        ReportError(String("Internal error: none-creature in kill event"));
        return true;
      }
      WorldElem* killer = GetObjByIdentifier({r.killerId, r.killerRnd});
      const int32_t killerId = killer ? killer->objectId : -1;
      // The kill is postponed, not cancelled: the event stays queued until this value falls below
      // 101.
      if (victim->actionState.forcedMax1 >= 101) return false;
      if (victim->immortal) return true;
      // Health is zeroed before the scripts run, so that positive health afterwards can only mean
      // that something restored it and the death is called off.
      if (victim->health > 0.0f) victim->health = 0.0f;
      // The kill scripts may remove the victim from the world. This pointer is tested after them,
      // before victim is used again.
      SmartPtr<WorldElem> alive(victim);
      if (!victim->IsDead()) {
        String label;
        if (!victim->onKill.IsEmpty()) {
          SetScriptObject(1, killerId);
          label.Format("OnKill:%s", victim->cfgID.CStr());
          CallScript(victim->onKill, victim, 1, 1, label, 1, 255);
        }
        if (alive && !victim->onKill2.IsEmpty()) {
          // Set again because the first script may have changed script object 1.
          SetScriptObject(1, killerId);
          label.Format("OnKill2:%s", victim->cfgID.CStr());
          CallScript(victim->onKill2, victim, 1, 1, label, 1, 255);
        }
      }
      if (!alive) return true;
      if (victim->health > 0.0f) return true;
      if (!victim->sounds[0].IsEmpty()) {
        const Vec2 p = victim->GetPos();
        QueueSoundEvent(victim->sounds[0], -1, victim, p.x, p.y, true);
      }
      victim->Die();
      return true;
    }
    case WorldEvent::kText: {
      TextRecord r;
      if (!ReadPayload(event, r)) break;
      Terminate(r.text);
      AddTextMessage(r.seconds, wString(r.text));
      return true;
    }
    case WorldEvent::kUse: {
      UseEventRecord r;
      if (!ReadPayload(event, r)) break;
      if (r.kind == kElemWall) {
        if (VSD_WallIntern* wall = walls.GetSlot(r.id)) wall->Use(0, r.userId, 1);
      } else if (WorldElem* object = elements.GetSlot(r.id)) {
        if (gameCtrl) gameCtrl->UseObject(object, r.userId, 1);
        else object->Use(0, r.userId, 1);
      }
      return true;
    }
    case WorldEvent::kUseRequest: {
      UseRequestRecord r;
      if (!ReadPayload(event, r)) break;
      // While the controller returns false the request stays queued and the script goes on
      // waiting.
      if (gameCtrl && !gameCtrl->HandleWorldEvent(&event)) return false;
      // The requesting script waits for the answer. A controller that grants the request
      // queues the script's resumption; one that answers nothing (or has no controller)
      // would leave it waiting for ever, so it is released here.
      if (!IsResumeQueued(r.script)) EndWaitingScript(r.script);
      return true;
    }
    case WorldEvent::kLevelChange: {
      LevelChangeRecord r;
      if (!ReadPayload(event, r)) break;
      Terminate(r.file);
      Terminate(r.entry);
      // The level change waits in the queue until the controller lets the player act.
      if (gameCtrl && !gameCtrl->CanPlayerAct()) return false;
      if (std::strlen(r.file) > 126) {
        ReportError(String("Level file name too long"));
        return true;
      }
      // Clearing the buffer and copying one byte less than its size keeps the stored name
      // terminated.
      std::memset(levelChangeFile, 0, sizeof levelChangeFile);
      std::strncpy(levelChangeFile, r.file, sizeof levelChangeFile - 1);
      levelChangeValue = r.value;
      levelChangeEntry = r.entry;
      result = 1;
      AddLogMessage(GetGuiText("loadingscreen", "loadinglevel"), 4.0f, false);
      return true;
    }
    case WorldEvent::kRunScript: {
      auto* r = new RunScriptRecord();
      if (!ReadPayload(event, *r)) {
        delete r;
        break;
      }
      Terminate(r->name);
      Terminate(r->label);
      for (int i = 0; i < kScriptObjectCount; ++i) SetScriptObject(i, r->obj[i]);
      WorldElemBase* callerBase = GetObjByTypedIdentifier({r->callerId, r->callerRnd, r->callerType});
      WorldElem* caller = dynamic_cast<WorldElem*>(callerBase);
      // The strings and flags are copied out so that the large record can be freed before the
      // script runs. An exception from CallScript then cannot leak it.
      const String name = r->name, label = r->label;
      const uint8_t setCaller = r->setCallerObject, flags = r->callFlags;
      delete r;
      CallScript(name, caller, 1, setCaller, label, 1, flags);
      return true;
    }
    case WorldEvent::kResumeScript: {
      int32_t index;
      if (!ReadPayload(event, index)) break;
      // The script may have ended or been resumed since the event was queued, so only a reader
      // that still exists and still carries its mark is run.
      if (ScriptReaderGameEngine* reader = scripts.GetSlot(index); reader && reader->reenterMark)
        ExecuteScript(index, 1, 1);
      return true;
    }
    case WorldEvent::kNothing:
      return true;
    case WorldEvent::kSound: {
      SoundRecord r;
      if (!ReadPayload(event, r)) break;
      Terminate(r.name);
      // The element may be gone by the time the sound is played; the position in the record still
      // serves, with a null element.
      WorldElem* element = IsObj(r.elementId) ? GetObj(r.elementId) : nullptr;
      if (r.hasPosition) PlaySoundAt(element, r.name, r.key, r.x, r.y);
      else PlaySound(r.name, 0.0f, false, true);
      return true;
    }
    case WorldEvent::kEmptyInventory: {
      int32_t id;
      if (!ReadPayload(event, id)) break;
      if (WorldElem* object = elements.GetSlot(id))
        if (Inventory* inventory = object->GetInventory()) inventory->Clear(true);
      return true;
    }
    case WorldEvent::kRestart: {
      uint8_t mode;
      if (!ReadPayload(event, mode)) break;
      // Mode 1 gives 3, mode 2 gives 5, and any other value, 0 included, gives 2.
      result = mode == 1 ? 3 : (mode == 2 ? 5 : 2);
      return true;
    }
    case WorldEvent::kLevelReset: {
      uint8_t mode;
      if (!ReadPayload(event, mode)) break;
      result = mode != 0 ? 4 : 6;
      return true;
    }
    case WorldEvent::kMusic: {
      MusicRecord r;
      if (!ReadPayload(event, r)) break;
      Terminate(r.name);
      // Mode -1 forces a track through PlayMusic and works without a controller. Modes 0 and 1
      // need one, and any other mode is consumed without effect.
      if (r.mode == -1) PlayMusic(r.name, r.value);
      else if (r.mode == 0 && gameCtrl) gameCtrl->ChangeMusic(r.name, -1.0f, double(r.value), 1.0f, true);
      else if (r.mode == 1 && gameCtrl) gameCtrl->SetAmbientTrack(r.name, double(r.value), 1.0f, true);
      return true;
    }
    case WorldEvent::kVideo: {
      VideoRecord r;
      if (!ReadPayload(event, r)) break;
      Terminate(r.name);
      PlayVideoEvent(r.name, r.flag != 0);
      return true;
    }
    default:
      // Kinds not handled here belong to the controller, which also decides whether they stay
      // queued. Without a controller they are dropped.
      return gameCtrl ? gameCtrl->HandleWorldEvent(&event) : true;
  }
  // A payload that does not match its kind's layout: reported and dropped.
  Warning("World event %i with invalid data size %i dropped", event.type, event.dataSize);
  return true;
}

// Forces a track. The names musicFight, musicBoss and musicDefault, in any case, stand for the
// controller's current files; other names are used as given, and null counts as empty.
void WorldCtrl::PlayMusic(const char* name, float start) {
  const String given = name ? name : "";
  String track = given;
  if (gameCtrl) {
    if (given.EqualsNoCase("musicFight")) track = gameCtrl->musicFightFile;
    else if (given.EqualsNoCase("musicBoss")) track = gameCtrl->musicBossFile;
    else if (given.EqualsNoCase("musicDefault")) track = gameCtrl->musicFile;
  }
  if (track.IsEmpty()) {
    // A cleared forced track gives the choice back to the situation; a symbolic name whose
    // level track is empty holds the current music.
    forcedMusic = given;
    musicSituation = 4;
    UpdateMusic(9e9f);
    return;
  }
  // A track that is already forced is not started again, so a repeated event does not restart it
  // and its start value is ignored.
  if (forcedMusic == track) return;
  forcedMusic = track;
  musicSituation = 4;
  if (gameCtrl) gameCtrl->ChangeMusic(track, -1.0f, double(start), 1.0f, true);
}

void WorldCtrl::PlayVideoEvent(const char* name, bool fit) {
  String file = name;
  for (char* p = file.GetBuffer(); p && *p; ++p)
    if (*p == '/') *p = '\\';
  // A story video ("sequences\seqN...") is unlocked by its number; any other character after
  // the prefix names no story video.
  if (file.GetLength() > 14 && strncasecmp(file.CStr(), "sequences\\seq", 13) == 0) {
    const char digit = file.CStr()[13];
    if (gameCtrl && digit >= '0' && digit <= '9') gameCtrl->UpdateGameSaveData(digit - '0');
  }
  if (!gameCtrl || !gameCtrl->videosEnabled) return;
  double position = -1.0;
  // A result of zero or more is a position from which the same video is played again; a negative
  // one ends the loop.
  do {
    position = gameCtrl->PlayVideo(file, fit, position);
  } while (position >= 0.0);
}

// --- messages ---------------------------------------------------------------------------------

wString LookupDBText(const wString& text) {
  if (text.IsEmpty()) return text;
  const String narrow(text.CStr());
  const char* s = narrow.CStr();
  if (std::strncmp(s, "SELECT", 6) == 0 || std::strncmp(s, "DB:", 3) == 0) return GetDatabaseText(s);
  return text;
}

void WorldCtrl::AddLogMessage(const wString& text, float seconds, bool unique) {
  wString resolved = text;
  if (text.GetLength() >= 3 && (text.CStr()[0] == u'D' || text.CStr()[0] == u'd') &&
      (text.CStr()[1] == u'B' || text.CStr()[1] == u'b') && text.CStr()[2] == u':') {
    const String name(text.CStr() + 3);
    resolved = GetGuiText("logmsg", name.CStr());
  }
  // The comparison uses the resolved text, so a "DB:" key and its plain wording count as the same
  // message.
  if (unique)
    for (int i = 0; i < logMessages.GetCount(); ++i)
      if (logMessages.GetAt(i)->text == resolved) return;
  LogMessageData entry;
  entry.text = resolved;
  // The stored time is twice the one given: 4 seconds are stored as 8.
  entry.remaining = seconds * 2.0f;
  logMessages.Add(entry);
}

void WorldCtrl::AddTextMessage(float seconds, const wString& text) {
  static int32_t serialCounter = 0;
  TextMessage* newest = nullptr;
  for (int i = 0; i < textMessages.GetCount(); ++i)
    if (!newest || textMessages.GetAt(i)->serial > newest->serial) newest = textMessages.GetAt(i);
  if (newest) {
    const bool bothEmpty = newest->givenText.IsEmpty() && text.IsEmpty();
    // Only the newest message is compared, by its given text and ignoring case. A, A gives one
    // entry, but A, B, A gives three.
    if (bothEmpty || (!text.IsEmpty() && String(newest->givenText.CStr()).EqualsNoCase(String(text.CStr())))) {
      // The longer time wins and the two are not added: 3 seconds left and a repeat of 5 give 5.
      if (seconds > newest->seconds) newest->seconds = seconds;
      return;
    }
  }
  TextMessage message;
  message.seconds = seconds;
  wString resolved = text;
  const String narrow(text.CStr());
  if (narrow.GetLength() >= 3 && strncasecmp(narrow.CStr(), "DB:", 3) == 0) {
    GetDBText(resolved, "Messages", "content");
  } else if (!text.IsEmpty()) {
    bool found = false;
    wString gui = GetGuiText("message", narrow.CStr(), &found);
    // Without the text database every lookup answers the failure text: no interface text.
    if (found && !(gui == u"DBError")) {
      resolved = gui;
    } else {
      // The lookup works on a copy, so a failed one leaves the message with its original text.
      wString key = text;
      if (GetDBText(key, "Messages", "content")) resolved = key;
    }
  }
  message.shown = resolved;
  message.givenText = text;
  message.serial = ++serialCounter;
  textMessages.Add(message);
}

void WorldCtrl::ShowMessage(float seconds, const char16_t* format, ...) {
  // Wide formatting of %s (wide), %d/%i and %f; the result is cut at 1,023 characters.
  char16_t buffer[1024];
  int n = 0;
  va_list args;
  va_start(args, format);
  // The limit of 1,023 keeps the last element free for the terminating zero.
  for (const char16_t* p = format; p && *p && n < 1023; ++p) {
    if (*p != u'%' || !p[1]) {
      buffer[n++] = *p;
      continue;
    }
    ++p;
    // Collects flags, width and precision, at most 11 characters after the percent sign, which
    // leaves room for the conversion letter and the zero. "%03d" with 7 becomes "%03i" and prints
    // 007.
    char spec[16] = {'%'};
    int k = 1;
    while (*p && std::strchr("0123456789.-+ ", char(*p)) && k < 12) spec[k++] = char(*p++);
    char narrow[256] = {};
    switch (*p) {
      case u's': {
        const char16_t* s = va_arg(args, const char16_t*);
        // A null string prints nothing.
        for (; s && *s && n < 1023; ++s) buffer[n++] = *s;
        continue;
      }
      case u'd':
      case u'i':
        spec[k++] = 'i';
        std::snprintf(narrow, sizeof narrow, spec, va_arg(args, int));
        break;
      case u'f':
        spec[k++] = 'f';
        std::snprintf(narrow, sizeof narrow, spec, va_arg(args, double));
        break;
      case u'%':
        narrow[0] = '%';
        break;
      default:
        narrow[0] = '%';
        narrow[1] = char(*p);
        break;
    }
    // Going through uint8_t prevents sign extension: byte 0xE4 becomes 0x00E4, not 0xFFE4.
    for (const char* s = narrow; *s && n < 1023; ++s) buffer[n++] = char16_t(uint8_t(*s));
  }
  va_end(args);
  buffer[n] = 0;
  AddTextMessage(seconds, wString(buffer));
}

void WorldCtrl::UpdateTextMessages(float renderFrameTime) {
  // Only the oldest message (lowest serial) counts down.
  int oldestSlot = -1;
  for (int i = 0; i < textMessages.GetCount(); ++i) {
    const int slot = textMessages.GetIdAt(i);
    if (oldestSlot < 0 || textMessages.GetSlot(slot)->serial < textMessages.GetSlot(oldestSlot)->serial) oldestSlot = slot;
  }
  if (oldestSlot < 0) return;
  TextMessage* oldest = textMessages.GetSlot(oldestSlot);
  oldest->seconds -= renderFrameTime;
  // Removal needs a value below zero, so a message at exactly 0 stays until the next call that
  // takes time off.
  if (oldest->seconds < 0.0f) textMessages.Delete(oldestSlot);
}

void WorldCtrl::QueueSoundEvent(const char* soundName, int value, WorldElem* element, float px, float py,
                                bool hasPosition) {
  if (!soundName || !*soundName) return;
  SoundRecord r;
  // The record is passed on as raw bytes, so padding and the unused end of the name must be zero.
  // This also terminates a name cut at 123 characters.
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.name, soundName, sizeof r.name - 1);
  r.key = value;
  r.x = px;
  r.y = py;
  r.hasPosition = hasPosition ? 1 : 0;
  r.elementId = element ? element->objectId : -1;
  WorldEvent event(WorldEvent::kSound, &r, int32_t(sizeof r), 0.0);
  // With a controller the sound takes the network event route, otherwise it enters the local
  // queue.
  if (gameCtrl) gameCtrl->AddNetEvent(event);
  else AddEvent(event);
}
