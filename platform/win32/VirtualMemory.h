#pragma once
// Stands in for VirtualAlloc (reserve, commit, or both, read-write), VirtualFree (decommit or
// release) and the page size and allocation granularity of GetSystemInfo.

#include <cstddef>
#include <cstdint>

namespace platform {

// The system's page size in bytes.
size_t GetPageSize();
// The alignment of every region VirtualAlloc returns (64 KiB, as on Windows).
size_t GetAllocationGranularity();

// Reserves and commits size bytes of zeroed read-write memory, aligned to alignment (a power
// of two; smaller values mean the allocation granularity). Null when the system refuses.
void* VirtualAlloc(size_t size, size_t alignment = 0);
// Returns a region from VirtualAlloc or VirtualReserve, given with the size it was asked for.
void VirtualFree(void* address, size_t size);

// Reserves address space without memory behind it, aligned as VirtualAlloc aligns.
void* VirtualReserve(size_t size, size_t alignment = 0);
// Puts zeroed read-write memory behind whole pages of a reserved region; false when the
// system refuses.
bool VirtualCommit(void* address, size_t size);
// Gives the memory behind whole pages back to the system; the addresses stay reserved.
void VirtualDecommit(void* address, size_t size);

}  // namespace platform
