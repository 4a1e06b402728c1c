#!/usr/bin/env bash
# package_test.sh BUILD CPACK: builds the .deb from BUILD's install rules into
# a temporary folder, unpacks it into a temporary root and runs what it holds.
set -euo pipefail
build=$1
cpack=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tillgrove-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Packaging runs beside the other tests, from the same build tree: it must
# not build anything there, or it relinks programs they are running.
touch "$work/before-cpack"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not build the package"; }
built=$(find "$build" -path "$work" -prune -o -type f \( -name '*.o' -o -perm -u+x \) \
          -newer "$work/before-cpack" -print -quit)
[ -z "$built" ] || fail "packaging built files in the build tree others run from: $built"
deb=$(ls "$work"/out/*.deb)

# Its dependencies are Debian's runtime libraries, none of the -dev packages.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libopenal1 libgles2 libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q -- "-dev" <<<"$depends" && fail "Depends names a development package: $depends"

root="$work/root"
dpkg -x "$deb" "$root"
program="$root/usr/games/tillgrove"
[ -x "$program" ] || fail "no program at /usr/games/tillgrove"
for f in usr/share/tillgrove/assets/fonts/ui.ttf \
         usr/share/doc/tillgrove/copyright \
         usr/share/doc/tillgrove/changelog.gz \
         usr/share/man/man6/tillgrove.6.gz \
         usr/share/applications/com.brenwick.Tillgrove.desktop \
         usr/share/metainfo/com.brenwick.Tillgrove.metainfo.xml \
         usr/share/icons/hicolor/256x256/apps/com.brenwick.Tillgrove.png; do
  [ -s "$root/$f" ] || fail "the package lacks /$f"
done
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$root/usr/share/applications/com.brenwick.Tillgrove.desktop"
fi
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net --pedantic --explain \
    "$root/usr/share/metainfo/com.brenwick.Tillgrove.metainfo.xml" > "$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "the AppStream data does not validate"; }
fi

# Debian's own checks of a package find nothing to say: its copyright, its
# changelog and manual page, where a game's program goes, its description.
if command -v lintian > /dev/null; then
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian finds fault with the package"; }
  grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian warns about the package"
fi

# Headless, to the main menu.
out=$(printf 'frames 2\nprint mode\n' |
  "$program" --headless --script - --storage "$work/storage" --clock 1700000000 --seed 1)
grep -qx "mode 3" <<<"$out" || fail "the installed program did not reach the main menu: $out"

# The window, with no --assets: the pack is found beside the program's folder.
if command -v xvfb-run > /dev/null; then
  printf 'frames 3\nprint mode\n' > "$work/window.script"
  ALSOFT_DRIVERS=null xvfb-run -a -s '-screen 0 1280x800x24' "$program" --window 320x192 \
    --storage "$work/storage" --old-storage "$work/old" --script "$work/window.script" \
    > "$work/window.out" 2> "$work/window.err" ||
    { cat "$work/window.out" "$work/window.err"; fail "the installed window did not run"; }
  grep -q "No asset pack" "$work/window.err" && { cat "$work/window.err"; fail "no asset pack found"; }
  grep -qx "mode 3" "$work/window.out" || fail "the window did not show the main menu"
fi
echo "package ok: $(basename "$deb"), Depends: $depends"
