#!/bin/sh
# The poll: crashmail packs the door's new netmail for binkd, then the door's packet of every
# message that crashmail took is deleted. Crashmail sends its own copy of each attached
# packet and carries out the message's kill-file-sent request on that copy; the packets of
# messages still waiting stay. Run it every minute (wallnote-scan.timer, or cron).
DOOR_SETTINGS=${DOOR_SETTINGS:-/srv/bbs/doors/wallnote/door-settings.sh}
. "$DOOR_SETTINGS" || exit 1

out=$DOOR_OUTBOUND
net=$DOOR_NETMAIL
waiting=$(cd "$out" && for p in *.WLN; do [ -f "$p" ] && grep -qF "$out/$p" "$net"/*.msg 2>/dev/null && echo "$p"; done)
crashmail settings "$CRASHMAIL_PREFS" scan || exit
for p in $waiting; do grep -qF "$out/$p" "$net"/*.msg 2>/dev/null || rm -f "$out/$p"; done
