#pragma once
// The program's global objects are built and destroyed in one fixed order by these two
// functions, which each program's entry calls first and last, rather than by the C++
// runtime's constructors of globals, whose order across files is not defined.

// Builds the globals in order; the log files of the previous run are deleted on the way, so
// the log of a run starts with the first line written after it.
void InitializeGlobals();
// Destroys them in the reverse order.
void ShutdownGlobals();

// Removes "rvm_error.txt", "rvm_warn.txt", "warnmsg.txt", "errormsg.txt" and the program's
// log (g_LogFileName: "logfile.txt", the dedicated server's "serverlog.txt") from the current
// folder; missing files are no fault.
void DeleteOldLogs();
