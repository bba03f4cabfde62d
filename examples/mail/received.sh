#!/bin/sh
# binkd's after-receive hook (the exec line of binkd.cfg): tosses the netmail that came in,
# then imports the posts that came with it into the wall, with the log and export settings of
# the sessions, so that a post shows up before the next caller.
WALLNOTE=${WALLNOTE:-wallnote}  # the program: on PATH, or its full path
DOOR_SETTINGS=${DOOR_SETTINGS:-/srv/bbs/doors/wallnote/door-settings.sh}
. "$DOOR_SETTINGS" || exit 1

crashmail settings "$CRASHMAIL_PREFS" toss
cd "$DOOR_DIR" || exit 1
exec "$WALLNOTE" "$DOOR_CONFIG" --import
