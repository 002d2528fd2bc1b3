// The tests' PNG reader and writer (tests/bmp/png_codec.h) on Windows, through Windows' own
// imaging codecs: the reader is the program's WIC decoder, which shares nothing with the BMP
// decoders the references check; the writer is WIC's PNG encoder.
#include <windows.h>
// COM and WIC after windows.h
#include <objbase.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <fstream>
#include <iterator>

#include "graphics/com_ptr_win.h"
#include "graphics/ico_png.h"
#include "png_codec.h"

namespace kovo::test {

using win::Com;

std::optional<Bitmap> readPngFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    return ico::decodePng(std::as_bytes(std::span(raw.data(), raw.size())));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<std::byte> encodePng(const Bitmap& image) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::vector<std::byte> result;
  {
    Com<IWICImagingFactory> factory;
    Com<IStream> memory;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    const UINT w = static_cast<UINT>(image.width()), h = static_cast<UINT>(image.height());
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                         reinterpret_cast<void**>(factory.out())));
    ok = ok && SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, memory.out()));
    ok = ok && SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()));
    ok = ok && SUCCEEDED(encoder->Initialize(memory.p, WICBitmapEncoderNoCache));
    ok = ok && SUCCEEDED(encoder->CreateNewFrame(frame.out(), options.out()));
    ok = ok && SUCCEEDED(frame->Initialize(options.p));
    ok = ok && SUCCEEDED(frame->SetSize(w, h));
    ok = ok && SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA);
    // 0xAARRGGBB words are B, G, R, A bytes in memory.
    ok = ok && SUCCEEDED(frame->WritePixels(h, w * 4, w * h * 4,
                                            reinterpret_cast<BYTE*>(const_cast<Color*>(image.data()))));
    ok = ok && SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    HGLOBAL global = nullptr;
    ok = ok && SUCCEEDED(GetHGlobalFromStream(memory.p, &global));
    STATSTG stat{};
    ok = ok && SUCCEEDED(memory->Stat(&stat, STATFLAG_NONAME));
    if (ok) {
      const auto* bytes = static_cast<const std::byte*>(GlobalLock(global));
      if (bytes) result.assign(bytes, bytes + stat.cbSize.QuadPart);
      GlobalUnlock(global);
    }
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return result;
}

}  // namespace kovo::test
