#pragma once
// What the fuzz targets share: the log kept to the last input's lines, and input files
// written into the folder the target runs in (tools/fuzz.sh gives each target its own).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ConfigFileReader.h"
#include "core/Error.h"
#include "core/File.h"
#include "core/Log.h"
#include "core/NamedValueMap.h"

namespace fuzz {

// Called at the start of every input: the next log line starts ./logfile.txt afresh, so
// a long run's log does not grow without end.
inline void StartInput() { ResetLog(0); }

// StartInput for the targets that count errors and warnings: each input starts with none (the
// warnings are capped per process).
inline void StartCheckedInput() {
  StartInput();
  ResetErrorState(0);
}

inline void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void WriteFile(const std::string& name, const std::string& text) {
  WriteFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The bytes as a memory file of exactly their size, positioned at its start.
inline void ToMemory(File& file, const void* data, size_t size) {
  file.CreateInMemory(static_cast<int32_t>(size));
  if (size) file.Write(data, static_cast<int32_t>(size));
  file.Seek(0);
}

// The bytes of a savegame record's input, at most 64 KiB, as a memory file with the 16-bit
// format version at its start read; false for a larger input or one without a version.
inline bool OpenVersionedInput(File& file, const uint8_t* data, size_t size) {
  if (size > 1 << 16) return false;
  ToMemory(file, data, size);
  try {
    return file.ReadVersion();
  } catch (const ErrorMsg&) {
    return false;
  }
}

inline bool SameBytes(File& a, File& b) {
  return a.GetCurrentSize() == b.GetCurrentSize() &&
         std::memcmp(a.GetBuffer(), b.GetBuffer(), size_t(a.GetCurrentSize())) == 0;
}

// A record read whole must store and read back to the same bytes: it is stored at the version,
// read back into a fresh Record and stored again; aborts when the first store fails, when
// load(record, file) says the read back was not whole, or when the two stores differ.
template <class Record, class Save, class Load>
void CheckStoresAlike(const Record& record, uint16_t version, Save save, Load load) {
  File first;
  first.CreateInMemory(256);
  first.WriteVersion(version);
  if (!save(record, first)) std::abort();
  first.Seek(0);
  first.ReadVersion();
  auto again = std::make_unique<Record>();
  if (!load(*again, first)) std::abort();
  File second;
  second.CreateInMemory(256);
  second.WriteVersion(version);
  save(*again, second);
  if (!SameBytes(first, second)) std::abort();
}

// The object a target keeps for its whole run (the game's controller), made in
// LLVMFuzzerInitialize and deleted at exit, before the statics it uses go.
template <class T>
T* KeepUntilExit(T* made) {
  static std::unique_ptr<T> kept;
  kept.reset(made);
  std::atexit([] { kept.reset(); });
  return made;
}

// A file of this process's own in the folder the target runs in, "<stem>-<pid><ending>" (the
// processes of a fork-mode run share the folder), removed at exit.
inline std::string OwnFileName(const std::string& stem, const std::string& ending) {
  static std::vector<std::string> names;
  if (names.empty())
    std::atexit([] {
      for (const std::string& name : names) std::remove(name.c_str());
    });
  names.push_back(stem + "-" + std::to_string(getpid()) + ending);
  return names.back();
}

// Calls each(entry) for the first count entries, at most max of them; an error of a bad entry
// ends that entry only.
template <class Each>
void ForEachEntry(int count, int max, Each each) {
  for (int entry = 0; entry < count && entry < max; ++entry) {
    try {
      each(entry);
    } catch (const ErrorMsg&) {
    }
  }
}

// Starts the small level the world-object targets create their entries in: 4 x 4 cells, no
// lights, and "objects.cfg" its one world-object configuration file. A template over the
// game's world, so that the targets of the lower libraries need not include it.
template <class World>
void StartObjectLevel(World& world) {
  world.ResetElementGrid(4, 4);
  world.ClearLights();
  world.objectCfgFiles.Clear();
  world.objectCfgFiles.Add("objects.cfg");
}

// A small text model for the targets whose configuration names model files: one triangle
// under a turning root and a head.
inline constexpr const char* kSmallModel =
    "*3DSMAX_RTXEXPORT 211\n*SCENE {\n  *SCENE_FIRSTFRAME 0\n  *SCENE_LASTFRAME 10\n  *SCENE_FRAMESPEED 30\n"
    "  *SCENE_TICKSPERFRAME 160\n}\n"
    "*HELPEROBJECT {\n  *NODE_NAME \"creature_root\"\n  *NODE_TM { *TM_ROW0 1 0 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 1 "
    "*TM_ROW3 0 0 0 *TM_POS 0 0 0 *TM_ROTAXIS 0 0 1 *TM_ROTANGLE 0 *TM_SCALE 1 1 1 }\n"
    "  *TM_ANIMATION { *CONTROL_ROT_LINEAR { *CONTROL_ROT_KEY 0 0 0 1 0 *CONTROL_ROT_KEY 1600 0 0 1 1 } }\n}\n"
    "*HELPEROBJECT {\n  *NODE_NAME \"creature_head\"\n  *NODE_PARENT \"creature_root\"\n"
    "  *NODE_TM { *TM_ROW0 1 0 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 1 *TM_ROW3 0 0 1 *TM_POS 0 0 1 *TM_ROTAXIS 0 0 1 "
    "*TM_ROTANGLE 0 *TM_SCALE 1 1 1 }\n}\n"
    "*GEOMOBJECT {\n  *NODE_NAME \"creature\"\n  *NODE_TM { *TM_ROW0 1 0 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 1 "
    "*TM_ROW3 0 0 0 *TM_POS 0 0 0 *TM_ROTAXIS 0 0 1 *TM_ROTANGLE 0 *TM_SCALE 1 1 1 }\n"
    "  *MESH {\n    *MESH_NUMVERTEX 3\n    *MESH_NUMFACES 1\n"
    "    *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 1 0 0 *MESH_VERTEX 2 0 0 1 }\n"
    "    *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 0 }\n"
    "  }\n}\n";

// A file that every process of a fork-mode run shares, written beside its place and renamed
// into it, so that no process reads it half-written.
inline void WriteShared(const std::string& name, const char* text) {
  const std::string temporary = name + "." + std::to_string(getpid());
  WriteFile(temporary, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  std::rename(temporary.c_str(), name.c_str());
}

// The game's controller reads the animation cycle sets (cfg/anicycles.cfg) when it is made and
// cannot do without the file: an empty one where the folder has none yet.
inline void WriteNoCycleSets() {
  std::filesystem::create_directories("cfg");
  if (!std::filesystem::exists("cfg/anicycles.cfg")) WriteShared("cfg/anicycles.cfg", "");
}

// Starts a target whose inputs go to the game's controller: log lines without the time suffix,
// the cycle-set file that the controller reads when it is made, then the controller that
// make() returns, kept for the whole run.
template <class Make>
auto KeepController(Make make) {
  g_LogTimeSuffix = false;
  WriteNoCycleSets();
  return KeepUntilExit(make());
}

// The input cut at each "\n#--\n" line into at most maxParts pieces (the last keeps the rest):
// several files or records in one input, which the seeds spell out readably.
inline std::vector<std::string> SplitParts(const uint8_t* data, size_t size, size_t maxParts) {
  static const std::string kSeparator = "\n#--\n";
  std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t from = 0;
  while (parts.size() + 1 < maxParts) {
    size_t at = all.find(kSeparator, from);
    if (at == std::string::npos) break;
    parts.push_back(all.substr(from, at - from));
    from = at + kSeparator.size();
  }
  parts.push_back(all.substr(from));
  return parts;
}

// The input cut as SplitParts cuts it, one piece for each of the names, each written to the
// file of its name; a name the input has no piece for gets an empty file.
inline void WriteParts(const uint8_t* data, size_t size, std::initializer_list<const char*> names) {
  const std::vector<std::string> parts = SplitParts(data, size, names.size());
  size_t part = 0;
  for (const char* name : names) WriteFile(name, part < parts.size() ? parts[part++] : std::string());
}

// An input read as a configuration file of the game's data is read: entries indexed by
// "desc", numbers that may name the given constants; and the reporter whose name ("GameCtrl")
// the game's readers put in their messages.
struct GameDataInput {
  explicit GameDataInput(std::initializer_list<std::pair<const char*, double>> named) {
    for (const auto& [name, value] : named) constants.Set(name, value);
    reporter.SetClassName("GameCtrl");
  }
  // False for an input the reader refuses (a brace error stops the game before any table is
  // read).
  bool Load(const uint8_t* data, size_t size) {
    reader.SetIndexKey("desc");
    reader.SetConstants(&constants);
    try {
      return reader.LoadFromMemory(static_cast<int>(size), reinterpret_cast<const char*>(data)) == 0;
    } catch (const ErrorMsg&) {
      return false;
    }
  }

  NamedValueMap constants;
  ConfigFileReader reader;
  ErrorClass reporter;
};

}  // namespace fuzz
