#!/bin/sh
# Wallnote for one node of the BBS, the caller on standard input and output:
#   node.sh NODE DROP
# NODE the node's number, DROP the node's drop-file folder or the drop file itself. The BBS
# runs it as the door's command line (see the README's "Set-ups").
WALLNOTE=${WALLNOTE:-wallnote}  # the program: on PATH, or its full path
DOOR_SETTINGS=${DOOR_SETTINGS:-/srv/bbs/doors/wallnote/door-settings.sh}
. "$DOOR_SETTINGS" || exit 1

cd "$DOOR_DIR" || exit 1
if [ -d "$2" ]; then drop=$2; else drop=$(dirname "$2"); fi
export WALLNOTE_DROP_DIR="$drop"
export WALLNOTE_COM1=stdio WALLNOTE_COM2=stdio WALLNOTE_COM3=stdio WALLNOTE_COM4=stdio
# the sysop's console of this node: wallnote --console $DOOR_DIR/console/nodeNODE.sock
[ -d "$DOOR_DIR/console" ] && export WALLNOTE_CONSOLE="$DOOR_DIR/console/node$1.sock"
# shellcheck disable=SC2086  # the words are words
exec "$WALLNOTE" "$DOOR_CONFIG" $DOOR_WORDS
