#pragma once
// What both soaks share: the measure of heap in use, and small metafile photos.
#include <malloc.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <vector>

#include "metafile_builder.h"
#include "guarded_run.h"

#if defined(__SANITIZE_ADDRESS__)
#define KOVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVO_ASAN 1
#endif
#endif
#ifdef KOVO_ASAN
// From the sanitizer runtime (both clang's and gcc's have it; gcc ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kovo::hostile {

// Bytes the program holds on the heap. Under AddressSanitizer freed blocks sit in quarantine
// and inflate the resident size, so the allocator's own count is the measure there.
inline std::size_t liveHeapBytes() {
#ifdef KOVO_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// Resident size and heap in use at one moment of a soak, after handing freed memory back.
struct MemorySample {
  long rssKb;
  std::size_t heapBytes;
  static MemorySample now() {
    malloc_trim(0);
    return {currentRssKb(), liveHeapBytes()};
  }
};

// Prints the memory after the warm-up and at the end, and fails when either grew past its slack
// (resident size only outside AddressSanitizer, whose quarantine inflates it).
inline void expectNoGrowth(const MemorySample& start, int warmUp, int rounds, std::size_t heapSlack, long rssSlackKb) {
  const MemorySample end = MemorySample::now();
  std::printf("  resident: %ld KiB after %d rounds, %ld KiB after %d\n", start.rssKb, warmUp, end.rssKb, rounds);
  std::printf("  heap in use: %zu bytes after %d rounds, %zu bytes after %d\n", start.heapBytes, warmUp, end.heapBytes, rounds);
  EXPECT_LT(static_cast<long long>(end.heapBytes) - static_cast<long long>(start.heapBytes), static_cast<long long>(heapSlack));
#ifndef KOVO_ASAN
  EXPECT_LT(end.rssKb - start.rssKb, rssSlackKb) << "resident memory grew";
#else
  (void)rssSlackKb;
#endif
}

inline std::vector<std::byte> smallWmf() {
  auto w = test::wmf1000x800();
  w.record(0x020C, {100, 80}).record(0x02FC, {0, 0x00FF, 0x0000, 0}).record(0x012D, {0});
  w.record(0x041B, {70, 90, 10, 10}).record(0x0418, {60, 80, 20, 20});
  w.record(0x0325, {3, 0, 0, 99, 79, 0, 79});
  return w.bytes();
}

inline std::vector<std::byte> smallEmf() {
  auto e = test::emf1000x800();
  e.record(39, {1, 0, 0x0000FF00, 0}).record(37, {1});
  e.record(43, {100, 100, 900, 700}).record(42, {200, 150, 800, 650});
  e.record(27, {0, 0}).record(54, {999, 799});
  return e.bytes();
}

}  // namespace kovo::hostile
