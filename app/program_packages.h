#pragma once

// The program-wide packages, one member each in start-up order: members are built
// in declaration order and destroyed in reverse, which is the order the program
// needs. Tests build the same object around their run.
struct ProgramPackages {
  ProgramPackages();
  ~ProgramPackages();
  ProgramPackages(const ProgramPackages&) = delete;
  ProgramPackages& operator=(const ProgramPackages&) = delete;
};
