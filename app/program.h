#pragma once

// Builds the program-wide packages in their start-up order, runs the entry routine
// and tears the packages down in reverse. Returns the process exit status.
int RunProgram(int argc, char** argv);

// The entry routine proper: runs with every package ready.
int MainEntryI(int argc, char** argv);
