// Read leases on large photos (see file_lease.h). Linux only; elsewhere every file is copied.
#include "file_lease.h"

#ifdef __linux__

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace kovo::lease {
namespace {

enum State : int { kFree, kClaimed, kLeased, kCopying, kCopied, kReleasing };

// Everything the signal handler touches is here, lock-free.
struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<int> fd{-1};
  std::atomic<std::byte*> data{nullptr};
  std::atomic<std::size_t> size{0};
  std::atomic<pid_t> owner{0};
};

std::array<Slot, 64> slots;
int leaseSignal = 0;

// The writer is held back until we give the lease up, so the bytes are copied first and the
// copy is moved over the mapping in one step: readers on other threads see the same bytes at
// the same address throughout.
void copyOut(Slot& s) {
  std::byte* data = s.data.load();
  const std::size_t size = s.size.load();
  void* copy = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (copy == MAP_FAILED) {
    // No memory for the copy: keep the lease; the kernel lets the writer on after its timeout.
    s.state.store(kLeased);
    return;
  }
  std::memcpy(copy, data, size);
  ::mprotect(copy, size, PROT_READ);
  if (::mremap(copy, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, data) == MAP_FAILED) {
    ::munmap(copy, size);
    s.state.store(kLeased);
    return;
  }
  const int fd = s.fd.exchange(-1);
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  s.state.store(kCopied);
}

void tryCopy(Slot& s) {
  int expected = kLeased;
  if (s.state.compare_exchange_strong(expected, kCopying)) copyOut(s);
}

void onLeaseBreak(int, siginfo_t* info, void*) {
  const int savedErrno = errno;
  for (Slot& s : slots)
    if (s.fd.load() == info->si_fd && s.owner.load() == ::getpid()) tryCopy(s);
  errno = savedErrno;
}

// One real-time signal carries the notices, with the file's descriptor in its info. A signal
// some other part of the process already handles is left alone, and leases are not used.
bool signalReady() {
  static std::once_flag once;
  std::call_once(once, [] {
    const int sig = SIGRTMIN + 5;
    if (sig > SIGRTMAX) return;
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
    struct sigaction sa {};
    sa.sa_sigaction = &onLeaseBreak;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    if (::sigaction(sig, &sa, nullptr) == 0) leaseSignal = sig;
  });
  return leaseSignal != 0;
}

// Only local file systems break a lease for every writer; on network and user-space ones a
// change made elsewhere would show in the mapping, or a truncation fault it.
bool localFileSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

Mapping mapUnderLease(int fd, std::size_t expectedSize) {
  if (expectedSize == 0 || !signalReady() || !localFileSystem(fd)) return {};
  int index = -1;
  for (std::size_t i = 0; i < slots.size() && index < 0; ++i) {
    int expected = kFree;
    if (slots[i].state.compare_exchange_strong(expected, kClaimed)) index = static_cast<int>(i);
  }
  if (index < 0) return {};
  Slot& s = slots[static_cast<std::size_t>(index)];
  auto giveBack = [&](bool leased) {
    if (leased) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    s.state.store(kFree);
    return Mapping{};
  };
  f_owner_ex owner{F_OWNER_PID, ::getpid()};
  if (::fcntl(fd, F_SETSIG, leaseSignal) != 0 || ::fcntl(fd, F_SETOWN_EX, &owner) != 0 ||
      ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
    return giveBack(false);
  // Whatever changed the file before the lease is part of the snapshot, but a size that moved
  // since the caller looked would leave the mapping short.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != expectedSize)
    return giveBack(true);
  void* p = ::mmap(nullptr, expectedSize, PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return giveBack(true);
  s.data.store(static_cast<std::byte*>(p));
  s.size.store(expectedSize);
  s.owner.store(::getpid());
  s.fd.store(fd);
  s.state.store(kLeased);
  // A writer that came while the slot was being filled in found nothing to copy; its notice is
  // spent, but the lease reads as being given up.
  if (::fcntl(fd, F_GETLEASE) != F_RDLCK) tryCopy(s);
  return {static_cast<const std::byte*>(p), expectedSize, index};
}

void release(int slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size()) return;
  Slot& s = slots[static_cast<std::size_t>(slot)];
  const bool ours = s.owner.load() == ::getpid();
  for (;;) {
    int state = s.state.load();
    if (state == kCopying) {
      sched_yield();  // a writer's notice is being served on another thread
      continue;
    }
    if ((state == kLeased || state == kCopied) && s.state.compare_exchange_strong(state, kReleasing)) {
      const int fd = s.fd.exchange(-1);
      if (fd >= 0) {
        // A forked child shares the lease with its parent and must not give it up for it.
        if (ours) ::fcntl(fd, F_SETLEASE, F_UNLCK);
        ::close(fd);
      }
      ::munmap(s.data.load(), s.size.load());
      break;
    }
    if (state != kLeased && state != kCopied) return;
  }
  s.data.store(nullptr);
  s.size.store(0);
  s.state.store(kFree);
}

}  // namespace kovo::lease

#else

namespace kovo::lease {
Mapping mapUnderLease(int, std::size_t) { return {}; }
void release(int) {}
}  // namespace kovo::lease

#endif
