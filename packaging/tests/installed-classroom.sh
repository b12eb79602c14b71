#!/usr/bin/env bash
# The packages as a school installs them: `installed-classroom.sh CLIENT.deb MASTER.deb` installs
# both with dpkg into a throwaway copy of this system (an overlay over / in a mount namespace of
# its own, entered with chroot; nothing of it reaches the real system) and runs the road from the
# installed paths: the launcher becoming the agent from /var/lib/varnel/client, the kiosk and the
# help pages found by every copy of the programs, the firewall service's unit, every file's mode
# as a pupil and as another user see them, the school's signed agent, an upgrade to a package with
# a newer agent, then remove and purge leaving only what the README names. Needs root.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  client=$(realpath "$1") master=$(realpath "$2")
  work=$(mktemp -d /tmp/varnel-classroom.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  cp "$0" "$work/test.sh"
  # The overlay's changes live in memory and go with the namespace.
  unshare --mount --propagation private bash -euo pipefail -c '
    work=$1
    mkdir -p "$work/changes" "$work/root"
    mount -t tmpfs -o mode=0755 classroom "$work/changes"
    mkdir "$work/changes/upper" "$work/changes/work"
    mount -t overlay classroom -o "lowerdir=/,upperdir=$work/changes/upper,workdir=$work/changes/work" "$work/root"
    # The system as it is, to tell a path the test made from one that was there before.
    mkdir "$work/lower" && mount --bind -o ro / "$work/lower"
    for folder in proc sys dev tmp; do mount --rbind "/$folder" "$work/root/$folder"; done
    chroot "$work/root" /bin/bash "$work/test.sh" --inside "$2" "$3" "$work"
  ' classroom "$work" "$client" "$master"
  exit
fi

client=$2 master=$3 work=$4
data=/var/lib/varnel/client
fail() { echo "installed classroom: $*" >&2; exit 1; }
[ ! -d /run/systemd/system ] || fail "systemd runs inside the copy: the maintainer scripts would start units"

# Users of the copy only: a pupil, the teacher, and someone else.
pupil=classpupil teacher=classteacher other=classother
for user in $pupil $teacher $other; do useradd --create-home --shell /bin/sh "$user"; done
# Root's programs keep what Qt and fontconfig cache outside the system.
export HOME=$work/root-home XDG_RUNTIME_DIR=$work/root-run
mkdir -p -m 0700 "$HOME" "$XDG_RUNTIME_DIR"
as() {
  local user=$1; shift
  setpriv --reuid="$user" --regid="$user" --init-groups env -u XDG_DATA_HOME -u VARNEL_HOME HOME="/home/$user" "$@"
}
readable_by() { as "$1" test -r "$2"; }
# Every path below a folder (but those of the pupil) whose mode lets others read or write it:
# folders may be passed through, programs run, nothing read.
open_below() {
  find "$1" \( -user $pupil -prune \) -o ! -type l -printf '%M %p\n' | grep -vE '^[-ds][rwx-]{3}--[x-]--[x-] ' || true
}

# What the copy holds that the system does not: the overlay's changes, but for the deletions.
changes() { (cd "$work/changes/upper" && find . -mindepth 1 ! -type c -printf '%P\n' | sort); }
changes >"$work/before.list"

echo "installing"
dpkg --force-depends -i "$client" "$master" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }

# The data folder is root's: others pass through it to a lesson folder, but list or read nothing.
[ "$(stat -c %a "$data")" = 711 ] || fail "$data has mode $(stat -c %a "$data")"
[ "$(stat -c %a "$data/VarnelClient.ini")" = 600 ] || fail "VarnelClient.ini has mode $(stat -c %a "$data/VarnelClient.ini")"

# The firewall service's unit runs the installed program.
exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' /lib/systemd/system/VarnelFirewallService.service)
[ -x "$exec_start" ] || fail "the firewall unit runs $exec_start, which is not installed"

# What an older version left readable: restrict.dat, the log, a stored reply.
for file in restrict.dat FTPLog.txt "{00000000-0000-0000-0000-000000000000}.dat"; do
  printf 'old\r\n' >"$data/$file"; chmod 0644 "$data/$file"
done

# The launcher becomes the agent in the data folder. Without a registration it starts it at once.
run_agent() {
  QT_QPA_PLATFORM=offscreen /usr/lib/varnel/client/VarnelStart --home "$data" >"$work/agent.log" 2>&1 &
  local pid=$! exe=
  for _ in $(seq 100); do
    exe=$(readlink "/proc/$pid/exe" || true)
    [ "$exe" = "$data/VarnelClient" ] && break
    sleep 0.1
  done
  [ "$exe" = "$data/VarnelClient" ] || { cat "$work/agent.log"; fail "the launcher did not become $data/VarnelClient ($exe)"; }
  sleep 0.5 # the agent makes its files
  kill "$pid"; wait "$pid" 2>/dev/null || true
}
version_of() { grep -aoE 'VarnelVersion=[0-9][0-9.]*' "$1" | head -1 | cut -d= -f2; }
echo "launcher and agent"
run_agent
packaged=$(version_of /usr/lib/varnel/client/VarnelClient)
[ -n "$packaged" ] || fail "the packaged agent carries no version stamp"
[ "$(version_of "$data/VarnelClient")" = "$packaged" ] || fail "the agent that ran is not the packaged one"

echo "companions"
for agent in "$data/VarnelClient" /usr/lib/varnel/client/VarnelClient; do
  paths=$("$agent" --paths)
  grep -qx "kiosk: /usr/lib/varnel/client/VarnelKiosk" <<<"$paths" || fail "$agent finds the kiosk elsewhere: $paths"
  grep -qx "help: /usr/share/varnel/client/help" <<<"$paths" || fail "$agent finds its help elsewhere: $paths"
done
for topic in programmanmeldung verbindungseinstellungen; do
  [ -f "/usr/share/varnel/client/help/$topic.html" ] || fail "no help page $topic for the agent"
done
[ "$(/usr/lib/varnel/master/VarnelMaster --paths)" = "help: /usr/share/varnel/master/help" ] || fail "the console's help is elsewhere"
for topic in inhalt masterersterstart registrierteclients; do
  [ -f "/usr/share/varnel/master/help/$topic.html" ] || fail "no help page $topic for the console"
done
# The kiosk runs as the pupil, with every library it needs.
as $pupil /usr/lib/varnel/client/VarnelKiosk --help >/dev/null || fail "the kiosk does not run as the pupil"

echo "modes on the pupil PC"
open=$(open_below "$data")
[ -z "$open" ] || fail "others may read: $open"
for user in $pupil $other; do
  as "$user" ls "$data" >/dev/null 2>&1 && fail "$user lists $data"
  for file in VarnelClient.ini restrict.dat FTPLog.txt "{00000000-0000-0000-0000-000000000000}.dat" VarnelClient; do
    if readable_by "$user" "$data/$file"; then fail "$user reads $file"; fi
  done
done

echo "modes on the teacher's PC"
home=/home/$teacher/.local/share/varnel/master
printf 'Geheim\nGeheim\n' | as $teacher /usr/bin/VarnelMaster --create-admin ADMIN >/dev/null
for parent in /home/$teacher/.local /home/$teacher/.local/share /home/$teacher/.local/share/varnel "$home"; do
  [ "$(stat -c %a "$parent")" = 700 ] || fail "the wrapper made $parent with mode $(stat -c %a "$parent")"
done
# What an older version left readable is taken back at the next start.
as $teacher sh -c "umask 022 && chmod 755 '$home' && mkdir -p '$home/Registry' && echo old >'$home/Registry/old.key' \
  && echo old >'$home/VarnelMaster.INI' && echo old >'$home/FTPLog.txt'"
printf 'Geheim\nGeheim\n' | as $teacher /usr/bin/VarnelMaster --create-admin ADMIN >/dev/null 2>&1 || true
open=$(open_below "$home")
[ -z "$open" ] || fail "others may read: $open"
for file in VarnelMaster.INI Registry/old.key FTPLog.txt; do
  if readable_by $other "$home/$file"; then fail "another user reads $file"; fi
done
as $other ls "$home" >/dev/null 2>&1 && fail "another user lists $home"

echo "the school's signed agent"
as $teacher sh -c "cd && varnel-sign keygen school.key VarnelSign.pub >/dev/null && mkdir -p Upload && \
  cp /usr/lib/varnel/master/agent/VarnelClient Upload/ && varnel-sign sign school.key Upload/VarnelClient >/dev/null"
install -m 644 /home/$teacher/VarnelSign.pub /etc/varnel/VarnelSign.pub
# As the launcher's download leaves them.
install -m 600 /home/$teacher/Upload/VarnelClient /home/$teacher/Upload/VarnelClient.sig "$data/"
run_agent
grep -q "Code signature refused" "$data/FTPLog.txt" && fail "the school's signed agent was refused"
cmp -s "$data/VarnelClient" /home/$teacher/Upload/VarnelClient || fail "the signed agent did not run"

echo "upgrade"
# The same package with a newer agent: its version stamp and the package's version raised.
newer_version=$(awk -F. '{print $1 "." $2 + 1}' <<<"$packaged")
[ ${#newer_version} = ${#packaged} ] || fail "cannot make a stamp of the same length from $packaged"
stamp() { # FILE FROM TO: the stamp replaced in place, same length
  python3 - "$@" <<'EOF'
import sys
path, old, new = sys.argv[1], b"VarnelVersion=" + sys.argv[2].encode() + b"\0", b"VarnelVersion=" + sys.argv[3].encode() + b"\0"
data = open(path, "rb").read()
assert data.count(old) == 1, "stamp not found once"
open(path, "wb").write(data.replace(old, new))
EOF
}
dpkg-deb -R "$client" "$work/newer"
stamp "$work/newer/usr/lib/varnel/client/VarnelClient" "$packaged" "$newer_version"
sed -i "s/^Version: .*/Version: $newer_version/" "$work/newer/DEBIAN/control"
(cd "$work/newer" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | xargs -0 md5sum >DEBIAN/md5sums)
dpkg-deb --root-owner-group -Zgzip -z1 -b "$work/newer" "$work/newer.deb" >/dev/null
dpkg --force-depends -i "$work/newer.deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "the upgrade failed"; }
# The next session runs the package's newer agent, not the older signed one.
run_agent
[ "$(version_of "$data/VarnelClient")" = "$newer_version" ] || fail "after the upgrade the agent is $(version_of "$data/VarnelClient")"
grep -q "is older than the launcher's copy" "$data/FTPLog.txt" || fail "the log does not say why the package's agent runs"
# A still newer agent, signed by the school, reaches the PC through the update path.
newest_version=$(awk -F. '{print $1 "." $2 + 1}' <<<"$newer_version")
as $teacher sh -c "cd && cp /usr/lib/varnel/master/agent/VarnelClient Upload/VarnelClient"
stamp /home/$teacher/Upload/VarnelClient "$packaged" "$newest_version"
as $teacher sh -c "cd && varnel-sign sign school.key Upload/VarnelClient >/dev/null"
install -m 600 /home/$teacher/Upload/VarnelClient /home/$teacher/Upload/VarnelClient.sig "$data/"
run_agent
[ "$(version_of "$data/VarnelClient")" = "$newest_version" ] || fail "the newer signed agent did not run"

echo "remove and purge"
# What the registration sets up: the VNC unit and the Ctrl+Alt+Del mask, noted for the purge.
printf '[Service]\nExecStart=/usr/bin/x11vnc\n[Install]\nWantedBy=multi-user.target\n' >/etc/systemd/system/WinVNC4.service
systemctl --quiet enable WinVNC4.service 2>/dev/null
systemctl --quiet mask ctrl-alt-del.target 2>/dev/null
printf 'unit WinVNC4.service\nmask ctrl-alt-del.target\n' >"$data/VarnelSetup.list"
dpkg -r varnel-client >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "remove failed"; }
[ -f "$data/VarnelClient.ini" ] && [ -d /etc/varnel ] || fail "remove did not keep the data"
[ ! -e /usr/lib/varnel/client ] || fail "remove left the programs"
[ ! -e /etc/systemd/system/multi-user.target.wants/WinVNC4.service ] || fail "remove left WinVNC4 enabled"
dpkg -P varnel-client varnel-master >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "purge failed"; }
changes >"$work/after.list"
# What may stay: dpkg's and apt's own records, the users of this test, and the teachers' own
# folders, which a package never deletes; the desktop's caches that triggers refresh, and empty
# folders of systemd's that enabling a unit made.
left=$(comm -13 "$work/before.list" "$work/after.list" \
  | while read -r path; do [ -e "$work/lower/$path" ] || [ -L "$work/lower/$path" ] || echo "$path"; done \
  | grep -vE '^(var/lib/dpkg|var/log|var/cache|var/lib/systemd/deb-systemd-helper-(enabled|masked))(/|$)' \
  | grep -vE "^(home/$teacher(/|\$)|usr/share/icons/hicolor/icon-theme.cache\$|usr/share/applications/mimeinfo.cache\$)" \
  | while read -r path; do
      [[ $path == etc/systemd/system/* && -d /$path && -z $(ls -A "/$path") ]] || echo "$path"
    done || true)
[ -z "$left" ] || fail "purge left: $left"
[ ! -L /etc/systemd/system/ctrl-alt-del.target ] || fail "purge left the ctrl-alt-del.target mask"
[ -d /home/$teacher/.local/share/varnel/master ] || fail "purge took the teacher's folder"
echo "installed classroom: checked"
