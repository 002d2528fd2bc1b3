#pragma once
#include "forms/layout.h"

// The About window: the credits and the distributor's picture.
class TForm3 : public kovo::forms::Form {
 public:
  TForm3();

  kovo::forms::Label* Label1 = nullptr;
  kovo::forms::Label* Label2 = nullptr;
  kovo::forms::Label* Label3 = nullptr;
  kovo::forms::Label* Label4 = nullptr;
  kovo::forms::Label* Label5 = nullptr;
  kovo::forms::Label* Label6 = nullptr;
  kovo::forms::Label* Label7 = nullptr;
  kovo::forms::Image* Image1 = nullptr;
  kovo::forms::Button* Button1 = nullptr;

  void Button1Click(kovo::forms::Object* Sender);
};

extern TForm3* Form3;
