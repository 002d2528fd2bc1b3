#include "Unit1.h"

#include <memory>

#include "Unit2.h"
#include "Unit3.h"
#include "card/card_composer.h"
#include "resources.h"

TForm1* Form1 = nullptr;

using namespace kovo::forms;

namespace {

using T = TForm1;

const FontDef kFont{"MS Sans Serif", -11, false};

const FormDef<TForm1>& windowLayout() {
  static const FormDef<TForm1> def{
      .name = "Form1",
      .box = {183, 40, 346, 333},
      .border = BorderStyle::Single,
      .caption = kCaptionA,
      .color = clBlack,
      .font = kFont,
      .icon = kovo::res::mainIconIco,
      .onActivate = nullptr,
      .controls = {
          {control<&T::Label1>, {.box = {16, 0, 28, 13}, .text = "Nome", .color = clRed}},
          {control<&T::Label2>, {.box = {168, 0, 45, 13}, .text = "Cognome", .color = clRed}},
          {control<&T::Label3>, {.box = {16, 56, 54, 13}, .text = "Nick Jappo", .color = clRed}},
          {control<&T::Label4>, {.box = {8, 160, 71, 13}, .text = "Data di nascita", .color = clRed}},
          {control<&T::Label8>, {.box = {128, 160, 25, 13}, .text = "Anno", .color = clRed}},
          {control<&T::Label10>,
           {.box = {272, 160, 34, 13}, .text = "Misure:", .color = clRed, .visible = false}},
          {control<&T::Label6>, {.box = {8, 208, 24, 13}, .text = "Peso", .color = clRed}},
          {control<&T::Label7>, {.box = {72, 208, 34, 13}, .text = "Altezza", .color = clRed}},
          {control<&T::Label5>, {.box = {144, 208, 87, 13}, .text = "Gruppo sanguigno", .color = clRed}},
          {control<&T::Label9>, {.box = {8, 272, 21, 13}, .text = "Foto", .color = clRed}},
          {control<&T::Image1>,
           {.box = {352, 8, 273, 177}, .visible = false, .autoSize = true,
            .accessibleName = "Superficie della tessera"}},
          {control<&T::Edit1>,
           {.box = {8, 24, 137, 21}, .color = clBlack, .tab = 0, .headedBy = "Label1"}},
          {control<&T::Edit2>, {.box = {168, 24, 137, 21}, .tab = 1, .headedBy = "Label2"}},
          {control<&T::Edit3>,
           {.box = {8, 80, 121, 21}, .tab = 2, .maxLength = 13, .headedBy = "Label3"}},
          {control<&T::RadioGroup1>,
           {.box = {144, 48, 97, 113}, .text = "Sex",
            .items = {"Maschio", "Femmina", "ehm...altro"}, .color = clRed, .tab = 3, .itemIndex = 0},
           &T::RadioGroup1Click},
          {control<&T::ComboBox1>,
           {.box = {8, 176, 57, 21}, .text = "Giorno",
            .items = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11",
                      "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22",
                      "23", "24", "25", "26", "27", "28", "29", "30", "31"},
            .tab = 4, .itemHeight = 13, .headedBy = "Label4", .accessibleName = "giorno"}},
          {control<&T::ComboBox2>,
           {.box = {72, 176, 49, 21}, .text = "Mese",
            .items = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, .tab = 5, .itemHeight = 13,
            .headedBy = "Label4", .accessibleName = "mese"}},
          {control<&T::Edit4>, {.box = {128, 176, 49, 21}, .text = "2000", .tab = 6, .headedBy = "Label8"}},
          {control<&T::Edit5>, {.box = {8, 224, 57, 21}, .text = "Kg:", .tab = 7, .headedBy = "Label6"}},
          {control<&T::Edit6>, {.box = {72, 224, 57, 21}, .text = "cm:", .tab = 8, .headedBy = "Label7"}},
          {control<&T::ComboBox3>,
           {.box = {144, 224, 113, 21}, .text = "Gruppo Sanguigno", .items = {"A", "B", "AB", "0"},
            .tab = 9, .itemHeight = 13, .headedBy = "Label5"}},
          {control<&T::CheckBox1>,
           {.box = {232, 248, 49, 17}, .text = "RH+", .color = clRed, .tab = 10}},
          {control<&T::Edit7>,
           {.box = {8, 288, 273, 21}, .text = "C:\\windows\\nuvole.bmp", .tab = 11, .headedBy = "Label9"}},
          {control<&T::Button1>, {.box = {288, 288, 57, 17}, .text = "Change...", .tab = 12},
           &T::Button1Click},
          {control<&T::Edit8>,
           {.box = {288, 176, 49, 21}, .visible = false, .enabled = false, .tab = 13,
            .headedBy = "Label10", .accessibleName = "1"}},
          {control<&T::Edit9>,
           {.box = {288, 200, 49, 21}, .visible = false, .enabled = false, .tab = 14,
            .headedBy = "Label10", .accessibleName = "2"}},
          {control<&T::Edit10>,
           {.box = {288, 224, 49, 21}, .visible = false, .enabled = false, .tab = 15,
            .headedBy = "Label10", .accessibleName = "3"}},
          {control<&T::Button2>,
           {.box = {8, 312, 337, 18}, .text = "[>>>>>>>>>Genera<<<<<<<<<]", .tab = 16,
            .accessibleName = "Genera"},
           &T::Button2Click},
          {control<&T::Timer1>, {.interval = 500}, &T::Timer1Timer},
          {control<&T::OpenPictureDialog1>,
           {            .text = "All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
                    "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf"}},
          {control<&T::SavePictureDialog1>, {.text = "Bitmaps (*.bmp)|*.bmp"}},
          {control<&T::MainMenu1>, {}},
          {control<&T::File1>, {.text = "File"}},
          {control<&T::Salvacome1>, {.text = "Salva come...", .parent = "File1"},
           &T::Salvacome1Click},
          {control<&T::N1>, {.text = "-", .parent = "File1"}},
          {control<&T::Exit1>, {.text = "Exit", .parent = "File1"}, &T::Exit1Click},
          {control<&T::Help1>, {.text = "Help"}},
          {control<&T::About1>, {.text = "About...", .parent = "Help1"}, &T::About1Click},
          {control<&T::N2>, {.text = "-", .parent = "Help1"}},
          {control<&T::Guidainlinea1>, {.text = "Guida in linea", .parent = "Help1"},
           &T::Guidainlinea1Click},
      }};
  return def;
}

}  // namespace

TForm1::TForm1() { loadLayout(*this, windowLayout()); }

void TForm1::Timer1Timer(Object*) {
  if (caption() != kCaptionA)
    setCaption(kCaptionA);
  else
    setCaption(kCaptionB);
}

void TForm1::Button1Click(Object*) {
  if (OpenPictureDialog1->Execute()) Edit7->setText(OpenPictureDialog1->FileName);
}

void TForm1::showMeasures(bool shown) {
  Label10->setVisible(shown);
  Edit8->setVisible(shown);
  Edit8->setEnabled(shown);
  Edit9->setVisible(shown);
  Edit9->setEnabled(shown);
  Edit10->setVisible(shown);
  Edit10->setEnabled(shown);
}

void TForm1::RadioGroup1Click(Object*) {
  switch (RadioGroup1->itemIndex()) {
    case 0:
      ShowMessage("Uff..Sei un banale maschio...");
      showMeasures(false);
      break;
    case 1:
      ShowMessage("Wow!Una donna!!! H__H");
      showMeasures(true);
      break;
    case 2:
      ShowMessage("Non oso pensarci....");
      showMeasures(false);
      break;
    default:
      break;
  }
}

void TForm1::Button2Click(Object*) {
  if (RadioGroup1->itemIndex() != 1) {
    Form2->Show();
    return;
  }
  if (!Edit8->text().empty() && !Edit9->text().empty() && !Edit10->text().empty())
    Form2->Show();
  else
    ShowMessage("Non penserai davvero di cavartela con così poco? ^_^");
}

void TForm1::Salvacome1Click(Object*) {
  // The template is copied directly, not through the clipboard, so the user's clipboard stays.
  const kovo::Bitmap card = kovo::card::composeCard(Form2->cardFace());
  Image1->setGraphic(std::make_shared<kovo::DecodedBitmap>(card));
  if (SavePictureDialog1->Execute()) kovo::card::saveCard(card, SavePictureDialog1->FileName);
}

void TForm1::Exit1Click(Object*) { Close(); }

void TForm1::About1Click(Object*) { Form3->Show(); }

void TForm1::Guidainlinea1Click(Object*) { ShowMessage("Hahaha!!! Siete davvero degli illusi! ^^;"); }
