// cardtool: a developer's command over the card library, for checks and benchmarks.
//   cardtool compose [--first T] [--surname T] [--nick T] [--day N] [--month N] [--photo PATH] --out PATH
//   cardtool compose --fresh --out PATH
//   cardtool render INPUT --out OUT.bmp [--size WxH]
// On failure it prints the error box's text on stderr, writes nothing and exits 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "card/card_composer.h"
#include "card/card_face.h"
#include "card/entries.h"
#include "graphics/bmp_writer.h"
#include "graphics/canvas.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "metafile/player_setup.h"
#ifdef _WIN32
#include <windows.h>

#include "command_line.h"
#include "graphics/utf16.h"
#endif

using namespace kovo;

namespace {

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: cardtool compose [--first T] [--surname T] [--nick T] [--day N] [--month N] [--photo PATH] "
               "--out PATH\n"
               "       cardtool compose --fresh --out PATH\n"
               "       cardtool render INPUT --out OUT.bmp [--size WxH]\n"
               "       cardtool --version\n");
  std::exit(2);
}

// Parses "--name value" pairs (and the bare flags in `flags`); the rest are positional.
struct Args {
  std::map<std::string, std::string> opts;
  std::vector<std::string> positional;
};

Args parse(int argc, char** argv, int from, std::initializer_list<const char*> valued,
           std::initializer_list<const char*> flags) {
  Args a;
  for (int i = from; i < argc; ++i) {
    std::string arg = argv[i];
    bool known = false;
    for (const char* v : valued)
      if (arg == v) {
        if (i + 1 >= argc) usage();
        a.opts[arg] = argv[++i];
        known = true;
      }
    for (const char* f : flags)
      if (arg == f) {
        a.opts[arg].assign(1, '1');  // not = "1": g++ 12 warns falsely (restrict) in optimised builds
        known = true;
      }
    if (!known) {
      if (arg.rfind("--", 0) == 0) usage();
      a.positional.push_back(arg);
    }
  }
  return a;
}

int listIndex(const Args& a, const char* name, int items) {
  auto it = a.opts.find(name);
  if (it == a.opts.end()) return -1;
  char* end = nullptr;
  long v = std::strtol(it->second.c_str(), &end, 10);
  if (*end != '\0' || v < 1 || v > items) throw Exception(std::string(name + 2) + " must be 1 to " + std::to_string(items));
  return static_cast<int>(v - 1);
}

int compose(const Args& a) {
  if (!a.positional.empty() || !a.opts.count("--out")) usage();
  card::CardFace face;
  if (!a.opts.count("--fresh")) {
    card::Entries e;
    auto text = [&](const char* k) { return a.opts.count(k) ? a.opts.at(k) : std::string(); };
    e.firstName = text("--first");
    e.surname = text("--surname");
    e.nickname = text("--nick");
    if (a.opts.count("--photo")) e.photoPath = a.opts.at("--photo");
    e.dayIndex = listIndex(a, "--day", 31);
    e.monthIndex = listIndex(a, "--month", 12);
    card::refreshCardFace(face, e);
  }
  card::saveCard(card::composeCard(face), a.opts.at("--out"));
  return 0;
}

int render(const Args& a) {
  if (a.positional.size() != 1 || !a.opts.count("--out")) usage();
  Picture picture;
  picture.LoadFromFile(a.positional[0]);
  int w = picture.width(), h = picture.height();
  if (a.opts.count("--size")) {
    const std::string& s = a.opts.at("--size");
    char* end = nullptr;
    long pw = std::strtol(s.c_str(), &end, 10);
    long ph = (*end == 'x') ? std::strtol(end + 1, &end, 10) : 0;
    if (*end != '\0' || pw <= 0 || ph <= 0 || pw > 65535 || ph > 65535) throw Exception("--size must be WxH");
    w = static_cast<int>(pw);
    h = static_cast<int>(ph);
  }
  Bitmap out(w, h, clWhite);
  Canvas canvas(out);
  canvas.StretchDraw(Rect{0, 0, w, h}, picture.graphic());
  saveBmp(out, a.opts.at("--out"));
  return 0;
}

#ifdef _WIN32
// Windows hands the narrow argv over in the ANSI code page, which holds few of the names a file
// can have; the program takes its paths as UTF-8, so the arguments come from the UTF-16
// command line instead.
char** utf8Arguments(int& argc) {
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  for (const std::wstring& wide : cardtool::splitCommandLine(GetCommandLineW())) {
    args.push_back(win::utf8FromUtf16(wide));
  }
  for (auto& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  argc = static_cast<int>(args.size());
  return pointers.data();
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  if (char** utf8 = utf8Arguments(argc)) argv = utf8;
#endif
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("cardtool (Kovo Card Generator) %s\n", KOVO_VERSION);
    return 0;
  }
  metafile::setUpMetafilePlayer();
  if (argc < 2) usage();
  const std::string cmd = argv[1];
  try {
    if (cmd == "compose")
      return compose(parse(argc, argv, 2, {"--first", "--surname", "--nick", "--day", "--month", "--photo", "--out"}, {"--fresh"}));
    if (cmd == "render") return render(parse(argc, argv, 2, {"--out", "--size"}, {}));
    usage();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", errorBoxText(e.what()).c_str());
    return 1;
  }
}
