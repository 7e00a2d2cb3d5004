#pragma once
// The one clock of the system: seconds as a double from the performance counter,
// counted from the first call.

// Seconds since the first call; the first call returns 0.
double GetTimeSinceStart();
