#!/usr/bin/env bash
# The sysop's install: builds the Debian package from the release preset (the `package`
# workflow) and checks it as a sysop would get it: dpkg-deb lists the program, the man page
# and the docs; the program unpacked into a scratch folder runs --version and --help; the man
# page renders with no warning; `lintian --pedantic` finds no error and no missing hardening,
# and hardening-check finds every hardening feature that Debian's flags ask for. Then the
# install without a package, the README's commands as written in a fresh copy of the
# sources (with --prefix a scratch folder), gives a stripped program, the man page and the
# docs. Needs dpkg-dev, file, man-db, lintian and devscripts (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for program in dpkg-deb dpkg-shlibdeps dpkg-buildflags file man lintian hardening-check objdump tar; do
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
  ./usr/share/doc/wallnote/developers.md ./usr/share/doc/wallnote/interbbs-mail.md \
  ./usr/share/doc/wallnote/copyright \
  ./usr/share/doc/wallnote/changelog.gz ./usr/share/doc/wallnote/examples/wallnote.cfg \
  ./usr/share/doc/wallnote/examples/wallnote.ini \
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
# taken whole first: grep -q leaves a pipe early, and a help longer than one write would end
# with SIGPIPE, which pipefail counts as a failure
help=$("$program" --help)
grep -q "^usage: wallnote CONFIG-FILE" <<<"$help" || fail "--help shows no usage"
grep -q "connect:ADDRESS:PORT" <<<"$help" || fail "--help does not name the connect: line"
grep -q "^  max_posts = 1-100" <<<"$help" || fail "--help does not list the settings file's keys"
file "$program" | grep -q ", stripped" || fail "the packaged program is not stripped: $(file "$program")"

warnings=$(MANWIDTH=80 man --warnings -l "$scratch/root/usr/share/man/man1/wallnote.1.gz" 2>&1 >"$scratch/man.txt")
[ -z "$warnings" ] || fail "man warns: $warnings"
for heading in SYNOPSIS OPTIONS "SETTINGS FILE" ENVIRONMENT FILES "EXIT STATUS"; do
  grep -q "^$heading" "$scratch/man.txt" || fail "the man page has no $heading"
done
grep -q "wallnote $version" "$scratch/man.txt" || fail "the man page does not name version $version"

# Every tag, the informational ones included; an error fails, and so does a tag that says a
# hardening feature is missing or a section that Debian strips was left.
lintian_output=$(lintian --pedantic --display-info "$deb" 2>&1 | grep -v '^running with root privileges' || true)
echo "lintian: ${lintian_output:-no tags}"
if grep -q '^E: ' <<<"$lintian_output"; then
  fail "lintian reports errors: $lintian_output"
fi
if grep -qE '^.: [^ ]+: (hardening-|binary-has-unneeded-section)' <<<"$lintian_output"; then
  fail "lintian finds the program built or stripped otherwise than Debian's own: $lintian_output"
fi
objdump -h "$program" | grep -qE ' \.comment( |$)' && fail "the packaged program keeps its .comment section"

# hardening-check asks for control-flow protection even where Debian's flags (bookworm's)
# do not build it; it is asked for only when they do.
hardening_options=()
grep -q -- "-fcf-protection" <<<"$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)" ||
  hardening_options+=(--nocfprotection)
hardening=$(hardening-check "${hardening_options[@]}" "$program" 2>&1) ||
  fail "hardening-check finds a hardening feature missing: $hardening"
echo "$hardening"

# Without a package, as the README says: its build and install commands, as written, in a
# copy of the sources with no build in it yet, installing into a scratch prefix.
build_commands='cmake --preset release && cmake --build --preset release --target wallnote'
install_command='cmake --install build/release --strip'
for command in "$build_commands" "$install_command"; do
  grep -qF "\`$command\`" README.md || fail "the README does not say \`$command\`"
done
mkdir "$scratch/source"
tar --exclude=./build --exclude=./.git -cf - . | tar -C "$scratch/source" -xf -
(cd "$scratch/source" && eval "$build_commands" && $install_command --prefix "$scratch/prefix") \
  > "$scratch/install.txt" 2>&1 || fail "the README's build and install failed: $(tail -n 5 "$scratch/install.txt")"
file "$scratch/prefix/bin/wallnote" | grep -q ", stripped" || fail "cmake --install --strip left symbols"
objdump -h "$scratch/prefix/bin/wallnote" | grep -qE ' \.comment( |$)' && fail "cmake --install --strip left the .comment section"
[ "$("$scratch/prefix/bin/wallnote" --version)" = "wallnote $version" ] || fail "the installed program's --version is wrong"
[ -f "$scratch/prefix/share/man/man1/wallnote.1.gz" ] || fail "cmake --install put no man page"
[ -f "$scratch/prefix/share/doc/wallnote/interbbs-mail.md" ] || fail "cmake --install put no docs"
[ -f "$scratch/prefix/share/doc/wallnote/developers.md" ] || fail "cmake --install put no developers' document"

echo "PASS: $deb"
