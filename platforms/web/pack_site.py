#!/usr/bin/env python3
"""Lays out the browser game's site: every file a static host serves, and
nothing else.

usage: pack_site.py --assets DIR --program DIR --icons DIR --out DIR [--jobs N]

- The asset pack, re-encoded without changing a pixel (optipng for PNG,
  jpegtran's optimised Huffman tables for JPEG) and with each font subset to
  the glyphs the renderer can draw (Latin-1), checked to draw the same.
- The pack split in two by menu_files.txt: the main menu's part, fetched
  before the game starts, and the rest, fetched behind the menu. Each part is
  one file of concatenated files; the page writes them into its file system.
- Content-hashed names for everything but index.html, the service worker and
  nothing else, so those two are revalidated and the rest is immutable.
- index.html and sw.js filled in with this build's files and sizes, a web
  app manifest, and a Brotli and a gzip copy beside every file.

The same inputs give the same site, byte for byte and name for name (fonts
keep their own time stamps, or take SOURCE_DATE_EPOCH; every walk is sorted),
so a release that changes nothing of a file keeps its name and its cache.

The asset pack's own files are not touched: the desktop and the tests use them.
"""
import argparse
import concurrent.futures
import fnmatch
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The renderer's atlas holds these code points; anything else draws as '?'.
FONT_CODEPOINTS = range(0x20, 0x100)
HASH_LENGTH = 12


def fail(message):
    sys.exit("pack_site: " + message)


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        fail("%s failed:\n%s" % (" ".join(command), result.stdout))


def need(tool, package):
    if shutil.which(tool) is None:
        fail("%s is missing (Debian %s; scripts/install-deps.sh installs it)" % (tool, package))


def ui_font_path():
    """The path the renderer reads its own font from (gl_renderer.h)."""
    with open(os.path.join(ROOT, "platforms", "gl", "gl_renderer.h"), encoding="utf-8") as f:
        m = re.search(r'UI_FONT_FILE = "([^"]+)"', f.read())
    if not m:
        fail("UI_FONT_FILE not found in platforms/gl/gl_renderer.h")
    return m.group(1)


def source_date_epoch():
    """SOURCE_DATE_EPOCH as seconds since 1970, or None when unset."""
    text = os.environ.get("SOURCE_DATE_EPOCH")
    if not text:
        return None
    if not text.isdigit():
        fail("SOURCE_DATE_EPOCH must be a whole number of seconds, not %r" % text)
    return int(text)


def content_hash(data):
    return hashlib.sha256(data).hexdigest()[:HASH_LENGTH]


def hashed_name(stem, ext, data):
    return "%s.%s%s" % (stem, content_hash(data), ext)


# --- the pack's files, made smaller ---------------------------------------------

def reencode_images(stage, jobs):
    need("optipng", "optipng")
    need("jpegtran", "libjpeg-turbo-progs")
    pngs, jpegs = [], []
    for base, _, files in os.walk(stage):
        for name in files:
            path = os.path.join(base, name)
            if name.endswith(".png"):
                pngs.append(path)
            elif name.endswith(".jpg"):
                jpegs.append(path)

    def png(path):
        run(["optipng", "-quiet", "-o2", "-strip", "all", path])

    def jpeg(path):
        out = path + ".tmp"
        run(["jpegtran", "-optimize", "-copy", "none", "-outfile", out, path])
        # jpegtran keeps the coefficients: the same pixels, smaller tables.
        if os.path.getsize(out) < os.path.getsize(path):
            os.replace(out, path)
        else:
            os.remove(out)

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        list(pool.map(png, pngs))
        list(pool.map(jpeg, jpegs))


def subset_font(path):
    """Subsets a TrueType font to the renderer's code points, in place, and
    checks that every one of them draws as before."""
    try:
        from fontTools import subset
        from fontTools.ttLib import TTFont
    except ImportError:
        fail("fontTools is missing (Debian python3-fonttools; scripts/install-deps.sh installs it)")
    original = TTFont(path)
    options = subset.Options()
    options.unicodes = list(FONT_CODEPOINTS)
    options.hinting = False          # stb_truetype draws outlines unhinted
    options.notdef_outline = True    # code points without a glyph draw the same box
    options.layout_features = []     # the renderer places glyphs by their advances alone
    options.name_IDs = ["*"]         # the licence stays with the font
    options.name_languages = ["*"]
    options.drop_tables += ["FFTM"]  # a font editor's timestamps
    subsetter = subset.Subsetter(options)
    # The glyphs' own bounding boxes are kept as they are: the renderer sizes
    # each glyph's bitmap by them. The time stamp is the font's own (or
    # SOURCE_DATE_EPOCH's), never the build's: the same sources give the same
    # bytes, and a returning player's cached pack stays valid.
    font = TTFont(path, recalcBBoxes=False, recalcTimestamp=False)
    epoch = source_date_epoch()
    if epoch is not None:
        from fontTools.misc.timeTools import epoch_diff
        font["head"].modified = epoch - epoch_diff
    subsetter.populate(unicodes=options.unicodes)
    subsetter.subset(font)
    out = path + ".subset"
    font.save(out)
    check_same_glyphs(original, TTFont(out), os.path.basename(path))
    os.replace(out, path)


def check_same_glyphs(a, b, name):
    for table, fields in (("head", ("unitsPerEm",)), ("hhea", ("ascent", "descent", "lineGap"))):
        for field in fields:
            if getattr(a[table], field) != getattr(b[table], field):
                fail("%s: the subset changes %s.%s" % (name, table, field))
    cmap_a, cmap_b = a.getBestCmap(), b.getBestCmap()
    glyf_a, glyf_b = a["glyf"], b["glyf"]
    for cp in FONT_CODEPOINTS:
        ga, gb = cmap_a.get(cp, ".notdef"), cmap_b.get(cp, ".notdef")
        if (ga == ".notdef") != (gb == ".notdef"):
            fail("%s: U+%04X lost its glyph in the subset" % (name, cp))
        if a["hmtx"][ga] != b["hmtx"][gb]:
            fail("%s: U+%04X advances differently in the subset" % (name, cp))
        ca, ea, fa = glyf_a[ga].getCoordinates(glyf_a)
        cb, eb, fb = glyf_b[gb].getCoordinates(glyf_b)
        if list(ca) != list(cb) or list(ea) != list(eb) or [f & 1 for f in fa] != [f & 1 for f in fb]:
            fail("%s: U+%04X has another outline in the subset" % (name, cp))
        box = lambda g: tuple(getattr(g, k, 0) for k in ("xMin", "yMin", "xMax", "yMax"))
        if box(glyf_a[ga]) != box(glyf_b[gb]):
            fail("%s: U+%04X has another bounding box in the subset" % (name, cp))


# --- the two parts of the pack ---------------------------------------------------

def read_menu_patterns():
    patterns = []
    with open(os.path.join(HERE, "menu_files.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                patterns.append(line)
    return patterns


def split_pack(files, patterns):
    def matches(path, pattern):
        # `*` stays within one folder.
        return path.count("/") == pattern.count("/") and fnmatch.fnmatchcase(path, pattern)

    menu = set()
    for pattern in patterns:
        hits = [p for p in files if matches(p, pattern)]
        if not hits:
            fail("menu_files.txt: %r matches no file of the pack" % pattern)
        menu.update(hits)
    return sorted(menu), sorted(set(files) - menu)


def build_part(stage, paths):
    """One file of the part's files end to end, and where each lies in it."""
    blob = bytearray()
    entries = []
    for path in paths:
        with open(os.path.join(stage, path), "rb") as f:
            data = f.read()
        entries.append([path, len(blob), len(data)])
        blob += data
    return bytes(blob), entries


# --- the site ----------------------------------------------------------------------

def compress(path):
    with open(path, "rb") as f:
        data = f.read()
    with open(path + ".gz", "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9, mtime=0) as z:
            z.write(data)
    run(["brotli", "--force", "--quality=11", "--output=" + path + ".br", path])


def server_setting(text):
    """The address as the page takes it; the game checks it again."""
    if text == "same-origin":
        return text
    parts = urllib.parse.urlsplit(text)
    local = parts.hostname in ("127.0.0.1", "localhost", "::1")
    if parts.scheme not in ("http", "https") or not parts.hostname or (
            parts.scheme == "http" and not local):
        fail("--server wants an https address (plain http only on 127.0.0.1 or localhost)")
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--assets", required=True, help="the asset pack the native build generated")
    parser.add_argument("--program", required=True, help="emscripten's tillgrove.js and tillgrove.wasm")
    parser.add_argument("--icons", required=True, help="tillgrove-assetgen --app-icons output")
    parser.add_argument("--out", required=True, help="the site, made anew")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--server", help="the pull server of the online boards: an https address, "
                        "http on 127.0.0.1/localhost, or same-origin (default: none)")
    args = parser.parse_args()
    need("brotli", "brotli")

    out = os.path.abspath(args.out)
    stage = out + ".stage"
    building = out + ".new"
    for d in (stage, building):
        shutil.rmtree(d, ignore_errors=True)
    shutil.copytree(args.assets, stage)
    os.makedirs(building)

    reencode_images(stage, args.jobs)
    fonts = []
    for base, dirs, names in os.walk(stage):
        dirs.sort()
        fonts += [os.path.join(base, n) for n in sorted(names) if n.endswith(".ttf")]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        list(pool.map(subset_font, fonts))

    files = []
    for base, dirs, names in os.walk(stage):
        dirs.sort()
        for n in sorted(names):
            files.append(os.path.relpath(os.path.join(base, n), stage).replace(os.sep, "/"))
    menu_paths, rest_paths = split_pack(files, read_menu_patterns())

    def place(stem, ext, data):
        name = hashed_name(stem, ext, data)
        with open(os.path.join(building, name), "wb") as f:
            f.write(data)
        return {"url": name, "size": len(data)}

    build = {"files": {}}
    with open(os.path.join(args.program, "tillgrove.js"), "rb") as f:
        build["files"]["script"] = place("tillgrove", ".js", f.read())
    with open(os.path.join(args.program, "tillgrove.wasm"), "rb") as f:
        build["files"]["wasm"] = place("tillgrove", ".wasm", f.read())
    for part, paths in (("menu", menu_paths), ("rest", rest_paths)):
        blob, entries = build_part(stage, paths)
        build["files"][part] = dict(place(part, ".pack", blob), entries=entries)
    build["assets"] = "/assets"
    # The renderer's own font is the pack's ui font: one copy, two names.
    build["links"] = {ui_font_path(): "/assets/fonts/ui.ttf"}
    if "fonts/ui.ttf" not in menu_paths:
        fail("fonts/ui.ttf must be in the menu's part: the renderer reads it first")

    icons = []
    icon_stage = os.path.join(stage, ".icons")
    shutil.copytree(args.icons, icon_stage)
    reencode_images(icon_stage, args.jobs)
    for name, size, purpose in (("icon-192.png", 192, "any"), ("icon-512.png", 512, "any"),
                                ("icon-maskable-512.png", 512, "maskable")):
        with open(os.path.join(icon_stage, name), "rb") as f:
            placed = place(name[:-4], ".png", f.read())
        icons.append({"src": placed["url"], "sizes": "%dx%d" % (size, size), "type": "image/png",
                      "purpose": purpose})
    with open(os.path.join(HERE, "manifest.webmanifest"), encoding="utf-8") as f:
        manifest = json.load(f)
    manifest["icons"] = icons
    manifest_file = place("manifest", ".webmanifest",
                          (json.dumps(manifest, indent=2) + "\n").encode("utf-8"))

    hashed = sorted(n for n in os.listdir(building))
    with open(os.path.join(HERE, "index.html"), encoding="utf-8") as f:
        page = f.read()
    with open(os.path.join(HERE, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    # A new page or worker is a new version as much as a new file is.
    version = content_hash("\n".join(hashed + [page, worker]).encode("utf-8"))
    build["version"] = version

    for marker in ("/*@BUILD@*/null", "@MANIFEST@", "@ICON@"):
        if marker not in page:
            fail("index.html lacks the marker %s" % marker)
    page = page.replace("/*@BUILD@*/null", json.dumps(build, separators=(",", ":")))
    if args.server:
        if "/*@SERVER@*/null" not in page:
            fail("index.html lacks the marker /*@SERVER@*/null")
        page = page.replace("/*@SERVER@*/null", json.dumps(server_setting(args.server)))
    page = page.replace("@MANIFEST@", manifest_file["url"]).replace("@ICON@", icons[0]["src"])
    with open(os.path.join(building, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)

    for marker in ("@VERSION@", "/*@FILES@*/[]"):
        if marker not in worker:
            fail("sw.js lacks the marker %s" % marker)
    worker = worker.replace("@VERSION@", version).replace(
        "/*@FILES@*/[]", json.dumps(["index.html"] + hashed))
    with open(os.path.join(building, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)

    names = sorted(os.listdir(building))
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        list(pool.map(compress, [os.path.join(building, n) for n in names]))

    shutil.rmtree(out, ignore_errors=True)
    os.replace(building, out)
    shutil.rmtree(stage, ignore_errors=True)

    # What a browser takes: Brotli where it is smaller.
    def sent(name):
        plain = os.path.getsize(os.path.join(out, name))
        return min(plain, os.path.getsize(os.path.join(out, name + ".br")))

    first = ["index.html", build["files"]["script"]["url"], build["files"]["wasm"]["url"],
             build["files"]["menu"]["url"]]
    print("  site %s (version %s)" % (out, version))
    for name in names:
        print("  %-34s %9d bytes, %9d as Brotli" % (name, os.path.getsize(os.path.join(out, name)), sent(name)))
    print("  before the menu: %d bytes sent; the rest behind it: %d bytes" %
          (sum(sent(n) for n in first), sent(build["files"]["rest"]["url"])))


if __name__ == "__main__":
    main()
