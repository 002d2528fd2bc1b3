/*
 * Describes windows, labels and combo boxes to screen readers. installAccessibility registers
 * ourInterfaces with Qt, which calls it when an object's interface is needed; it tests the
 * object's type and wraps it in the matching class. The wrappers keep no copies: names, values and
 * states are read from the widget or its owner at each query. The tie between a heading and its
 * controls is one property on the control, which combo boxes read directly and labels find by
 * searching their siblings.
 */
#include "qt_accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QVariant>
#include <map>

#include "qt_peers.h"
#include "qt_text.h"

namespace kovo::forms {
namespace {

// Null for a null control and for one without the property, since an empty QVariant converts to a
// null pointer.
QObject* headingOf(const QObject* control) {
  return control ? control->property(qt::kHeadingProperty).value<QObject*>() : nullptr;
}

using Relations = QList<QPair<QAccessibleInterface*, QAccessible::Relation>>;

// A heading names its controls; a control is labelled by its heading.
void addHeading(Relations& out, const QObject* control, QAccessible::Relation match) {
  // `match` is a mask of the relations asked for, so the heading is looked up only when Label is
  // among them.
  if (!(match & QAccessible::Label)) return;
  if (QObject* heading = headingOf(control))
    if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(heading)) out.append({i, QAccessible::Label});
}

class WindowAccessible : public QAccessibleWidget {
 public:
  explicit WindowAccessible(qt::FormWidget* form) : QAccessibleWidget(form, QAccessible::Window) {}
  QAccessible::Role role() const override {
    return widget()->windowType() == Qt::Tool ? QAccessible::Dialog : QAccessible::Window;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return widget()->windowTitle();
    if (t == QAccessible::Description) {
      const Form& owner = static_cast<const qt::FormWidget*>(widget())->owner();
      if (owner.hasDescriber()) return toQt(owner.description());
    }
    // A window without a describer falls through to Qt's own description, as do the other kinds of
    // text.
    return QAccessibleWidget::text(t);
  }
};

class LabelAccessible : public QAccessibleWidget {
 public:
  explicit LabelAccessible(qt::LabelWidget* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    // Read from the owning Label, not from the widget's accessible name, so the two cannot differ
    // here.
    if (t == QAccessible::Name) return toQt(static_cast<const qt::LabelWidget*>(widget())->owner().caption());
    return QAccessibleWidget::text(t);
  }
  Relations relations(QAccessible::Relation match) const override {
    Relations out = QAccessibleWidget::relations(match);
    // The sibling search below runs only when this relation is asked for.
    if (!(match & QAccessible::Labelled)) return out;
    // The controls this label heads are its siblings in the window's client area.
    if (QWidget* parent = widget()->parentWidget()) {
      // Each control whose property points at this label adds one pair, so a label heading two
      // controls reports two.
      for (QObject* sibling : parent->children())
        if (headingOf(sibling) == widget())
          if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(sibling))
            out.append({i, QAccessible::Labelled});
    }
    return out;
  }
};

// An editable drop-down list: named by its heading, its value the text in it; its children the
// list that drops down and the edit field.
class ComboBoxAccessible : public QAccessibleWidget {
 public:
  explicit ComboBoxAccessible(qt::ComboWidget* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
  QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return widget()->accessibleName();
      case QAccessible::Value:
        return box()->currentText();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  Relations relations(QAccessible::Relation match) const override {
    Relations out = QAccessibleWidget::relations(match);
    addHeading(out, widget(), match);
    return out;
  }
  // The list is child 0 and the edit field, when there is one, child 1. child() and indexOfChild()
  // must keep to the same numbering.
  int childCount() const override { return box()->lineEdit() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && box()->lineEdit()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
  }
  // Gives -1 for null and for an interface that is neither of the two children.
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == box()->view()) return 0;
    if (box()->lineEdit() && child->object() == box()->lineEdit()) return 1;
    return -1;
  }
  // The point is in screen coordinates, so the field's corner is mapped to the screen first.
  // Outside the visible field the answer is null: no child lies there.
  QAccessibleInterface* childAt(int x, int y) const override {
    if (box()->lineEdit() && box()->lineEdit()->isVisible()) {
      const QRect r(box()->lineEdit()->mapToGlobal(QPoint(0, 0)), box()->lineEdit()->size());
      if (r.contains(x, y)) return child(1);
    }
    return nullptr;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = box()->isEditable();
    s.expandable = true;
    s.expanded = box()->view() && box()->view()->isVisible();
    // Exactly one of expanded and collapsed is set, whatever the list is doing.
    s.collapsed = !s.expanded;
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    // Both actions toggle: they open a closed list and close an open one. Other actions, listed
    // after these by actionNames, go to Qt.
    if (action == showMenuAction() || action == pressAction()) {
      if (box()->view()->isVisible()) box()->hidePopup();
      else box()->showPopup();
      return;
    }
    QAccessibleWidget::doAction(action);
  }
};

// The class name Qt passes is ignored, as the casts decide. Null tells Qt that this factory has
// nothing for the object, and Qt goes on to its other factories.
QAccessibleInterface* ourInterfaces(const QString&, QObject* object) {
  if (auto* label = dynamic_cast<qt::LabelWidget*>(object)) return new LabelAccessible(label);
  if (auto* box = dynamic_cast<qt::ComboWidget*>(object)) return new ComboBoxAccessible(box);
  if (auto* form = dynamic_cast<qt::FormWidget*>(object))
    return new WindowAccessible(form);
  return nullptr;
}

}  // namespace

void installAccessibility() {
  // The initialiser of a local static runs on the first call only, so the factory is never
  // registered twice.
  static const bool installed = [] {
    QAccessible::installFactory(ourInterfaces);
    return true;
  }();
  (void)installed;
}

// Does nothing when the top-level window is not one of ours or has no describer, as its
// description is then not made by us.
void accessibleDescriptionChanged(QWidget& w) {
  QWidget* window = w.window();
  auto* form = dynamic_cast<qt::FormWidget*>(window);
  if (!form || !form->owner().hasDescriber()) return;
  QAccessibleEvent event(window, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&event);
}

}  // namespace kovo::forms
