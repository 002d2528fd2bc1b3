#pragma once
// The program's three windows started as its main block starts them, driven through the
// backend's test driver: the same fixture on every backend.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "driver.h"
#include "forms/application.h"
#include "graphics/bmp_writer.h"
#include "temp_dir.h"
#include "test_photo.h"

namespace kovo::formstest {

inline constexpr const char* kTitle = "Kovo Card Generator v2.0";

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d.reset();
    app_ = std::make_unique<forms::Application>();
    app_->setTitle(kTitle);
    app_->createForm(Form1);
    app_->createForm(Form2);
    app_->createForm(Form3);
    Form1->Show();
    ASSERT_TRUE(d.waitFor([this] { return d.activeForm() == Form1; }, 3000)) << "the main window is not active";
  }

  void TearDown() override {
    EXPECT_EQ(d.unusedDialogAnswers(), 0u) << "a queued file dialog answer was not used";
    app_.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    d.reset();
  }

  // A small photo: a coloured pattern saved as a 24-bit BMP.
  std::string writePhoto(const std::string& name, int w = 20, int h = 30) {
    const std::string path = dir.file(name);
    test::writePatternPhoto(path, w, h);
    return path;
  }

  // The generate button pressed; waits for the preview to be active or for a box.
  void generate() {
    const std::size_t before = d.boxes.size();
    d.click(*Form1->Button2);
    (void)d.waitFor([&] { return d.activeForm() == Form2 || d.boxes.size() > before; }, 2000);
  }


 public:
  Driver& d = Driver::instance();
  test::TempDir dir;

 private:
  std::unique_ptr<forms::Application> app_;
};

}  // namespace kovo::formstest
