#pragma once
// The photo and save paths that every system treats alike, as tables that the path tests of each
// system run beside the cases of their own (tests/hostile/paths_test.cpp on Linux,
// tests/windows/paths_win_test.cpp on Windows): a case added here runs on both.
#include <functional>
#include <string>
#include <vector>

#include "card/card_composer.h"
#include "graphics/bitmap.h"
#include "graphics/error.h"
#include "graphics/picture.h"

namespace kovo::hostile {

// "loaded WxH", or the message the load failed with.
inline std::string loadOutcome(const std::string& path) {
  Picture p;
  try {
    p.LoadFromFile(path);
    return "loaded " + std::to_string(p.width()) + "x" + std::to_string(p.height());
  } catch (const Exception& e) {
    return e.what();
  }
}

// "saved", or the message the save failed with.
inline std::string saveOutcome(const Bitmap& card, const std::string& path) {
  try {
    card::saveCard(card, path);
    return "saved";
  } catch (const Exception& e) {
    return e.what();
  }
}

inline std::string cannotOpen(const std::string& p) { return formatMessage(kCannotOpenFile, p); }
inline std::string cannotCreate(const std::string& p) { return formatMessage(kCannotCreateFile, p); }

// The fixtures of a scratch folder, made by the system's own file calls; each returns the path
// of what it made. Names are relative to the folder, with '/' between folders.
struct ScratchFiles {
  std::function<std::string(const std::string& name)> at;     // a path in the folder, nothing made
  std::function<std::string(const std::string& name)> photo;  // casePhoto() saved there
  std::function<std::string(const std::string& name)> readOnlyPhoto;
  std::function<std::string(const std::string& name)> folder;
  std::function<std::string(const std::string& name, const std::string& text)> text;
};

// The photo the cases that load find, and what loading it says.
inline Bitmap casePhoto() { return Bitmap(7, 5, rgb(1, 2, 3)); }
inline constexpr const char* kLoadedPhoto = "loaded 7x5";

struct PhotoCase {
  const char* what;
  std::string path;
  std::string expected;  // loadOutcome's text
  bool unprivileged = false;
};

inline std::vector<PhotoCase> sharedPhotoCases(const ScratchFiles& f) {
  const std::string folder = f.folder("folder.bmp"), missing = f.at("missing.bmp"), empty = f.text("empty.bmp", "");
  return {
      {"a folder", folder, cannotOpen(folder)},
      {"a missing file", missing, cannotOpen(missing)},
      {"the main window's default photo path, a Windows path", "C:\\windows\\nuvole.bmp",
       cannotOpen("C:\\windows\\nuvole.bmp")},
      {"an empty file", empty, kBitmapInvalid},
      {"a read-only photo", f.readOnlyPhoto("read-only.bmp"), kLoadedPhoto},
      {"spaces", f.photo("my photo  x.bmp"), kLoadedPhoto},
      {"spaces before the extension", f.photo("my photo  .bmp"), kLoadedPhoto},
      {"accents and Cyrillic", f.photo("Crème Ёжик.BMP"), kLoadedPhoto},
      {"outside the Basic Multilingual Plane", f.photo("写真 😀.bmp"), kLoadedPhoto},
      {"accents, CJK and an emoji", f.photo("fotografía ñ 写真 😀.BMP"), kLoadedPhoto},
      {"a leading dash", f.photo("-rf.bmp"), kLoadedPhoto},
  };
}

struct SaveCase {
  const char* what;
  std::string path;
  bool succeeds;
  std::string previous;  // the file of that name before the save, "" for none
  bool unprivileged = false;
};

inline constexpr const char* kPreciousCard = "precious old card";

// The names these cases leave in the folder, besides what the test made itself: the folder of
// the refused save and the saved cards.
inline const std::vector<std::string> kSharedSaveNames = {"folder.bmp",         "old.bmp", "my card  .bmp",
                                                          "Tessera è Ёжик.bmp", "tessera ñ 卡 😀.bmp", "card"};

inline std::vector<SaveCase> sharedSaveCases(const ScratchFiles& f) {
  return {
      {"a missing folder", f.at("missing/card.bmp"), false, ""},
      {"a folder of that name", f.folder("folder.bmp"), false, ""},
      {"an old card", f.text("old.bmp", kPreciousCard), true, kPreciousCard},
      {"spaces", f.at("my card  .bmp"), true, ""},
      {"accents and Cyrillic", f.at("Tessera è Ёжик.bmp"), true, ""},
      {"accents, CJK and an emoji", f.at("tessera ñ 卡 😀.bmp"), true, ""},
      {"no extension", f.at("card"), true, ""},
  };
}

}  // namespace kovo::hostile
