#!/usr/bin/env python3
"""tools/check-layers.py on small trees: what it refuses and what it lets through."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-layers.py")

TABLE = """# Layers test
## Layers
| level | folders | what |
|---|---|---|
| 1 | `top` | |
| 2 | `mid` `side` | |
| 3 | `low` | |
"""

# (name, {file: text}, expected exit status, text the report must hold)
CASES = [
    ("downward includes pass", {"top/a.cpp": '#include "mid/b.h"\n', "mid/b.h": '#include "low/c.h"\n',
                                "low/c.h": ""}, 0, "no cycle"),
    ("an upward include fails", {"top/a.h": "", "low/c.cpp": '#include "top/a.h"\n'}, 1,
     'low/c.cpp: includes "top/a.h"'),
    ("a same-level include fails", {"mid/b.h": "", "side/d.cpp": '#include "mid/b.h"\n'}, 1, "side/d.cpp"),
    ("a cycle is named", {"mid/b.h": '#include "side/d.h"\n', "side/d.h": '#include "mid/b.h"\n'}, 1,
     "cycle among folders: mid/ <-> side/"),
    ("an unlisted subfolder includes its own folder", {"low/c.h": "", "low/sub/e.cpp": '#include "low/c.h"\n'}, 0,
     "no cycle"),
    ("a folder may not include its unlisted subfolder", {"low/sub/e.h": "", "low/c.cpp": '#include "low/sub/e.h"\n'},
     1, "low/c.cpp"),
    ("a folder missing from the table fails", {"elsewhere/f.cpp": ""}, 1, "elsewhere/: not in the layer table"),
    ("an include beside the file resolves there", {"top/a.cpp": '#include "x.h"\n', "top/x.h": "",
                                                    "low/x.h": ""}, 0, "no cycle"),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "platform"))
        with open(os.path.join(root, "platform", "README.md"), "w") as readme:
            readme.write(TABLE)
        for name, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as out:
                out.write(text)
        result = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


def main():
    failures = 0
    for name, files, status, expected in CASES:
        code, report = run(files)
        if code != status or expected not in report:
            failures += 1
            print(f"FAIL {name}: exit {code} (wanted {status}), report:\n{report}")
        else:
            print(f"ok   {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
