// The unit reader of every game-message kind: the first byte picks the kind, the rest is one
// unit. A unit that reads must write out to bytes that read again to the same unit.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "net/GameMessages.h"

namespace {

// Whether writing the unit cuts a field that reading accepted at full length. A level path
// is read to the end of its 128-byte array but written with at most 127 characters, and the
// cut path may end in ".." and be refused when read again; that is the format, not a fault.
template <class M>
bool WriteCutsAField(const M&) {
  return false;
}
bool WriteCutsAField(const NetMsg::LoadLevelRequest& message) { return message.levelPath.size() > 127; }

template <class M>
void CheckUnit(const uint8_t* data, size_t size) {
  M message;
  if (!DecodeUnit(data, size, message)) return;
  std::vector<uint8_t> once = EncodeUnit(message);
  M again;
  if (!DecodeUnit(once.data(), once.size(), again)) {
    if (WriteCutsAField(message)) return;
    std::fprintf(stderr, "unit of kind 0x%04X does not read back as written\n", NetMsg::Traits<M>::kKind);
    std::abort();
  }
  if (EncodeUnit(again) != once) {
    std::fprintf(stderr, "unit of kind 0x%04X does not read back as written\n", NetMsg::Traits<M>::kKind);
    std::abort();
  }
}

using CheckFunction = void (*)(const uint8_t*, size_t);
#define BRASK_FUZZ_KIND(Name, ...) &CheckUnit<NetMsg::Name>,
const CheckFunction kChecks[] = {BRASK_NET_MESSAGES(BRASK_FUZZ_KIND)};
#undef BRASK_FUZZ_KIND

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  if (size < 1) return 0;
  constexpr size_t kKinds = sizeof kChecks / sizeof kChecks[0];
  kChecks[data[0] % kKinds](data + 1, size - 1);
  return 0;
}
