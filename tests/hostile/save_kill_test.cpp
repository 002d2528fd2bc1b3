// Saves killed at random moments: the target always holds one complete card, and no temporary
// file outlives the save that made it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "card/card_composer.h"
#include "card/card_face.h"
#include "graphics/bmp_writer.h"
#include "temp_dir.h"

namespace kovo::hostile {
namespace {

std::string text(const std::vector<std::byte>& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

// Every name in the folder but the card's own.
std::vector<std::string> strays(const test::TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& n : dir.entries())
    if (n != "card.bmp") out.push_back(n);
  return out;
}

// A child that saves the two cards in turn until it is killed.
pid_t startSaving(const std::string& path, const Bitmap& a, const Bitmap& b) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (;;) {
      card::saveCard(a, path);
      card::saveCard(b, path);
    }
  }
  return pid;
}

}  // namespace

TEST(SaveKills, TwoHundredKillsLeaveOneCompleteCardAndNoTemporary) {
  test::TempDir dir;
  const std::string path = dir.file("card.bmp");
  card::CardFace other;
  other.nickname = "Altro";
  const Bitmap a = card::composeCard(card::CardFace{});
  const Bitmap b = card::composeCard(other);
  const std::string cardA = text(encodeBmp(a)), cardB = text(encodeBmp(b));
  ASSERT_NE(cardA, cardB);

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayUs(0, 8000);
  int leftBehind = 0;  // kills after which a temporary file was in the folder
  for (int kill = 0; kill < 200; ++kill) {
    const pid_t child = startSaving(path, a, b);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
    if (std::filesystem::exists(path)) {
      const std::string now = text(test::readAll(path));
      ASSERT_TRUE(now == cardA || now == cardB) << "kill " << kill << " left a card of " << now.size() << " bytes";
    }
    const auto stray = strays(dir);
    ASSERT_LE(stray.size(), 1u) << "temporary files pile up: " << stray.size();
    if (!stray.empty()) ++leftBehind;
  }
  // A file left by a save killed between naming it and renaming it goes with the next save.
  card::saveCard(a, path);
  EXPECT_EQ(strays(dir), std::vector<std::string>{});
  EXPECT_EQ(text(test::readAll(path)), cardA);
  std::printf("  %d of 200 kills left a temporary file until the next save\n", leftBehind);
}

}  // namespace kovo::hostile
