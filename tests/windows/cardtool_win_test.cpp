// cardtool.exe as a checker outside the suite runs it: started with a UTF-16 command line, so
// names in any script reach it whatever the ANSI code page; failures say the error box's text
// and leave nothing behind.
#include <gtest/gtest.h>

#include "card/card_composer.h"
#include "card/card_face.h"
#include "card/entries.h"
#include "graphics/bmp_writer.h"
#include "win_files.h"

namespace kovo {
namespace {

using wintest::ScratchDir;

// The default exit code stands for a tool that did not start, so it can't pass for the 0 or 1 the
// tests expect.
struct ToolRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string err;
};

// Quoted as the C runtime's command-line parser reads it.
std::wstring quote(const std::wstring& a) {
  std::wstring q = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : a) {
    // Backslashes are held back until the next character shows whether they need doubling. Before
    // a quote, n of them become 2n + 1: a\"b is written a\\\"b, while a\b keeps its single one.
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    q.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    q += c;
  }
  q.append(slashes * 2, L'\\');
  return q + L"\"";
}

// Runs the tool to its end, with its standard output and error sharing one pipe, so err holds both
// in the order written.
ToolRun cardtool(const std::vector<std::string>& args) {
  std::wstring cmd = quote(wintest::wide(CARDTOOL));
  for (const auto& a : args) cmd += L" " + quote(wintest::wide(a));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return {};
  // Both ends were created inheritable; the child needs only the writing one.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, hence the mutable buffer. Handle inheritance
  // must be on for the child to get the pipe.
  const BOOL ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // While this process holds a writing end, the read loop below would not see the pipe end after
  // the child exits.
  CloseHandle(writeEnd);
  ToolRun r;
  if (!ok) {
    CloseHandle(readEnd);
    return r;
  }
  char buf[512];
  DWORD got = 0;
  while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0) r.err.append(buf, got);
  CloseHandle(readEnd);
  // Waiting comes after the pipe is drained: a child blocked on a full pipe would not exit.
  WaitForSingleObject(pi.hProcess, INFINITE);
  GetExitCodeProcess(pi.hProcess, &r.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The C runtime writes "\n" to a pipe as "\r\n".
  std::string plain;
  for (char c : r.err)
    if (c != '\r') plain += c;
  r.err = plain;
  return r;
}

std::string bmpText(const Bitmap& b) {
  const auto bytes = encodeBmp(b);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(CardtoolWin, FailuresSayTheErrorBoxTextAndWriteNothing) {
  ScratchDir dir;
  // It has a bitmap's first two letters but no valid header, so it opens and then fails to decode.
  wintest::writeText(dir.file("bad.bmp"), "BMgarbage");
  const std::string out = dir.file("out.bmp");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"compose", "--out", out}, "Cannot open file C:\\windows\\nuvole.bmp.\n"},
      {{"compose", "--photo", dir.file("bad.bmp"), "--out", out}, "Bitmap image is not valid.\n"},
      {{"compose", "--photo", dir.file("Ёжик.bmp"), "--out", out}, "Cannot open file " + dir.file("Ёжик.bmp") + ".\n"},
      {{"compose", "--fresh", "--out", "NUL"}, "Cannot create file NUL.\n"},
      {{"compose", "--fresh", "--out", "nul.bmp"}, "Cannot create file nul.bmp.\n"},
      {{"compose", "--fresh", "--out", "COM1"}, "Cannot create file COM1.\n"},
      {{"compose", "--fresh", "--out", dir.file("none\\out.bmp")}, "Cannot create file " + dir.file("none\\out.bmp") + ".\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolRun r = cardtool(c.args);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.err, c.message);
  }
  // One check after all cases: an output file or a temporary left by any of them would show here.
  EXPECT_EQ(wintest::entries(dir.path()), std::vector<std::string>{"bad.bmp"});
}

TEST(CardtoolWin, ComposesFromAPhotoWhosePathHasAccentsAndCyrillic) {
  ScratchDir dir;
  wintest::makeDir(dir.file("Фотографии è"));
  const std::string photoPath = dir.file("Фотографии è\\Ritratto di Zoë Ёжик.bmp");
  Bitmap photo(40, 50, rgb(200, 30, 90));
  photo.fill(Rect{5, 5, 20, 30}, rgb(0, 120, 255));
  saveBmp(photo, photoPath);
  const std::string out = dir.file("Tessera Škoda Жанна.bmp");
  const ToolRun r = cardtool({"compose", "--first", "Zoe", "--surname", "Rossi", "--nick", "zr", "--day", "12",
                              "--month", "3", "--photo", photoPath, "--out", out});
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  card::Entries e;
  e.firstName = "Zoe";
  e.surname = "Rossi";
  e.nickname = "zr";
  // Indexes count from 0, the tool's options from 1: day 12 is 11, month 3 is 2.
  e.dayIndex = 11;
  e.monthIndex = 2;
  e.photoPath = photoPath;
  card::CardFace face;
  card::refreshCardFace(face, e);
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print two whole binary files.
  EXPECT_TRUE(wintest::readText(out) == bmpText(card::composeCard(face))) << "the card is not the library's";
}

}  // namespace kovo
