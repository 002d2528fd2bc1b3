#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "forms/program.h"
#include "metafile/player_setup.h"

int main(int argc, char** argv) {
  return kovo::forms::runProgram(argc, argv, "kovo-card-generator", "Kovo Card Generator v2.0",
                                 [](kovo::forms::Application& app) {
                                   kovo::metafile::setUpMetafilePlayer();
                                   app.createForm(Form1);
                                   app.createForm(Form2);
                                   app.createForm(Form3);
                                 });
}
