#include "core/Globals.h"

#include "core/KeyNames.h"
#include "platform/fs/PathResolver.h"

void DeleteOldLogs() {
  for (const char* name : {"rvm_error.txt", "rvm_warn.txt", "warnmsg.txt", "errormsg.txt", "logfile.txt"})
    platform::RemoveFile(name);
}

// The steps are numbered as in the start-up order; steps whose objects belong to modules not
// yet written are marked TODO with their place kept, so the order survives their arrival.
void InitializeGlobals() {
  // 1. TODO(text database): its error text, the wide string "DBError".
  // 2. g_LastError ("*undefined*", "*noerror*") is constant-initialised in core/Error.cpp.
  // 3. TODO(game control): the wide string "0.0" the game controller reads.
  // 4. TODO(game control, world view, world control, rules): the constants derived from
  //    other globals' initial values.
  // 5. TODO(game control, world view, world control): their global objects.
  // 6. TODO(text database, configuration reader): the localisation database holder and a
  //    global ConfigFileReader.
  // 7. TODO(fonts): the font styles map.
  // 8.
  InitializeKeyNames();
  // 9. TODO(game control, world view, world objects, rules, game windows): cos(85 degrees),
  //    cos(95 degrees), 0.5 and 370.
  // 10.
  DeleteOldLogs();
  // 11. TODO(configuration reader, file list): two global ConfigFileReaders, the file-access
  //     list g_FileAccessList, 0.5, and the wide string "|cAAA".
  // 12. TODO(graphics, input): the two arrays of three RVM_Texture, one more
  //     ConfigFileReader and the key-binding object Controls.
  // 13. TODO(world control): the menu level folder "levels/menu/" and its "scripts/" folder.
}

void ShutdownGlobals() {
  // 13 to 9: TODO with the steps above.
  ShutdownKeyNames();
  // 7 to 1: TODO with the steps above. The last reporting object destroyed here flushes
  // pending warning repeats into the log.
}
