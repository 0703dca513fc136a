#!/usr/bin/env bash
# Makes the packages of a built tree (any architecture this machine has the
# libraries of, through multiarch) and checks their Depends against their
# programs' NEEDED entries: every library a program names comes from a
# package that Depends names. The gateway's package, for a headless box,
# loads no library of Qt's GUI or Widgets nor of a display, directly or
# through another library, and depends on none of their packages.
# Exit 77 (skipped) without dpkg-deb or readelf.
#
# check_depends.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"

for tool in dpkg-deb readelf cpack; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack did not make the packages"; }

# The multiarch folder of an ELF file's machine.
triplet_of() {
  case "$(readelf -h "$1" | sed -n 's/^ *Machine: *//p')" in
    *X86-64*) echo x86_64-linux-gnu ;;
    AArch64) echo aarch64-linux-gnu ;;
    ARM) echo arm-linux-gnueabihf ;;
    *) fail "$1: a machine without a multiarch folder here" ;;
  esac
}
needed_of() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
# The installed file of a library, looked up in the folders dpkg knows it by.
library_file() {
  local dir
  for dir in "/lib/$2" "/usr/lib/$2" /lib /usr/lib; do
    if [ -e "$dir/$1" ]; then echo "$dir/$1"; return; fi
  done
  fail "$1 ($2) is not installed here"
}
# The package that installed a file, without its architecture.
package_of_file() {
  local owner
  owner="$(dpkg-query -S "$1" 2>/dev/null | head -n1)" || true
  if [ -z "$owner" ]; then
    owner="$(dpkg-query -S "$(realpath "$1")" 2>/dev/null | head -n1)" || true
  fi
  [ -n "$owner" ] || fail "no package holds $1"
  owner="${owner%%: *}"
  echo "${owner%%:*}"
}
# The package names Depends lists, alternatives included, without versions.
depends_names() {
  dpkg-deb -f "$1" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/:.*//; s/^ *//; s/ *$//' | sed '/^$/d'
}

display='^lib(Qt6(Gui|Widgets|OpenGL|XcbQpa|WaylandClient)|X11|xcb|GL|EGL|GLX|OpenGL|fontconfig|freetype|wayland-)'
gui_packages='^(libqt6gui6|libqt6widgets6|libqt6opengl6|libx11-6|libxcb1|libgl1|libegl1|fonts-.*)$'

checked=0
for deb in "$work"/out/*_"$version"_*.deb; do
  name="$(dpkg-deb -f "$deb" Package)"
  root="$work/root-$name"
  dpkg-deb -x "$deb" "$root"
  depends_names "$deb" >"$work/$name.depends"
  for binary in "$root"/usr/bin/*; do
    program="$(basename "$binary")"
    triplet="$(triplet_of "$binary")"
    # Each NEEDED entry: its package is depended on.
    while read -r soname; do
      file="$(library_file "$soname" "$triplet")"
      owner="$(package_of_file "$file")"
      grep -qxF "$owner" "$work/$name.depends" ||
        fail "$name: $program needs $soname from $owner, which Depends does not name: $(dpkg-deb -f "$deb" Depends)"
      echo "$name: $program needs $soname ($owner)"
    done < <(needed_of "$binary")
    [ "$name" = tq7420-gateway ] || continue
    # The whole closure of the gateway's libraries, breadth first.
    queue=()
    while read -r soname; do queue+=("$soname"); done < <(needed_of "$binary")
    declare -A seen=()
    while [ "${#queue[@]}" -gt 0 ]; do
      soname="${queue[0]}"
      queue=("${queue[@]:1}")
      [ -z "${seen[$soname]:-}" ] || continue
      seen[$soname]=1
      if [[ "$soname" =~ $display ]]; then
        fail "$program loads $soname, a library of a display"
      fi
      file="$(library_file "$soname" "$triplet")"
      while read -r more; do queue+=("$more"); done < <(needed_of "$(realpath "$file")")
    done
    echo "$name: $program loads ${#seen[@]} libraries, none of a display"
    unset seen
  done
  if [ "$name" = tq7420-gateway ] && grep -Eq "$gui_packages" "$work/$name.depends"; then
    fail "tq7420-gateway depends on $(grep -E "$gui_packages" "$work/$name.depends" | tr '\n' ' ')"
  fi
  checked=$((checked + 1))
done
[ "$checked" -ge 1 ] || fail "no package of version $version"
grep -q . "$work/tq7420-gateway.depends" 2>/dev/null || echo "no gateway package in this build"
echo "$checked packages checked"
