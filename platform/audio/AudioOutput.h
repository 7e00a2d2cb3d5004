#pragma once
// The choice of the audio library's output before its first use.

namespace platform {

// Where the machine offers nothing to play on (no sound card, no sound server) and neither the
// environment (ALSOFT_DRIVERS) nor an OpenAL Soft configuration file names an output, has
// OpenAL Soft use its silent output, so that opening the device succeeds quietly instead of
// failing with the sound libraries' error lines on the console. Only the first call decides;
// later ones do nothing.
void PrepareAudioOutput();

// Whether an OpenAL Soft configuration file names its outputs ("drivers" in its general part):
// ALSOFT_CONF, ~/.alsoftrc, $XDG_CONFIG_HOME/alsoft.conf (~/.config/alsoft.conf),
// /etc/openal/alsoft.conf or alsoft.conf in the XDG_CONFIG_DIRS folders (/etc/xdg).
bool AudioConfigNamesDrivers();

// Whether the machine has a sound card or a reachable sound server.
bool HasAudioOutput();

}  // namespace platform
