#include "accessible.h"

#include <commctrl.h>
#include <objbase.h>
#include <oleacc.h>

#include <map>
#include <utility>

#include "graphics/com_ptr_win.h"
#include "graphics/utf16.h"

namespace kovo::forms::win32 {
namespace {

struct Names {
  std::wstring name, description;
  bool hasName = false, hasDescription = false;
};

struct State {
  std::map<HWND, Names> names;
  bool wanted = false;
  kovo::win::Com<IAccPropServices> services;
};

State& state() {
  static State s;
  return s;
}

void give(HWND window, const Names& n) {
  IAccPropServices* s = state().services.p;
  if (!s) return;
  if (n.hasName)
    s->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, n.name.c_str());
  if (n.hasDescription)
    s->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                      n.description.c_str());
}

constexpr UINT_PTR kWatch = 0x4B6F766F;  // "Kovo"

LRESULT CALLBACK watch(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  if (msg == WM_GETOBJECT) accessibilityWanted();
  if (msg == WM_NCDESTROY) {
    ::RemoveWindowSubclass(w, &watch, kWatch);
    state().names.erase(w);
  }
  return ::DefSubclassProc(w, msg, wp, lp);
}

Names& namesOf(HWND window) {
  auto [it, added] = state().names.try_emplace(window);
  if (added) ::SetWindowSubclass(window, &watch, kWatch, 0);
  return it->second;
}

}  // namespace

void setAccessibleName(HWND window, const std::string& utf8) {
  if (!window) return;
  Names& n = namesOf(window);
  n.name = kovo::win::utf16FromUtf8Lossy(utf8);
  n.hasName = true;
  give(window, n);
}

void setAccessibleDescription(HWND window, const std::string& utf8) {
  if (!window) return;
  Names& n = namesOf(window);
  n.description = kovo::win::utf16FromUtf8Lossy(utf8);
  n.hasDescription = true;
  give(window, n);
}

void accessibilityWanted() {
  State& s = state();
  if (s.wanted) return;
  s.wanted = true;
  // The thread's apartment, if nothing set one up before (a dialog's may have); kept to the end.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                     reinterpret_cast<void**>(s.services.out()));
  for (const auto& [window, n] : s.names) give(window, n);
}

bool accessibilityAnnotated() { return state().services.p != nullptr; }

}  // namespace kovo::forms::win32
