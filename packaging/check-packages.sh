#!/usr/bin/env bash
# Builds the two Debian packages of a finished build and checks them: lintian finds no error,
# every program and unit is in its package, apt can satisfy their dependencies, an unpacked
# (throwaway) root lists no missing library for any program, the pupil PC's units are valid
# and can be enabled and disabled under a temporary systemd root, and the packages installed
# with dpkg work from their installed paths (tests/installed-classroom.sh).
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d /tmp/varnel-packages.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The compression and lintian take every core they get for most of a minute: at a low priority
# they take only what the tests running beside them leave.
lowPriority() { nice -n 10 "$@"; }

if ! (cd "$build" && lowPriority cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"; exit 1
fi
client=$(ls "$work"/out/varnel-client_*.deb)
master=$(ls "$work"/out/varnel-master_*.deb)
echo "built: $(basename "$client") $(basename "$master")"

echo "lintian:"
lowPriority lintian --fail-on error --display-info --suppress-tags-from-file /dev/null "$client" "$master" | tee "$work/lintian.log" \
  || { echo "lintian found errors"; exit 1; }
# Every program is built with Debian's hardening flags.
if grep -E ' hardening-' "$work/lintian.log"; then echo "lintian finds programs built without hardening"; exit 1; fi

require_files() {
  local deb=$1; shift
  local list; list=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for file; do
    grep -qx "./$file" <<<"$list" || { echo "$(basename "$deb") lacks $file"; exit 1; }
  done
}
require_files "$client" usr/lib/varnel/client/{VarnelClient,VarnelKiosk,VarnelStart,VNFireWallService,PktWarden,VarnelSessionService} \
  lib/systemd/system/{PktWarden,VarnelFirewallService,VarnelSessionService}.service \
  usr/share/varnel/client/help/programmanmeldung.html \
  usr/share/doc/varnel-client/{copyright,changelog.gz,README.md.gz}
require_files "$master" usr/lib/varnel/master/VarnelMaster usr/bin/VarnelMaster usr/bin/varnel-sign \
  usr/lib/varnel/master/agent/VarnelClient usr/share/varnel/master/help/inhalt.html \
  usr/share/applications/varnel-master.desktop usr/share/icons/hicolor/scalable/apps/varnel-master.svg \
  usr/share/man/man1/{VarnelMaster,varnel-sign}.1.gz \
  usr/share/doc/varnel-master/{copyright,changelog.gz,README.md.gz}
for script in postinst prerm postrm; do
  dpkg-deb -I "$client" "$script" | sh -n || { echo "varnel-client's $script is not valid shell"; exit 1; }
done
for script in postinst postrm; do
  dpkg-deb -I "$master" "$script" | sh -n || { echo "varnel-master's $script is not valid shell"; exit 1; }
done
# Debian's convention: a manual page for every command on the PATH.
if grep -E ' (no-manual-page|manpage-)' "$work/lintian.log"; then echo "lintian misses or finds fault with a manual page"; exit 1; fi

# What `apt install ./<file>.deb` would do: every dependency can be had.
apt-get install --simulate --no-install-recommends "$client" "$master" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }

# A throwaway root with both packages unpacked: every program finds every library.
root=$work/root
for deb in "$client" "$master"; do dpkg-deb -x "$deb" "$root"; done
programs=0
while IFS= read -r -d '' program; do
  [ "$(head -c 4 "$program" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
  programs=$((programs + 1))
  if ldd "$program" | grep -q "not found"; then
    echo "missing libraries of ${program#"$root"}:"; ldd "$program" | grep "not found"; exit 1
  fi
done < <(find "$root" -type f -perm -u+x -print0)
# VarnelClient, VarnelKiosk, VarnelStart, VNFireWallService, PktWarden, VarnelSessionService, VarnelMaster,
# and in the master package varnel-sign and the agent for "Upload".
[ "$programs" -eq 9 ] || { echo "expected 9 programs in the packages, found $programs"; exit 1; }

# The pupil PC's units under a temporary systemd root: valid (their programs there), enabled by
# the targets they name, and disabled again.
mkdir -p "$root/usr/lib/systemd"
cp -a /lib/systemd/system "$root/lib/systemd/" 2>/dev/null || true
cp -an /lib/systemd/system/. "$root/lib/systemd/system/"
units=(PktWarden.service VarnelFirewallService.service VarnelSessionService.service)
systemd-analyze verify --root="$root" "${units[@]}"
systemctl --root="$root" enable "${units[@]}" 2>/dev/null
for wanted in multi-user.target.wants/PktWarden.service multi-user.target.wants/VarnelFirewallService.service \
              graphical.target.wants/VarnelSessionService.service; do
  [ -L "$root/etc/systemd/system/$wanted" ] || { echo "enabling made no $wanted"; exit 1; }
done
systemctl --root="$root" disable "${units[@]}" 2>/dev/null
if find "$root/etc/systemd/system" -name 'Varnel*' -o -name 'PktWarden*' | grep -q .; then
  echo "disabling left links behind"; exit 1
fi
echo "packages checked: $programs programs, ${#units[@]} units"

# The packages installed, upgraded, removed and purged in a throwaway copy of this system.
"$(dirname "$0")/tests/installed-classroom.sh" "$client" "$master" "$(dirname "$0")/../platform/testing/private-display.sh"
