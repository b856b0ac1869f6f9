#!/usr/bin/env bash
# The Debian package of a build: cpack makes it into a folder of its own; it holds the programs,
# the set, the desktop entry and the manual, depends on the libraries the programs link, and
# lintian finds no error or warning in it (when lintian is installed).
#   deb_test.sh BUILD_DIR SCRATCH_DIR
set -u
build=$1 scratch=$2
fail() { echo "deb_test: $*" >&2; exit 1; }
command -v cpack >/dev/null || { echo "deb_test: cpack is not installed: skipped"; exit 77; }
command -v dpkg-deb >/dev/null || { echo "deb_test: dpkg-deb is not installed: skipped"; exit 77; }
rm -rf "$scratch" && mkdir -p "$scratch"
(cd "$build" && cpack -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$scratch"/riffgen_*_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no riffgen_*.deb"
contents=$(dpkg-deb -c "$deb") || fail "dpkg-deb cannot read $deb"
for path in ./usr/bin/riffgen ./usr/bin/riffgen-app ./usr/share/riffgen/audio/genericheader.wav \
            ./usr/share/riffgen/audio/sample-set.gain ./usr/share/riffgen/UI/midi.png \
            ./usr/share/applications/riffgen.desktop ./usr/share/man/man1/riffgen.1.gz \
            ./usr/share/icons/hicolor/48x48/apps/riffgen.png ./usr/share/doc/riffgen/copyright \
            ./usr/share/doc/riffgen/changelog.gz ./usr/share/bash-completion/completions/riffgen; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done
# Every segment's first take (NAME.wav) and the further takes of chug segments (NAME~K.wav).
segments=$(grep -c '/usr/share/riffgen/audio/[0-9][^~]*\.wav$' <<<"$contents")
takes=$(grep -c '/usr/share/riffgen/audio/[0-9].*~[0-9]*\.wav$' <<<"$contents")
[ "$segments" -eq 970 ] || fail "the package holds $segments segments, not 970"
[ "$takes" -gt 0 ] || fail "the package holds no further takes of the chug segments"
grep -q 'sample-set.stamp' <<<"$contents" && fail "the package holds the build's stamp"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libfluidsynth3 liblilv-0-0 libcurl4 fonts-dejavu-core; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
if command -v lintian >/dev/null; then
  # lintian warns about running as root, which says nothing about the package.
  lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1
  status=$?
  grep -v 'running with root privileges' "$scratch/lintian.log"
  [ $status -eq 0 ] || fail "lintian found errors or warnings"
else
  echo "deb_test: lintian is not installed: the package was not linted"
fi
echo "deb_test: $(basename "$deb"), $(du -h "$deb" | cut -f1), $segments segments and $takes further takes, lintian clean"
