#include "app/program.h"

#include "app/program_packages.h"

int RunProgram(int argc, char** argv) {
  int status;
  {
    ProgramPackages packages;
    status = MainEntryI(argc, argv);
  }
  return status;
}

int MainEntryI(int, char**) { return 0; }
