// PNG icon images on Windows, through Windows' own codec (WIC), which every Windows since XP SP3
// carries: nothing to ship or build. The pixels are those of the Linux build's libpng path: 8-bit
// straight alpha, palettes and small greys expanded, 16-bit samples cut to their high byte, no
// gamma applied.
#include <windows.h>
// COM and WIC after windows.h
#include <objbase.h>
#include <wincodec.h>

#include <cstring>
#include <vector>

#include "com_ptr_win.h"
#include "error.h"
#include "ico_png.h"
#include "ico_reader.h"

namespace kovo::ico {
namespace {

using Fault = InvalidGraphic::Fault;

using win::Com;

// COM on this thread for the length of one decode, unless the thread has it already.
struct ComScope {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ComScope() = default;
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

[[noreturn]] void damaged(const char* what) { throwIconInvalid(Fault::Damaged, what); }

// Pixels of one frame in `format`, rows of `stride` bytes.
std::vector<BYTE> copyPixels(IWICBitmapSource* source, UINT width, UINT height, UINT stride) {
  std::vector<BYTE> buf(static_cast<std::size_t>(stride) * height);
  WICRect all{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
  if (FAILED(source->CopyPixels(&all, stride, static_cast<UINT>(buf.size()), buf.data()))) damaged("PNG data");
  return buf;
}

}  // namespace

Bitmap decodePng(std::span<const std::byte> data) {
  const auto header = readPngHeader(data);
  if (!header) damaged("PNG header");
  checkPixelSize(header->width, header->height, kIconInvalid);
  if (header->width > kMaxIconSide || header->height > kMaxIconSide)
    throwIconInvalid(Fault::TooLarge, "icon image over the side limit");
  // Deflate packs at most about 1032 bytes into one: a stream shorter than its rows allow is
  // cut short, and must not make us allocate for the rows it claims.
  const std::uint64_t rowBytes = (std::uint64_t{header->width} * std::uint64_t(header->bitsPerPixel) + 7) / 8 + 1;
  if (rowBytes * header->height / 1032 > data.size()) damaged("PNG data shorter than its rows");
  if (data.size() > 0xFFFFFFFFu) damaged("PNG larger than a stream can be");

  ComScope com;
  Com<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.out()))))
    throwIconInvalid(Fault::Unsupported, "no Windows imaging codecs");
  Com<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.out())) ||
      FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<std::byte*>(data.data())),
                                          static_cast<DWORD>(data.size()))))
    damaged("PNG stream");
  // The PNG decoder itself, not whichever codec claims the bytes.
  Com<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out())) ||
      FAILED(decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand)))
    damaged("PNG header");
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.out()))) damaged("PNG frame");
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height)) || width != header->width || height != header->height)
    damaged("PNG size");
  WICPixelFormatGUID format{};
  if (FAILED(frame->GetPixelFormat(&format))) damaged("PNG pixel format");

  Bitmap out(static_cast<int>(width), static_cast<int>(height), 0, kIconInvalid);
  const bool wide = IsEqualGUID(format, GUID_WICPixelFormat64bppRGBA) || IsEqualGUID(format, GUID_WICPixelFormat48bppRGB) ||
                    IsEqualGUID(format, GUID_WICPixelFormat16bppGray);
  if (wide) {
    // 16-bit samples: the high byte of each, as libpng's strip_16 keeps it; the converter of
    // Windows would treat them as linear light.
    const UINT channels = IsEqualGUID(format, GUID_WICPixelFormat64bppRGBA)  ? 4
                          : IsEqualGUID(format, GUID_WICPixelFormat48bppRGB) ? 3
                                                                             : 1;
    const UINT stride = width * channels * 2;
    const auto buf = copyPixels(frame.p, width, height, stride);
    for (UINT y = 0; y < height; ++y) {
      auto line = out.row(static_cast<int>(y));
      const BYTE* p = buf.data() + static_cast<std::size_t>(y) * stride;
      for (UINT x = 0; x < width; ++x, p += channels * 2) {
        // Samples are little-endian words: the high byte is the second.
        const std::uint8_t r = p[1];
        const std::uint8_t g = channels >= 3 ? p[3] : r;
        const std::uint8_t b = channels >= 3 ? p[5] : r;
        const std::uint8_t a = channels == 4 ? p[7] : 0xFF;
        line[x] = argb(a, r, g, b);
      }
    }
    return out;
  }
  Com<IWICBitmapSource> bgra;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.p, bgra.out()))) damaged("PNG pixel format");
  // B, G, R, A bytes in memory are exactly a little-endian 0xAARRGGBB word: the rows go straight
  // into the bitmap.
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  if (bytes > 0xFFFFFFFFu) throwIconInvalid(Fault::TooLarge, "PNG larger than one copy can take");
  WICRect all{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
  if (FAILED(bgra->CopyPixels(&all, width * 4, static_cast<UINT>(bytes), reinterpret_cast<BYTE*>(out.data()))))
    damaged("PNG data");
  return out;
}

}  // namespace kovo::ico
