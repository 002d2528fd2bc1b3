#pragma once
#include "card/card_face.h"
#include "forms/layout.h"

// The preview window: the card template with the photo, the nickname, the full name and the card
// number. Its labels and photo are the card's only storage; every move of the focus into it from
// another window of the program reads the main window's entries again.
class TForm2 : public kovo::forms::Form {
 public:
  TForm2();

  kovo::forms::Image* Image1 = nullptr;
  kovo::forms::Label* Label1 = nullptr;
  kovo::forms::Label* Label2 = nullptr;
  kovo::forms::Label* Label3 = nullptr;
  kovo::forms::Label* Label4 = nullptr;
  kovo::forms::Label* Label5 = nullptr;
  kovo::forms::Label* Label6 = nullptr;
  kovo::forms::Label* Label7 = nullptr;
  kovo::forms::Image* Image2 = nullptr;
  kovo::forms::Button* Button1 = nullptr;

  void FormActivate(kovo::forms::Object* Sender);
  void Button1Click(kovo::forms::Object* Sender);

  // The card as the preview shows it now.
  kovo::card::CardFace cardFace() const;
};

extern TForm2* Form2;
