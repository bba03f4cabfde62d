#!/usr/bin/env bash
# The sysop's install: builds the Debian package from the release preset (the `package`
# workflow) and checks it as a sysop would get it: dpkg-deb lists the program, the man page
# and the docs; the program unpacked into a scratch folder runs --version and --help; the man
# page renders with no warning; lintian finds no error; and `cmake --install --strip` gives a
# stripped program. Needs dpkg-dev, file, man-db and lintian (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for program in dpkg-deb dpkg-shlibdeps file man lintian; do
  command -v "$program" >/dev/null || fail "$program is missing (scripts/setup.sh installs it)"
done

version=$(sed -n 's/^project(wallnote VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"
arch=$(dpkg --print-architecture)

rm -f build/release/wallnote_*.deb
cmake --workflow --preset package
deb="build/release/wallnote_${version}_${arch}.deb"
[ -f "$deb" ] || fail "the package is not $deb: $(ls build/release/*.deb 2>/dev/null)"

listing=$(dpkg-deb -c "$deb")
for path in ./usr/bin/wallnote ./usr/share/man/man1/wallnote.1.gz ./usr/share/doc/wallnote/README.md \
  ./usr/share/doc/wallnote/interbbs-mail.md ./usr/share/doc/wallnote/copyright \
  ./usr/share/doc/wallnote/changelog.gz ./usr/share/doc/wallnote/examples/wallnote.cfg \
  ./usr/share/doc/wallnote/examples/wnote.dat ./usr/share/doc/wallnote/examples/mail/door-settings.sh \
  ./usr/share/doc/wallnote/examples/mail/node.sh ./usr/share/doc/wallnote/examples/mail/received.sh \
  ./usr/share/doc/wallnote/examples/mail/scan.sh ./usr/share/doc/wallnote/examples/mail/wallnote-scan.service \
  ./usr/share/doc/wallnote/examples/mail/wallnote-scan.timer; do
  grep -qE " ${path//./\\.}\$" <<<"$listing" || fail "dpkg-deb -c does not list $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libncursesw6 libtelnet2 libstdc++6; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
program="$scratch/root/usr/bin/wallnote"
[ "$("$program" --version)" = "wallnote $version" ] || fail "--version says \"$("$program" --version)\""
"$program" --help | grep -q "^usage: wallnote CONFIG-FILE" || fail "--help shows no usage"
"$program" --help | grep -q "connect:ADDRESS:PORT" || fail "--help does not name the connect: line"
file "$program" | grep -q ", stripped" || fail "the packaged program is not stripped: $(file "$program")"

warnings=$(MANWIDTH=80 man --warnings -l "$scratch/root/usr/share/man/man1/wallnote.1.gz" 2>&1 >"$scratch/man.txt")
[ -z "$warnings" ] || fail "man warns: $warnings"
for heading in SYNOPSIS OPTIONS ENVIRONMENT FILES "EXIT STATUS"; do
  grep -q "^$heading" "$scratch/man.txt" || fail "the man page has no $heading"
done
grep -q "wallnote $version" "$scratch/man.txt" || fail "the man page does not name version $version"

lintian_output=$(lintian "$deb" 2>&1 || true)
if grep -q '^E: ' <<<"$lintian_output"; then
  fail "lintian reports errors: $lintian_output"
fi
echo "lintian: ${lintian_output:-no tags}"

cmake --install build/release --prefix "$scratch/prefix" --strip >/dev/null
file "$scratch/prefix/bin/wallnote" | grep -q ", stripped" || fail "cmake --install --strip left symbols"
[ -f "$scratch/prefix/share/man/man1/wallnote.1.gz" ] || fail "cmake --install put no man page"
[ -f "$scratch/prefix/share/doc/wallnote/interbbs-mail.md" ] || fail "cmake --install put no docs"

echo "PASS: $deb"
