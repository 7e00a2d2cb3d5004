#pragma once
// The inventory kinds that configuration entries name with "invType".

// The kind named by word, compared without regard to case: "Monster" 2, "BigChest" 3,
// "SmallChest" 4, "MainChar" 6, "Trade" 7, "Lever" 8, "none" 9, "riddle" 10, any other word 0.
// Callers map "Character" to 1 themselves and use 5 for an entry without "invType".
int ParseInventoryType(const char* word);
