# The settings that the door's scripts share, read by node.sh (the sessions), received.sh
# (binkd's hook, the import) and scan.sh (the poll): one place, so that a post that arrives
# is logged and exported just as one saved in a session. Shell assignments; set each to your
# system's.

# The door's folder, where wnote.dat and NODE.DAT are, and its configuration file there.
DOOR_DIR=/srv/bbs/doors/wallnote
DOOR_CONFIG=wallnote.cfg
# The words after the configuration file for a session: IBBS for a wall shared with a league.
DOOR_WORDS=IBBS
# Lines 7 and 8 of the configuration file, the outbound and netmail folders, as written there.
DOOR_OUTBOUND=/srv/fido/wallnote-out
DOOR_NETMAIL=/srv/fido/netmail
# Crashmail's settings.
CRASHMAIL_PREFS=/etc/crashmail/crashmail.prefs

# The door's own settings (see the README), the same for its sessions and the import.
export WALLNOTE_LOG=/srv/bbs/doors/wallnote/wallnote.log
# export WALLNOTE_EXPORT=/srv/www/wall.html:/srv/www/wall.json
