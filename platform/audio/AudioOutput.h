#pragma once
// The choice of the audio library's output before its first use.

namespace platform {

// Where the machine offers nothing to play on (no sound card, no sound server) and the
// environment names no output of its own (ALSOFT_DRIVERS), has OpenAL Soft use its silent
// output, so that opening the device succeeds quietly instead of failing with the sound
// libraries' error lines on the console. Only the first call decides; later ones do nothing.
void PrepareAudioOutput();

// Whether the machine has a sound card or a reachable sound server.
bool HasAudioOutput();

}  // namespace platform
