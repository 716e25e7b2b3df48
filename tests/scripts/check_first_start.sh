#!/usr/bin/env bash
# What scripts/run does around the first start: a new database has no administrator of the practice (the
# program then starts once with the server's administrator to make one); the demo accounts it prints can
# log in, each with its role; once an account holds the administrator's role, the start is a login.
set -euo pipefail
root=$1
build=$2
[ -n "${LUDORA_TEST_DB_DIR:-}" ] && [ -n "${ISC_PASSWORD:-}" ] || { echo "skipped: run through scripts/test"; exit 0; }
. "$root/scripts/common.sh"
db=$(mktemp -u "$LUDORA_TEST_DB_DIR/first-start.XXXXXXXX").fdb
trap 'echo "DROP DATABASE;" | isql-fb -q "localhost:$db" >/dev/null 2>&1 || true' EXIT
create_database "$db" >/dev/null
fail=0
has_practice_administrator "$db" && { echo "a new database has an administrator"; fail=1; }

out=$("$build/bin/ludora-demo" --patients 3 --accounts "$db")
therapist=$(sed -n 's/^Demo account, therapist: log in as \([A-Z_]*\) with the password \(.*\)$/\1 \2/p' <<<"$out")
reception=$(sed -n 's/^Demo account, reception: log in as \([A-Z_]*\) with the password \(.*\)$/\1 \2/p' <<<"$out")
[ -n "$therapist" ] && [ -n "$reception" ] || { echo "no demo accounts printed: $out"; exit 1; }
count_as() { # user password role table
    echo "select 'ROWS=' || count(*) from $4;" | ISC_USER= ISC_PASSWORD= isql-fb -q -user "$1" -password "$2" -role "$3" "localhost:$db" 2>&1 |
        sed -n 's/.*ROWS=\([0-9]*\).*/\1/p'
}
read -r user password <<<"$therapist"
[ "$(count_as "$user" "$password" LUDORA_THERAPIST CONSULTA)" -gt 0 ] || { echo "the demo therapist reads no sessions"; fail=1; }
read -r user password <<<"$reception"
[ "$(count_as "$user" "$password" LUDORA_RECEPTION PACIENTE)" = 3 ] || { echo "the demo receptionist reads no patients"; fail=1; }
[ -z "$(count_as "$user" "$password" LUDORA_RECEPTION CONSULTA)" ] || { echo "the demo receptionist reads sessions"; fail=1; }
has_practice_administrator "$db" && { echo "demo accounts made an administrator"; fail=1; }

echo "GRANT LUDORA_ADMIN TO USER ${therapist%% *}; COMMIT;" | isql-fb -q "localhost:$db" >/dev/null
has_practice_administrator "$db" || { echo "an administrator was not seen"; fail=1; }
exit $fail
