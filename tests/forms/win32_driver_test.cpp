// The Win32 driver's own reads of a window that scrolls: at a scale too large for the work area
// the main window shows a part of its layout, and the driver still reads every place and pixel in
// the layout's coordinates, as it does for a window that fits.
#include <windows.h>

#include "forms/label.h"
#include "forms/win32/dpi.h"
#include "forms/win32/win32_backend.h"
#include "forms_fixture.h"

namespace kovo::formstest {
namespace {

using DriverOfAScrolledWindowTest = FormsTest;

TEST_F(DriverOfAScrolledWindowTest, ReadsPlacesAndPixelsInTheLayoutsCoordinates) {
  forms::win32::FormWindow& window = forms::win32::formWindow(*Form1);
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The smallest whole scale at which the client area is taller than the work area.
  int k = 2;
  while (forms::win32::scaled(Form1->clientHeight(), 96 * k) <= work.bottom - work.top) ++k;
  const int dpi = 96 * k;
  RECT suggested{};
  ::GetWindowRect(window.hwnd(), &suggested);
  ::SendMessageW(window.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  d.settle(20);
  ASSERT_TRUE(window.scrollsVertically()) << dpi;
  window.scrollTo(0, window.contentSize().cy / 3);
  const POINT was = window.scrollOrigin();
  ASSERT_GT(was.y, 0);

  for (forms::Control* c : Form1->controls()) {
    if (!forms::win32::controlWindows(*c).empty()) {
      const forms::Box got = d.box(*c);
      EXPECT_EQ(got.left, c->box().left) << c->name();
      EXPECT_EQ(got.top, c->box().top) << c->name();
    }
  }

  // The whole client area, each of the labels' pixels a block of k by k device pixels.
  const Bitmap shot = d.grab(*Form1);
  ASSERT_EQ(shot.width(), Form1->clientWidth() * k);
  ASSERT_EQ(shot.height(), Form1->clientHeight() * k);
  EXPECT_EQ(window.scrollOrigin().x, was.x) << "the view is put back";
  EXPECT_EQ(window.scrollOrigin().y, was.y) << "the view is put back";
  int labels = 0;
  for (forms::Control* c : Form1->controls()) {
    auto* label = dynamic_cast<forms::Label*>(c);
    if (!label || !label->visible()) continue;
    ++labels;
    const Bitmap own = label->render();
    const forms::Box b = label->box();
    int differ = 0;
    for (int y = 0; y < own.height(); ++y)
      for (int x = 0; x < own.width(); ++x)
        if ((own.pixel(x, y) >> 24) == 0xFF &&
            (shot.pixel((b.left + x) * k + k / 2, (b.top + y) * k + k / 2) | 0xFF000000u) != own.pixel(x, y))
          ++differ;
    EXPECT_EQ(differ, 0) << label->name();
  }
  EXPECT_GT(labels, 3);
}

}  // namespace
}  // namespace kovo::formstest
