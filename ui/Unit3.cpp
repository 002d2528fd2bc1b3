#include "Unit3.h"

#include "resources.h"

TForm3* Form3 = nullptr;

using namespace kovo::forms;

namespace {

using T = TForm3;

const FormDef<TForm3>& windowLayout() {
  static const FormDef<TForm3> def{
      .name = "Form3",
      .box = {194, 87, 435, 210},
      .border = BorderStyle::ToolWindow,
      .caption = "About...",
      .color = clBlack,
      .font = {"MS Sans Serif", -11, false},
      .icon = nullptr,
      .onActivate = nullptr,
      .controls = {
          // The credits name the program's team, never a person.
          {control<&T::Label1>,
           {.box = {24, 24, 153, 13}, .text = "Applicazione creata da Kovo Team", .color = clRed}},
          {control<&T::Label2>,
           {.box = {24, 40, 145, 13}, .text = "Contatti: le segnalazioni del progetto",
            .color = clRed}},
          {control<&T::Label3>, {.box = {24, 56, 80, 13}, .text = "Distribuita dalla...", .color = clRed}},
          {control<&T::Label4>,
           {.box = {24, 72, 195, 13}, .text = "Kovo Card Generator, software libero (vedi README)",
            .color = clRed}},
          {control<&T::Label5>,
           {.box = {24, 88, 260, 13},
            .text = "Rifacimento di Kovo Card Generator v1, opera di:", .color = clRed}},
          {control<&T::Label6>,
           {.box = {24, 104, 239, 13}, .text = "- la squadra originale di Kovo (programma)",
            .color = clRed}},
          {control<&T::Label7>,
           {.box = {24, 120, 238, 13}, .text = "- la squadra originale di Kovo (grafica)",
            .color = clRed}},
          {control<&T::Image1>,
           {.box = {288, 16, 145, 193}, .accessibleName = "Logo del distributore",
            .picture = kovo::res::aboutPictureBmp}},
          {control<&T::Button1>,
           {.box = {16, 152, 249, 41}, .text = "Ok",
            .font = FontDef{"Comic Sans MS", -27, true}, .tab = 0},
           &T::Button1Click},
      }};
  return def;
}

}  // namespace

TForm3::TForm3() { loadLayout(*this, windowLayout()); }

void TForm3::Button1Click(Object*) { Close(); }
