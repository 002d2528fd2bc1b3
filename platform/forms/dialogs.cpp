/*
 * Turns a layout's filter text into a list, runs the backend's modal file dialog with it, and
 * makes small previews of picture files. The filters are parsed once, when the dialog object is
 * built, and each Execute copies them into a fresh request. The preview function uses no dialog
 * state and reports a file it cannot load or draw as no preview.
 */
#include "dialogs.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "backend.h"
#include "form.h"
#include "graphics/canvas.h"
#include "graphics/picture.h"

namespace kovo::forms {
namespace {

// Empty parts are kept, since filtersFrom pairs parts by position: "a||b" gives "a", "" and "b".
// The parts point into the given text, which must outlive them.
std::vector<std::string_view> splitAt(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto at = s.find(separator, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

// Our paths are UTF-8; Windows' narrow file names are in the ANSI code page, so there the path is
// made from the UTF-8 as such.
std::filesystem::path fileSystemPath(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(utf8);
#endif
}

}  // namespace

std::vector<FileFilter> filtersFrom(std::string_view filter) {
  std::vector<FileFilter> out;
  const auto parts = splitAt(filter, '|');
  // Takes two parts at a time: "A|*.bmp;*.dib|B" gives A with two patterns, and B is dropped for
  // want of a partner.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileFilter f{std::string(parts[i]), {}};
    for (std::string_view pattern : splitAt(parts[i + 1], ';'))
      if (!pattern.empty()) f.patterns.emplace_back(pattern);
    out.push_back(std::move(f));
  }
  return out;
}

std::optional<Bitmap> previewFor(const std::string& path) {
  std::error_code ec;
  std::filesystem::path file;
  try {
    file = fileSystemPath(path);
  } catch (const std::exception&) {
    return std::nullopt;  // no name a file can have
  }
  // Checked before the loader opens anything. Symbolic links are followed, so a link to a regular
  // file passes.
  const auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return std::nullopt;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size == 0) return std::nullopt;
  Picture picture;
  try {
    picture.LoadFromFile(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const Graphic* g = picture.graphic();
  if (!g || g->width() <= 0 || g->height() <= 0) return std::nullopt;
  // A 640 x 480 picture gets the smallest of 1, 0.25 and 0.33, and so becomes 160 x 120; the 1.0
  // keeps small pictures at their size.
  const double scale = std::min({1.0, double(kPreviewSide) / g->width(), double(kPreviewSide) / g->height()});
  // A very flat picture, say 4000 x 10, would round down to height 0, so each side is at least one
  // pixel.
  const int w = std::max(1, int(g->width() * scale)), h = std::max(1, int(g->height() * scale));
  try {
    Bitmap b(w, h, kovo::clWhite);
    Canvas canvas(b);
    canvas.StretchDraw(Rect{0, 0, w, h}, g);
    return b;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

PictureDialog::PictureDialog(Form& form, const Settings& s, Mode mode)
    : Object(s.name), form_(form), mode_(mode), filters_(filtersFrom(s.text)) {}

// FileName is both the name the dialog starts with and the result; cancelling leaves it unchanged.
bool PictureDialog::Execute() {
  FileDialogRequest request;
  request.owner = &form_;
  request.mode = mode_;
  request.filters = filters_;
  request.fileName = FileName;
  // The platform's defaults: no overwrite prompt, no default extension, no read-only box, any
  // name taken, and our own preview.
  request.confirmOverwrite = false;
  request.defaultExtension.clear();
  request.readOnlyBox = false;
  request.anyName = true;
  request.preview = true;
  const std::optional<std::string> chosen = backend().runFileDialog(request);
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}

}  // namespace kovo::forms
