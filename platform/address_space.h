#pragma once

#include <cstddef>

// A range of address space reserved without memory behind it, committed piece by
// piece as the allocator carves it, and returned whole.

// Reserves size bytes; null when the system refuses.
void* ReserveAddressSpace(std::size_t size);

// Makes [start, start + size) readable and writable; false when the system refuses.
bool CommitAddressSpace(void* start, std::size_t size);

// Returns a reserved range to the system.
void ReleaseAddressSpace(void* start, std::size_t size);

// The system's page size.
std::size_t PageSize();
