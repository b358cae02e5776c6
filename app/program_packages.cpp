/*
 * Defaulted out of line: members are built in declaration order and destroyed in reverse.
 */
#include "app/program_packages.h"

ProgramPackages::ProgramPackages() = default;
ProgramPackages::~ProgramPackages() = default;
