// Start-up, the command loop and shutdown.
#pragma once

// The program's entry: returns the exit status of a normal end.
int keldar_main(int argc, char** argv);
