#include "faces.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>

#include "graphics/utf16.h"
#include "outline_fonts.h"

namespace kovo::forms::win32 {
namespace {

// The face Windows has under `family`, as a font of that name at `weight` resolves to.
std::wstring resolvedFace(const wchar_t* family, int weight) {
  LOGFONTW lf{};
  lf.lfHeight = -11;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(lf.lfFaceName, family, LF_FACESIZE - 1);
  HFONT f = ::CreateFontIndirectW(&lf);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, f);
  wchar_t name[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, name);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(f);
  return name;
}

void loadFace(std::span<const std::byte> ttf, const char* style) {
  DWORD count = 0;
  HANDLE h = ::AddFontMemResourceEx(const_cast<std::byte*>(ttf.data()), static_cast<DWORD>(ttf.size()), nullptr, &count);
  if (!h || count == 0) throw std::runtime_error(std::string("Windows refuses the outline face Kovo Sans ") + style);
  // The handle stays: the face is the process's until it ends.
}

std::mutex& lock() {
  static std::mutex m;
  return m;
}

}  // namespace

void loadOutlineFaces(std::span<const std::byte> regular, std::span<const std::byte> bold) {
  loadFace(regular, "Regular");
  loadFace(bold, "Bold");
  for (int weight : {FW_NORMAL, FW_BOLD})
    if (resolvedFace(kOutlineFamily, weight) != kOutlineFamily)
      throw std::runtime_error(std::string("the outline face loaded is not Kovo Sans ") +
                               (weight == FW_BOLD ? "Bold" : "Regular"));
}

void loadOutlineFaces() {
  static std::once_flag once;
  std::call_once(once, [] { loadOutlineFaces(kovo::res::fontRegularTtf(), kovo::res::fontBoldTtf()); });
}

int pixelHeight(int layoutHeight, int dpi) { return ::MulDiv(layoutHeight, dpi, 96); }

HFONT fontFor(const FontDef& font, int dpi) {
  using Key = std::tuple<std::string, int, bool, int>;
  static std::map<Key, HFONT> made;
  const std::lock_guard<std::mutex> hold(lock());
  const Key key{std::string(font.name), font.height, font.bold, dpi};
  if (auto it = made.find(key); it != made.end()) return it->second;
  LOGFONTW lf{};
  lf.lfHeight = pixelHeight(font.height, dpi);
  lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  if (font.name == "MS Sans Serif") {
    // The squares of the outline face fall on whole pixels only drawn as they are.
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    wcsncpy(lf.lfFaceName, kOutlineFamily, LF_FACESIZE - 1);
  } else {
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    const std::wstring name = kovo::win::utf16FromUtf8Lossy(font.name);
    wcsncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
  }
  HFONT f = ::CreateFontIndirectW(&lf);
  if (!f) throw std::runtime_error("Cannot create the font " + std::string(font.name));
  made.emplace(key, f);
  return f;
}

}  // namespace kovo::forms::win32
