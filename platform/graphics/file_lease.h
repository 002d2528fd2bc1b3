#pragma once
#include <cstddef>

namespace kovo::lease {

// A large photo is not copied when it is opened. Its pages are mapped straight from the file
// cache under a read lease: the kernel holds back anyone who opens the file to change it and
// tells us first, and we then copy the mapping into our own memory before letting them go on.
// So the bytes stay a snapshot of the file as it was opened, but cost nothing until a writer
// turns up, and reading a photo costs only the pages the drawing samples.

struct Mapping {
  const std::byte* data = nullptr;
  std::size_t size = 0;
  int slot = -1;  // -1: no mapping was made
};

// Maps the regular file open on `fd` (which it takes over on success) read-only under a lease.
// Fails, leaving `fd` with the caller, where a lease cannot be had: the file is open for
// writing elsewhere, we do not own it, its file system may change under us without telling
// (network and user-space file systems), its size changed, or every slot is taken.
Mapping mapUnderLease(int fd, std::size_t expectedSize);

// Unmaps and gives back the lease (or the copy made when a writer came).
void release(int slot);

}  // namespace kovo::lease
