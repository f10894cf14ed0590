#!/usr/bin/env bash
# Reads the built .deb back with Debian's own tools, unpacks it into a
# temporary root and runs the unpacked tool from there.
#   check_package.sh DEB SOURCE_DIR
set -euo pipefail
deb=$1 src=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "no package $deb"

contents=$(dpkg-deb --contents "$deb")
for f in ./opt/lmq472x-toolbox/LMQ472xToolBox ./opt/lmq472x-toolbox/LMQ472xToolBox.install \
         ./opt/lmq472x-toolbox/res/file/lmq472x_pinout.json ./opt/lmq472x-toolbox/res/image/logo.ico \
         ./usr/bin/lmq472x-toolbox ./usr/bin/lmq-demo-boards ./usr/bin/lmq-sim-rf-board \
         ./usr/bin/lmq-sim-rssi-board ./usr/bin/lmq-sim-dfu-device ./usr/bin/lmq-pinout-pack \
         ./usr/bin/lmq-pinout-export ./usr/bin/lmq-rf ./usr/bin/lmq-rssi ./usr/bin/lmq472x-dfu \
         ./opt/lmq472x-toolbox/res/file/LMQ472xDfu \
         "./opt/lmq472x-toolbox/res/file/Lmq472x tool box user's guide.pdf" \
         "./opt/lmq472x-toolbox/res/file/LMQ472x 工具箱用户指南.pdf" \
         "./opt/lmq472x-toolbox/res/file/LMQ4720 RF测试固件.zip" \
         "./opt/lmq472x-toolbox/res/file/LMQ4720 RSSI VIEWER测试固件.zip" \
         ./usr/share/applications/lmq472x-toolbox.desktop \
         ./usr/share/icons/hicolor/16x16/apps/lmq472x-toolbox.png \
         ./usr/share/icons/hicolor/256x256/apps/lmq472x-toolbox.png \
         ./usr/share/icons/hicolor/scalable/apps/lmq472x-toolbox.svg \
         ./usr/lib/udev/rules.d/70-lmq472x-toolbox.rules \
         ./usr/share/doc/lmq472x-toolbox/copyright ./usr/share/doc/lmq472x-toolbox/changelog.gz; do
  grep -qF " $f" <<<"$contents" || fail "$f missing from the package"
done
grep -q "^-rwxr-xr-x.* ./opt/lmq472x-toolbox/res/file/LMQ472xDfu$" <<<"$contents" || fail "downloader not executable"

depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt5widgets5 libhidapi-hidraw0 libquazip5; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

lintian --fail-on warning --suppress-tags bad-distribution-in-changes-file "$deb" || fail "lintian"

# Every program in /usr/bin has its manual page, which man renders without
# a warning.
programs=$(sed -n 's|.* \./usr/bin/\([^ ]*\).*|\1|p' <<<"$contents")
[ "$(wc -l <<<"$programs")" -ge 9 ] || fail "programs in /usr/bin: $programs"
for p in $programs; do
  grep -qF " ./usr/share/man/man1/$p.1.gz" <<<"$contents" || fail "no manual page for $p"
done
for f in lmq-rf lmq-rssi lmq-pinout-export lmq-pinout-pack lmq472x-dfu; do
  grep -qF " ./usr/share/bash-completion/completions/$f" <<<"$contents" || fail "no completion for $f"
done

# The maintainer scripts load the udev rule and apply it to the boards
# plugged in now; removal unloads it.
ctrl=$(mktemp -d)
dpkg-deb --control "$deb" "$ctrl/DEBIAN"
grep -q '^ *udevadm control --reload-rules' "$ctrl/DEBIAN/postinst" || fail "postinst does not reload udev rules"
grep -q '^ *udevadm trigger --subsystem-match=hidraw' "$ctrl/DEBIAN/postinst" || fail "postinst does not trigger hidraw"
grep -q '^ *udevadm control --reload-rules' "$ctrl/DEBIAN/postrm" || fail "postrm does not reload udev rules"
for script in postinst postrm; do
  sh -n "$ctrl/DEBIAN/$script" || fail "$script is not valid sh"
done
rm -rf "$ctrl"

tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
dpkg -x "$deb" "$tmp/root"
desktop-file-validate "$tmp/root/usr/share/applications/lmq472x-toolbox.desktop" || fail "desktop entry"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$tmp/root/usr/share/applications/lmq472x-toolbox.desktop")
[ -n "$wm_class" ] || fail "desktop entry has no StartupWMClass"
grep -q 'ATTRS{idVendor}=="046d", ATTRS{idProduct}=="c077", TAG+="uaccess"' \
  "$tmp/root/usr/lib/udev/rules.d/70-lmq472x-toolbox.rules" || fail "udev rule"

version=$("$tmp/root/opt/lmq472x-toolbox/LMQ472xToolBox" --version)
[ "$version" = "LMQ472xToolBox 0.0.017" ] || fail "--version printed '$version'"

# Each unpacked program answers --version without a display (links into
# /opt are followed inside the unpacked tree).
mkdir -p "$tmp/vhome"
for p in $programs; do
  exe="$tmp/root/usr/bin/$p"
  [ -L "$exe" ] && exe="$tmp/root$(readlink "$exe")"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$tmp/vhome" XDG_DATA_HOME= "$exe" --version) \
    || fail "$p --version failed"
  [[ "$out" == *" 0.0.017" ]] || fail "$p --version printed '$out'"
  page="$tmp/root/usr/share/man/man1/$p.1.gz"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man $p failed"
  [ -z "$warnings" ] || fail "man $p warns: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES FILES "SEE ALSO"; do
    grep -q "^$section\$" <<<"$text" || fail "man $p lacks $section"
  done
  grep -qE "^ *$p +- " <<<"$text" || fail "man $p names another program"
done
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$tmp/root/usr/share/man/man1/lmq-rf.1.gz" 2>/dev/null | grep -q 'schema' \
  || fail "man lmq-rf does not describe the JSON records"

# The completions load into bash and complete as documented.
for f in "$tmp"/root/usr/share/bash-completion/completions/*; do
  bash -c 'source "$1" && complete -p "$(basename "$1")" >/dev/null' _ "$f" || fail "completion $f does not load"
done
phys=$(bash -c 'source "$1"; COMP_WORDS=(lmq-rf tx --phy ""); COMP_CWORD=3; _lmq_rf; echo "${COMPREPLY[*]}"' _ \
  "$tmp/root/usr/share/bash-completion/completions/lmq-rf")
[ "$phys" = "1M 2M S8 S2" ] || fail "lmq-rf --phy completes to '$phys'"

# The downloader on PATH is a link to the copy the export packs; its help and
# version need no display.
[ "$(readlink "$tmp/root/usr/bin/lmq472x-dfu")" = /opt/lmq472x-toolbox/res/file/LMQ472xDfu ] || fail "lmq472x-dfu link"
dfu_version=$(env -u DISPLAY -u QT_QPA_PLATFORM "$tmp/root/opt/lmq472x-toolbox/res/file/LMQ472xDfu" --version)
[ "$dfu_version" = "LMQ472xDfu 0.0.017" ] || fail "downloader --version printed '$dfu_version'"

# The pinout export is linked from /usr/bin and finds the pin library
# installed beside it.
if [ -L "$tmp/root/usr/bin/lmq-pinout-export" ]; then
  [ "$(readlink "$tmp/root/usr/bin/lmq-pinout-export")" = /opt/lmq472x-toolbox/lmq-pinout-export ] || fail "lmq-pinout-export link"
  printf 'PIN_CHIP_TYPE=0\n' >"$tmp/p.ini"
  (cd "$tmp" && QT_QPA_PLATFORM= "$tmp/root/opt/lmq472x-toolbox/lmq-pinout-export" p.ini --overlay b.overlay --png c.png) \
    || fail "lmq-pinout-export did not run from the package"
  grep -q 'pin-controller@40030000' "$tmp/b.overlay" && [ -s "$tmp/c.png" ] || fail "lmq-pinout-export wrote nothing"
fi

# A read-only installation and a home folder whose path has blanks, Chinese
# and shell syntax in it.
chmod -R a-w "$tmp/root/opt"
home="$tmp/home dir/用户 \$(touch x)"
mkdir -p "$home"
# The tool must use the X server, whatever the test environment says.
unset QT_QPA_PLATFORM
HOME="$home" XDG_DATA_HOME= xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  "$1" & pid=$!
  # Let the deferred start-up finish, as a person would, then close.
  sleep 2
  /usr/bin/python3 "$2" "LMQ472xToolBox" 60 --print-class >"$3" || { echo "no window appeared" >&2; kill $pid; exit 1; }
  for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "still running 30 s after the close" >&2; kill -9 $pid; exit 1; fi
  wait $pid; rc=$?
  [ $rc -eq 0 ] || echo "the tool exited with $rc" >&2
  exit $rc' _ "$tmp/root/usr/bin/lmq472x-toolbox" "$src/tools/close_window/close_window.py" "$tmp/wm_class" \
  || fail "the tool did not start and close cleanly"
# The desktop groups the window under its entry by the window's class.
[ "$(cat "$tmp/wm_class")" = "$wm_class" ] || fail "window class '$(cat "$tmp/wm_class")' is not StartupWMClass '$wm_class'"
data="$home/.local/share/LMQ472xToolBox"
settings="$data/LMQ472xToolBox_config.temp"; [ -f "$settings" ] || settings=
[ -n "$settings" ] || { ls -la "$data"; fail "no settings file in $data"; }
[ "$(wc -l <"$settings")" -ge 54 ] || fail "settings file $settings is short"
[ ! -e "$home/x" ] && [ ! -e x ] || fail "the home path was run as a command"
echo "package OK: $deb"
