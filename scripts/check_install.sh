#!/usr/bin/env bash
# Checks the product as it is installed, from a build folder (build-asan by default, as
# scripts/test.sh leaves it):
#   1. `cmake --install` into a temporary root (prefix /usr below it);
#   2. the desktop's files there pass their own validators: desktop-file-validate on each
#      entry, appstreamcli on the metainfo (no network), xmllint and update-mime-database on
#      the MIME package, whose magic must tell a show file;
#   3. the installed corva and kdplayer, started from that root with a bare environment (the
#      build folder on no path, another working folder), find their library, helpers and help
#      (corva --version marks a part it cannot find), and no installed file names the build
#      folder in its RPATH;
#   4. the Debian package (`cpack -G DEB`) passes lintian without errors (its warnings are
#      shown), and unpacked into a clean root and removed again by its own file list leaves
#      nothing behind.
# Exits non-zero at the first check that fails, saying which.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-asan}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

# 1. The installation.
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" \
    || { cat "$work/install.log"; fail "cmake --install failed"; }
usr=$root/usr
for program in corva kdplayer kdplayss CorvaScr Corvarun KDUNINST; do
    [ -x "$usr/bin/$program" ] || fail "bin/$program is not installed"
done
for helper in KdFLoad Corvachg; do
    [ -x "$usr/libexec/glimmora/$helper" ] || fail "libexec/glimmora/$helper is not installed"
done
[ -f "$usr/share/glimmora/help/index.htm" ] || fail "the help pages are not installed"

# 2. The desktop's files.
for entry in "$usr"/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
done
for metainfo in "$usr"/share/metainfo/*.xml; do
    appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 \
        || { cat "$work/appstream.log"; fail "appstreamcli validate: $metainfo"; }
done
mime=$usr/share/mime/packages/glimmora.xml
xmllint --noout "$mime" || fail "xmllint: $mime"
# The package joined to the system's, compiled as the desktop compiles it; a file of the
# storage engine must come out a show whatever its name.
mkdir -p "$work/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$mime" "$work/mime/packages/"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 \
    || { cat "$work/mime.log"; fail "update-mime-database refused $mime"; }
grep -q "application/x-glimmora-slideshow" "$work/mime/magic" \
    || fail "the compiled MIME database has no magic for shows"
grep -q "application/x-glimmora-album" "$work/mime/globs2" \
    || fail "the compiled MIME database has no album files"
for side in 16 22 24 32 48 64 128 256; do
    for icon in apps/glimmora apps/glimmora-player mimetypes/application-x-glimmora-album \
        mimetypes/application-x-glimmora-slideshow; do
        [ -f "$usr/share/icons/hicolor/${side}x$side/$icon.png" ] \
            || fail "icon ${side}x$side/$icon.png is not installed"
    done
done

# 3. The installed programs find their parts, the build folder nowhere in sight.
run_bare() {
    env -i -C / PATH=/usr/bin:/bin HOME="$work/home" GLIMMORA_HOME="$work/home" \
        GLIMMORA_DISPLAY=headless ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$@"
}
mkdir -p "$work/home"
status=0
run_bare "$usr/bin/corva" --version >"$work/version.txt" 2>&1 || status=$?
cat "$work/version.txt"
[ "$status" -eq 0 ] || fail "the installed corva does not find all its parts (exit $status)"
grep -q "(installed)" "$work/version.txt" || fail "the installed corva takes itself for a build"
if grep -F -- "$build" "$work/version.txt"; then
    fail "the installed corva takes parts from the build folder"
fi
status=0
run_bare "$usr/bin/kdplayer" --help >"$work/player.txt" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q "^usage: kdplayer" "$work/player.txt" \
    || { cat "$work/player.txt"; fail "the installed kdplayer does not start (exit $status)"; }
while IFS= read -r -d '' file; do
    if readelf -d "$file" 2>/dev/null | grep -E "RPATH|RUNPATH" | grep -F -- "$build"; then
        fail "$file looks for libraries in the build folder"
    fi
done < <(find "$usr/bin" "$usr/libexec" "$usr/lib" -type f -print0)

# 4. The package.
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) \
    || { tail -20 "$work/cpack.log"; fail "cpack -G DEB failed"; }
package=$(ls -t "$build"/glimmora_*.deb | head -1)
lintian --tag-display-limit 0 "$package" >"$work/lintian.txt" 2>&1 || true
grep -v "running with root privileges" "$work/lintian.txt" || true
if grep -q "^E: " "$work/lintian.txt"; then
    fail "lintian finds errors in $package"
fi
clean=$work/clean
mkdir -p "$clean"
dpkg-deb -x "$package" "$clean"
dpkg-deb -c "$package" | awk '{ print $NF }' | sed 's|^\./||; s|/$||' | grep -v '^$' \
    | sort -r >"$work/files.txt"
while IFS= read -r path; do
    if [ -d "$clean/$path" ] && [ ! -L "$clean/$path" ]; then
        rmdir "$clean/$path" 2>/dev/null || true
    else
        rm -f "$clean/$path"
    fi
done <"$work/files.txt"
left=$(find "$clean" -mindepth 1 | head -20)
[ -z "$left" ] || { echo "$left"; fail "removing the package's files leaves these behind"; }
echo "check_install: the installation, its desktop files and the package are sound"
