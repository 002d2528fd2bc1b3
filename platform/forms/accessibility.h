#pragma once
#include <functional>
#include <string>

class QObject;
class QWidget;

namespace kovo::forms {

// What assistive technology (Orca through Qt's AT-SPI bridge) reads of our windows and controls:
// a window reports a window role (a dialog role for the tool windows) with its caption; a label
// reports its caption as text and which controls it heads; a combo box is named by its heading
// (Qt's own names it by its text) and is labelled by the heading label. Installed once; later
// calls change nothing.
void installAccessibility();

// The property a control keeps its heading label in (a QObject*), set when the layout loads.
inline constexpr const char* kHeadingProperty = "kovoHeading";

// A window's description, made when assistive technology asks for it.
void setAccessibleDescriber(QWidget& window, std::function<std::string()> describe);
// Tells assistive technology that the description of the window holding `w` changed.
void accessibleDescriptionChanged(QWidget& w);

}  // namespace kovo::forms
