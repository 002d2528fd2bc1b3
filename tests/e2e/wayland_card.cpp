// The three windows on a Wayland compositor, started as main() starts them: the main window is
// shown, the generate button opens the preview, and File, "Salva come..." saves a card through
// the save dialog. Prints what went wrong and exits 1; 0 when the card was saved.
//
//     wayland_card OUT.bmp
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "forms/application.h"
#include "forms/qt/qt_application.h"
#include "forms/qt/qt_peers.h"
#include "graphics/bmp_writer.h"

namespace {

int g_failures = 0;

void fail(const std::string& what) {
  std::fprintf(stderr, "FAIL: %s\n", what.c_str());
  ++g_failures;
}

// Runs the event loop until `done` holds or `ms` milliseconds pass.
template <class P>
bool waitFor(P done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

bool exposed(QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); }

template <class T>
auto* W(T* neutral) {
  return kovo::forms::qt::widgetOf(*neutral);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wayland_card OUT.bmp\n");
    return 2;
  }
  const std::string out = argv[1];
  std::filesystem::remove(out);
  auto qt = kovo::forms::startQt(argc, argv);
  if (QGuiApplication::platformName() != QStringLiteral("wayland"))
    fail("the platform is " + QGuiApplication::platformName().toStdString() + ", not wayland");

  kovo::forms::Application app;
  app.setTitle("Kovo Card Generator v2.0");
  app.createForm(Form1);
  app.createForm(Form2);
  app.createForm(Form3);

  bool sawSaveDialog = false;
  kovo::forms::setModalHook([&](QDialog& d) {
    if (auto* fd = qobject_cast<QFileDialog*>(&d)) {
      sawSaveDialog = fd->acceptMode() == QFileDialog::AcceptSave;
      if (!waitFor([fd] { return exposed(fd); }, 5000)) fail("the save dialog never appeared");
      fd->setDirectory(QString::fromStdString(std::filesystem::path(out).parent_path().string()));
      if (auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(QString::fromStdString(out));
      auto* buttons = fd->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
      if (!save || !waitFor([save] { return save->isEnabled(); }, 5000)) {
        fail("the save dialog offers no Save button to press");
        fd->reject();
        return;
      }
      save->click();
      if (fd->isVisible()) {
        fail("the save dialog did not take " + out);
        fd->reject();
      }
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(&d)) fail("a box said: " + box->text().toStdString());
    d.reject();
  });

  Form1->Show();
  if (!waitFor([] { return exposed(W(Form1)); }, 5000)) fail("the main window never appeared");
  Form1->Edit1->setText("Ada");
  Form1->Edit2->setText("Lovelace");
  Form1->Edit3->setText("Countess");
  // A photo beside the card, so the preview loads one if the compositor gives it the focus.
  const std::string photo = (std::filesystem::path(out).parent_path() / "photo.bmp").string();
  kovo::Bitmap picture(20, 30, kovo::rgb(0, 0, 200));
  kovo::saveBmp(picture, photo);
  Form1->Edit7->setText(photo);
  W(Form1->Button2)->click();
  if (!waitFor([] { return exposed(W(Form2)); }, 5000)) fail("the preview never appeared");
  W(Form1->Salvacome1)->trigger();
  if (!sawSaveDialog) fail("File, \"Salva come...\" showed no save dialog");

  std::ifstream f(out, std::ios::binary);
  char head[26] = {};
  f.read(head, sizeof head);
  auto le32 = [&](int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(head[at + i]);
    return v;
  };
  if (!f || head[0] != 'B' || head[1] != 'M') fail("no BMP file at " + out);
  else if (le32(18) != 361 || le32(22) != 210) fail("the saved card is " + std::to_string(le32(18)) + " x " + std::to_string(le32(22)));
  kovo::forms::setModalHook({});
  if (g_failures == 0) std::printf("card saved on %s: %s\n", qPrintable(QGuiApplication::platformName()), out.c_str());
  return g_failures == 0 ? 0 : 1;
}
