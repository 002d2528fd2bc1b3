// A thousand rounds of what a user does: change the entries, activate the preview, compose and
// save the card, with a photo of each kind in turn and a failing photo now and then. Memory must
// not grow across the rounds; under LeakSanitizer nothing may leak.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>

#include "card/card_composer.h"
#include "card/card_face.h"
#include "card/entries.h"
#include "graphics/bmp_writer.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "guarded_run.h"
#include "metafile/player_setup.h"
#include "soak_memory.h"
#include "temp_dir.h"

namespace kovo::hostile {
namespace {

struct Photo {
  const char* kind;
  std::string path;
  bool usable = true;
};

}  // namespace

TEST(Soak, AThousandRoundsOfEntriesPreviewAndSaveDoNotGrowMemory) {
  metafile::setUpMetafilePlayer();
  test::TempDir dir;
  saveBmp(Bitmap(300, 200, rgb(30, 60, 90)), dir.file("photo.bmp"));
  test::writeAll(dir.file("photo.wmf"), smallWmf());
  test::writeAll(dir.file("photo.emf"), smallEmf());
  std::vector<Photo> photos = {{"bmp", dir.file("photo.bmp")},
                               {"ico", std::string(KOVO_SOURCE_DIR) + "/resources/kovo.ico"},
                               {"wmf", dir.file("photo.wmf")},
                               {"emf", dir.file("photo.emf")}};
  for (auto& p : photos) {
    try {
      Picture().LoadFromFile(p.path);
    } catch (const InvalidGraphic& e) {
      if (e.fault() != InvalidGraphic::Fault::Unsupported) throw;
      p.usable = false;
      std::printf("  %s photos skipped: %s (%s)\n", p.kind, e.what(), e.detail().c_str());
    }
  }

  card::CardFace face;
  const std::string out = dir.file("card.bmp");
  constexpr int kRounds = 1000, kWarmUp = 50;
  MemorySample start{};
  int saved = 0, failedLoads = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (round == kWarmUp) {
      start = MemorySample::now();
    }
    card::Entries e;
    e.firstName = "Nome" + std::to_string(round) + std::string(static_cast<std::size_t>(round % 97), 'x');
    e.surname = "Cognome ñ €" + std::to_string(round * 7);
    e.nickname = "Nick" + std::to_string(round % 13);
    e.dayIndex = round % 32 - 1;
    e.monthIndex = round % 13 - 1;
    const Photo& p = photos[static_cast<std::size_t>(round) % photos.size()];
    e.photoPath = p.usable ? p.path : photos[0].path;
    if (round % 10 == 9) e.photoPath = dir.file("missing.bmp");  // the error box path
    try {
      card::refreshCardFace(face, e);
    } catch (const Exception& ex) {
      ASSERT_EQ(std::string(ex.what()), formatMessage(kCannotOpenFile, e.photoPath));
      ++failedLoads;
    }
    const Bitmap c = card::composeCard(face);
    card::saveCard(c, out);
    ++saved;
  }
  std::printf("  %d rounds, %d cards saved, %d failed photo loads\n", kRounds, saved, failedLoads);
  EXPECT_EQ(failedLoads, kRounds / 10);
  // The face holds one photo and one set of texts whatever the round: the heap stays put.
  expectNoGrowth(start, kWarmUp, kRounds, 256 * 1024, 8 * 1024);
  auto names = dir.entries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"card.bmp", "photo.bmp", "photo.emf", "photo.wmf"}))
      << "a temporary file was left";
}

}  // namespace kovo::hostile
