#pragma once
#include <QBasicTimer>
#include <QClipboard>
#include <QLineEdit>
#include <QString>
#include <QTextLayout>
#include <vector>

class QMenu;

namespace kovo::forms {

// A single-line edit control whose cost follows its text, however long. Qt's line edit lays out
// and shapes its whole text at every change and every paint, and keeps an undo step per typed or
// pasted character: a 20 MB paste costs over a gigabyte and seconds per paint. Up to kLongText
// characters this is Qt's line edit as it is; past that the control keeps the text in Qt's edit
// (so its text, cursor, selection, length limit and signals stay Qt's) but shows nothing through
// it: it lays out only the characters in view, edits by whole-text replacement with an undo
// history of its own (a step per edit, holding only what the edit removed), and handles the keys,
// mouse and menu commands that Qt's would do through its layout. A large paste or drop goes that
// way in any length. A replacement that cannot be allocated is refused with the program's
// out-of-memory message and leaves the text as it was.
class LineEdit : public QLineEdit {
 public:
  static constexpr int kLongText = 10'000;

  explicit LineEdit(QWidget* parent);

  // Qt's setText, for the texts that may be long: the layout is switched off before it is set.
  void setText(const QString& text);
  // Whether the control draws the text itself (the text is past kLongText).
  bool drawsTextItself() const { return long_; }

  // Replaces the selection (or inserts at the cursor) as the user's edit, through the path that
  // suits the text's length. False when refused (read-only, or out of memory after the message).
  bool replaceSelection(const QString& text);
  void pasteFrom(QClipboard::Mode mode);

  // Where the cursor stands, for input methods: the drawn one when the control draws its text.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  // One edit of the own history: at `pos`, `removed` was taken out and `inserted` characters put
  // in (undo); or, on the redo side, `removed` is what to put back in place of `inserted`.
  struct Step {
    int pos;
    QString removed;
    int inserted;
    bool typed;  // typing continues the same step
  };

  bool ownPath() const { return long_ || ownHistory_; }
  // Whether `add` in place of the selection leaves a text Qt's edit handles well, on its path.
  bool fitsQtsEdit(const QString& add) const;
  // Puts `text` in place of [from, to), the cursor after it. Throws std::bad_alloc, changing
  // nothing, when the new text cannot be had.
  void setRange(int from, int to, QStringView text);
  void updateMode();
  void enterLong();
  void leaveLong();
  // Replaces [from, to) by `text`; `typed` joins a step with the previous typing. Refuses with the
  // out-of-memory message when the new text cannot be had.
  bool replaceRange(int from, int to, const QString& text, bool typed);
  void undoStep(std::vector<Step>& from, std::vector<Step>& to);
  void copySelection(QClipboard::Mode mode) const;
  // Removes the selection, or [from, to) when there is none.
  void removeSelectionOr(int from, int to);
  bool handleEditKey(QKeyEvent* e);
  bool handleMoveKey(QKeyEvent* e);
  // The selection's fixed end, or the cursor when nothing is selected.
  int anchor() const;
  void moveTo(int pos, bool extend);
  void rewireMenu(QMenu& menu);

  // What is in view: the characters from first_ laid out alone, in the text's rectangle, the
  // first of them starting `shift` pixels left of it.
  struct View {
    QRect line;
    int first = 0;
    int count = 0;
    int shift = 0;
  };
  View view();
  QRect cursorRectangle();
  void layOut(QTextLayout& layout, int first, int count) const;
  int positionAt(int x);
  void keepCursorInView(const QRect& line);
  int nextPosition(int pos, int step) const;
  int wordEdge(int pos, int step) const;
  void restartBlink();

  bool long_ = false;
  bool inOwnEdit_ = false;
  bool ownHistory_ = false;
  bool focused_ = false;
  bool cursorOn_ = true;
  bool selecting_ = false;
  int anchor_ = 0;
  int first_ = 0;  // the first character laid out
  int shift_ = 0;  // how far it starts left of the line, in pixels
  QBasicTimer blink_;
  std::vector<Step> undo_, redo_;
  Qt::InputMethodHints hints_;
};

}  // namespace kovo::forms
