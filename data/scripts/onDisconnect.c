// Run when the connection to the server is lost. The demo game has nothing to tidy up: the
// client's character was written to its profile as the connection went.
return 0;
