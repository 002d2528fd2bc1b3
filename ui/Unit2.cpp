#include "Unit2.h"

#include "Unit1.h"
#include "card/card_composer.h"
#include "card/entries.h"
#include "resources.h"

TForm2* Form2 = nullptr;

using namespace kovo::forms;

namespace {

using T = TForm2;

const FontDef kFont{"MS Sans Serif", -11, false};
const FontDef kBold{"MS Sans Serif", -11, true};

const FormDef<TForm2>& windowLayout() {
  static const FormDef<TForm2> def{
      .name = "Form2",
      .box = {175, 116, 354, 246},
      .border = BorderStyle::ToolWindow,
      .caption = "Yuor Card ^_^",
      .color = clNone,
      .font = kFont,
      .icon = nullptr,
      .onActivate = &T::FormActivate,
      .controls = {
          {control<&T::Image1>, {.box = {-8, 0, 361, 217}, .accessibleName = "Sfondo della tessera",
            .picture = kovo::res::cardTemplateBmp}},
          {control<&T::Label1>,
           {.box = {24, 128, 29, 13}, .text = "0001", .font = kBold, .color = clWindowText,
            .transparent = true}},
          {control<&T::Label2>,
           {.box = {52, 128, 5, 13}, .text = "-", .font = kBold, .color = clWindowText,
            .transparent = true}},
          {control<&T::Label3>,
           {.box = {59, 128, 22, 13}, .text = "000", .font = kBold, .color = clWindowText,
            .transparent = true}},
          {control<&T::Label4>,
           {.box = {83, 128, 5, 13}, .text = "-", .font = kBold, .color = clWindowText,
            .transparent = true}},
          {control<&T::Label5>,
           {.box = {90, 128, 15, 13}, .text = "00", .font = kBold, .color = clWindowText,
            .transparent = true}},
          {control<&T::Label6>, {.box = {128, 64, 22, 13}, .text = "Nick"}},
          {control<&T::Label7>, {.box = {248, 64, 75, 13}, .text = "Nome-cognome", .align = Align::Right}},
          {control<&T::Image2>, {.box = {16, 8, 97, 121}, .stretch = true, .accessibleName = "Foto"}},
          {control<&T::Button1>,
           {.box = {64, 224, 225, 20}, .text = "Chiudi l'anteprima", .tab = 0}, &T::Button1Click},
      }};
  return def;
}

// What the card says, for assistive technology: its pieces on screen are labels and pictures.
std::string describeCard(const kovo::card::CardFace& face) {
  return "Tessera numero " + face.numberHead + face.firstSeparator + face.dayCode + face.secondSeparator +
         face.monthCode + ", soprannome " + face.nickname + ", nome " + face.fullName +
         (face.photo ? ", con foto" : ", senza foto");
}

}  // namespace

TForm2::TForm2() {
  loadLayout(*this, windowLayout());
  setAccessibleDescriber(*this, [this] { return describeCard(cardFace()); });
}

void TForm2::FormActivate(Object*) {
  // The card rule is the library's: the labels and the photo take what it made of the entries.
  // When the photo fails it throws before anything here changed.
  kovo::card::CardFace face = cardFace();
  kovo::card::refreshCardFace(face, kovo::card::Entries{.firstName = Form1->Edit1->text(),
                                                        .surname = Form1->Edit2->text(),
                                                        .nickname = Form1->Edit3->text(),
                                                        .photoPath = Form1->Edit7->text(),
                                                        .dayIndex = Form1->ComboBox1->itemIndex(),
                                                        .monthIndex = Form1->ComboBox2->itemIndex()});
  Image2->setGraphic(face.photo);
  Label6->setCaption(face.nickname);
  Label7->setCaption(face.fullName);
  Label3->setCaption(face.dayCode);
  Label5->setCaption(face.monthCode);
}

void TForm2::Button1Click(Object*) { Close(); }

kovo::card::CardFace TForm2::cardFace() const {
  kovo::card::CardFace face;
  face.numberHead = Label1->caption();
  face.firstSeparator = Label2->caption();
  face.dayCode = Label3->caption();
  face.secondSeparator = Label4->caption();
  face.monthCode = Label5->caption();
  face.nickname = Label6->caption();
  face.fullName = Label7->caption();
  face.photo = Image2->picture().shared();
  return face;
}
