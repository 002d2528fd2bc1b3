#include "qt_player.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "device.h"
#include "graphics/canvas.h"
#include "metafile/metafile_graphic.h"
#include "record_players.h"

namespace kovo::metafile {

namespace {

class QtPlayer final : public MetafilePlayer {
 public:
  void draw(const MetafileGraphic& mf, Canvas& canvas, const Rect& r) const override;
};

void QtPlayer::draw(const MetafileGraphic& mf, Canvas& canvas, const Rect& r) const {
  Bitmap& bmp = canvas.bitmap();
  const Rect clip = playArea(bmp, r);
  if (clip.empty()) return;

  // Our pixels are 0xAARRGGBB words, QImage's 32-bit layout; the card is opaque, so the player
  // paints it as RGB32 (which also lets the raster operations apply).
  QImage img(reinterpret_cast<uchar*>(bmp.data()), bmp.width(), bmp.height(),
             static_cast<qsizetype>(bmp.bytesPerLine()), QImage::Format_RGB32);
  // 72 dots per inch, so that a font's point size is its size in pixels.
  img.setDotsPerMeterX(2835);
  img.setDotsPerMeterY(2835);
  {
    QTransform toOutput;
    const Frame& frame = mf.frame();
    const double fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    if (mf.format() == Format::Emf && fw != 0 && fh != 0)
      toOutput = QTransform::fromTranslate(-frame.left, -frame.top) *
                 QTransform::fromScale(r.width() / fw, r.height() / fh) * QTransform::fromTranslate(r.left, r.top);
    Device dev(img, QRect(clip.left, clip.top, clip.width(), clip.height()), toOutput);
    if (mf.format() == Format::Emf) {
      dev.setPixelsPerMm(frame.pxPerMmX, frame.pxPerMmY);
      playEmf(mf, dev);
    } else {
      dev.setFixedViewport(QPointF(r.left, r.top), QPointF(r.width(), r.height()));
      dev.setWindowOrg(QPointF(frame.left, frame.top));
      dev.setWindowExt(QPointF(frame.right - frame.left, frame.bottom - frame.top));
      playWmf(mf, dev);
    }
  }
  for (int y = clip.top; y < clip.bottom; ++y) {
    Color* row = bmp.row(y).data();
    for (int x = clip.left; x < clip.right; ++x) row[x] = opaque(row[x]);
  }
}

QtMessageHandler g_forward = nullptr;

// While the application starts, Qt looks for a sandbox's marker file in the session's runtime
// folder and warns when XDG_RUNTIME_DIR is unset, which is normal outside a desktop session. The
// offscreen player keeps nothing there, so that one line is dropped; everything else goes on.
void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  if (g_forward) {
    g_forward(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

// Qt's font database needs a QGuiApplication; "offscreen" needs no display.
void ensureGuiApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 3;
  static char arg0[] = "kovo", arg1[] = "-platform", arg2[] = "offscreen";
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  // A drawing engine, not a desktop program: no desktop settings, so Qt neither reads the desktop's
  // theme nor looks for a desktop session's sockets (which warns where XDG_RUNTIME_DIR is unset).
  QGuiApplication::setDesktopSettingsAware(false);
  // Kept for the life of the process and never destroyed: at exit Qt's own globals are gone
  // before ours, and destroying the application object then crashes.
  g_forward = qInstallMessageHandler(startupMessages);
  static QGuiApplication* const app = std::make_unique<QGuiApplication>(argc, argv).release();
  qInstallMessageHandler(g_forward);
  (void)app;
}

}  // namespace

const MetafilePlayer& qtPlayer() {
  static const QtPlayer player = [] {
    ensureGuiApplication();
    return QtPlayer{};
  }();
  return player;
}

}  // namespace kovo::metafile
