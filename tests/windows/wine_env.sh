# Sourced: the environment of every wine call of the tests, for the prefix $1.
# wine-mono and wine-gecko are not in Debian: without the overrides wine
# offers to download them.
export WINEPREFIX=$1
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
