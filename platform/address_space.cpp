/*
 * Reserves inaccessible address space with mmap, later makes pieces of it read-write with
 * mprotect, and unmaps the whole range with munmap.
 */
#include "platform/address_space.h"

#include <sys/mman.h>
#include <unistd.h>

void* ReserveAddressSpace(std::size_t size) {
  void* p = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool CommitAddressSpace(void* start, std::size_t size) {
  return ::mprotect(start, size, PROT_READ | PROT_WRITE) == 0;
}

void ReleaseAddressSpace(void* start, std::size_t size) {
  ::munmap(start, size);
}

std::size_t PageSize() {
  // Asked of the system once, on the first call; later calls reuse the value.
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}
