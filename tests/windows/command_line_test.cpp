// cardtool's split of a Windows command line into arguments (tools/command_line.h): the C
// runtime's rules for quotes and backslashes, which decide what a path with spaces, a trailing
// backslash or a quote in it becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace {

using kovo::cardtool::splitCommandLine;
using Args = std::vector<std::wstring>;

struct Case {
  const wchar_t* line;
  Args args;
};

TEST(CommandLine, SplitsByTheRuntimeRules) {
  const Case cases[] = {
      // The program alone, and blanks around it.
      {L"cardtool.exe", {L"cardtool.exe"}},
      {L"cardtool.exe  \t ", {L"cardtool.exe"}},
      {L"", {L""}},
      // The program's path: quotes group and vanish, backslashes stay, even before a quote.
      {LR"("C:\Program Files\k\cardtool.exe" render)", {LR"(C:\Program Files\k\cardtool.exe)", L"render"}},
      {LR"(C:\k\"a b"\x.exe --out)", {LR"(C:\k\a b\x.exe)", L"--out"}},
      {LR"("C:\k\\" x)", {LR"(C:\k\\)", L"x"}},
      // Blanks separate; runs of them count once; tabs too.
      {L"p a  b\tc \t d", {L"p", L"a", L"b", L"c", L"d"}},
      // Quoted parts hold blanks, and may sit inside an argument.
      {L"p \"a b\" x\"y z\"w", {L"p", L"a b", L"xy zw"}},
      // An empty quoted argument is an argument.
      {L"p \"\" x", {L"p", L"", L"x"}},
      {L"p \"\"", {L"p", L""}},
      // Backslashes: literal unless before a quote.
      {LR"(p a\b\\c\)", {L"p", LR"(a\b\\c\)"}},
      {LR"(p \"a)", {L"p", L"\"a"}},
      {LR"(p \\"a b")", {L"p", LR"(\a b)"}},
      {LR"(p \\\"a)", {L"p", LR"(\"a)"}},
      {LR"(p "C:\dir with space\\" next)", {L"p", LR"(C:\dir with space\)", L"next"}},
      {LR"(p "C:\dir\" next")", {L"p", LR"(C:\dir" next)"}},
      // Two quotes inside a quoted part are one quote, and the part goes on.
      {LR"(p "a""b c" d)", {L"p", LR"(a"b c)", L"d"}},
      {LR"(p "say ""hi""" x)", {L"p", LR"(say "hi")", L"x"}},
      // Outside quotes, "" opens and closes an empty part.
      {LR"(p a""b)", {L"p", L"ab"}},
      // A line that ends inside quotes ends the argument there.
      {L"p \"a b", {L"p", L"a b"}},
      {L"p \"a \\", {L"p", L"a \\"}},
      // Characters beyond ASCII pass untouched.
      {L"p --first \"Zo\u00eb \u0401\u0436\u0438\u043a\"", {L"p", L"--first", L"Zo\u00eb \u0401\u0436\u0438\u043a"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitCommandLine(c.line), c.args) << "command line: " << testing::PrintToString(std::wstring(c.line));
  }
}

}  // namespace
