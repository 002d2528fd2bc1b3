#pragma once

namespace kovo::forms {

// Keeps a menu bar from costing the start what the program never shows there: call once, after
// the QApplication is made and before the first window.
//  - The application's style becomes a proxy of itself that leaves a menu bar's extension
//    button (the >> that lists the menus a too-narrow bar cannot hold) without its icon until
//    the button is first shown. Reading that icon at the bar's construction, as Qt does, runs
//    Qt's image format detection, which loads every image-format plugin (gif, ico, jpeg and
//    libjpeg); the program draws none of those formats through Qt, and its bars always fit.
//  - Menu bars are never the desktop's global menu (each bar already says so), so Qt does not
//    ask the session bus for a global-menu service when the first bar is made.
void lightenMenuBarStart();

}  // namespace kovo::forms
