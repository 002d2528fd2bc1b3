/*
 * Damages a copy of an EMF or WMF in memory, with one random stream deciding what is done and
 * where. mutant seeds that stream from the seed and the index, then passes it with the buffer to
 * mutateOnce, up to three times. Each call maps the records afresh with recordSpans, because the
 * call before may have moved or broken them. The stream is the only state the steps share besides
 * the bytes, so adding, removing or reordering a draw changes what a given seed and index yield.
 */
#pragma once
// Mutants of real metafiles, as a hostile user makes them: bytes flipped, files cut, record sizes
// and counts set to 0, 0xFFFF and 0x7FFFFFFF, header fields changed, records doubled, shuffled
// and dropped, object indices out of range and extreme coordinates. The same seed and index give
// the same mutant on every system (a generator of our own: the standard distributions differ
// between libraries).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kovo::soak {

// Only unsigned 64-bit arithmetic, which wraps by definition, goes into a draw, and the remainder
// in below is taken before narrowing, so 32-bit and 64-bit builds agree.
class Random {
 public:
  explicit Random(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, n); n > 0.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  template <typename T, std::size_t N>
  T pick(const T (&values)[N]) {
    return values[below(N)];
  }

 private:
  std::uint64_t s_;
};

// Offsets, not pointers into the file, so a span outlives a reallocation of the buffer, but it no
// longer marks a record once bytes before it are inserted or erased.
struct Span {
  std::size_t at, size;
};

// The records of an EMF (after the header record) or a WMF (after its headers), as far as their
// sizes hold together; `body` is where the first one starts.
inline std::vector<Span> recordSpans(const std::vector<std::byte>& f, bool emf, std::size_t& body) {
  // Reads past the end give 0, which as a record size ends the walk.
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    if (at + 4 <= f.size()) std::memcpy(&v, f.data() + at, 4);
    return v;
  };
  std::vector<Span> spans;
  if (emf) {
    // An EMF's first record is its header, and the size at offset 4 says where the next one
    // starts.
    body = std::min<std::size_t>(u32(4), f.size());
    for (std::size_t at = body; at + 8 <= f.size();) {
      const std::size_t s = u32(at + 4);
      // A record needs at least its type and size, 8 bytes, and must end inside the file. The walk
      // stops at the first that doesn't, as nothing behind it can be located.
      if (s < 8 || s > f.size() - at) break;
      spans.push_back({at, s});
      at += s;
    }
  } else {
    // 18 bytes of standard header, after 22 more when the placeable key comes first, so body is 18
    // or 40. mutateOnce tells the two kinds apart by that value.
    body = (u32(0) == 0x9AC6CDD7u ? 22 : 0) + 18;
    for (std::size_t at = body; at + 6 <= f.size();) {
      // WMF sizes count 16-bit words: a size of 5 is a record of 10 bytes. The least is 3 words,
      // the size itself and the function number.
      const std::size_t s = std::size_t{u32(at)} * 2;
      if (s < 6 || s > f.size() - at) break;
      spans.push_back({at, s});
      at += s;
    }
  }
  return spans;
}

// The object-index field of an EMF record that has one (its first parameter), or 0.
inline bool emfHasObjectIndex(std::uint32_t type) {
  switch (type) {
    case 37: case 38: case 39: case 40: case 48: case 49: case 50: case 51: case 82: case 93: case 94:
    case 95: case 99: case 100: case 101: case 122:
      return true;
    default:
      return false;
  }
}

// Shorter than the EMF list because WMF records that create an object carry no index: the object
// takes a free slot. Only records that use or delete an object are here.
inline bool wmfHasObjectIndex(std::uint16_t function) {
  switch (function) {
    case 0x012D: case 0x01F0: case 0x0234: case 0x012C: case 0x012B: case 0x012A: case 0x0228: case 0x0429:
      return true;
    default:
      return false;
  }
}

// One mutation of `f` in place; `kind` names it.
inline void mutateOnce(std::vector<std::byte>& f, bool emf, Random& rnd, std::string& kind) {
  // A cut may leave nothing for the next mutation to work on; kind then stays empty.
  if (f.empty()) return;
  std::size_t body = 0;
  const std::vector<Span> spans = recordSpans(f, emf, body);
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    if (at + 4 <= f.size()) std::memcpy(f.data() + at, &v, 4);
  };
  const auto put16 = [&](std::size_t at, std::uint16_t v) {
    if (at + 2 <= f.size()) std::memcpy(f.data() + at, &v, 2);
  };
  const auto type = [&](const Span& s) -> std::uint32_t {
    std::uint32_t v = 0;
    if (emf) std::memcpy(&v, f.data() + s.at, 4);
    else std::memcpy(&v, f.data() + s.at + 4, 2);
    return v & (emf ? 0xFFFFFFFFu : 0xFFFFu);
  };
  static constexpr std::uint32_t kExtremes[] = {0, 1, 0xFFFF, 0x7FFF, 0x8000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu,
                                                0x40000000, 0xC0000000u, 0x00100000, 0xFFF00000u};
  // Without records only the byte flips are possible, the one case that doesn't touch rec, which
  // is then null.
  const std::size_t which = spans.empty() ? 0 : rnd.below(12);
  const Span* rec = spans.empty() ? nullptr : &spans[rnd.below(spans.size())];
  switch (which) {
    case 0: {  // bytes flipped
      kind = "bytes flipped";
      const std::size_t n = 1 + rnd.below(16);
      // The mask is 1 to 255, never 0, so each flip changes its byte, though a second flip of the
      // same byte can undo the first.
      for (std::size_t i = 0; i < n; ++i) f[rnd.below(f.size())] ^= std::byte(1 + rnd.below(255));
      break;
    }
    case 1:  // file cut
      kind = "file cut";
      // The new length is 0 to size - 1, so at least one byte goes.
      f.resize(rnd.below(f.size()));
      break;
    case 2: {  // a record's size
      kind = "record size";
      static constexpr std::uint32_t sizes[] = {0, 0xFFFF, 0x7FFFFFFF, 8, 4, 0xFFFFFFFFu};
      // The size comes after the type in an EMF record and first in a WMF one. The value 4 is
      // below the 8-byte minimum of an EMF record, while 8 in a WMF means 16 bytes.
      put32(rec->at + (emf ? 4 : 0), rnd.pick(sizes));
      break;
    }
    case 3: {  // a count or any other parameter of a record
      kind = "record field";
      static constexpr std::uint32_t counts[] = {0, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFFu, 0x8000};
      const std::size_t first = emf ? 8 : 6;
      // A record too short is left alone, yet kind already names the mutation. The same holds for
      // the other cases that break early.
      if (rec->size > first + 2) {
        // Steps by words: a 20-byte EMF record offers offsets 8, 10, 12, 14, 16 and 18. Those
        // divisible by 4 get a whole 32-bit value, the others only 16 bits, which splits a field.
        const std::size_t at = rec->at + first + (rnd.below((rec->size - first) / 2) * 2);
        if (emf && (at - rec->at) % 4 == 0) put32(at, rnd.pick(counts));
        else put16(at, static_cast<std::uint16_t>(rnd.pick(counts)));
      }
      break;
    }
    case 4: {  // a header field
      kind = "header field";
      if (emf) {
        // Offset 40, the signature that marks the file as an EMF, is not among them. With an
        // 88-byte header, 100 and 104 fall in the records behind it.
        static constexpr std::size_t fields[] = {8, 12, 16, 20, 24, 28, 32, 36, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 100, 104};
        const std::size_t at = rnd.pick(fields);
        // The handle count has 16 bits, so a 32-bit write would also change the field after it.
        if (at == 56) put16(56, static_cast<std::uint16_t>(rnd.below(3) == 0 ? 0 : rnd.pick(kExtremes)));
        else put32(at, rnd.pick(kExtremes));
      } else {
        const bool placeable = body == 40;
        static constexpr std::size_t placeableFields[] = {6, 8, 10, 12, 14};
        static constexpr std::size_t fields[] = {0, 2, 4, 6, 8, 10, 12, 14, 16};
        // A placeable file has either header changed, with even chances; the offsets of the
        // standard one move up by 22. The placeable checksum is not recomputed.
        const std::size_t at = placeable && rnd.below(2) ? rnd.pick(placeableFields) : (placeable ? 22 : 0) + rnd.pick(fields);
        put16(at, static_cast<std::uint16_t>(rnd.pick(kExtremes)));
      }
      break;
    }
    case 5: {  // records doubled
      kind = "records doubled";
      // Copied out first, because a vector can't insert a range of its own elements.
      const std::vector<std::byte> copy(f.begin() + static_cast<std::ptrdiff_t>(rec->at),
                                        f.begin() + static_cast<std::ptrdiff_t>(rec->at + rec->size));
      // One time in four up to 200 copies, otherwise 1 to 3.
      const std::size_t times = 1 + rnd.below(rnd.below(4) == 0 ? 200 : 3);
      for (std::size_t i = 0; i < times; ++i)
        f.insert(f.begin() + static_cast<std::ptrdiff_t>(rec->at), copy.begin(), copy.end());
      break;
    }
    case 6: {  // records shuffled: the records of a range in a new order
      kind = "records shuffled";
      // Takes 2 to 17 records, fewer near the end of the file; if a is the last record, n is 1 and
      // nothing moves.
      const std::size_t a = rnd.below(spans.size()), n = std::min(spans.size() - a, 2 + rnd.below(16));
      std::vector<std::size_t> order(n);
      for (std::size_t i = 0; i < n; ++i) order[i] = a + i;
      for (std::size_t i = n; i > 1; --i) std::swap(order[i - 1], order[rnd.below(i)]);
      std::vector<std::byte> moved;
      for (const std::size_t i : order)
        moved.insert(moved.end(), f.begin() + static_cast<std::ptrdiff_t>(spans[i].at),
                     f.begin() + static_cast<std::ptrdiff_t>(spans[i].at + spans[i].size));
      // The spans touch one another, so the reordered records fill exactly the bytes they came
      // from and the file keeps its length.
      std::copy(moved.begin(), moved.end(), f.begin() + static_cast<std::ptrdiff_t>(spans[a].at));
      break;
    }
    case 7: {  // records dropped
      kind = "records dropped";
      const std::size_t a = rnd.below(spans.size()), n = std::min(spans.size() - a, 1 + rnd.below(4));
      const std::size_t from = spans[a].at, to = spans[a + n - 1].at + spans[a + n - 1].size;
      f.erase(f.begin() + static_cast<std::ptrdiff_t>(from), f.begin() + static_cast<std::ptrdiff_t>(to));
      break;
    }
    case 8: {  // an object index out of range
      kind = "object index";
      std::vector<const Span*> withIndex;
      for (const Span& s : spans)
        if (emf ? emfHasObjectIndex(type(s)) : wmfHasObjectIndex(static_cast<std::uint16_t>(type(s)))) withIndex.push_back(&s);
      if (withIndex.empty()) break;
      std::vector<const Span*> deletes;
      for (const Span* w : withIndex)
        if (type(*w) == (emf ? 40u : 0x01F0u)) deletes.push_back(w);
      // Deletions, when there are some, get one pick in three for themselves, besides their chance
      // in the general pick.
      const Span& s = !deletes.empty() && rnd.below(3) == 0 ? *deletes[rnd.below(deletes.size())]
                                                           : *withIndex[rnd.below(withIndex.size())];
      std::uint32_t handles = 0;
      if (emf) {
        std::uint16_t h = 0;
        std::memcpy(&h, f.data() + 56, 2);
        handles = h;
      } else {
        std::uint16_t h = 0;
        // The object count is 10 bytes into the 18-byte standard header, hence 8 before body, with
        // or without the placeable part.
        std::memcpy(&h, f.data() + body - 8, 2);
        handles = h;
      }
      // The table size itself is the first index past the end: with 5 handles that is 5, and the
      // next entry gives 6 to 69. The high bit marks stock objects in an EMF. A WMF keeps the low
      // 16 bits, so 0x80000003 becomes 3 there.
      const std::uint32_t indices[] = {handles, handles + 1 + static_cast<std::uint32_t>(rnd.below(64)), 0,
                                       0x80000000u | static_cast<std::uint32_t>(rnd.below(32)),
                                       0x80000000u | static_cast<std::uint32_t>(rnd.below(1u << 20)), 0xFFFFFFFFu,
                                       0x7FFFFFFF, 0xFFFF};
      const std::uint32_t index = indices[rnd.below(std::size(indices))];
      // A WMF record of 10 bytes or more has a second parameter word, which for the region fills
      // is another index, so either may be hit.
      if (emf) put32(s.at + 8, index);
      else put16(s.at + 6 + (s.size >= 10 && rnd.below(2) ? 2 : 0), static_cast<std::uint16_t>(index));
      break;
    }
    case 10: {  // an extreme mapping: a window or viewport record's values, or a new one
      kind = "extreme mapping";
      std::vector<const Span*> mapping;
      for (const Span& s : spans) {
        const std::uint32_t t = type(s);
        if (emf ? (t >= 9 && t <= 12) || t == 31 || t == 32 || t == 35 || t == 36
                : t == 0x020C || t == 0x020B || t == 0x020E || t == 0x020D || t == 0x0410 || t == 0x0412)
          mapping.push_back(&s);
      }
      // World transforms hold floats, for which the bit pattern counts: the last two are 1e9 and
      // -1e9 there.
      static constexpr std::uint32_t values[] = {0x7FFFFFFF, 0x80000001u, 0x00100000, 0x01000000, 0x7FFF, 0x8001, 1, 0,
                                                 0x4E6E6B28 /* 1e9f */, 0xCE6E6B28u};
      if (!mapping.empty() && rnd.below(2)) {
        const Span& s = *mapping[rnd.below(mapping.size())];
        const std::size_t first = emf ? 8 : 6, step = emf ? 4 : 2;
        const std::size_t at = s.at + first + rnd.below((s.size - first) / step) * step;
        if (emf) put32(at, rnd.pick(values));
        else put16(at, static_cast<std::uint16_t>(rnd.pick(values)));
      } else {  // MM_ANISOTROPIC and an extreme viewport, before a record
        // Two whole records go in at a record boundary, so the file can still be walked past them.
        std::vector<std::byte> add;
        const auto word = [&](std::uint32_t v, int bytes) {
          for (int i = 0; i < bytes; ++i) add.push_back(std::byte(v >> (8 * i)));
        };
        // At least half of the new viewports have equal extents.
        const std::uint32_t cx = rnd.pick(values), cy = rnd.below(2) ? cx : rnd.pick(values);
        if (emf) {
          word(17, 4), word(12, 4), word(8, 4);
          word(11, 4), word(16, 4), word(cx, 4), word(cy, 4);
        } else {
          word(4, 4), word(0x0103, 2), word(8, 2);
          // WMF parameters are stored last first, so cy precedes cx. Only 16 bits are kept:
          // 0x7FFFFFFF turns into 0xFFFF, which is -1.
          word(5, 4), word(0x020E, 2), word(cy, 2), word(cx, 2);
        }
        f.insert(f.begin() + static_cast<std::ptrdiff_t>(rec->at), add.begin(), add.end());
      }
      break;
    }
    case 11: {  // a font's sizes and angles
      kind = "extreme font";
      std::vector<const Span*> fonts;
      for (const Span& s : spans)
        if (type(s) == (emf ? 82u : 0x02FBu)) fonts.push_back(&s);
      if (fonts.empty()) break;
      const Span& s = *fonts[rnd.below(fonts.size())];
      // Angles are in tenths of a degree, so 5000 is more than a full turn. 0xFFFF8AD0 is -30000
      // in 32 bits and, cut to 0x8AD0, in 16 bits too.
      static constexpr std::uint32_t values[] = {0x7FFFFFFF, 0x80000001u, 0x00100000, 0x7FFF, 0x8001, 30000, 0xFFFF8AD0u, 5000};
      const std::size_t n = 1 + rnd.below(3);
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t field = rnd.below(4);  // height, width, escapement, orientation
        // The EMF record has the object index at 8 and the font from 12 on; the WMF record starts
        // with the font, in 16-bit fields.
        if (emf) put32(s.at + 12 + 4 * field, rnd.pick(values));
        else put16(s.at + 6 + 2 * field, static_cast<std::uint16_t>(rnd.pick(values)));
      }
      break;
    }
    // Number 9 has no case of its own and lands here, so this mutation gets two of the twelve
    // draws.
    default: {  // extreme coordinates (or sizes) in a record's parameters
      kind = "extreme coordinates";
      const std::size_t first = emf ? 8 : 6, step = emf ? 4 : 2;
      // Records without parameters have nothing to change.
      if (rec->size < first + step) break;
      const std::size_t n = 1 + rnd.below(4);
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = rec->at + first + rnd.below((rec->size - first) / step) * step;
        static constexpr std::uint32_t coords[] = {0x7FFFFFFF, 0x80000000u, 0x40000000, 0xC0000000u, 0x7FFF, 0x8000,
                                                   30000, 0xFFFF8AD0u, 0x00FFFFFF, 0x3F800000};
        const std::uint32_t v = rnd.pick(coords);
        if (emf) put32(at, v);
        else put16(at, static_cast<std::uint16_t>(v));
      }
      break;
    }
  }
}

// Mutant number `index` of `file` under `seed`: one to three mutations.
inline std::vector<std::byte> mutant(const std::vector<std::byte>& file, bool emf, std::uint64_t seed, std::uint64_t index,
                                     std::string* kinds = nullptr) {
  // Every index has a stream of its own, so one mutant can be made again without making those
  // before it.
  Random rnd(seed * 0x100000001B3ull ^ (index + 1) * 0x9E3779B97F4A7C15ull);
  std::vector<std::byte> f = file;
  // Two times in three a single mutation, otherwise 1 to 3 with equal chances: overall 7 in 9 get
  // one, and 1 in 9 each get two or three.
  const std::size_t n = 1 + (rnd.below(3) == 0 ? rnd.below(3) : 0);
  std::string all;
  for (std::size_t i = 0; i < n; ++i) {
    std::string kind;
    mutateOnce(f, emf, rnd, kind);
    all += (all.empty() ? "" : " + ") + kind;
  }
  if (kinds) *kinds = all;
  return f;
}

}  // namespace kovo::soak
