#!/usr/bin/env python3
"""The site is reproducible: pack_site.py run twice on the same inputs lays
out the same files under the same names, byte for byte; SOURCE_DATE_EPOCH
sets the fonts' time stamps (and so their pack's name) and nothing else.

usage: reproducible_site_test.py --assets DIR --program DIR --icons DIR
"""
import argparse
import filecmp
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PACK_SITE = os.path.join(HERE, "..", "..", "platforms", "web", "pack_site.py")
# Seconds from 1904 (the fonts' epoch) to 1970.
FONT_EPOCH_OFFSET = 2082844800
failures = 0


def check(ok, what):
    global failures
    print("%s %s" % ("ok  " if ok else "FAIL", what))
    if not ok:
        failures += 1
    return ok


def pack(args, out, epoch=None):
    env = dict(os.environ)
    env.pop("SOURCE_DATE_EPOCH", None)
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = str(epoch)
    subprocess.run(["/usr/bin/python3", PACK_SITE, "--assets", args.assets, "--program", args.program,
                    "--icons", args.icons, "--out", out], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    return sorted(os.listdir(out))


def font_modified(site):
    """The head.modified of every font in the menu's part, read from the pack
    as the page unpacks it (the entries in index.html)."""
    import json
    import re
    with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
        build = json.loads(re.search(r"var BUILD = (\{.*\});\n", f.read()).group(1))
    menu = build["files"]["menu"]
    with open(os.path.join(site, menu["url"]), "rb") as f:
        blob = f.read()
    stamps = {}
    for path, at, size in menu["entries"]:
        if not path.endswith(".ttf"):
            continue
        font = blob[at:at + size]
        tables = struct.unpack(">H", font[4:6])[0]
        for i in range(tables):
            tag, _, offset, _ = struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i])
            if tag == b"head":
                stamps[path] = struct.unpack(">q", font[offset + 28:offset + 36])[0]
    return stamps


def main():
    parser = argparse.ArgumentParser()
    for name in ("assets", "program", "icons"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="tillgrove-site-") as tmp:
        first, second, dated = (os.path.join(tmp, n) for n in ("first", "second", "dated"))
        names = pack(args, first)
        check(pack(args, second) == names, "two builds of the same sources name the same files (%d files)" % len(names))
        differ = [n for n in names if not filecmp.cmp(os.path.join(first, n), os.path.join(second, n), shallow=False)]
        check(not differ, "and every file is byte for byte the same%s" % (": not " + ", ".join(differ) if differ else ""))

        epoch = 1700000000
        dated_names = pack(args, dated, epoch)
        stamps = font_modified(dated)
        check(stamps and all(v == epoch + FONT_EPOCH_OFFSET for v in stamps.values()),
              "SOURCE_DATE_EPOCH is the fonts' time stamp (%s)" % ", ".join("%s %d" % kv for kv in sorted(stamps.items())))
        changed = sorted(set(dated_names) - set(names))
        check(all(n.startswith(("menu.", "index.html", "sw.js")) for n in changed),
              "and it changes no name but the fonts' pack's (%s)" % (", ".join(changed) or "none"))
    print("reproducible site test: %s" % ("%d failed" % failures if failures else "passed"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
