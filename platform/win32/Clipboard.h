#pragma once
// Stands in for the clipboard's Unicode text: IsClipboardFormatAvailable (CF_UNICODETEXT),
// OpenClipboard, GetClipboardData, EmptyClipboard, SetClipboardData and CloseClipboard, in
// one call each way. Texts are UTF-16, as wString holds them.

#include <string>

namespace platform {

// Whether the clipboard offers text.
bool IsClipboardTextAvailable();
// The clipboard's text; false (and out emptied) when it holds none.
bool GetClipboardText(std::u16string* out);
// Replaces the clipboard's content with the text; false when the system refuses.
bool SetClipboardText(const std::u16string& text);

}  // namespace platform
