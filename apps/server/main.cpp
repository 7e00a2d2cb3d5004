// The dedicated server: a console program that runs the shared world for its clients.
#include "server/ServerProgram.h"

int main(int argc, char** argv) { return RunServer(argc, argv); }
