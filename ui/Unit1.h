#pragma once
#include "forms/layout.h"

// The main window: the user's entries, the photo choice, the title animation, the sex choice,
// the entry check, and the menu with save, exit, About and help.
class TForm1 : public kovo::forms::Form {
 public:
  TForm1();

  kovo::forms::Label* Label1 = nullptr;
  kovo::forms::Label* Label2 = nullptr;
  kovo::forms::Label* Label3 = nullptr;
  kovo::forms::Label* Label4 = nullptr;
  kovo::forms::Label* Label5 = nullptr;
  kovo::forms::Label* Label6 = nullptr;
  kovo::forms::Label* Label7 = nullptr;
  kovo::forms::Label* Label8 = nullptr;
  kovo::forms::Label* Label9 = nullptr;
  kovo::forms::Label* Label10 = nullptr;
  kovo::forms::Image* Image1 = nullptr;
  kovo::forms::Edit* Edit1 = nullptr;
  kovo::forms::Edit* Edit2 = nullptr;
  kovo::forms::Edit* Edit3 = nullptr;
  kovo::forms::RadioGroup* RadioGroup1 = nullptr;
  kovo::forms::ComboBox* ComboBox1 = nullptr;
  kovo::forms::ComboBox* ComboBox2 = nullptr;
  kovo::forms::Edit* Edit4 = nullptr;
  kovo::forms::Edit* Edit5 = nullptr;
  kovo::forms::Edit* Edit6 = nullptr;
  kovo::forms::ComboBox* ComboBox3 = nullptr;
  kovo::forms::CheckBox* CheckBox1 = nullptr;
  kovo::forms::Edit* Edit7 = nullptr;
  kovo::forms::Button* Button1 = nullptr;
  kovo::forms::Edit* Edit8 = nullptr;
  kovo::forms::Edit* Edit9 = nullptr;
  kovo::forms::Edit* Edit10 = nullptr;
  kovo::forms::Button* Button2 = nullptr;
  kovo::forms::Timer* Timer1 = nullptr;
  kovo::forms::OpenPictureDialog* OpenPictureDialog1 = nullptr;
  kovo::forms::SavePictureDialog* SavePictureDialog1 = nullptr;
  kovo::forms::MainMenu* MainMenu1 = nullptr;
  kovo::forms::MenuItem* File1 = nullptr;
  kovo::forms::MenuItem* Salvacome1 = nullptr;
  kovo::forms::MenuItem* N1 = nullptr;
  kovo::forms::MenuItem* Exit1 = nullptr;
  kovo::forms::MenuItem* Help1 = nullptr;
  kovo::forms::MenuItem* About1 = nullptr;
  kovo::forms::MenuItem* N2 = nullptr;
  kovo::forms::MenuItem* Guidainlinea1 = nullptr;

  void Timer1Timer(kovo::forms::Object* Sender);
  void Button1Click(kovo::forms::Object* Sender);
  void RadioGroup1Click(kovo::forms::Object* Sender);
  void Button2Click(kovo::forms::Object* Sender);
  void Salvacome1Click(kovo::forms::Object* Sender);
  void Exit1Click(kovo::forms::Object* Sender);
  void About1Click(kovo::forms::Object* Sender);
  void Guidainlinea1Click(kovo::forms::Object* Sender);

 private:
  void showMeasures(bool shown);
};

extern TForm1* Form1;

// The two captions the title animation alternates between.
inline constexpr const char* kCaptionA = "Kovo !¡!-Card Generator v2.0-!¡!";
inline constexpr const char* kCaptionB = "Kovo ¡!¡-Card Generator v2.0-¡!¡";
