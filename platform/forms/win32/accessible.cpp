#include "accessible.h"

#include <oleacc.h>

#include "graphics/com_ptr_win.h"
#include "graphics/utf16.h"

namespace kovo::forms::win32 {
namespace {

// One service object for the program, made at the first annotation (COM is set up at start).
IAccPropServices* services() {
  static kovo::win::Com<IAccPropServices> made;
  static const bool tried = [] {
    ::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                       reinterpret_cast<void**>(made.out()));
    return true;
  }();
  (void)tried;
  return made.p;
}

bool annotate(HWND window, const MSAAPROPID& property, const std::string& utf8) {
  IAccPropServices* s = services();
  if (!s || !window) return false;
  const std::wstring text = kovo::win::utf16FromUtf8Lossy(utf8);
  return SUCCEEDED(s->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property, text.c_str()));
}

}  // namespace

bool annotateName(HWND window, const std::string& utf8) { return annotate(window, PROPID_ACC_NAME, utf8); }

bool annotateDescription(HWND window, const std::string& utf8) {
  return annotate(window, PROPID_ACC_DESCRIPTION, utf8);
}

}  // namespace kovo::forms::win32
