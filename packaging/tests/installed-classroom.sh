#!/usr/bin/env bash
# The packages as a school installs them: `installed-classroom.sh CLIENT.deb MASTER.deb` installs
# both with dpkg into a throwaway copy of this system (an overlay over / in a mount namespace of
# its own, entered with chroot; nothing of it reaches the real system) and runs the road from the
# installed paths: the launcher becoming the agent from /var/lib/varnel/client, the kiosk and the
# help pages found by every copy of the programs, the firewall service's unit, every file's mode
# as a pupil and as another user see them, the teacher's PC set up by the README's steps in their
# order, two teachers of one teacher PC sharing its store (each signing in with his own console
# account, under Xvfb; a second console at the same time ends with its message), the school's signed
# agent, then remove and purge leaving only what the README names. The road begins with an earlier
# build (the same packages with the release's version 1.0 and its agents' stamps), as a school has
# it installed, and upgrades to the packages of this build: apt offers them as newer, and the next
# session runs their agent over the school's older signed one.
# `installed-classroom.sh CLIENT.deb MASTER.deb PRIVATE-DISPLAY.sh`. Needs root.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  client=$(realpath "$1") master=$(realpath "$2")
  work=$(mktemp -d /tmp/varnel-classroom.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  cp "$0" "$work/test.sh"
  cp "$3" "$work/private-display.sh"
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

# The real system's user list shows through the overlay, and so do the lock files of a test beside
# this one that adds a user there: useradd, adduser and a package's addgroup then refuse ("cannot
# lock /etc/passwd; try again later"). Such a step is tried again; its output goes to LOG.
# retry_user_list LOG COMMAND...
retry_user_list() {
  local log=$1; shift
  for _ in $(seq 100); do
    "$@" >"$log" 2>&1 && return 0
    grep -q "lock" "$log" || return 1
    sleep 0.1
  done
  return 1
}

# Users of the copy only: a pupil, two teachers, and someone else. Their numbers lie apart from
# those the tests beside this one give their users on the real system, so a signal such a test
# sends to all of its user's processes never reaches these.
pupil=classpupil teacher=classteacher teacher2=classteacher2 other=classother
for user in $pupil $teacher $teacher2 $other; do
  retry_user_list "$work/useradd.log" useradd --create-home --shell /bin/sh -K UID_MIN=61000 -K UID_MAX=61999 \
    -K GID_MIN=61000 -K GID_MAX=61999 "$user" || { cat "$work/useradd.log"; fail "useradd $user failed"; }
done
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

version_of() { grep -aoE 'VarnelVersion=[0-9][0-9.]*' "$1" | head -1 | cut -d= -f2; }
stamp() { # FILE FROM TO: the stamp replaced in place; a shorter one is padded with NULs
  python3 - "$@" <<'EOF'
import sys
path, old, new = sys.argv[1], b"VarnelVersion=" + sys.argv[2].encode() + b"\0", b"VarnelVersion=" + sys.argv[3].encode() + b"\0"
assert len(new) <= len(old), "the new stamp is longer"
data = open(path, "rb").read()
assert data.count(old) == 1, "stamp not found once"
open(path, "wb").write(data.replace(old, new.ljust(len(old), b"\0")))
EOF
}
# DEB OUT VERSION: the package again, with VERSION for the package and its agent.
repack() {
  local deb=$1 out=$2 version=$3 tree=$work/repack agent
  rm -rf "$tree" && dpkg-deb -R "$deb" "$tree"
  for agent in "$tree/usr/lib/varnel/client/VarnelClient" "$tree/usr/lib/varnel/master/agent/VarnelClient"; do
    [ ! -f "$agent" ] || stamp "$agent" "$(version_of "$agent")" "$version"
  done
  sed -i "s/^Version: .*/Version: $version/" "$tree/DEBIAN/control"
  (cd "$tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | xargs -0 md5sum >DEBIAN/md5sums)
  dpkg-deb --root-owner-group -Zgzip -z1 -b "$tree" "$out" >/dev/null
}

echo "installing an earlier build"
build_version=$(dpkg-deb -f "$client" Version) build_agent=$(dpkg-deb --fsys-tarfile "$client" \
  | tar -xO ./usr/lib/varnel/client/VarnelClient | grep -aoE 'VarnelVersion=[0-9][0-9.]*' | head -1 | cut -d= -f2)
dpkg --compare-versions "$build_version" gt 1.0 || fail "this build's packages ($build_version) are not newer than the release 1.0"
repack "$client" "$work/client-1.0.deb" 1.0
repack "$master" "$work/master-1.0.deb" 1.0
retry_user_list "$work/dpkg.log" dpkg --force-depends -i "$work/client-1.0.deb" "$work/master-1.0.deb" || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }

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
  # What ran is checked by the caller; an agent that ended by itself meanwhile is only told.
  kill "$pid" 2>/dev/null || { echo "the agent had ended by itself:"; tail -n 5 "$work/agent.log"; }
  wait "$pid" 2>/dev/null || true
}
echo "launcher and agent"
run_agent
packaged=$(version_of /usr/lib/varnel/client/VarnelClient)
[ "$packaged" = 1.0 ] || fail "the earlier packaged agent carries the version $packaged"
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

echo "the teacher's PC, by the README's steps in their order"
store=/var/lib/varnel/master
[ "$(stat -c '%a %U %G' "$store")" = "2770 root varnel-teachers" ] || fail "the store is $(stat -c '%a %U %G' "$store")"
# 1. Every teacher of the PC into the group.
for user in $teacher $teacher2; do
  retry_user_list "$work/adduser.log" adduser --quiet "$user" varnel-teachers || { cat "$work/adduser.log"; fail "adduser $user failed"; }
done
# 2. The school's key and the FTP password.
as $teacher sh -c "cd && varnel-sign keygen school.key VarnelSign.pub >/dev/null \
  && printf '%s\n' Ftp-Geheim | install -m 660 /dev/stdin $store/VarnelMaster.ftppass" || fail "step 2 failed"
# 3. The first start: the administrator.
printf 'Geheim\n' | as $teacher /usr/bin/VarnelMaster --create-admin ADMIN >/dev/null || fail "step 3 failed"
# 4. The package's agent signed into "Upload".
as $teacher sh -c "cd && mkdir -p $store/Upload && cp /usr/lib/varnel/master/agent/VarnelClient $store/Upload/ \
  && varnel-sign sign school.key $store/Upload/VarnelClient >/dev/null" || fail "step 4 failed"

echo "modes on the teacher's PC"
# What a teacher copies in (his old folder) is the group's from his next start on.
as $teacher sh -c "umask 077 && mkdir -p $store/Daten/alt && echo alt >$store/Daten/alt/datei"
printf 'Geheim\n' | as $teacher /usr/bin/VarnelMaster --create-admin ADMIN >/dev/null 2>&1 || true
open=$(find "$store" -perm /o=rwx ! -type l -printf '%M %p\n')
[ -z "$open" ] || fail "others may reach: $open"
for file in VarnelMaster.ftppass Daten/Default/TABLARO.sqlite Daten/alt/datei; do
  [ "$(stat -c '%a %G' "$store/$file")" = "660 varnel-teachers" ] || fail "$file is $(stat -c '%a %G' "$store/$file")"
done
[ "$(stat -c %a "$store/Daten/alt")" = 2770 ] || fail "a copied folder is $(stat -c %a "$store/Daten/alt")"
as $other ls "$store" >/dev/null 2>&1 && fail "someone outside the group lists $store"
# Someone outside the group is told how to get in.
if as $other env -u DISPLAY /usr/bin/VarnelMaster >"$work/outside.log" 2>&1; then fail "the console ran outside the group"; fi
grep -q 'zur Gruppe "varnel-teachers"' "$work/outside.log" || { cat "$work/outside.log"; fail "no word of the group"; }

echo "two teachers on one teacher PC"
. "$work/private-display.sh"
startPrivateDisplay
# The running console is the process that holds the store (a flock on the folder itself, as the
# kernel lists it in /proc/locks; `as` runs it below a shell of its own).
console_process() {
  awk -v inode="$(stat -c %i "$store")" '$2 == "FLOCK" { split($6, at, ":"); if (at[3] == inode) print $5 }' /proc/locks | head -1
}
stop_console() {
  local pid; pid=$(console_process)
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  fail "the console $pid does not end"
}
trap 'stop_console; stopPrivateDisplay' EXIT
port=47640
as $teacher sh -c "printf '[CONNECT]\r\nTCPIPPort=$port\r\n' >>$store/VarnelMaster.INI"
# The second teacher's own console account, as the administrator's "Benutzer" makes it.
hash=$(python3 -c 'import hashlib, os
salt = os.urandom(16)
print("PBKDF2-SHA256$1000$" + salt.hex() + "$" + hashlib.pbkdf2_hmac("sha256", b"PASS2", salt, 1000).hex())')
as $teacher sqlite3 "$store/Daten/Default/TABLARO.sqlite" "INSERT INTO USERS VALUES \
  ('{6A1F0C2E-0000-4000-8000-000000000002}', '{6A1F0C2E-0000-4000-8000-000000000002}', 'SYSTEM', \
   '2026-12-18 08:00:00', '2026-12-18 08:00:00', 'LEHRER2', '$hash', 'Zweite Lehrerin')" || fail "no account for the second teacher"
# The console of user $1, signed in as $2 with password $3 through its sign-in dialog; its servers listen.
sign_in() {
  as "$1" env -u XDG_RUNTIME_DIR DISPLAY="$DISPLAY" /usr/bin/VarnelMaster >"$work/console-$1.log" 2>&1 &
  local wid=
  for _ in $(seq 300); do
    wid=$(xdotool search --name '^Varnel Master - Olvenza$' 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || { cat "$work/console-$1.log"; fail "no sign-in dialog for $1"; }
  xdotool windowfocus --sync "$wid" && xdotool type --delay 30 "$2" && xdotool key Tab \
    && xdotool type --delay 30 "$3" && xdotool key Return
  for _ in $(seq 300); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    sleep 0.1
  done
  cat "$work/console-$1.log"; fail "the console of $1 does not serve after the sign-in"
}
# A pupil PC's registration as its agent sends it; prints the reply's texts.
register_pc() {
  python3 - "$port" <<'EOF'
import socket, struct, sys
with socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=20) as s:
    s.sendall(b'Register,{6A1F0C2E-0000-4000-8000-0000000000AA},"PC07","Raum 7"\r\n')
    def take(n):
        data = b""
        while len(data) < n:
            part = s.recv(n - len(data))
            if not part:
                raise SystemExit("the console closed the connection")
            data += part
        return data
    size = struct.unpack(">i", take(4))[0]
    print(take(size).decode("latin-1"))
EOF
}
sign_in $teacher ADMIN Geheim
register_pc | grep -q NEW || fail "the first teacher's console did not register the PC"
stop_console
sign_in $teacher2 LEHRER2 PASS2
# The second teacher's console knows the PC the first one registered.
register_pc | grep -q ALTER || fail "the second teacher's console does not know the first one's PC"
# A second console at the same time ends and says who runs the first.
if as $teacher env -u DISPLAY /usr/bin/VarnelMaster >"$work/second.log" 2>&1; then fail "a second console ran"; fi
grep -q "läuft auf diesem PC bereits, gestartet vom Benutzer \"$teacher2\"" "$work/second.log" \
  || { cat "$work/second.log"; fail "the second console did not say who runs the first"; }
stop_console
stopPrivateDisplay
trap - EXIT

echo "the school's signed agent"
install -m 644 /home/$teacher/VarnelSign.pub /etc/varnel/VarnelSign.pub
# As the launcher's download leaves them.
install -m 600 $store/Upload/VarnelClient $store/Upload/VarnelClient.sig "$data/"
run_agent
grep -q "Code signature refused" "$data/FTPLog.txt" && fail "the school's signed agent was refused"
cmp -s "$data/VarnelClient" $store/Upload/VarnelClient || fail "the signed agent did not run"

echo "upgrade"
# This build's packages from a school's repository: apt offers them over the earlier ones.
mkdir "$work/repo" "$work/apt" && cp "$client" "$master" "$work/repo/"
(cd "$work/repo" && dpkg-scanpackages . >Packages 2>/dev/null)
echo "deb [trusted=yes] file:$work/repo ./" >"$work/repo.list"
school_apt() {
  "$@" -o Dir::Etc::SourceList="$work/repo.list" -o Dir::Etc::SourceParts=- -o Dir::State::Lists="$work/apt" \
    -o Dir::Cache="$work/apt" -o APT::Sandbox::User=root
}
mkdir -p "$work/apt/partial" && school_apt apt-get -qq update >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot read the repository"; }
for package in varnel-client varnel-master; do
  candidate=$(school_apt apt-cache policy "$package" | sed -n 's/^ *Candidate: //p')
  [ "$candidate" = "$build_version" ] || fail "apt offers $package $candidate, not $build_version over 1.0"
done
dpkg --force-depends -i "$client" "$master" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "the upgrade failed"; }
# The next session runs the package's newer agent, not the school's older signed one.
run_agent
[ "$(version_of "$data/VarnelClient")" = "$build_agent" ] || fail "after the upgrade the agent is $(version_of "$data/VarnelClient")"
grep -q "Signed client 1.0 is older than the launcher's copy $build_agent" "$data/FTPLog.txt" || fail "the log does not say why the package's agent runs"
# A still newer agent, signed by the school, reaches the PC through the update path.
newest_version=$(awk -F. -v OFS=. '{ $1 = $1 + 1; print }' <<<"$build_agent")
[ ${#newest_version} = ${#build_agent} ] || fail "cannot make a stamp of the same length from $build_agent"
as $teacher sh -c "cp /usr/lib/varnel/master/agent/VarnelClient $store/Upload/VarnelClient"
stamp $store/Upload/VarnelClient "$build_agent" "$newest_version"
as $teacher sh -c "cd && varnel-sign sign school.key $store/Upload/VarnelClient >/dev/null"
install -m 600 $store/Upload/VarnelClient $store/Upload/VarnelClient.sig "$data/"
run_agent
[ "$(version_of "$data/VarnelClient")" = "$newest_version" ] || fail "the newer signed agent did not run"

echo "remove and purge"
# What the registration sets up: the VNC unit and the Ctrl+Alt+Del mask. The mask is noted for
# the purge; the unit is not, as an older agent left it when enabling it failed.
printf '[Unit]\nDescription=WinVNC4 Server\nAfter=network.target\n\n[Service]\nType=simple\nExecStart=/usr/bin/x11vnc -display :0 -auth guess -forever -shared -norc -rfbport 5900 -nopw\n\n[Install]\nWantedBy=multi-user.target\n' \
  >/etc/systemd/system/WinVNC4.service
systemctl --quiet enable WinVNC4.service 2>/dev/null
systemctl --quiet mask ctrl-alt-del.target 2>/dev/null
printf 'mask ctrl-alt-del.target\n' >"$data/VarnelSetup.list"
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
  | grep -vE "^(home/($teacher|$teacher2)(/|\$)|usr/share/icons/hicolor/icon-theme.cache\$|usr/share/applications/mimeinfo.cache\$)" \
  | while read -r path; do
      [[ $path == etc/systemd/system/* && -d /$path && -z $(ls -A "/$path") ]] || echo "$path"
    done || true)
[ -z "$left" ] || fail "purge left: $left"
[ ! -L /etc/systemd/system/ctrl-alt-del.target ] || fail "purge left the ctrl-alt-del.target mask"
[ ! -e /var/lib/varnel/master ] || fail "purge left the console's store"
echo "installed classroom: checked"
