#!/usr/bin/env bash
# Installs the built program into a scratch prefix as scripts/run does and checks that the server's
# user can write the database's folder but no file or folder of the program. Needs root.
set -euo pipefail
root=$1
build=$2
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; exit 0; }
prefix=$(mktemp -d /tmp/ludora-install.XXXXXXXX)
trap 'rm -rf "$prefix"' EXIT
export LUDORA_BUILD=$build LUDORA_PREFIX=$prefix LUDORA_SYSTEM_FILES=0
. "$root/scripts/common.sh"
install_program
fail=0
as_firebird() { su -s /bin/sh firebird -c "$1" 2>/dev/null; }
as_firebird "touch '$LUDORA_DATA/probe'" || { echo "the server cannot create files in $LUDORA_DATA"; fail=1; }
while IFS= read -r path; do
    if as_firebird "test -w '$path'"; then
        echo "the server's user can write $path"
        fail=1
    fi
done < <(find "$prefix" -path "$LUDORA_DATA" -prune -o -print)
as_firebird "mv '$prefix/bin/ludora' '$LUDORA_DATA/moved'" && { echo "the server's user moved the program"; fail=1; }
exit $fail
