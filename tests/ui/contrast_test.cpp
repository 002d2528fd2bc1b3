// The windows under a dark theme, measured on their rendered pixels: every text and mark keeps
// 4.5:1 against what it is drawn on, and the control with the focus shows it at 3:1 or more,
// from the moment its window opens.
#include <QCheckBox>
#include <QRadioButton>
#include <map>

#include "forms/qt/palette.h"
#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

// A dark theme as desktops ship them (qt6ct's "darker", Breeze Dark): light text on dark fields.
QPalette darkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  p.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
  p.setColor(QPalette::AlternateBase, QColor(0x30, 0x30, 0x30));
  p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
  p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
  p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
  p.setColor(QPalette::HighlightedText, Qt::white);
  return p;
}

QImage shot(QWidget* window) { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

QRect within(QWidget* w, QWidget* window, const QRect& part) { return QRect(w->mapTo(window, part.topLeft()), part.size()); }

// The ground (the commonest colour of `r`) and the ink: of the other colours that cover a fair
// part of it (not a smoothed edge's odd pixel), the one that stands out most.
struct Measure {
  QColor ground, ink;
  double contrast = 0;
};
Measure measure(const QImage& img, const QRect& r) {
  std::map<QRgb, int> counts;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) ++counts[img.pixel(x, y) | 0xff000000u];
  std::vector<std::pair<int, QRgb>> order;
  for (const auto& [c, n] : counts) order.emplace_back(n, c);
  std::sort(order.rbegin(), order.rend());
  Measure m;
  if (order.size() < 2) return m;
  m.ground = QColor(order[0].second);
  const int fair = std::max(4, r.width() * r.height() / 50);
  for (std::size_t i = 1; i < order.size() && order[i].first >= fair; ++i) {
    const double c = forms::contrastRatio(m.ground, QColor(order[i].second));
    if (c > m.contrast) {
      m.contrast = c;
      m.ink = QColor(order[i].second);
    }
  }
  return m;
}

class ContrastTest : public UiTest {
 protected:
  void SetUp() override {
    saved_ = QApplication::palette();
    QApplication::setPalette(darkPalette());
    UiTest::SetUp();
  }
  void TearDown() override {
    UiTest::TearDown();
    QApplication::setPalette(saved_);
  }

  // Pixels of `w` that changed by 3:1 or more from `before` to `after`.
  static int changedAtThreeToOne(const QImage& before, const QImage& after, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (forms::contrastRatio(QColor(before.pixel(x, y)), QColor(after.pixel(x, y))) >= 3.0) ++n;
    return n;
  }

  // The focus on `w` against the focus on `elsewhere`: a ring at 3:1 goes round most of it.
  static void expectFocusShows(QWidget* w, QWidget* elsewhere, const std::string& what) {
    QWidget* window = w->window();
    elsewhere->setFocus();
    QApplication::processEvents();
    const QImage before = shot(window);
    w->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(w->hasFocus()) << what;
    const QImage after = shot(window);
    const QRect r = within(w, window, w->rect());
    EXPECT_GE(changedAtThreeToOne(before, after, r), r.width() + r.height()) << what << ": the focus is faint";
  }

 private:
  QPalette saved_;
};

TEST_F(ContrastTest, EveryTextAndMarkKeepsFourAndAHalfToOne) {
  struct Part {
    std::string what;
    QWidget* widget;
    QRect rect;  // in the widget
  };
  std::vector<Part> parts;
  for (forms::Form* form : {static_cast<forms::Form*>(Form1), static_cast<forms::Form*>(Form3)})
    for (const auto& [name, component] : form->components())
      if (auto* label = dynamic_cast<forms::Label*>(component); label && W(label)->isVisible())
        parts.push_back({name, W(label), W(label)->rect()});
  for (QWidget* e : std::vector<QWidget*>{W(Form1->Edit1), W(Form1->Edit2), W(Form1->Edit4), W(Form1->Edit7)})
    parts.push_back({e->objectName().toStdString(), e, e->rect().adjusted(3, 3, -3, -3)});
  Form1->Edit1->setText("Mario");
  Form1->Edit2->setText("Rossi");
  for (QComboBox* c : {W(Form1->ComboBox1), W(Form1->ComboBox3)})
    parts.push_back({c->objectName().toStdString(), c->lineEdit(), c->lineEdit()->rect()});
  for (QWidget* b : std::vector<QWidget*>{W(Form1->Button1), W(Form1->Button2)})
    parts.push_back({b->objectName().toStdString(), b, b->rect().adjusted(3, 3, -3, -3)});
  // Radio and check items: the text beside the mark, and the mark's box on the window.
  std::vector<QAbstractButton*> items{W(Form1->RadioGroup1)->button(0), W(Form1->RadioGroup1)->button(1), W(Form1->CheckBox1)};
  for (QAbstractButton* b : items) {
    const std::string name = b->text().toStdString();
    parts.push_back({name + " text", b, QRect(18, 0, b->width() - 18, b->height())});
    parts.push_back({name + " mark", b, QRect(0, 0, 17, b->height())});
  }
  // The focus goes where it marks nothing measured here.
  Form1->Edit3->setFocus();
  QApplication::processEvents();
  const QImage main = shot(W(Form1));
  Form3->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(W(Form3)));
  const QImage about = shot(W(Form3));
  for (const Part& p : parts) {
    SCOPED_TRACE(p.what);
    QWidget* window = p.widget->window();
    const Measure m = measure(window == W(Form3) ? about : main, within(p.widget, window, p.rect));
    EXPECT_GE(m.contrast, 4.5) << p.what << ": " << m.ink.name().toStdString() << " on " << m.ground.name().toStdString();
  }
  // A checked mark inside its box.
  Form1->CheckBox1->setChecked(true);
  QApplication::processEvents();
  const QImage checked = shot(W(Form1));
  const QRect box = within(W(Form1->CheckBox1), W(Form1), QRect(3, 4, 9, 9));
  const Measure m = measure(checked, box);
  EXPECT_GE(m.contrast, 4.5) << "check mark " << m.ink.name().toStdString() << " on " << m.ground.name().toStdString();
}

TEST_F(ContrastTest, TheFocusShowsAtThreeToOneOnEveryControl) {
  QWidget* elsewhere = W(Form1->Edit2);
  for (QWidget* w : std::vector<QWidget*>{W(Form1->RadioGroup1)->button(0), W(Form1->RadioGroup1)->button(2), W(Form1->CheckBox1),
                                          W(Form1->Edit1), W(Form1->ComboBox1), W(Form1->Button1), W(Form1->Button2)})
    expectFocusShows(w, elsewhere, w->objectName().isEmpty() ? static_cast<QAbstractButton*>(w)->text().toStdString()
                                                            : w->objectName().toStdString());
  expectFocusShows(W(Form1->Edit2), W(Form1->Edit1), "Edit2");
}

TEST_F(ContrastTest, ThePreviewShowsItsFocusedButtonAsItOpens) {
  retype(Form1->Edit7, writePhoto("foto.bmp"));
  click(Form1->Button2);
  ASSERT_TRUE(QTest::qWaitForWindowActive(W(Form2)));
  QApplication::processEvents();
  ASSERT_TRUE(W(Form2->Button1)->hasFocus());
  // No key pressed yet: the focus shows as it is, against the same button without it.
  const QImage opened = shot(W(Form2));
  W(Form2->Button1)->clearFocus();
  QApplication::processEvents();
  const QImage unfocused = shot(W(Form2));
  const QRect r = within(W(Form2->Button1), W(Form2), W(Form2->Button1)->rect());
  EXPECT_GE(changedAtThreeToOne(unfocused, opened, r), r.width() + r.height());
}

}  // namespace
}  // namespace kovo::uitest
