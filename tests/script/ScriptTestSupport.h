#pragma once
// A test host for script readers: host variables in a map, a few host functions, and the
// captured script-error dialogs.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ScriptValueText.h"
#include "TestSupport.h"
#include "script/ScriptReader.h"

inline void WriteWholeFileForTest(const std::string& path, const std::string& data) { WriteWholeFile(path, data); }

class TestReader : public ScriptReader {
 public:
  std::vector<std::string> dialogs;
  bool answerContinue = true;
  void OnScriptError(const String& message) override {
    // Recorded before the base handler runs, so the text is kept even if that call leaves by an
    // exception.
    dialogs.emplace_back(message.CStr());
    ScriptReader::OnScriptError(message);
  }

 protected:
  bool AskContinueAfterScriptError(const String&) override { return answerContinue; }
};

struct TestHost {
  std::map<std::string, ScriptArgument> variables;
  std::vector<std::string> calls;  // "name/count" of every host call, "set name[index]" of stores
  int ticks = 0;
  int stopAfterTicks = -1;
  ScriptReader* reader = nullptr;

  void Install(ScriptReader& r) {
    // The callbacks capture this host's address, so the host must stay in place as long as the
    // reader can call them.
    reader = &r;
    r.SetCallbacks(
        [this](ScriptArgument& out, const char* name, int index) -> ScriptArgument& {
          auto it = variables.find(name);
          if (it == variables.end()) reader->Error("Unknown variable '%s'", name);
          out = it->second;
          // Only indexed reads are logged, and every index yields the same stored value.
          if (index >= 0) calls.push_back("get " + std::string(name) + "[" + std::to_string(index) + "]");
          return out;
        },
        [this](ScriptArgument& out, const char* name, ScriptArgument* args, int count) -> ScriptArgument& {
          calls.push_back(std::string(name) + "/" + std::to_string(count));
          std::string n(name);
          if (n == "hostSum") {
            int sum = 0;
            for (int i = 0; i < count; ++i) sum += args[i].GetInt();
            out.SetInt(sum);
          } else if (n == "hostDescribe") {
            // Each argument's type and value, as the host receives it.
            std::string d;
            // Every argument ends with a comma, the last included: 5 and "ab" give "I5,Sab,".
            for (int i = 0; i < count; ++i) {
              const ScriptArgument& a = args[i];
              d += a.type == kScriptInt     ? "I" + std::to_string(a.intValue)
                   : a.type == kScriptFloat ? "F" + std::to_string(a.floatValue)
                   : a.type == kScriptString ? std::string("S") + a.text.CStr()
                                             : std::string("V");
              d += ",";
            }
            out.SetString(d.c_str());
          } else if (n == "EnableYield") {
            reader->SetYieldMode(true);
          } else if (n == "tick") {
            // Counts first, then compares: with 3 the third tick requests the stop, while the
            // default -1 never matches.
            if (++ticks == stopAfterTicks) reader->RequestStop();
          } else if (n == "fail") {
            reader->Error("host failure");
          } else {
            // Any other name succeeds and returns its own name as text, so foo yields "host:foo".
            out.SetString(("host:" + n).c_str());
          }
          return out;
        },
        [this](const char* name, int index, const ScriptArgument& value) -> int {
          calls.push_back("set " + std::string(name) + "[" + std::to_string(index) + "]");
          // An indexed store is only logged; later reads still see the old value.
          if (index < 0) variables[name] = value;
          return 0;
        });
  }
};

// "I:5", "F:3.5", "S:abc", "V", or the bare message of a script error as "E:message".
inline std::string Describe(const ScriptArgument& v) {
  return DescribeScriptValue(v, {"I:", "F:%.9g", "S:", "V", "T:"});
}

// The message of a formatted script error ("file:'f', line: n: message\n\n...").
inline std::string BareMessage(const char* text) {
  std::string s(text);
  size_t line = s.find(", line: ");
  if (line == std::string::npos) return s;
  // Searching from line + 8 skips the marker's own ": ". In "file:'a', line: 12: bad" the marker
  // is at 8, the search starts at 16 and finds 18, and the message begins at 20. Later colons stay
  // in the message.
  size_t colon = s.find(": ", line + 8);
  size_t end = s.find("\n\n", colon);
  return s.substr(colon + 2, end == std::string::npos ? std::string::npos : end - colon - 2);
}

// Loads and runs an inline program on the calling thread.
inline std::string RunInline(const std::string& program, TestHost* hostOut = nullptr) {
  TestReader reader;
  TestHost host;
  host.variables["hv"].SetInt(10);
  host.variables["e3"].SetInt(3);
  host.Install(reader);
  // An ErrorMsg thrown by the script can reach the catch below only if it runs on this thread.
  reader.SetThreaded(false);
  if (!reader.LoadInline(program.c_str(), nullptr)) {
    return "L:" + (reader.dialogs.empty() ? std::string() : BareMessage(reader.dialogs.back().c_str()));
  }
  std::string out;
  try {
    out = Describe(reader.Run());
  } catch (const ErrorMsg& e) {
    out = "E:" + BareMessage(e.message);
  }
  // Also reached after a run error, but not after a failed load, which leaves hostOut untouched.
  // The reader pointer is not copied, since the reader ends with this function.
  if (hostOut) {
    hostOut->variables = host.variables;
    hostOut->calls = host.calls;
  }
  return out;
}
