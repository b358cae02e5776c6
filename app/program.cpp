#include "app/program.h"

#include <iostream>

#include "app/command_line.h"
#include "app/program_packages.h"
#include "core/heap.h"
#include "files/program_paths.h"

int RunProgram(int argc, char** argv) {
  switch (ReadCommandLine(argc, argv)) {
    case CommandLineAction::kHelp:
      PrintUsage(std::cout);
      return 0;
    case CommandLineAction::kVersion:
      PrintVersion(std::cout);
      return 0;
    case CommandLineAction::kRun:
      break;
  }
  // The archivers that ship with QIM come before any of the same name.
  PutArchiversOnPathI();
  int status;
  {
    ProgramPackages packages;
    status = MainEntryI(argc, argv);
  }
  return status;
}

int MainEntryI(int, char**) {
  // Two text blocks taken and given back at once, the second first: the arena
  // exists before the first window is built.
  void* first = HeapAllocRounded(2000);
  void* second = HeapAllocRounded(2000);
  HeapFree(second);
  HeapFree(first);
  // FIXME: the main window is built, shown and run here once it exists.
  return 0;
}
