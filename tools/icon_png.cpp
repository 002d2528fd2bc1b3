// Build-time helper: the program's icon as a PNG for desktop environments, decoded by our own
// icon reader like the window icon.
#include <QImage>
#include <cstdio>
#include <exception>

#include "forms/qt_text.h"
#include "graphics/error.h"
#include "graphics/file_access.h"
#include "graphics/ico_reader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ICON.ico OUT.png\n", argv[0]);
    return 1;
  }
  QImage image;
  try {
    image = kovo::forms::toQImage(kovo::decodeIco(kovo::readRegularFile(argv[1]))->image());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], kovo::errorBoxText(e.what()).c_str());
    return 1;
  }
  if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "%s: cannot make %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
