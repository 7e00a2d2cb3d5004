#include "core/Globals.h"

#include "core/FileList.h"
#include "core/KeyNames.h"
#include "core/Log.h"
#include "core/TextDatabase.h"
#include "platform/fs/PathResolver.h"

void DeleteOldLogs() {
  for (const char* name : {"rvm_error.txt", "rvm_warn.txt", "warnmsg.txt", "errormsg.txt"}) platform::RemoveFile(name);
  // The program's own log only: the dedicated server that the menu starts in the client's
  // folder keeps the client's log, which is still being written.
  platform::RemoveFile(g_LogFileName);
}

// The steps are numbered as in the start-up order; steps whose objects belong to modules not
// yet written are marked TODO with their place kept, so the order survives their arrival.
void InitializeGlobals() {
  // 1. The text database's error text "DBError" is a constant in core/TextDatabase.cpp.
  // 2. g_LastError ("*undefined*", "*noerror*") is constant-initialised in core/Error.cpp.
  // 3. TODO(game control): the wide string "0.0" the game controller reads.
  // 4. TODO(game control, world view, world control, rules): the constants derived from
  //    other globals' initial values.
  // 5. TODO(game control, world view, world control): their global objects.
  // 6. The localisation database holder, then TODO(configuration reader): a global
  //    ConfigFileReader.
  InitializeTextDatabase();
  // 7. TODO(fonts): the font styles map.
  // 8.
  InitializeKeyNames();
  // 9. TODO(game control, world view, world objects, rules, game windows): cos(85 degrees),
  //    cos(95 degrees), 0.5 and 370.
  // 10.
  DeleteOldLogs();
  // 11. TODO(configuration reader): two global ConfigFileReaders, 0.5, and the wide string
  //     "|cAAA"; and the file-access list g_FileAccessList.
  InitializeFileAccessList();
  // 12. TODO(graphics, input): the two arrays of three RVM_Texture, one more
  //     ConfigFileReader and the key-binding object Controls.
  // 13. TODO(world control): the menu level folder "levels/menu/" and its "scripts/" folder.
}

void ShutdownGlobals() {
  // 13 and 12: TODO with the steps above.
  ShutdownFileAccessList();
  // 10 and 9: TODO with the steps above.
  ShutdownKeyNames();
  // 7: TODO with the step above.
  ShutdownTextDatabase();
  // 5 to 1: TODO with the steps above. The last reporting object destroyed here flushes
  // pending warning repeats into the log.
}
