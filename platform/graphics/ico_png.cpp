#include "ico_png.h"

#include <array>
#include <cstring>
#include <vector>

#include "error.h"
#include "ico_reader.h"

#ifdef KOVO_HAVE_PNG
#include <png.h>

#include <csetjmp>
#endif

namespace kovo::ico {
namespace {

using Fault = InvalidGraphic::Fault;

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t be32(std::span<const std::byte> d, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | std::to_integer<std::uint32_t>(d[at + i]);
  return v;
}

}  // namespace

bool isPng(std::span<const std::byte> data) {
  if (data.size() < kSignature.size()) return false;
  for (std::size_t i = 0; i < kSignature.size(); ++i)
    if (std::to_integer<std::uint8_t>(data[i]) != kSignature[i]) return false;
  return true;
}

std::optional<PngHeader> readPngHeader(std::span<const std::byte> data) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height, bit depth, colour type.
  if (!isPng(data) || data.size() < 33 || be32(data, 12) != 0x49484452u) return std::nullopt;
  PngHeader h;
  h.width = be32(data, 16);
  h.height = be32(data, 20);
  const int depth = std::to_integer<int>(data[24]);
  const int type = std::to_integer<int>(data[25]);
  const int channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
  h.bitsPerPixel = depth * channels;
  return h;
}

#ifdef KOVO_HAVE_PNG
namespace {

struct Source {
  const png_byte* data;
  std::size_t size;
  std::size_t pos;
};

void readFromSource(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  if (n > s->size - s->pos) png_error(png, "truncated");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// One pass over the stream with libpng. Without `rows` it stops after the header and reports
// the size; with them it fills each row with width x 4 bytes of R, G, B, A. libpng leaves by
// longjmp on any fault, so nothing in this frame has a destructor: the caller owns the buffers.
bool runLibpng(std::span<const std::byte> data, png_uint_32* width, png_uint_32* height, png_bytep* rows) {
  Source src{reinterpret_cast<const png_byte*>(data.data()), data.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &src, readFromSource);
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(png, 8u << 20);  // text and profile chunks of an icon stay small
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  if (rows) {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{*width} * 4) png_error(png, "unexpected row size");
    png_read_image(png, rows);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

Bitmap decodePng(std::span<const std::byte> data) {
  png_uint_32 width = 0, height = 0;
  if (!runLibpng(data, &width, &height, nullptr)) throwIconInvalid(Fault::Damaged, "PNG header");
  checkPixelSize(width, height, kIconInvalid);
  if (width > kMaxIconSide || height > kMaxIconSide) throwIconInvalid(Fault::TooLarge, "icon image over the side limit");
  const auto header = readPngHeader(data);
  if (!header) throwIconInvalid(Fault::Damaged, "PNG header");
  // Deflate packs at most about 1032 bytes into one: a stream shorter than its rows allow is
  // cut short, and must not make us allocate for the rows it claims.
  const std::uint64_t rowBytes = (std::uint64_t{width} * std::uint64_t(header->bitsPerPixel) + 7) / 8 + 1;
  if (rowBytes * height / 1032 > data.size()) throwIconInvalid(Fault::Damaged, "PNG data shorter than its rows");

  Bitmap out(static_cast<int>(width), static_cast<int>(height), 0, kIconInvalid);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(out.row(static_cast<int>(y)).data());
  png_uint_32 w2 = 0, h2 = 0;
  if (!runLibpng(data, &w2, &h2, rows.data()) || w2 != width || h2 != height)
    throwIconInvalid(Fault::Damaged, "PNG data");
  // The rows hold bytes R, G, B, A; turn each into a pixel word in place.
  for (png_uint_32 y = 0; y < height; ++y) {
    auto line = out.row(static_cast<int>(y));
    for (Color& c : line) {
      std::uint8_t b[4];
      std::memcpy(b, &c, 4);
      c = argb(b[3], b[0], b[1], b[2]);
    }
  }
  return out;
}

#elif !defined(KOVO_PNG_WIC)  // Windows decodes through its own codec: ico_png_win.cpp

Bitmap decodePng(std::span<const std::byte>) {
  throwIconInvalid(Fault::Unsupported, "built without libpng");
}

#endif

}  // namespace kovo::ico
