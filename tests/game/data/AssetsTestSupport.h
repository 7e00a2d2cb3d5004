#pragma once
// Shared by the tests of the key, sound, font, shader and animation-cycle loaders: a clean log
// without time suffixes, files written into the test's folder, and the thrown error's text.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"

class AssetsTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    // Tests of one process share its folder: each starts without the files of the others.
    for (const char* folder : {"cfg", "anims", "fx", "fonts", "sounds"}) std::filesystem::remove_all(folder);
    std::filesystem::create_directories("cfg");
    // Every controller reads the animation cycles when it is built, and cannot do without
    // the file: an empty one holds no sets.
    WriteWholeFile("cfg/anicycles.cfg", "");
  }

  static std::string Log() { return ReadWholeFile("logfile.txt"); }
  static bool Logged(const std::string& line) { return Log().find(line + "\n") != std::string::npos; }
  static void Write(const std::string& path, const std::string& text) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    WriteWholeFile(path, text);
  }

};
