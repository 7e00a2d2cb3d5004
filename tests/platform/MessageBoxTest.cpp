/*
 * Checks that a message box without a display answers IDOK and logs its text, and that UTF-16 text
 * survives the clipboard.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdlTestEvents.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/MessageBox.h"

using namespace platform;

namespace {

// Shared through a function because Collect is passed as a plain function pointer and cannot
// capture a local.
std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}

void Collect(const char* line) { Lines().push_back(line); }

TEST(MessageBoxTest, WithoutADisplayTheBoxGoesToTheDebugOutput) {
  UseOffscreenVideo();
  SetDebugOutputSink(Collect);
  Lines().clear();
  EXPECT_EQ(MessageBox(nullptr, "Display mode not supported by your video card!", "RVM Error (DirectX9)",
                       MB_OK | MB_ICONERROR),
            IDOK);
  // Null text and a null caption both count as empty, leaving only the fixed parts of the line.
  EXPECT_EQ(MessageBox(nullptr, nullptr, nullptr, MB_OK), IDOK);
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines()[0], "MessageBox RVM Error (DirectX9): Display mode not supported by your video card!");
  EXPECT_EQ(Lines()[1], "MessageBox : ");
  SetDebugOutputSink(nullptr);
}

TEST(ClipboardTest, UnicodeTextRoundTrip) {
  UseOffscreenVideo();
  // Mixes characters of one and two UTF-16 units; U+1F600 needs a surrogate pair.
  const std::u16string text = u"Gr\u00FC\u00DFe \u20AC \U0001F600 line\nnext";
  if (!SetClipboardText(text)) GTEST_SKIP() << "the video driver has no clipboard";
  EXPECT_TRUE(IsClipboardTextAvailable());
  std::u16string read = u"old";
  ASSERT_TRUE(GetClipboardText(&read));
  EXPECT_EQ(read, text);

  ASSERT_TRUE(SetClipboardText(u""));
  EXPECT_FALSE(IsClipboardTextAvailable());
  // A failed read must also clear the old contents of the output string.
  EXPECT_FALSE(GetClipboardText(&read));
  EXPECT_TRUE(read.empty());
  EXPECT_FALSE(GetClipboardText(nullptr));
}

}  // namespace
