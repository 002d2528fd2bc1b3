#include "one_face.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace kovo::forms {
namespace {

class FaceKeeper : public QObject {
 public:
  FaceKeeper(QFont font, std::vector<const char*> classes, QObject* parent)
      : QObject(parent), font_(std::move(font)), classes_(std::move(classes)) {}

  // Only what differs is set again, so setting it raises no further change.
  void apply() const {
    if (QApplication::font() != font_) QApplication::setFont(font_);
    for (const char* cls : classes_)
      if (QApplication::font(cls) != font_) QApplication::setFont(font_, cls);
  }

  // Sees every object's events: a font or theme change reaches each widget, and one look for
  // them all is enough.
  bool eventFilter(QObject*, QEvent* e) override {
    // A theme sets its fonts as it starts (after the application object exists) and again
    // whenever its settings change; its class fonts come with a theme change.
    if ((e->type() == QEvent::ApplicationFontChange || e->type() == QEvent::ThemeChange) && !pending_) {
      pending_ = true;
      QTimer::singleShot(0, this, [this] {
        pending_ = false;
        apply();
      });
    }
    return false;
  }

 private:
  QFont font_;
  std::vector<const char*> classes_;
  bool pending_ = false;
};

}  // namespace

void holdFace(const QFont& font, std::vector<const char*> classes) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  auto* keeper = new FaceKeeper(font, std::move(classes), app);
  keeper->apply();
  app->installEventFilter(keeper);
}

}  // namespace kovo::forms
