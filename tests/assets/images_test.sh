#!/usr/bin/env bash
# Checks the rendered UI images against their sources:
#   - every SVG in SRC_DIR has NAME.png, NAME@2x.png, NAME@3x.png and NAME@4x.png in OUT_DIR, each a
#     PNG of exactly 1, 2, 3 and 4 times the SVG's viewBox size;
#   - every image the app loads is there, at the size its layout expects;
#   - no image is blank; the rest symbols are black;
#   - each grey (inactive) face differs from its active face and is darker.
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

# The images the app loads: name -> size in content units (the 1x size in pixels).
EXPECTED = {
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
# Active face -> its inactive (grey) face.
PAIRS = {
    "backbutton": "backgrey", "forwardbutton": "forwardgrey", "midi": "midigrey",
    "topstarbutton": "topstargrey", "playicon": "playgrey",
    "bottomstaricon": "bottomstargrey", "advancedicon": "advancedgrey",
}
RESTS = ["semiquaver", "quaver", "crotchet"]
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

sources = sorted(glob.glob(os.path.join(src, "*.svg")))
check(sources, "no SVG sources in %s" % src)
names = {os.path.splitext(os.path.basename(s))[0]: s for s in sources}

for name in EXPECTED:
    check(name in names, "%s.svg: missing from %s" % (name, src))

for name, svg in sorted(names.items()):
    vb = viewbox_size(svg)
    if not check(vb is not None, "%s: no integer viewBox" % svg):
        continue
    if name in EXPECTED:
        check(vb == EXPECTED[name], "%s: viewBox is %dx%d, the layout expects %dx%d"
              % (svg, vb[0], vb[1], EXPECTED[name][0], EXPECTED[name][1]))
    for s, path in variants(name):
        if not check(os.path.isfile(path), "%s: missing" % path):
            continue
        data = open(path, "rb").read()
        if not check(data[:8] == SIGNATURE, "%s: not a PNG file" % path):
            continue
        size = png_size(data)
        want = (vb[0] * s, vb[1] * s)
        check(size == want, "%s: %s pixels, expected %dx%d" % (path, size and "%dx%d" % size, want[0], want[1]))

def measured(name, scale=2):
    path = dict(variants(name))[scale]
    try:
        return coverage_and_luminance(path)
    except Exception as e:  # a missing or undecodable file is reported above or here
        failures.append("%s: cannot decode (%s)" % (path, e))
        return None

stats = {name: measured(name) for name in EXPECTED if name in names}
for name, st in stats.items():
    if st is not None:
        check(st[0] > 0.03, "%s: almost nothing is painted (%.1f%% coverage)" % (name, 100 * st[0]))
for name in RESTS:
    st = stats.get(name)
    if st is not None:
        check(st[1] < 0.1, "%s: the rest symbol is not black (luminance %.2f)" % (name, st[1]))
for active, grey in PAIRS.items():
    a, g = stats.get(active), stats.get(grey)
    if a is None or g is None:
        continue
    same = open(dict(variants(active))[1], "rb").read() == open(dict(variants(grey))[1], "rb").read()
    check(not same, "%s and %s are the same image" % (active, grey))
    check(a[1] > 0.8, "%s: the active face is not light (luminance %.2f)" % (active, a[1]))
    check(g[1] < a[1] - 0.25, "%s (%.2f) is not clearly darker than %s (%.2f)" % (grey, g[1], active, a[1]))

for f in failures:
    print("FAIL:", f)
print("images_test: %d passed, %d failed" % (checks - len(failures), len(failures)))
sys.exit(1 if failures else 0)
EOF
