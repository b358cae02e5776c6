/*
 * Builds the program's packages once per process with a fatal hook that aborts, and checks for
 * each input that the allocator's live block count ends where it began.
 */
#include "fuzz/support/fuzz_packages.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/program_packages.h"
#include "core/errors.h"
#include "core/heap.h"

namespace {

void AbortOnFatal() {
  const char text[] = "\nfuzz: a fatal error was reached; its caller is on the stack below\n";
  ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
  (void)ignored;
  std::abort();
}

}  // namespace

void StartFuzzPackages() {
  // A function-local static: destroyed at exit, after the inputs' objects are gone.
  static ProgramPackages packages;
  AddFatalHook(AbortOnFatal);
}

InputScope::InputScope() : live_before_(HeapPackage::Allocator().live_blocks()) {}

InputScope::~InputScope() {
  std::uint32_t live = HeapPackage::Allocator().live_blocks();
  // The difference is reported: 3 blocks before and 5 after prints 2.
  if (live != live_before_) {
    std::fprintf(stderr, "fuzz: the input left %d blocks live\n",
                 static_cast<int>(live) - static_cast<int>(live_before_));
    std::abort();
  }
}
