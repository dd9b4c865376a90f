#!/usr/bin/env bash
# Makes the .deb from this build tree, unpacks it into a temporary root and
# checks what a desktop system would see: the binary answers --version and
# --help, and the desktop entry and metainfo validate where they landed.
set -euo pipefail
BUILD="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$BUILD" && cpack -G DEB -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/out/tallowick_*.deb)"
dpkg-deb -x "$deb" "$work/root"

fail() { echo "FAIL: $*"; exit 1; }
bin="$work/root/usr/bin/tallowick"
[[ -x "$bin" ]] || fail "no executable at usr/bin/tallowick"
version="$("$bin" --version)"
[[ "$version" == *"2.0.0-alpha.1"* ]] || fail "--version printed: $version"
help="$("$bin" --help)"
for word in --data-dir --headless --version --help TALLOWICK_DATA_DIR TALLOWICK_API_TOKEN TALLOWICK_API_LAN \
  TALLOWICK_ADVERTISE_HOST; do
  [[ "$help" == *"$word"* ]] || fail "--help does not mention $word"
done

desktop-file-validate "$work/root/usr/share/applications/tallowick.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/io.github.tallowick.Tallowick.metainfo.xml" >/dev/null
for size in 16 24 32 48 64 128 256 512; do
  [[ -s "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/tallowick.png" ]] || fail "no ${size}px icon"
done
[[ -s "$work/root/usr/share/man/man1/tallowick.1" ]] || fail "no man page"
unit="$work/root/usr/lib/systemd/user/tallowick-node.service"
grep -qx 'ExecStart=/usr/bin/tallowick --headless' "$unit" || fail "unit does not start /usr/bin/tallowick --headless"
grep -qx 'Restart=on-failure' "$unit" || fail "unit does not restart on failure"

depends="$(dpkg-deb -f "$deb" Depends)"
for dep in libqt6widgets6 libsqlite3 gstreamer1.0-plugins-good fonts-inter; do
  [[ "$depends" == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done
echo "package ok: $(basename "$deb")"
