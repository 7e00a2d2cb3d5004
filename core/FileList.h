#pragma once
// An ordered list of file names with a case-insensitive name index, filled one name at a
// time or from a ";"-separated list (configuration values such as ObjectCfgFiles). Names
// are stored with "/" turned into "\". With a record file set, every name added is also
// appended as a line to that file.
//
// g_FileAccessList is the file-access list: once published, the readers insert the name of
// every data file they open, so a run leaves the list of files it used in its record file.

#include <map>
#include <string>

#include "core/DynaMem.h"
#include "core/String.h"

struct FileListData {
  String name;
  int data = -1;  // left to the list's users
  int32_t fileTime = -1;  // modification time as last recorded, -1 none or not openable
};

class FileList : public DynaMem<FileListData, 32, 1> {
 public:
  FileList() = default;
  FileList(const FileList& other);
  FileList& operator=(const FileList& other);
  ~FileList() override = default;

  // Adds the name even when it is present; the index then names the new element.
  int Add(const char* name);
  // The index of the name ("/" read as "\", case ignored), -1 when absent.
  int Find(const char* name) const;
  // With duplicates allowed Add, else the present name's index or Add of the new name.
  int Insert(const char* name);
  // Inserts every name of a ";"-separated list; a name may be marked off by apostrophes.
  // A bad character stops the list with an error (thrown); the names before it stay. The
  // source, when given, says where the list comes from (the key and the file that hold it)
  // and follows the message in parentheses.
  void Parse(const char* text, const char* source = nullptr);

  // Inserts every name of other (the duplicates rule of Insert applies).
  void InsertAll(const FileList& other);
  // Stores each file's modification time (-1 for a file that cannot be opened).
  void RecordFileTimes();
  // True when a recorded time is -1 or a file that can be opened now has another time;
  // files that cannot be opened count as unchanged.
  bool AnyFileChanged() const;
  // The modification time of a data file, -1 when it cannot be opened.
  static int32_t GetFileTime(const char* name);

  // The name of element index (its slot), null when there is none.
  const char* GetName(int index) const;

  // The file each added name is appended to; empty: no recording.
  void SetRecordFile(const wString& path) { recordFile = path; }
  const wString& GetRecordFile() const { return recordFile; }
  void SetAllowDuplicates(bool allow) { allowDuplicates = allow; }
  bool GetAllowDuplicates() const { return allowDuplicates; }

  // Empties the list and its index; the record file and the duplicates flag stay.
  void Clear();

 private:
  // Throws the message, followed by the source when there is one.
  void ParseError(const char* source, const char* format, ...) BRASK_PRINTF(3, 4);

  struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };

  std::map<std::string, int, NoCaseLess> nameIndex;
  wString recordFile;
  bool allowDuplicates = false;
};

// The file-access list, built with the program's other globals (InitializeGlobals) and null
// before and after. The readers insert into it only while it is published.
extern FileList* g_FileAccessList;
void InitializeFileAccessList();
void ShutdownFileAccessList();

// Switches the file-access list on for every reader (start-up does so once when the
// setting LogFileAccess is on), or off again.
void PublishFileAccessList(bool on = true);
bool IsFileAccessListPublished();

// Inserts the name into the file-access list (when it is built); callable from any thread.
void RecordFileAccess(const char* name);
// RecordFileAccess when the file-access list is published.
void NoteFileAccess(const char* name);
