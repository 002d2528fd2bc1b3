#pragma once

namespace kovo::forms {

// What the first window waits for at start, begun earlier or left out. startQt calls both.

// Before the QApplication is made: fontconfig loads its configuration and font caches (4 to 9 ms
// here) on a thread of its own while Qt connects to the display, instead of at the first font.
// Left out when the desktop handed over a startup-notification id, which Qt takes out of the
// environment meanwhile (fontconfig reads the environment as it loads).
void beginStartAhead();

// Right after the QApplication is made, before the first font or window:
//  - waits for fontconfig's thread, so Qt's first font finds the configuration loaded;
//  - on X11 and Wayland, starts the session bus connection that Qt's accessibility bridge
//    makes, and waits for, at the first control's accessibility update (1 to 5 ms here), on a
//    thread of its own, so the windows are built while it connects; Qt then hands the bridge
//    that connection;
//  - makes the application's style a proxy of itself that leaves a menu bar's extension button
//    (the >> that lists the menus a too-narrow bar cannot hold) without its icon until the
//    button first shows: reading that icon when the bar is made, as Qt does, runs Qt's image
//    format detection, which loads every image-format plugin (gif, ico, jpeg with libjpeg,
//    svg); the program draws none of those formats through Qt, and its bars always fit;
//  - keeps menu bars from being the desktop's global menu (each bar already says so), so Qt
//    does not ask the session bus for a global-menu service when the first bar is made.
void lightenStart();

}  // namespace kovo::forms
