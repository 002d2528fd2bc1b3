// Pastes of any size into the entries: the edit fields and the combo boxes take the whole text,
// their cost follows the text, long texts edit as short ones do, and a paste that cannot be had
// is refused with the program's message while the entry and the program carry on.
#include <sys/resource.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <fstream>
#include <new>

#include "forms/qt/line_edit.h"
#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string word;
  while (in >> word) {
    if (word == key) {
      long kb = 0;
      in >> kb;
      return kb;
    }
    in.ignore(1 << 16, '\n');
  }
  return 0;
}

// Peak resident memory counts from here on.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Text such as a user pastes by mistake: words and spaces, `n` characters.
QString pasted(qsizetype n, char16_t first = u'G') {
  QString s;
  s.reserve(n);
  const QString word = QString(QChar(first)) + QStringLiteral("iovanni Rossi ");
  while (s.size() + word.size() <= n) s += word;
  while (s.size() < n) s += QLatin1Char('x');
  return s;
}

struct Entry {
  const char* name;
  QWidget* keys;    // where the user's keys go
  QLineEdit* edit;  // what holds the text
};

std::vector<Entry> entries() {
  return {{"Edit1", W(Form1->Edit1), W(Form1->Edit1)},           {"Edit2", W(Form1->Edit2), W(Form1->Edit2)},
          {"Edit4", W(Form1->Edit4), W(Form1->Edit4)},           {"Edit5", W(Form1->Edit5), W(Form1->Edit5)},
          {"Edit6", W(Form1->Edit6), W(Form1->Edit6)},           {"Edit7", W(Form1->Edit7), W(Form1->Edit7)},
          {"ComboBox1", W(Form1->ComboBox1), W(Form1->ComboBox1)->lineEdit()},
          {"ComboBox2", W(Form1->ComboBox2), W(Form1->ComboBox2)->lineEdit()},
          {"ComboBox3", W(Form1->ComboBox3), W(Form1->ComboBox3)->lineEdit()}};
}

class PasteTest : public UiTest {
 protected:
  void TearDown() override {
    QGuiApplication::clipboard()->clear();
    UiTest::TearDown();
  }
  // Select all and paste, with the keys.
  static void pasteOver(QWidget* keys) {
    keys->setFocus();
    QTest::keySequence(keys, QKeySequence::SelectAll);
    QTest::keySequence(keys, QKeySequence::Paste);
  }
};

// A short paste stays Qt's own edit: one undo step after the typing before it.
TEST_F(PasteTest, AShortPasteIsOneUndoStep) {
  retype(Form1->Edit1, "abc");
  QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
  QTest::keySequence(W(Form1->Edit1), QKeySequence::Paste);
  EXPECT_EQ(Form1->Edit1->text(), "abcxyz");
  QTest::keySequence(W(Form1->Edit1), QKeySequence::Undo);
  EXPECT_EQ(Form1->Edit1->text(), "abc");
  EXPECT_FALSE(W(Form1->Edit1)->drawsTextItself());
}

// Qt's line edit laid out and shaped the whole text at every change and paint, and kept an undo
// step per pasted character: 20 MB cost 1.1 GB an entry and seconds per paint.
TEST_F(PasteTest, TwentyMegabytesCostAFewTimesTheText) {
  constexpr qsizetype kChars = 20'000'000;
  QGuiApplication::clipboard()->setText(pasted(kChars));
  // A regression shows as a failed case rather than a machine out of memory.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit cap = old;
  cap.rlim_cur = static_cast<rlim_t>(statusKb("VmSize:") + 1'500'000) * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &cap), 0);
  const long before = statusKb("VmRSS:");
  resetPeak();
  const std::vector<Entry> all = entries();
  const std::vector<Entry> some = {all[0], all[6]};  // an edit field and a combo box
  for (const Entry& e : some) {
    pasteOver(e.keys);
    QTest::keyClick(e.keys, Qt::Key_End);
    QTest::keyClick(e.keys, Qt::Key_X);
    (void)W(Form1)->grab();
  }
  const long growthMb = (statusKb("VmHWM:") - before) / 1024;
  setrlimit(RLIMIT_AS, &old);
  for (const Entry& e : some) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.edit->text().size(), kChars + 1);
    EXPECT_TRUE(e.edit->text().endsWith(QStringLiteral("x")));
  }
  // Each entry holds its text in UTF-16 (40 MB); an edit makes the new text beside the old.
  std::printf("peak growth for two 20 MB pastes: %ld MB\n", growthMb);
  EXPECT_LE(growthMb, 2 * 3 * 40);
}

TEST_F(PasteTest, AnEntryThatCannotTakeMoreRefusesItAndKeepsItsText) {
  constexpr qsizetype kChars = 40'000'000;  // 80 MB in UTF-16
  QGuiApplication::clipboard()->setText(pasted(kChars));
  pasteOver(W(Form1->Edit1));
  ASSERT_EQ(W(Form1->Edit1)->QLineEdit::text().size(), kChars);
  // Room for a little more, not for a text twice as long.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit cap = old;
  cap.rlim_cur = static_cast<rlim_t>(statusKb("VmSize:") + 120'000) * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &cap), 0);
  QTest::keyClick(W(Form1->Edit1), Qt::Key_End);
  QTest::keySequence(W(Form1->Edit1), QKeySequence::Paste);
  const std::vector<SeenBox> seen = boxes;
  const qsizetype kept = W(Form1->Edit1)->QLineEdit::text().size();
  // The program carries on: the entry can be emptied and typed into.
  QTest::keySequence(W(Form1->Edit1), QKeySequence::SelectAll);
  QTest::keyClick(W(Form1->Edit1), Qt::Key_Delete);
  type(Form1->Edit1, "Mario");
  setrlimit(RLIMIT_AS, &old);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "Out of memory.");
  EXPECT_EQ(seen[0].title, kTitle);
  EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
  EXPECT_EQ(kept, kChars);
  EXPECT_EQ(Form1->Edit1->text(), "Mario");
}

// Out of memory in any event, a handler's or Qt's own, is told with the program's message.
TEST_F(PasteTest, OutOfMemoryInAnEventShowsTheMessage) {
  class Failing : public QObject {
   public:
    bool event(QEvent* e) override {
      if (e->type() == QEvent::User) throw std::bad_alloc();
      return QObject::event(e);
    }
  } failing;
  const struct {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"a handler", [] { forms::Application::dispatch([] { throw std::bad_alloc(); }); }},
      {"an event", [&] {
         QEvent e(QEvent::User);
         QCoreApplication::sendEvent(&failing, &e);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    c.run();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.empty(); }, 2000));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Out of memory.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  }
}

// A long text edits as a short one: keys, undo and the clipboard, in a field and a combo box.
TEST_F(PasteTest, ALongTextEditsAsAShortOne) {
  const QString longText = pasted(30'000);
  for (const Entry& e : {entries()[0], entries()[6]}) {
    SCOPED_TRACE(e.name);
    QGuiApplication::clipboard()->setText(longText);
    pasteOver(e.keys);
    auto* edit = static_cast<forms::LineEdit*>(e.edit);
    ASSERT_TRUE(edit->drawsTextItself());
    QLineEdit* le = e.edit;
    QWidget* k = e.keys;
    const struct {
      const char* what;
      std::function<void()> keys;
      QString text;  // what the entry holds afterwards
      int cursor;
      QString selected;
    } steps[] = {
        {"typing at the end", [&] { QTest::keyClick(k, Qt::Key_End); QTest::keyClicks(k, QStringLiteral("ab")); },
         longText + QStringLiteral("ab"), 30'002, {}},
        {"backspace", [&] { QTest::keyClick(k, Qt::Key_Backspace); }, longText + QStringLiteral("a"), 30'001, {}},
        {"undo takes back the typing and the backspace", [&] { QTest::keySequence(k, QKeySequence::Undo); QTest::keySequence(k, QKeySequence::Undo); },
         longText, 30'000, {}},
        {"redo", [&] { QTest::keySequence(k, QKeySequence::Redo); }, longText + QStringLiteral("ab"), 30'002, {}},
        {"home, then a word selected", [&] { QTest::keyClick(k, Qt::Key_Home); QTest::keySequence(k, QKeySequence::SelectNextWord); },
         longText + QStringLiteral("ab"), 9, QStringLiteral("Giovanni ")},
        {"right collapses the selection at its end", [&] { QTest::keyClick(k, Qt::Key_Right); }, longText + QStringLiteral("ab"), 9, {}},
        {"shift+right twice", [&] { QTest::keyClick(k, Qt::Key_Right, Qt::ShiftModifier); QTest::keyClick(k, Qt::Key_Right, Qt::ShiftModifier); },
         longText + QStringLiteral("ab"), 11, QStringLiteral("Ro")},
        {"cut", [&] { QTest::keySequence(k, QKeySequence::Cut); }, longText.left(9) + longText.mid(11) + QStringLiteral("ab"), 9, {}},
        {"paste of what was cut, at the start", [&] { QTest::keyClick(k, Qt::Key_Home); QTest::keySequence(k, QKeySequence::Paste); },
         QStringLiteral("Ro") + longText.left(9) + longText.mid(11) + QStringLiteral("ab"), 2, {}},
        {"delete", [&] { QTest::keyClick(k, Qt::Key_Delete); }, QStringLiteral("Ro") + longText.left(9).mid(1) + longText.mid(11) + QStringLiteral("ab"), 2, {}},
        {"everything selected and deleted: a short text again", [&] { QTest::keySequence(k, QKeySequence::SelectAll); QTest::keyClick(k, Qt::Key_Delete); QTest::keyClicks(k, QStringLiteral("Mario")); },
         QStringLiteral("Mario"), 5, {}},
        {"whose undo brings the long text back", [&] { QTest::keySequence(k, QKeySequence::Undo); QTest::keySequence(k, QKeySequence::Undo); },
         QStringLiteral("Ro") + longText.left(9).mid(1) + longText.mid(11) + QStringLiteral("ab"), 30'001, {}},
    };
    for (const auto& s : steps) {
      SCOPED_TRACE(s.what);
      s.keys();
      EXPECT_EQ(le->text().size(), s.text.size());
      EXPECT_TRUE(le->text() == s.text) << le->text().left(40).toStdString() << " ... " << le->text().right(20).toStdString();
      EXPECT_EQ(le->cursorPosition(), s.cursor);
      EXPECT_EQ(le->selectedText().toStdString(), s.selected.toStdString());
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Ro");
  }
}

// The visible part of a long text looks as Qt's edit shows the same characters, and the cursor
// keeps in view as it moves.
TEST_F(PasteTest, ALongTextShowsWhatQtsEditWouldShow) {
  QLineEdit* le = W(Form1->Edit2);
  const QString longText = pasted(20'000, u'W');
  const struct {
    const char* what;
    int cursor;
    QString shown;  // what a short field would hold to look the same
    int shownCursor;
  } cases[] = {
      {"the start", 0, longText.left(200), 0},
      {"the end", 20'000, longText.right(200), 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    W(Form1->Edit2)->LineEdit::setText(longText);
    ASSERT_TRUE(W(Form1->Edit2)->drawsTextItself());
    le->setCursorPosition(c.cursor);
    Form1->Edit1->setFocus();  // no cursor in the pictures
    const QImage longImage = le->grab().toImage();
    W(Form1->Edit2)->LineEdit::setText(c.shown);
    ASSERT_FALSE(W(Form1->Edit2)->drawsTextItself());
    le->setCursorPosition(c.shownCursor);
    const QImage shortImage = le->grab().toImage();
    // Input methods are told where the cursor is drawn.
    W(Form1->Edit2)->LineEdit::setText(longText);
    le->setCursorPosition(c.cursor);
    const QRect longCursor = le->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    W(Form1->Edit2)->LineEdit::setText(c.shown);
    le->setCursorPosition(c.shownCursor);
    EXPECT_EQ(longCursor, le->inputMethodQuery(Qt::ImCursorRectangle).toRect());
    EXPECT_TRUE(longImage == shortImage);
    if (longImage != shortImage) {
      longImage.save(QString::fromStdString(dir.file("long.png")));
      shortImage.save(QString::fromStdString(dir.file("short.png")));
    }
  }
}

}  // namespace
}  // namespace kovo::uitest
