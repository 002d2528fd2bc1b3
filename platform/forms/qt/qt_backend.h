/*
 * Each maker builds the Qt object for one neutral object and returns the peer, which the caller
 * owns. The window's peer must exist before those of its controls, menus and timers, whose Qt
 * objects are made inside it.
 */
#pragma once
// The Qt backend's makers of peers, which its Backend (qt_platform.cpp) hands out.
#include <memory>

#include "forms/backend.h"
#include "palette.h"
#include "qt_accessibility.h"

namespace kovo::forms::qt {

std::unique_ptr<FormPeer> makeFormPeer(Form& owner);
std::unique_ptr<EditPeer> makeEditPeer(Edit& owner, const Settings& s);
std::unique_ptr<ComboPeer> makeComboPeer(ComboBox& owner, const Settings& s);
std::unique_ptr<RadioPeer> makeRadioPeer(RadioGroup& owner, const Settings& s);
std::unique_ptr<CheckPeer> makeCheckPeer(CheckBox& owner, const Settings& s);
std::unique_ptr<ButtonPeer> makeButtonPeer(Button& owner, const Settings& s);
std::unique_ptr<PaintedPeer> makeLabelPeer(Label& owner);
std::unique_ptr<PaintedPeer> makeImagePeer(Image& owner);
std::unique_ptr<MenuBarPeer> makeMenuBarPeer(MainMenu& owner);
// An item inside a menu needs the peer of its parent item first.
std::unique_ptr<MenuItemPeer> makeMenuItemPeer(MenuItem& owner);
std::unique_ptr<TimerPeer> makeTimerPeer(Timer& owner);

}  // namespace kovo::forms::qt
