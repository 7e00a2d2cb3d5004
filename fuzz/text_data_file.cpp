// The token reader of the data files that are not key=value: every token kind, the moves by
// byte and by line, and numbers naming constants, in an order the text itself chooses.
#include <cstdint>

#include "core/NamedValueMap.h"
#include "core/TextDataFileReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  fuzz::WriteFile("input.txt", data, size);
  NamedValueMap constants;
  constants.Set("Speed", 2.5);
  TextDataFileReader reader;
  reader.SetConstants(&constants);
  try {
    if (!reader.Load("input.txt")) return 0;
  } catch (const ErrorMsg&) {
    return 0;
  }
  // Each step reads what the byte at the position selects; the steps are bounded.
  const int64_t maxSteps = 4 * static_cast<int64_t>(size) + 64;
  for (int64_t step = 0; step < maxSteps && !reader.IsEof(); ++step) {
    try {
      TextDataFileReader::Token token;
      String text;
      char c = 0;
      double d;
      float x, y, z;
      int n;
      bool flag;
      int selector = reader.GetPosition() < static_cast<int>(size) ? data[reader.GetPosition()] : 0;
      selector = (selector + static_cast<int>(step)) % 20;
      switch (selector) {
        case 0: reader.ReadWord(token); break;
        case 1: reader.ReadWordAfterSpaces(token); break;
        case 2: reader.ReadWordAfterSpaces(text); break;
        case 3: reader.ReadNumber(token); break;
        case 4: reader.ReadIdentifier(token); break;
        case 5: reader.ReadIdentifier(text); break;
        case 6: reader.ReadQuotedString(token); break;
        case 7: reader.ReadQuotedString(text); break;
        case 8: reader.FindChar(static_cast<char>(data[step % static_cast<int64_t>(size)]), true); break;
        case 9: reader.ReadDouble(d); break;
        case 10: reader.ReadFloat(x); break;
        case 11: reader.ReadInt(n); break;
        case 12: reader.ReadBool(flag); break;
        case 13: reader.ReadVector3(x, y, z); break;
        case 14: reader.GotoNextLine(); break;
        case 15: reader.GotoLine(reader.GetCurrentLine() + 1 - static_cast<int>(step % 3)); break;
        case 16: reader.Seek(reader.GetPosition() + 1); reader.StepBack(); reader.ReadChar(c); break;
        case 17: reader.PeekChar(c); reader.SkipSpaces(); break;
        case 18: reader.SetStopAtLineEnd(step % 2 == 0); reader.ReadChar(c); break;
        default: reader.ReadWordAfterSpaces(token); reader.ParseNumber(token); break;
      }
    } catch (const ErrorMsg&) {
      // A reader error is the expected answer to bad text; reading goes on from there.
    }
  }
  return 0;
}
