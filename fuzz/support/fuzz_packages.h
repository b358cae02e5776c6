#pragma once

#include <cstdint>

// The program's packages around a fuzz target's run: built on the first call and
// torn down when the process exits, where the allocator's check for unfreed blocks
// runs as it does for the program. A fatal error aborts, so that libFuzzer keeps
// the input and prints the stack that reached it.
void StartFuzzPackages();

// Brackets one input: aborts when the input left blocks of the allocator live.
class InputScope {
 public:
  InputScope();
  ~InputScope();
  InputScope(const InputScope&) = delete;
  InputScope& operator=(const InputScope&) = delete;

 private:
  std::uint32_t live_before_;
};
