// The soak again, through the real windows on Qt's offscreen platform: entries typed into the
// main window, the focus moved into the preview (its activation loads the photo and fills the
// card), and "Salva come..." from the menu, a thousand times with a photo of each kind.
#include <malloc.h>

#include <cstdio>

#include "graphics/error.h"
#include "graphics/picture.h"
#include "guarded_run.h"
#include "metafile/player_setup.h"
#include "soak_memory.h"
#include "ui_fixture.h"

namespace kovo::hostile {

class WindowSoak : public uitest::UiTest {};

TEST_F(WindowSoak, AThousandRoundsThroughTheWindowsDoNotGrowMemory) {
  metafile::setUpMetafilePlayer();
  saveBmp(Bitmap(300, 200, rgb(30, 60, 90)), dir.file("photo.bmp"));
  test::writeAll(dir.file("photo.wmf"), smallWmf());
  test::writeAll(dir.file("photo.emf"), smallEmf());
  std::vector<std::string> photos = {dir.file("photo.bmp"), std::string(KOVO_SOURCE_DIR) + "/resources/kovo.ico",
                                     dir.file("photo.wmf"), dir.file("photo.emf")};
  for (auto& p : photos) {
    try {
      Picture().LoadFromFile(p);
    } catch (const InvalidGraphic& e) {
      if (e.fault() != InvalidGraphic::Fault::Unsupported) throw;
      std::printf("  %s skipped: %s (%s)\n", p.c_str(), e.what(), e.detail().c_str());
      p = photos[0];
    }
  }
  const std::string out = dir.file("card.bmp");
  // The generate button shows the preview; from then on each move of the focus into it refreshes.
  Form1->Edit7->setText(photos[0]);
  click(Form1->Button2);
  ASSERT_TRUE(QTest::qWaitForWindowActive(kovo::uitest::W(Form2)));
  ASSERT_TRUE(boxes.empty());
  constexpr int kRounds = 1000, kWarmUp = 50;
  MemorySample start{};
  int errorBoxes = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (round == kWarmUp) {
      start = MemorySample::now();
    }
    Form1->Edit1->setText("Nome" + std::to_string(round));
    Form1->Edit2->setText("Cognome ñ €" + std::to_string(round * 7));
    Form1->Edit3->setText("Nick" + std::to_string(round % 13));
    const bool failing = round % 10 == 9;
    Form1->Edit7->setText(failing ? dir.file("missing.bmp") : photos[static_cast<std::size_t>(round) % photos.size()]);
    ASSERT_TRUE(focus(Form1));
    if (failing) {
      // The activation fails at the photo: the error box comes up and the card keeps its texts.
      // A click in the preview, then its activation, as the user moves there.
      QTest::mousePress(kovo::uitest::W(Form2), Qt::LeftButton, {}, QPoint(1, 1));
      QTest::mouseRelease(kovo::uitest::W(Form2), Qt::LeftButton, {}, QPoint(1, 1));
      kovo::uitest::W(Form2)->activateWindow();
      ASSERT_TRUE(QTest::qWaitFor([this] { return boxes.size() == 1; }, 5000)) << "round " << round;
    } else {
      ASSERT_TRUE(focus(Form2)) << "round " << round;  // the preview's activation
      ASSERT_EQ(Form2->Label7->caption(), "Nome" + std::to_string(round) + " Cognome ñ €" + std::to_string(round * 7));
    }
    ASSERT_TRUE(focus(Form1));
    answerDirect(out);
    chooseMenu(Form1->File1, Form1->Salvacome1);
    errorBoxes += static_cast<int>(boxes.size());
    boxes.clear();
  }
  std::printf("  %d rounds, %d error boxes\n", kRounds, errorBoxes);
  EXPECT_EQ(errorBoxes, kRounds / 10);
  expectNoGrowth(start, kWarmUp, kRounds, 1024 * 1024, 16 * 1024);
  EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace kovo::hostile
