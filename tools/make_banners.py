#!/usr/bin/env python3
"""Draws the banners of the other-apps list from its configuration: advert1.svg to advert12.svg,
259 x 32, each the entry's label in white beside a small gold plectrum, on a transparent ground
(the list's button faces show through). The arrow of an entry that opens a page is not part of
the banner: the app lays advertarrow.svg over the entries that open something on its platform. tools/render_images.sh renders them to PNG.

    tools/make_banners.py CONFIG OUT_DIR

The configuration is checked as the app reads it: an object whose "apps" is an array of exactly
12 objects, each with the strings "label" (not empty), "google", "amazon", "apple" and "web".
"""
import json
import os
import sys

COUNT = 12
WIDTH, HEIGHT = 259, 32
FIELDS = ("label", "google", "amazon", "apple", "web")
MAX_LABEL = 32  # characters; longer labels would not fit even at the smallest size
TEXT_LEFT, TEXT_RIGHT = 36, 236  # the label's room, between the plectrum and the arrow's place
# DejaVu Sans Bold's mean advance is about 0.68 of the font size for mixed text; the size
# shrinks from 13 so that the label fits its room.
MEAN_ADVANCE = 0.68
LARGEST, SMALLEST = 13.0, 9.0


def fail(message):
    print("make_banners.py: " + message, file=sys.stderr)
    sys.exit(1)


def labels(config_path):
    try:
        with open(config_path, encoding="utf-8") as f:
            config = json.load(f)
    except OSError as e:
        fail("%s: cannot be read (%s)" % (config_path, e.strerror))
    except ValueError as e:
        fail("%s: is not valid JSON (%s)" % (config_path, e))
    if not isinstance(config, dict) or not isinstance(config.get("apps"), list):
        fail('%s: needs an object with an array "apps"' % config_path)
    apps = config["apps"]
    if len(apps) != COUNT:
        fail('%s: "apps" has %d entries, it needs %d' % (config_path, len(apps), COUNT))
    out = []
    for i, app in enumerate(apps, 1):
        where = "%s: entry %d" % (config_path, i)
        if not isinstance(app, dict):
            fail(where + " is not an object")
        for key in FIELDS:
            if not isinstance(app.get(key), str):
                fail('%s needs a string "%s" (empty when there is none)' % (where, key))
        label = app["label"].strip()
        if not label:
            fail(where + ' has an empty "label"')
        if len(label) > MAX_LABEL:
            fail('%s: the label "%s" is longer than %d characters' % (where, label, MAX_LABEL))
        out.append(label)
    return out


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def banner(label):
    room = TEXT_RIGHT - TEXT_LEFT
    size = max(SMALLEST, min(LARGEST, room / (MEAN_ADVANCE * len(label))))
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
        '  <!-- the plectrum of the Create icon -->\n'
        '  <path transform="translate(11 5) scale(0.95)" '
        'd="M10 22C8.3 22 1 11 1 5.6C1 2.7 4.6 1 10 1C15.4 1 19 2.7 19 5.6C19 11 11.7 22 10 22Z" '
        'fill="#ffd25a"/>\n'
        '  <text x="%d" y="%.1f" font-family="DejaVu Sans" font-weight="bold" font-size="%.1f" '
        'fill="#ffffff">%s</text>\n'
        '</svg>\n' % (WIDTH, HEIGHT, WIDTH, HEIGHT, TEXT_LEFT, 16 + size * 0.36, size, escape(label)))


def main():
    if len(sys.argv) != 3:
        print("usage: make_banners.py CONFIG OUT_DIR", file=sys.stderr)
        sys.exit(2)
    config_path, out_dir = sys.argv[1], sys.argv[2]
    names = labels(config_path)
    os.makedirs(out_dir, exist_ok=True)
    for i, label in enumerate(names, 1):
        path = os.path.join(out_dir, "advert%d.svg" % i)
        with open(path + ".part", "w", encoding="utf-8") as f:
            f.write(banner(label))
        os.replace(path + ".part", path)
    print("make_banners.py: drew %d banners into %s" % (len(names), out_dir))


if __name__ == "__main__":
    main()
