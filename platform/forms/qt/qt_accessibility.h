#pragma once

class QWidget;

namespace kovo::forms {

// What assistive technology (Orca through Qt's AT-SPI bridge) reads of our windows and controls:
// a window reports a window role (a dialog role for the tool windows) with its caption and the
// description its neutral window makes; a label reports its caption as text and which controls
// it heads; a combo box is named by its heading (Qt's own names it by its text) and is labelled
// by the heading label. Installed once; later calls change nothing.
void installAccessibility();

// Tells assistive technology that the description of the window holding `w` changed.
void accessibleDescriptionChanged(QWidget& w);

}  // namespace kovo::forms
