// The chapter a character has reached, from its level progress mark in iTmp[0]: the demo's
// chapters follow its levels, the first (the village) being chapter 1. A mark of -1 (a new
// difficulty not yet told) counts as the start.
if (iTmp[0] < 1) return 1;
return iTmp[0] + 1;
