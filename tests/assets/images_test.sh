#!/usr/bin/env bash
# Checks the rendered images of one source folder (assets/UI, assets/startscreen or assets itself,
# the splash) against their sources:
#   - every SVG in SRC_DIR has NAME.png, NAME@2x.png, NAME@3x.png and NAME@4x.png in OUT_DIR, each a
#     PNG of exactly 1, 2, 3 and 4 times the SVG's viewBox size;
#   - every image the app loads from the folder is there, at the size its layout expects;
#   - no image is blank (but the start screen's page tap area, which must be clear); the rest
#     symbols are black;
#   - each grey (inactive) face differs from its active face and is darker; each pressed face of
#     the start screen differs from its face at rest;
#   - the gallery pages show their text: ink covers a share of the paper;
#   - the start screen's other-apps banners, drawn from SRC_DIR/other_apps.json, are there for
#     every entry of the list.
#
#   tests/assets/images_test.sh OUT_DIR SRC_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: images_test.sh OUT_DIR SRC_DIR" >&2
  exit 2
fi
out=$1
src=$2
py=/usr/bin/python3
if [ ! -x "$py" ]; then
  echo "images_test.sh: needs $py" >&2
  exit 2
fi

exec "$py" - "$out" "$src" <<'EOF'
import glob, os, re, struct, sys, zlib

out, src = sys.argv[1], sys.argv[2]
failures = []
checks = 0

def check(ok, what):
    global checks
    checks += 1
    if not ok:
        failures.append(what)
    return ok

# The images the app loads, by source folder: name -> size in content units (the 1x size in
# pixels).
UI_EXPECTED = {
    "backbutton": (11, 21), "backgrey": (11, 21),
    "forwardbutton": (11, 21), "forwardgrey": (11, 21),
    "midi": (30, 16), "midigrey": (30, 16),
    "topstarbutton": (22, 21), "topstarfilled": (22, 21), "topstargrey": (22, 21),
    "createicon": (20, 23),
    "playicon": (15, 20), "playgrey": (15, 20),
    "stopicon": (17, 17),
    "bottomstaricon": (25, 24), "bottomstargrey": (25, 24),
    "advancedicon": (22, 23), "advancedgrey": (22, 23),
    "midiwarning": (247, 121),
    "semiquaver": (10, 22), "quaver": (8, 14), "crotchet": (8, 22),
}
HELP_PAGES, LEGAL_PAGES = 3, 6
PAGES = ["helpgallery%d" % n for n in range(1, HELP_PAGES + 1)] + \
        ["legalgallery%d" % n for n in range(1, LEGAL_PAGES + 1)]
STARTSCREEN_EXPECTED = dict({
    "startbutton": (262, 224), "startbuttonwidgetover": (262, 224), "startbuttonwidget": (262, 224),
    "helpgallery": (99, 99), "legalgallery": (99, 99),
    "helpgallerywidgetblank": (99, 99), "helpgallerywidget": (99, 99),
    "update": (260, 65), "updateblank": (260, 65), "updategrey": (260, 65),
    "blankbutton": (277, 402),
    "advert": (259, 32), "advertover": (259, 32), "advertarrow": (12, 16),
    "advertback": (152, 54), "advertbackblank": (152, 54), "advertbackgrey": (152, 54),
    "notice": (252, 13),
}, **{page: (277, 402) for page in PAGES})
SETS = {
    "UI": {
        "expected": UI_EXPECTED,
        # Active face -> its inactive (grey) face.
        "grey_pairs": {
            "backbutton": "backgrey", "forwardbutton": "forwardgrey", "midi": "midigrey",
            "topstarbutton": "topstargrey", "playicon": "playgrey",
            "bottomstaricon": "bottomstargrey", "advancedicon": "advancedgrey",
        },
        "rests": ["semiquaver", "quaver", "crotchet"],
    },
    "startscreen": {
        "expected": STARTSCREEN_EXPECTED,
        # Face at rest -> pressed face.
        "pressed_pairs": {
            "startbuttonwidgetover": "startbuttonwidget", "helpgallerywidgetblank": "helpgallerywidget",
            "updateblank": "updategrey", "advert": "advertover", "advertbackblank": "advertbackgrey",
        },
        "clear": ["blankbutton"],
        "pages": PAGES,
        "banners": "other_apps.json",
    },
    "assets": {"expected": {"mutewarning": (240, 335)}},
}
BANNER_SIZE = (259, 32)
SIGNATURE = b"\x89PNG\r\n\x1a\n"

def png_size(data):
    """Width and height from the IHDR chunk, which must come first."""
    if data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])

def png_pixels(data):
    """Decodes an 8-bit RGBA or RGB, non-interlaced PNG into rows of RGBA tuples."""
    pos, idat, ihdr = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    w, h, depth, colour, _, _, interlace = ihdr
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("unsupported PNG format (depth %d, colour type %d)" % (depth, colour))
    bpp = 4 if colour == 6 else 3
    raw, stride = zlib.decompress(idat), w * bpp
    prev, rows, i = bytearray(stride), [], 0
    for _ in range(h):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + bpp]) + ((255,) if bpp == 3 else ())
                     for x in range(0, stride, bpp)])
        prev = line
    return rows

def coverage_and_luminance(path):
    """Mean alpha, and mean luminance of the painted pixels weighted by their alpha."""
    rows = png_pixels(open(path, "rb").read())
    alpha = lum = 0.0
    for row in rows:
        for r, g, b, a in row:
            alpha += a
            lum += a * (0.2126 * r + 0.7152 * g + 0.0722 * b)
    n = len(rows) * len(rows[0])
    return alpha / (255.0 * n), (lum / alpha / 255.0) if alpha else 0.0

def viewbox_size(svg):
    m = re.search(r'viewBox\s*=\s*"([^"]*)"', open(svg).read())
    if not m:
        return None
    parts = m.group(1).replace(",", " ").split()
    try:
        w, h = float(parts[2]), float(parts[3])
    except (IndexError, ValueError):
        return None
    return (int(w), int(h)) if w.is_integer() and h.is_integer() else None

def variants(name):
    return [(s, os.path.join(out, name + ("" if s == 1 else "@%dx" % s) + ".png")) for s in (1, 2, 3, 4)]

which = os.path.basename(os.path.normpath(src))
if which not in SETS:
    print("images_test: %s is none of the image folders %s" % (src, ", ".join(sorted(SETS))))
    sys.exit(2)
SET = SETS[which]
EXPECTED = SET["expected"]

sources = sorted(glob.glob(os.path.join(src, "*.svg")))
check(sources, "no SVG sources in %s" % src)
names = {os.path.splitext(os.path.basename(s))[0]: s for s in sources}

for name in EXPECTED:
    check(name in names, "%s.svg: missing from %s" % (name, src))

def check_variants(name, size):
    for s, path in variants(name):
        if not check(os.path.isfile(path), "%s: missing" % path):
            continue
        data = open(path, "rb").read()
        if not check(data[:8] == SIGNATURE, "%s: not a PNG file" % path):
            continue
        got = png_size(data)
        want = (size[0] * s, size[1] * s)
        check(got == want, "%s: %s pixels, expected %dx%d" % (path, got and "%dx%d" % got, want[0], want[1]))

for name, svg in sorted(names.items()):
    vb = viewbox_size(svg)
    if not check(vb is not None, "%s: no integer viewBox" % svg):
        continue
    if name in EXPECTED:
        check(vb == EXPECTED[name], "%s: viewBox is %dx%d, the layout expects %dx%d"
              % (svg, vb[0], vb[1], EXPECTED[name][0], EXPECTED[name][1]))
    check_variants(name, vb)

def measured(name, scale=None):
    if scale is None:  # small images at 2x, where a stroke covers whole pixels; large ones at 1x
        w, h = EXPECTED.get(name, BANNER_SIZE)
        scale = 1 if w * h > 20000 else 2
    path = dict(variants(name))[scale]
    try:
        return coverage_and_luminance(path)
    except Exception as e:  # a missing or undecodable file is reported above or here
        failures.append("%s: cannot decode (%s)" % (path, e))
        return None

def same_file(a, b):
    return open(dict(variants(a))[1], "rb").read() == open(dict(variants(b))[1], "rb").read()

clear = SET.get("clear", [])
stats = {name: measured(name) for name in EXPECTED if name in names}
for name, st in stats.items():
    if st is None:
        continue
    if name in clear:
        check(st[0] == 0, "%s: must be clear, %.1f%% is painted" % (name, 100 * st[0]))
    else:
        check(st[0] > 0.03, "%s: almost nothing is painted (%.1f%% coverage)" % (name, 100 * st[0]))
for name in SET.get("rests", []):
    st = stats.get(name)
    if st is not None:
        check(st[1] < 0.1, "%s: the rest symbol is not black (luminance %.2f)" % (name, st[1]))
for active, grey in SET.get("grey_pairs", {}).items():
    a, g = stats.get(active), stats.get(grey)
    if a is None or g is None:
        continue
    check(not same_file(active, grey), "%s and %s are the same image" % (active, grey))
    check(a[1] > 0.8, "%s: the active face is not light (luminance %.2f)" % (active, a[1]))
    check(g[1] < a[1] - 0.25, "%s (%.2f) is not clearly darker than %s (%.2f)" % (grey, g[1], active, a[1]))
for rest, pressed in SET.get("pressed_pairs", {}).items():
    if stats.get(rest) is not None and stats.get(pressed) is not None:
        check(not same_file(rest, pressed), "%s and %s are the same image" % (rest, pressed))

def ink_share(name, top, bottom, scale=1):
    """The share of the pixels between two heights (content units) that are dark ink."""
    rows = png_pixels(open(dict(variants(name))[scale], "rb").read())[top * scale:bottom * scale]
    dark = sum(1 for row in rows for r, g, b, a in row
               if a > 128 and 0.2126 * r + 0.7152 * g + 0.0722 * b < 110)
    return dark / float(sum(len(row) for row in rows))

# The text of a page: its body (below the title bar, above the foot line) has ink on the paper.
# A page whose text did not render (no font) is paper alone there.
for name in SET.get("pages", []):
    if stats.get(name) is None:
        continue
    share = ink_share(name, 45, 375)
    check(share > 0.04, "%s: the text does not show (%.1f%% ink below the title)" % (name, 100 * share))

config_name = SET.get("banners")
if config_name:
    import json
    config = os.path.join(src, config_name)
    try:
        apps = json.load(open(config, encoding="utf-8"))["apps"]
    except Exception as e:
        apps = []
        failures.append("%s: cannot be read (%s)" % (config, e))
    check(len(apps) == 12, "%s: %d entries, the list has 12" % (config, len(apps)))
    for n in range(1, len(apps) + 1):
        name = "advert%d" % n
        check_variants(name, BANNER_SIZE)
        if os.path.isfile(dict(variants(name))[2]):
            st = measured(name)
            if st is not None:
                check(st[0] > 0.03, "%s: the banner is blank (%.1f%% coverage)" % (name, 100 * st[0]))
    copied = os.path.join(out, config_name)
    check(os.path.isfile(copied) and open(copied, "rb").read() == open(config, "rb").read(),
          "%s: missing or not the same as %s" % (copied, config))

for f in failures:
    print("FAIL:", f)
print("images_test: %d passed, %d failed" % (checks - len(failures), len(failures)))
sys.exit(1 if failures else 0)
EOF
