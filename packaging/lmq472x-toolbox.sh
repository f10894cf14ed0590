#!/bin/sh
# Starts the tool with its working folder in the user's data folder, so the
# settings file and the per-tab defaults stay per user and out of the
# (read-only) installation folder.
set -e
here=$(dirname "$(readlink -f "$0")")
tool="$here/../../opt/lmq472x-toolbox/LMQ472xToolBox"
[ -x "$tool" ] || tool=/opt/lmq472x-toolbox/LMQ472xToolBox
data="${XDG_DATA_HOME:-$HOME/.local/share}/LMQ472xToolBox"
mkdir -p "$data"
cd "$data"
exec "$tool" "$@"
