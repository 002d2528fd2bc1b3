/*
 * Edits, scrolls and paints a line of text by two routes, chosen by length and by whose undo
 * history is in use. On the own route, keys, menu commands, drops and input-method commits end in
 * replaceRange, which records a step and rewrites the text through setRange. The textChanged
 * handler then settles the mode, and drops the own history unless inOwnEdit_ marks the change as
 * made here. Painting, hit tests and the cursor rectangle start from view(), which scrolls first_
 * and shift_ to the cursor before anything is laid out. The own history outlives the long mode, so
 * a text that has shrunk is still edited here.
 */
#include "line_edit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <algorithm>
#include <limits>
#include <new>

#include "forms/application.h"
#include "graphics/error.h"

namespace kovo::forms {
namespace {

// Qt's line edit leaves this many pixels between its contents rectangle and the text.
constexpr int kHorizontalMargin = 2;
// Characters laid out beyond the view's width in pixels: every character but a combining mark
// takes at least a pixel, so the view is always filled.
constexpr int kSlack = 16;

// Underscore is not in the list, so `foo_bar` is one word while `foo-bar` breaks at the hyphen.
// Spaces are not in it either; callers test for them separately.
bool isWordSeparator(QChar c) {
  static const QString separators = QStringLiteral(".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\");
  return separators.contains(c);
}

// Typed text the field takes: printable, private-use or a formatting character, not a Control
// chord (AltGr, which some keyboards report as Ctrl+Alt, is text).
bool isTypedText(const QKeyEvent& e) {
  const QString t = e.text();
  if (t.isEmpty()) return false;
  const QChar c = t.at(0);
  if (c.category() == QChar::Other_Format) return true;
  const auto mods = e.modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) return false;
  if (mods & Qt::MetaModifier) return false;
  // Backspace and Return carry control characters as their text, which are not printable, so they
  // are refused here. A character past U+FFFF comes as two units and is judged by the pair.
  return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
         (c.isHighSurrogate() && t.size() > 1 && t.at(1).isLowSurrogate());
}

// Room for one more step, made before the edit so that keeping the step cannot fail after it.
template <class Steps>
void roomForOne(Steps& steps) {
  if (steps.size() == steps.capacity()) steps.reserve(std::max<std::size_t>(16, steps.capacity() * 2));
}

}  // namespace

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent) {
  // Any length, as the layouts' edit fields are (Qt's default stops at 32767 characters).
  setMaxLength(std::numeric_limits<int>::max());
  // Qt emits this before setText returns, so the flag raised in setRange is still up when its own
  // change arrives, and the history is kept.
  QObject::connect(this, &QLineEdit::textChanged, this, [this] {
    // An edit made past this control's own path (a program's clear(), a combo box's item) starts
    // a history of Qt's; the own steps no longer fit the text.
    if (!inOwnEdit_ && ownHistory_) {
      undo_.clear();
      redo_.clear();
      ownHistory_ = false;
    }
    updateMode();
  });
  // Qt's edit shows nothing in the long mode, so a moved cursor or a changed selection has to ask
  // for its repaint here.
  QObject::connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
    if (!long_) return;
    restartBlink();
    update();
  });
  QObject::connect(this, &QLineEdit::selectionChanged, this, [this] {
    if (long_) update();
  });
}

// The mode is switched on by the incoming length, before Qt's edit gets the text and would lay it
// all out. updateMode then goes by the text really kept, which the length limit may have cut.
void LineEdit::setText(const QString& text) {
  if (!long_ && text.size() > kLongText) enterLong();
  QLineEdit::setText(text);
  updateMode();
}

// The thresholds lie apart so that editing around one length does not flip the mode: 10001
// characters switch it on, a cut to 7000 keeps it, and 5000 ends it.
void LineEdit::updateMode() {
  const qsizetype n = text().size();
  if (!long_ && n > kLongText) enterLong();
  else if (long_ && n <= kLongText / 2) leaveLong();
}

void LineEdit::enterLong() {
  long_ = true;
  first_ = 0;
  shift_ = 0;
  // Saved before setEchoMode, which changes the hints itself; leaveLong puts this value back after
  // its own echo change.
  hints_ = inputMethodHints();
  // Qt's edit lays out what it shows: with nothing shown its layout is empty. Echo mode hides
  // the text from input methods too; the hints say it is ordinary text.
  setEchoMode(QLineEdit::NoEcho);
  setInputMethodHints(hints_);
  restartBlink();
  update();
}

// Leaves the own history alone: its steps still fit the text, so ownPath() stays true and undo
// goes on working in the shorter text.
void LineEdit::leaveLong() {
  long_ = false;
  blink_.stop();
  setEchoMode(QLineEdit::Normal);
  setInputMethodHints(hints_);
  update();
}

// The new text is built complete before the field is touched, so failing to allocate it changes
// nothing. With 12000 characters, putting 30 in place of [100, 200) reserves 12000 - 100 + 30 =
// 11930.
void LineEdit::setRange(int from, int to, QStringView add) {
  const QString current = text();
  QString next;
  next.reserve(current.size() - (to - from) + add.size());
  next.append(QStringView(current).left(from));
  next.append(add);
  next.append(QStringView(current).mid(to));
  inOwnEdit_ = true;
  if (!long_ && next.size() > kLongText) enterLong();
  QLineEdit::setText(next);
  // Qt's setText leaves the cursor at the end of the text; an edit has to leave it just after what
  // was put in.
  setCursorPosition(from + static_cast<int>(add.size()));
  inOwnEdit_ = false;
}

// False once the own route is in use, since an edit by Qt would make the textChanged handler throw
// the own steps away. Otherwise the resulting length decides: 9000 characters with 500 selected
// take 1500 more (10000) but not 1600 (10100).
bool LineEdit::fitsQtsEdit(const QString& add) const {
  if (ownPath() || add.size() > kLongText) return false;
  const qsizetype selected = hasSelectedText() ? selectionLength() : 0;
  return text().size() - selected + add.size() <= kLongText;
}

bool LineEdit::replaceSelection(const QString& add) {
  if (isReadOnly()) return false;
  int from = cursorPosition(), to = from;
  if (hasSelectedText()) {
    from = selectionStart();
    to = selectionEnd();
  }
  if (fitsQtsEdit(add)) {
    insert(add);  // Qt's own edit, with its undo history
    return true;
  }
  // Passed as not typed, so a large paste or drop is an undo step of its own and typing after it
  // begins another.
  return replaceRange(from, to, add, false);
}

bool LineEdit::replaceRange(int from, int to, const QString& add, bool typed) {
  if (isReadOnly()) return false;
  try {
    // As Qt's edit does, the text is cut to what the length limit leaves room for.
    const qsizetype room = std::max<qsizetype>(0, qsizetype(maxLength()) - (text().size() - (to - from)));
    // With a limit of 10, 8 characters and 3 of them replaced, room is 10 - (8 - 3) = 5, and a
    // longer `add` loses its tail.
    const QStringView taken = QStringView(add).left(std::min(room, add.size()));
    if (taken.isEmpty() && from == to) return true;
    Step step{from, text().mid(from, to - from), static_cast<int>(taken.size()), typed};
    // Typing joins the last typed step when it goes on exactly where that ended: `a` at 5 gives
    // pos 5, inserted 1; `b` at 6 matches 5 + 1 and raises inserted to 2, so one undo removes
    // both.
    const bool joins = typed && step.removed.isEmpty() && !undo_.empty() && undo_.back().typed &&
                       undo_.back().pos + undo_.back().inserted == from;
    if (!joins) roomForOne(undo_);
    setRange(from, to, taken);
    if (joins) undo_.back().inserted += step.inserted;
    else undo_.push_back(std::move(step));
    // The redo steps hold positions in the text as it was before this edit, so they cannot be
    // applied any more.
    redo_.clear();
    ownHistory_ = true;
    // Qt's setText emits only textChanged; textEdited, the signal for a user's edit, has to be
    // sent by hand.
    emit textEdited(text());
    return true;
  } catch (const std::bad_alloc&) {
    // setRange may have been left midway with its flag up, which would hide the next outside
    // change from the textChanged handler. The mode is checked again against the text that stayed.
    inOwnEdit_ = false;
    updateMode();
    ShowError(kOutOfMemory);
    return false;
  }
}

// Serves undo and redo alike, with the two histories swapped. Undoing {pos 4, removed `abc`,
// inserted 1} puts `abc` in place of [4, 5) and leaves {pos 4, that one character, inserted 3} on
// the other side.
void LineEdit::undoStep(std::vector<Step>& from, std::vector<Step>& to) {
  if (from.empty() || isReadOnly()) return;
  const Step& s = from.back();
  try {
    Step back{s.pos, text().mid(s.pos, s.inserted), static_cast<int>(s.removed.size()), false};
    roomForOne(to);
    setRange(s.pos, s.pos + s.inserted, s.removed);
    to.push_back(std::move(back));
    // Popped last: `s` refers into `from`, and after a failed allocation the step is still there
    // to be tried again.
    from.pop_back();
    emit textEdited(text());
  } catch (const std::bad_alloc&) {
    inOwnEdit_ = false;
    updateMode();
    ShowError(kOutOfMemory);
  }
}

void LineEdit::pasteFrom(QClipboard::Mode mode) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (isReadOnly() || (mode == QClipboard::Selection && !clipboard->supportsSelection())) return;
  try {
    const QString add = clipboard->text(mode);
    if (add.isEmpty() && !hasSelectedText()) return;
    if (mode == QClipboard::Clipboard && fitsQtsEdit(add)) {
      QLineEdit::paste();  // Qt's paste, one undo step of Qt's own
      return;
    }
    replaceSelection(add);
  } catch (const std::bad_alloc&) {
    ShowError(kOutOfMemory);
  }
}

// Qt's own copy gives nothing unless the echo mode is Normal, so the long mode needs this one.
// With nothing selected the clipboard keeps what it has.
void LineEdit::copySelection(QClipboard::Mode mode) const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!hasSelectedText() || (mode == QClipboard::Selection && !clipboard->supportsSelection())) return;
  try {
    clipboard->setText(selectedText(), mode);
  } catch (const std::bad_alloc&) {
    ShowError(kOutOfMemory);
  }
}

// An empty range means "the selection or nothing", as cut passes (c, c) and the menu (0, 0).
void LineEdit::removeSelectionOr(int from, int to) {
  if (hasSelectedText()) replaceRange(selectionStart(), selectionEnd(), QString(), false);
  else if (from < to) replaceRange(from, to, QString(), false);
}

// The cursor stands at the moving end of a selection, so the fixed end is the other one: with [10,
// 15) selected and the cursor at 10, the anchor is 15.
int LineEdit::anchor() const {
  if (!hasSelectedText()) return cursorPosition();
  return cursorPosition() == selectionStart() ? selectionEnd() : selectionStart();
}

void LineEdit::moveTo(int pos, bool extend) {
  if (extend) {
    const int a = anchor();
    // The length may be negative: from an anchor at 15 to position 10 it is -5, and Qt puts the
    // cursor at 10.
    setSelection(a, pos - a);
  } else {
    setCursorPosition(pos);
  }
}

// Steps over a surrogate pair as one character so that no edit splits it: with a pair at units 1
// and 2, forwards from 1 gives 3 and backwards from 3 gives 1.
int LineEdit::nextPosition(int pos, int step) const {
  const QString t = text();
  if (step > 0) {
    if (pos >= t.size()) return static_cast<int>(t.size());
    return pos + (t.at(pos).isHighSurrogate() && pos + 1 < t.size() && t.at(pos + 1).isLowSurrogate() ? 2 : 1);
  }
  if (pos <= 0) return 0;
  return pos - (t.at(pos - 1).isLowSurrogate() && pos >= 2 && t.at(pos - 2).isHighSurrogate() ? 2 : 1);
}

// Word moves as Qt's edit makes them: forwards past a run of separators or of word characters,
// then past the spaces after it; backwards past the spaces, then one such run.
int LineEdit::wordEdge(int pos, int step) const {
  // In `foo, bar`, forwards from 0 stops at 3 and then at 5; backwards from 8 stops at 5 and then
  // at 3.
  const QString t = text();
  const int n = static_cast<int>(t.size());
  auto word = [&](int i) { return !t.at(i).isSpace() && !isWordSeparator(t.at(i)); };
  if (step > 0) {
    if (pos < n && isWordSeparator(t.at(pos))) {
      while (pos < n && isWordSeparator(t.at(pos))) ++pos;
    } else {
      while (pos < n && word(pos)) ++pos;
    }
    while (pos < n && t.at(pos).isSpace()) ++pos;
    return pos;
  }
  while (pos > 0 && t.at(pos - 1).isSpace()) --pos;
  if (pos > 0 && isWordSeparator(t.at(pos - 1))) {
    while (pos > 0 && isWordSeparator(t.at(pos - 1))) --pos;
  } else {
    while (pos > 0 && word(pos - 1)) --pos;
  }
  return pos;
}

// Returns whether the key was taken; the rest goes on to handleMoveKey or Qt's edit. A read-only
// field takes none here, which is why Copy is handled with the moves.
bool LineEdit::handleEditKey(QKeyEvent* e) {
  if (isReadOnly()) return false;
  const int c = cursorPosition();
  const int n = static_cast<int>(text().size());
  if (e->matches(QKeySequence::Undo)) undoStep(undo_, redo_);
  else if (e->matches(QKeySequence::Redo)) undoStep(redo_, undo_);
  else if (e->matches(QKeySequence::Cut)) {
    copySelection(QClipboard::Clipboard);
    removeSelectionOr(c, c);
  } else if (e->matches(QKeySequence::Delete)) removeSelectionOr(c, nextPosition(c, 1));
  else if (e->matches(QKeySequence::DeleteEndOfWord)) removeSelectionOr(c, wordEdge(c, 1));
  else if (e->matches(QKeySequence::DeleteStartOfWord)) removeSelectionOr(wordEdge(c, -1), c);
  else if (e->matches(QKeySequence::DeleteEndOfLine)) removeSelectionOr(c, n);
  else if (e->matches(QKeySequence::DeleteCompleteLine)) replaceRange(0, n, QString(), false);
  else if (e->key() == Qt::Key_Backspace && (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0)
    removeSelectionOr(nextPosition(c, -1), c);
  else if (isTypedText(*e)) {
    if (hasSelectedText()) replaceRange(selectionStart(), selectionEnd(), e->text(), false);
    else replaceRange(c, c, e->text(), true);
  } else {
    return false;
  }
  return true;
}

// Used only in the long mode, where Qt's layout is empty. Keys not listed, such as Home and End,
// pass on to Qt's edit.
bool LineEdit::handleMoveKey(QKeyEvent* e) {
  const int c = cursorPosition();
  // With a selection, a plain move goes to its edge instead of one character on: for [10, 15),
  // next gives 15 and previous gives 10.
  if (e->matches(QKeySequence::MoveToNextChar)) moveTo(hasSelectedText() ? selectionEnd() : nextPosition(c, 1), false);
  else if (e->matches(QKeySequence::MoveToPreviousChar))
    moveTo(hasSelectedText() ? selectionStart() : nextPosition(c, -1), false);
  else if (e->matches(QKeySequence::SelectNextChar)) moveTo(nextPosition(c, 1), true);
  else if (e->matches(QKeySequence::SelectPreviousChar)) moveTo(nextPosition(c, -1), true);
  else if (e->matches(QKeySequence::MoveToNextWord)) moveTo(wordEdge(c, 1), false);
  else if (e->matches(QKeySequence::MoveToPreviousWord)) moveTo(wordEdge(c, -1), false);
  else if (e->matches(QKeySequence::SelectNextWord)) moveTo(wordEdge(c, 1), true);
  else if (e->matches(QKeySequence::SelectPreviousWord)) moveTo(wordEdge(c, -1), true);
  else if (e->matches(QKeySequence::Copy)) copySelection(QClipboard::Clipboard);
  else return false;
  return true;
}

void LineEdit::keyPressEvent(QKeyEvent* e) {
  // A paste of any size goes the way its size needs.
  if (e->matches(QKeySequence::Paste)) {
    pasteFrom(QClipboard::Clipboard);
    e->accept();
    return;
  }
  // Edits are taken here even in a short text while the own history is in use, since one made by
  // Qt would drop it. Moves need this only while Qt's edit has no layout.
  if ((ownPath() && handleEditKey(e)) || (long_ && handleMoveKey(e))) {
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void LineEdit::inputMethodEvent(QInputMethodEvent* e) {
  if (!ownPath() || isReadOnly()) {
    QLineEdit::inputMethodEvent(e);
    return;
  }
  // What an input method commits is taken; its passing composition is not shown.
  if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
    // The range to replace is given relative to the cursor: with the cursor at 7, a start of -2
    // and a length of 2 mean [5, 7).
    int from = cursorPosition() + e->replacementStart(), to = from + e->replacementLength();
    if (hasSelectedText() && e->replacementLength() == 0) {
      from = selectionStart();
      to = selectionEnd();
    }
    const int n = static_cast<int>(text().size());
    // A commit that replaces nothing counts as typing and may join the step before it. The clamps
    // keep the range inside the text.
    replaceRange(std::clamp(from, 0, n), std::clamp(to, 0, n), e->commitString(), to == from);
  }
  e->accept();
}

void LineEdit::layOut(QTextLayout& layout, int first, int count) const {
  // As Qt's edit shows them: control characters and separators of lines as spaces.
  QString shown = text().mid(first, count);
  // Swapped one for one, so position i in the layout stays position first + i in the text, which
  // the cursor and selection sums rely on. Tab is kept.
  for (QChar& ch : shown) {
    const char16_t u = ch.unicode();
    if ((u < 0x20 && u != 0x09) || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator ||
        ch == QChar::ObjectReplacementCharacter)
      ch = QChar(0x20);
  }
  layout.setText(shown);
  layout.setFont(font());
  QTextOption option = layout.textOption();
  option.setTextDirection(layoutDirection());
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  // No line width is set, so the text falls on one unwrapped line, the lineAt(0) that callers
  // read.
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
}

// Scrolled as Qt's edit scrolls: a cursor past the right edge comes to stand on the line's last
// pixel, one past the left edge on its first; within the line the view stays.
void LineEdit::keepCursorInView(const QRect& line) {
  const int n = static_cast<int>(text().size());
  const int c = cursorPosition();
  first_ = std::clamp(first_, 0, n);
  if (c <= first_) {
    if (c < first_ || shift_ > 0) shift_ = 0;
    first_ = c;
    return;
  }
  const int reach = line.width() + kSlack;
  const int start = std::max(first_, c - reach);
  QTextLayout layout;
  layOut(layout, start, c - start);
  const QTextLine l = layout.lineAt(0);
  const qreal end = l.cursorToX(c - start);
  const qreal room = line.width() - 1;
  if (start == first_ && end - shift_ <= room) return;
  // The leftmost character wholly inside, then the one before it, cut by the edge.
  int lo = start, hi = c;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (end - l.cursorToX(mid - start) <= room) hi = mid;
    else lo = mid + 1;
  }
  if (lo > start) lo = std::max(start, nextPosition(lo, -1));
  first_ = lo;
  shift_ = std::max(0, qRound(end - l.cursorToX(lo - start) - room));
}

// Not const, because it scrolls to the cursor first; painting, hit tests and the cursor rectangle
// thus agree on one window of text.
LineEdit::View LineEdit::view() {
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
  const QFontMetrics fm = fontMetrics();
  View v;
  v.line = QRect(r.x() + kHorizontalMargin, r.y() + (r.height() - fm.height() + 1) / 2,
                 r.width() - 2 * kHorizontalMargin, fm.height());
  keepCursorInView(v.line);
  v.first = first_;
  v.shift = shift_;
  v.count = std::min(static_cast<int>(text().size()) - first_, std::max(0, v.line.width()) + shift_ + kSlack);
  return v;
}

int LineEdit::positionAt(int x) {
  const View v = view();
  QTextLayout layout;
  layOut(layout, v.first, v.count);
  // With the line at 5 and a shift of 3, x 45 is pixel 43 of the layout; v.first turns the result
  // into a position in the whole text.
  return v.first + layout.lineAt(0).xToCursor(x - v.line.x() + v.shift);
}

QRect LineEdit::cursorRectangle() {
  const View v = view();
  QTextLayout layout;
  layOut(layout, v.first, v.count);
  const int x = qRound(layout.lineAt(0).cursorToX(cursorPosition() - v.first)) - v.shift;
  const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
  // As wide around the cursor as Qt's edit reports it.
  return QRect(v.line.x() + x - 5, v.line.y(), width + 9, v.line.height() + 1);
}

// Qt's rectangle comes from its layout, which is empty in the long mode. The cast is needed
// because view() scrolls.
QVariant LineEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (long_ && (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle))
    return const_cast<LineEdit*>(this)->cursorRectangle();
  return QLineEdit::inputMethodQuery(query);
}

void LineEdit::paintEvent(QPaintEvent* e) {
  if (!long_) {
    QLineEdit::paintEvent(e);
    return;
  }
  QPainter p(this);
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
  const View v = view();
  p.setClipRect(style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins()));
  QTextLayout layout;
  layOut(layout, v.first, v.count);
  QList<QTextLayout::FormatRange> selection;
  if (hasSelectedText()) {
    // Only the part in view is formatted: [100, 50000) with v.first 300 and v.count 216 becomes
    // [300, 516), in the layout start 0 and length 216.
    const int from = std::max(selectionStart(), v.first), to = std::min(selectionEnd(), v.first + v.count);
    if (from < to) {
      QTextLayout::FormatRange range;
      range.start = from - v.first;
      range.length = to - from;
      range.format.setBackground(palette().brush(QPalette::Highlight));
      range.format.setForeground(palette().brush(QPalette::HighlightedText));
      selection.append(range);
    }
  }
  p.setPen(palette().color(QPalette::Text));
  const QPoint origin = v.line.topLeft() - QPoint(v.shift, 0);
  layout.draw(&p, origin, selection);
  const int c = cursorPosition();
  if (focused_ && cursorOn_ && !isReadOnly() && c >= v.first && c <= v.first + v.count)
    layout.drawCursor(&p, origin, c - v.first, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
}

// Shows the cursor at once and begins a new period, so it stays visible while it moves. The flash
// time covers on and off: 1000 ms toggles every 500, and zero or less leaves the cursor steady.
void LineEdit::restartBlink() {
  cursorOn_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (long_ && focused_ && flash > 0) blink_.start(flash / 2, this);
  else blink_.stop();
}

void LineEdit::timerEvent(QTimerEvent* e) {
  if (e->timerId() != blink_.timerId()) {
    QLineEdit::timerEvent(e);
    return;
  }
  cursorOn_ = !cursorOn_;
  update();
}

void LineEdit::focusInEvent(QFocusEvent* e) {
  // Kept in both modes, so that a focused field that turns long starts blinking from enterLong.
  focused_ = true;
  restartBlink();
  QLineEdit::focusInEvent(e);
}

void LineEdit::focusOutEvent(QFocusEvent* e) {
  focused_ = false;
  blink_.stop();
  QLineEdit::focusOutEvent(e);
}

void LineEdit::mousePressEvent(QMouseEvent* e) {
  if (!long_ || e->button() != Qt::LeftButton) {
    QLineEdit::mousePressEvent(e);
    return;
  }
  const int pos = positionAt(e->position().toPoint().x());
  if (e->modifiers() & Qt::ShiftModifier) {
    moveTo(pos, true);
  } else {
    setCursorPosition(pos);
  }
  // Read after the move, so a shift-click keeps the old fixed end and a plain click starts from
  // where it landed.
  anchor_ = anchor();
  selecting_ = true;
  e->accept();
}

void LineEdit::mouseMoveEvent(QMouseEvent* e) {
  if (!long_) {
    QLineEdit::mouseMoveEvent(e);
    return;
  }
  if (selecting_ && (e->buttons() & Qt::LeftButton)) {
    const int pos = positionAt(e->position().toPoint().x());
    setSelection(anchor_, pos - anchor_);
  }
  e->accept();
}

void LineEdit::mouseReleaseEvent(QMouseEvent* e) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The middle button pastes the desktop's selection, of any size, where it is clicked.
  if (e->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
    const int pos = long_ ? positionAt(e->position().toPoint().x()) : cursorPositionAt(e->position().toPoint());
    setCursorPosition(pos);
    pasteFrom(QClipboard::Selection);
    e->accept();
    return;
  }
  if (!long_) {
    QLineEdit::mouseReleaseEvent(e);
    return;
  }
  if (e->button() == Qt::LeftButton && selecting_) {
    selecting_ = false;
    // After a click without a drag nothing is selected, and copySelection then leaves the
    // desktop's selection alone.
    copySelection(QClipboard::Selection);
  }
  e->accept();
}

void LineEdit::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!long_ || e->button() != Qt::LeftButton) {
    QLineEdit::mouseDoubleClickEvent(e);
    return;
  }
  // The word, run of spaces or run of separators under the pointer.
  const QString t = text();
  const int n = static_cast<int>(t.size());
  // A click past the end gives n, where there is no character to read, so it counts as the last
  // one.
  const int pos = std::min(positionAt(e->position().toPoint().x()), std::max(0, n - 1));
  if (n == 0) return;
  auto kind = [&](int i) { return t.at(i).isSpace() ? 0 : isWordSeparator(t.at(i)) ? 1 : 2; };
  const int k = kind(pos);
  int from = pos, to = pos + 1;
  while (from > 0 && kind(from - 1) == k) --from;
  while (to < n && kind(to) == k) ++to;
  setSelection(from, to - from);
  // Otherwise a move with the button still held would select from the old anchor_ and lose the
  // word.
  selecting_ = false;
  copySelection(QClipboard::Selection);
  e->accept();
}

void LineEdit::rewireMenu(QMenu& menu) {
  const bool own = ownPath();
  for (QAction* a : menu.actions()) {
    const QString name = a->objectName();
    auto take = [&](auto slot, bool enabled) {
      QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
      QObject::connect(a, &QAction::triggered, this, slot);
      a->setEnabled(enabled);
    };
    const bool editable = !isReadOnly();
    if (name == QLatin1String("edit-paste")) {
      // Taken over in a short field too, since the clipboard may hold more than Qt's route should
      // get.
      take([this] { pasteFrom(QClipboard::Clipboard); }, a->isEnabled());
    } else if (!own) {
      continue;
    } else if (name == QLatin1String("edit-undo")) {
      take([this] { undoStep(undo_, redo_); }, editable && !undo_.empty());
    } else if (name == QLatin1String("edit-redo")) {
      take([this] { undoStep(redo_, undo_); }, editable && !redo_.empty());
    } else if (name == QLatin1String("edit-cut")) {
      take([this] {
        copySelection(QClipboard::Clipboard);
        removeSelectionOr(0, 0);
      }, editable && hasSelectedText());
    } else if (name == QLatin1String("edit-copy")) {
      take([this] { copySelection(QClipboard::Clipboard); }, hasSelectedText());
    } else if (name == QLatin1String("edit-delete")) {
      take([this] { removeSelectionOr(0, 0); }, editable && hasSelectedText());
    }
  }
}

void LineEdit::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu();
  if (!menu) return;
  // popup() returns at once, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  rewireMenu(*menu);
  menu->popup(e->globalPos());
}

void LineEdit::dropEvent(QDropEvent* e) {
  const QMimeData* dropped = e->mimeData();
  const bool large = dropped && dropped->hasText() && dropped->text().size() > kLongText;
  if (!ownPath() && !large) {
    QLineEdit::dropEvent(e);
    return;
  }
  if (isReadOnly() || !dropped || !dropped->hasText()) {
    e->ignore();
    return;
  }
  const QPoint at = e->position().toPoint();
  // This also drops any selection, so the text is inserted at the drop point and replaces nothing.
  setCursorPosition(long_ ? positionAt(at.x()) : cursorPositionAt(at));
  replaceSelection(dropped->text());
  // Taken as a copy: a move would have the source remove text this control has just changed.
  e->setDropAction(Qt::CopyAction);
  e->accept();
}

}  // namespace kovo::forms
