#pragma once
// The built-in constants of the keyed LZMA stream (algorithms 5-7) and of the cipher
// (algorithm 8). Files written with them can only be read back with the same values, so
// they never change. They obscure content from casual inspection and protect nothing:
// anyone with this source can read and forge such blocks.

#include <cstdint>

namespace compress_keys {

// Keyed stream: each payload word is combined with a generator output and this mask.
inline constexpr uint32_t kKeyedStreamMask = 0x6D2B79F5u;
// Keyed stream: the high word of the generator's two-word seed (the low word is the
// block's seed word).
inline constexpr uint32_t kKeyedStreamSeedHigh = 0x00000000u;
// Keyed stream: mixed into the check word formed from the running sums.
inline constexpr uint32_t kKeyedStreamCheckSalt = 0x1B873593u;

// Cipher: the eight key words of encryption version 1; version 2 derives its key words
// from these and the block length.
inline constexpr uint32_t kCipherKey[8] = {
    0x3C6EF372u, 0xA54FF53Au, 0x510E527Fu, 0x9B05688Cu,
    0x1F83D9ABu, 0x5BE0CD19u, 0xCBBB9D5Du, 0x629A292Au,
};
// Cipher: the step of the term derived from a word's index.
inline constexpr uint32_t kCipherIndexStep = 0x9E3779B9u;
// Cipher: the start value of the check word.
inline constexpr uint32_t kCipherCheckStart = 0xC2B2AE35u;

}  // namespace compress_keys
