#include <gtest/gtest.h>

#include "card/card_face.h"
#include "card/entries.h"
#include "graphics/bmp_writer.h"
#include "graphics/error.h"
#include "temp_dir.h"

namespace kovo::card {

TEST(MonthRule, GivesEveryCodeOfTheTable) {
  const std::pair<int, const char*> table[] = {{-1, "88"}, {0, "86"}, {1, "88"}, {2, "77"},  {3, "79"},
                                               {4, "68"},  {5, "70"}, {6, "59"}, {7, "61"},  {8, "50"},
                                               {9, "52"},  {10, "41"}, {11, "43"}};
  for (auto [index, code] : table) EXPECT_EQ(monthCode(index), code) << "index " << index;
}

TEST(DayRule, CountsDownBySevenWithoutLeadingZeros) {
  const std::pair<int, const char*> table[] = {{-1, "245"}, {0, "238"}, {1, "231"}, {2, "224"}, {9, "175"},
                                               {14, "140"}, {19, "105"}, {20, "98"}, {29, "35"}, {30, "28"}};
  for (auto [index, code] : table) EXPECT_EQ(dayCode(index), code) << "index " << index;
}

TEST(CardNumber, JoinsTheFivePartsWithNothingBetween) {
  const struct {
    int day, month;
    const char* number;
  } cases[] = {{-1, -1, "0001-245-88"}, {30, 11, "0001-28-43"}, {0, 0, "0001-238-86"}, {20, 1, "0001-98-88"}};
  for (const auto& c : cases) {
    CardFace face;
    face.dayCode = dayCode(c.day);
    face.monthCode = monthCode(c.month);
    EXPECT_EQ(cardNumber(face), c.number);
  }
  EXPECT_EQ(cardNumber(CardFace{}), "0001-000-00");
}

TEST(FullName, IsFirstNameSpaceSurnameUntrimmed) {
  EXPECT_EQ(fullName("Mario", "Rossi"), "Mario Rossi");
  EXPECT_EQ(fullName("", ""), " ");
  EXPECT_EQ(fullName(" a ", "b "), " a  b ");
}

TEST(RefreshCardFace, FillsEveryFieldFromTheEntries) {
  kovo::test::TempDir dir;
  Bitmap pattern(3, 5, rgb(10, 20, 30));
  pattern.setPixel(2, 4, rgb(200, 100, 50));
  const std::string photoPath = dir.file("foto.BMP");
  saveBmp(pattern, photoPath);
  struct Case {
    const char* name;
    Entries entries;
    const char* day;
    const char* month;
    const char* fullName;
  };
  const Case cases[] = {
      {"last day and month", {"Anna", "Bianchi", "Annie", photoPath, 30, 11}, "28", "43", "Anna Bianchi"},
      {"nothing selected, empty names", {"", "", "", photoPath, -1, -1}, "245", "88", " "},
      {"first day, second month", {" a ", "b ", "x", photoPath, 0, 1}, "238", "88", " a  b "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardFace face;
    face.nickname = "before";
    refreshCardFace(face, c.entries);
    EXPECT_EQ(face.nickname, c.entries.nickname);
    EXPECT_EQ(face.fullName, c.fullName);
    EXPECT_EQ(face.dayCode, c.day);
    EXPECT_EQ(face.monthCode, c.month);
    // The fixed parts are never written.
    EXPECT_EQ(cardNumber(face), std::string("0001-") + c.day + "-" + c.month);
    ASSERT_NE(face.photo, nullptr);
    EXPECT_EQ(face.photo->width(), 3);
    EXPECT_EQ(face.photo->height(), 5);
    ASSERT_EQ(face.photo->kind(), Graphic::Kind::Bitmap);
    const auto& shown = static_cast<const BitmapGraphic&>(*face.photo);
    EXPECT_EQ(shown.pixel(0, 0), rgb(10, 20, 30));
    EXPECT_EQ(shown.pixel(2, 4), rgb(200, 100, 50));
  }
}

TEST(RefreshCardFace, AFailingPhotoLeavesEveryFieldAsItWas) {
  kovo::test::TempDir dir;
  const std::string good = dir.file("buona.bmp");
  saveBmp(Bitmap(4, 4, rgb(1, 2, 3)), good);
  CardFace face;
  refreshCardFace(face, Entries{"Anna", "Bianchi", "Annie", good, 30, 11});
  const auto photo = face.photo;
  ASSERT_NE(photo, nullptr);
  for (const std::string& bad : {std::string(), dir.file("manca.bmp"), dir.file("foto.jpeg"), dir.path().string()}) {
    SCOPED_TRACE("photo path \"" + bad + "\"");
    EXPECT_THROW(refreshCardFace(face, Entries{"X", "Y", "Z", bad, 0, 0}), Exception);
    EXPECT_EQ(face.photo, photo);
    EXPECT_EQ(face.nickname, "Annie");
    EXPECT_EQ(face.fullName, "Anna Bianchi");
    EXPECT_EQ(face.dayCode, "28");
    EXPECT_EQ(face.monthCode, "43");
  }
}

}  // namespace kovo::card
