#!/usr/bin/env bash
# Installation and the Debian package: an install into a staging folder holds
# every file, the desktop entry and the metainfo pass their validators, and
# the .deb built by CPack holds the same files with the Qt 6 dependencies.
set -euo pipefail
build="${KREL_BUILD_ROOT:-build}/ci-package"
stage=$build/stage
id=invalid.krel.Krel
timing_id=invalid.krel.KrelTiming
# The version that the project() call of CMakeLists.txt declares.
version=$(sed -n 's/^project(Krel VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "50-package: no version in CMakeLists.txt's project()" >&2; exit 1; }

fail() { echo "50-package: $*" >&2; exit 1; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DKREL_WERROR=ON -DKREL_BUILD_GUI=ON -DKREL_BUILD_TESTS=OFF -DKREL_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "${KREL_JOBS:-2}"

rm -rf "$stage"
DESTDIR="$(realpath -m "$stage")" cmake --install "$build" >/dev/null
# Asked of the fresh install, not of bin/, where an old build may linger.
[ -x "$stage/usr/bin/krel" ] ||
  fail "the window program krel was not built or installed (is ui/CMakeLists.txt there, and Qt 6 Widgets found?); the package needs it"
[ -x "$stage/usr/bin/krel-timing" ] ||
  fail "the timing window krel-timing was not built or installed (is timing/CMakeLists.txt there?); the package needs it"

expected=(
  usr/bin/krel
  usr/bin/krel-cli
  usr/libexec/krel/krel-cli-media
  usr/bin/krel-timing
  usr/share/applications/krel.desktop
  usr/share/applications/krel-timing.desktop
  "usr/share/metainfo/$id.metainfo.xml"
  "usr/share/metainfo/$timing_id.metainfo.xml"
  usr/share/icons/hicolor/scalable/apps/krel.svg
  usr/share/man/man1/krel.1.gz
  usr/share/man/man1/krel-cli.1.gz
  usr/share/man/man1/krel-timing.1.gz
  usr/share/doc/krel/LICENSE
  usr/share/doc/krel/copyright
)
for size in 16 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/krel.png")
done

# Exactly the expected files, so a stray or a missing one shows by name.
printf '%s\n' "${expected[@]}" | sort >"$build/expected-files"
(cd "$stage" && find . -type f -printf '%P\n' | sort) >"$build/staged-files"
diff -u "$build/expected-files" "$build/staged-files" ||
  fail "the staged install differs from the expected files (- missing, + unexpected)"

for size in 16 24 32 48 64 128 256; do
  png="$stage/usr/share/icons/hicolor/${size}x${size}/apps/krel.png"
  file -b "$png" | grep -q "^PNG image data, $size x $size," ||
    fail "$png is not a $size x $size PNG: $(file -b "$png")"
done
[ -x "$stage/usr/bin/krel" ] && [ -x "$stage/usr/bin/krel-cli" ] && [ -x "$stage/usr/bin/krel-timing" ] ||
  fail "a staged program is not executable"
said=$("$stage/usr/bin/krel-cli" --version)
[ "$said" = "krel-cli $version" ] || fail "the staged krel-cli says '$said', not 'krel-cli $version'"

desktop-file-validate "$stage/usr/share/applications/krel.desktop"
desktop-file-validate "$stage/usr/share/applications/krel-timing.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$timing_id.metainfo.xml"
grep -qx 'Categories=AudioVideo;Video;' "$stage/usr/share/applications/krel.desktop" ||
  fail "the desktop entry does not list Categories=AudioVideo;Video;"
grep -q '^Exec=krel$' "$stage/usr/share/applications/krel.desktop" ||
  fail "the desktop entry must start krel with no file argument"
! grep -q '^MimeType=' "$stage/usr/share/applications/krel.desktop" ||
  fail "the desktop entry must not claim file types: the program takes no file"
# krel-timing takes the file to open, for "Open with", of the subtitle types.
timing_desktop=$stage/usr/share/applications/krel-timing.desktop
grep -qx 'Categories=AudioVideo;Video;' "$timing_desktop" ||
  fail "krel-timing's desktop entry does not list Categories=AudioVideo;Video;"
grep -q '^Exec=krel-timing %f$' "$timing_desktop" || fail "krel-timing's desktop entry must start it with %f"
grep -qx 'MimeType=text/x-microdvd;application/x-subrip;' "$timing_desktop" ||
  fail "krel-timing's desktop entry must declare the MicroDVD and SubRip types"

# The manual pages format without a warning.
for page in krel krel-cli krel-timing; do
  warnings=$(zcat "$stage/usr/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "the manual page $page.1 has formatting warnings: $warnings"
done

rm -rf "$build/packages"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/packages" >/dev/null
debs=("$build"/packages/krel_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no krel_${version}_*.deb in $build/packages"
deb=${debs[0]}
echo "50-package: built $deb"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"

# The package holds the same files as the staged install.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$build/deb-files"
diff -u "$build/expected-files" "$build/deb-files" ||
  fail "the package's files differ from the expected files (- missing, + unexpected)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = krel ] || fail "the package is called '$(field Package)', not krel"
[ "$(field Version)" = "$version" ] || fail "the package version is '$(field Version)', not $version"
[ "$(field Section)" = video ] || fail "the package section is '$(field Section)', not video"
[ -n "$(field Maintainer)" ] || fail "the package names no maintainer"
depends=$(field Depends)
# Each Qt library that krel loads directly (libQt6Gui.so.6 comes from
# libqt6gui6), the C and C++ runtimes, and the platform plugins.
needed=(libc6 libstdc++6 qt6-qpa-plugins)
for lib in $(objdump -p "$stage/usr/bin/krel" "$stage/usr/bin/krel-timing" | awk '$1 == "NEEDED" && $2 ~ /^libQt6/ { print $2 }'); do
  module=${lib#libQt6}
  module=${module%%.so*}
  needed+=("libqt6${module,,}6")
done
[[ " ${needed[*]} " == *" libqt6widgets6 "* ]] || fail "krel does not link Qt 6 Widgets"
# The media libraries that align's films are read with (FFmpeg's and WebRTC's,
# libavformat.so.59 from libavformat59 and so on), by krel-cli-media alone.
objdump -p "$stage/usr/bin/krel-cli" | awk '$1 == "NEEDED"' | grep -qE 'lib(av|swresample|webrtc)' &&
  fail "krel-cli loads a media library at its start"
for lib in $(objdump -p "$stage/usr/libexec/krel/krel-cli-media" |
             awk '$1 == "NEEDED" && $2 ~ /^lib(av|swresample|webrtc)/ { print $2 }'); do
  name=${lib%%.so.*}
  needed+=("${name//_/-}${lib##*.so.}")
done
depend_names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
for dep in "${needed[@]}"; do
  grep -qxF "$dep" <<<"$depend_names" || fail "the package does not depend on $dep: Depends: $depends"
done

# The programs run from the unpacked package, and apt can resolve every
# dependency on this Debian (a simulation: nothing is installed).
rm -rf "$build/unpacked"
dpkg-deb -x "$deb" "$build/unpacked"
[ "$("$build/unpacked/usr/bin/krel-cli" --version)" = "krel-cli $version" ] ||
  fail "krel-cli from the package does not run"
[ "$("$build/unpacked/usr/libexec/krel/krel-cli-media" --version)" = "krel-cli $version" ] ||
  fail "krel-cli-media from the package does not run"
for window in krel krel-timing; do
  ! ldd "$build/unpacked/usr/bin/$window" | grep -q 'not found' || fail "$window from the package misses a library"
done
apt-get install --simulate -q "$(realpath "$deb")" >"$build/apt-simulation" 2>&1 ||
  { cat "$build/apt-simulation" >&2; fail "apt-get cannot resolve the package's dependencies"; }
echo "50-package: $deb installs with Depends: $depends"
