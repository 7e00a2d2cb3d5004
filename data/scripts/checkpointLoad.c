// Run on the dedicated server when a player asks for the last checkpoint (the pause menu's
// entry): every player's hero then stands beside the checkpoint again, alive.
LogToFile("A player loads the checkpoint: every hero stands at it again");
