#!/usr/bin/python3
"""check_layers.py over small trees made here: each case's files, and whether it must pass."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# (what it shows, {file: text}, passes)
CASES = [
    ("card includes forms", {"card/a.cpp": '#include "forms/form.h"\n', "platform/forms/form.h": ""}, False),
    ("graphics includes card", {"platform/graphics/b.cpp": '#include "card/c.h"\n', "card/c.h": ""}, False),
    ("card reaches forms through ../", {"card/a.cpp": '#include "../platform/forms/form.h"\n',
                                        "platform/forms/form.h": ""}, False),
    ("graphics spells forms from the root", {"platform/graphics/b.cpp": '#include "platform/forms/form.h"\n',
                                             "platform/forms/form.h": ""}, False),
    ("resources include graphics", {"resources/r.h": '#include "graphics/bitmap.h"\n',
                                    "platform/graphics/bitmap.h": ""}, False),
    ("metafile includes card", {"platform/metafile/m.cpp": '  #  include <card/c.h>\n', "card/c.h": ""}, False),
    ("card includes a test helper", {"card/a.cpp": '#include "tests/support/t.h"\n', "tests/support/t.h": ""},
     False),
    ("forms includes ui", {"platform/forms/f.cpp": '#include "Unit1.h"\n', "ui/Unit1.h": ""}, False),
    ("ui includes tools", {"ui/u.cpp": '#include "tools/t.h"\n', "tools/t.h": ""}, False),
    ("each layer includes those below and itself",
     {"platform/graphics/bitmap.h": "", "platform/graphics/canvas.cpp": '#include "bitmap.h"\n',
      "resources/resources.h": "", "platform/metafile/m.cpp": '#include "graphics/bitmap.h"\n',
      "card/c.h": '#include "resources.h"\n#include "graphics/bitmap.h"\n',
      "platform/forms/form.h": '#include "graphics/bitmap.h"\n',
      "ui/Unit1.h": '#include "card/c.h"\n#include "forms/form.h"\n#include <vector>\n',
      "tools/cardtool.cpp": '#include "card/c.h"\n#include "Unit1.h"\n'}, True),
    ("tests include anything", {"tests/ui/t.cpp": '#include "Unit1.h"\n#include "forms/form.h"\n',
                                "ui/Unit1.h": "", "platform/forms/form.h": ""}, True),
    ("a header that is not in the tree", {"card/a.cpp": '#include "generated_table.h"\n'}, True),
    ("the neutral forms include Qt", {"platform/forms/form.h": "#include <QWidget>\n"}, False),
    ("the neutral forms include a Qt module path", {"platform/forms/form.cpp": "#include <QtWidgets/QWidget>\n"},
     False),
    ("ui includes Qt", {"ui/Unit1.cpp": '#include "forms/form.h"\n#include <QObject>\n',
                        "platform/forms/form.h": ""}, False),
    ("the neutral forms include windows.h", {"platform/forms/application.cpp": "#include <windows.h>\n"}, False),
    ("ui includes a Windows header spelled in capitals", {"ui/main.cpp": "#include <WinDef.h>\n"}, False),
    ("the neutral forms include their backend", {"platform/forms/label.cpp": '#include "win32/win32_text.h"\n',
                                                 "platform/forms/win32/win32_text.h": ""}, False),
    ("the backends include their window systems and the neutral forms",
     {"platform/forms/qt/qt_form.cpp": '#include <QWidget>\n#include "forms/form.h"\n',
      "platform/forms/win32/win32_form.cpp": '#include <windows.h>\n#include "forms/form.h"\n',
      "platform/forms/form.h": '#include <string>\n#include "settings.h"\n', "platform/forms/settings.h": "",
      "ui/Unit1.cpp": '#include "forms/form.h"\n#include <vector>\n', "tests/ui/t.cpp": "#include <QTest>\n"}, True),
]


def main():
    faults = 0
    for what, files, passes in CASES:
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            ok = (run.returncode == 0) == passes
            print(f"{'ok  ' if ok else 'FAIL'} {what}: {'passes' if run.returncode == 0 else 'refused'}")
            if not ok:
                faults += 1
                print("     " + run.stdout.replace("\n", "\n     "))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
