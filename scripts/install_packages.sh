#!/usr/bin/env bash
# Installs those of the given Debian packages that are not installed yet (with sudo when not
# run as root), waiting for another apt run to finish. Used by setup_program.sh and setup.sh.
set -euo pipefail

missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run (a second set-up, an unattended upgrade) holds apt's locks for a while; this
# one waits up to ten minutes for them instead of failing. The install waits for dpkg's lock
# with apt's own setting; the update, which that setting does not cover, is tried again while
# the package lists are locked.
lock_wait_s=600
lock_end=$((SECONDS + lock_wait_s))
until update_output=$("${sudo[@]}" env LC_ALL=C apt-get update 2>&1); do
  if ! grep -q "Could not get lock" <<<"$update_output" || [ $SECONDS -ge $lock_end ]; then
    echo "$update_output" >&2
    exit 1
  fi
  echo "apt-get update: the package lists are locked by another apt run; trying again" >&2
  sleep 5
done
echo "$update_output"
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=$lock_wait_s install -y --no-install-recommends "${missing[@]}"
