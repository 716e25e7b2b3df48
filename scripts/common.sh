# Shared set-up steps of scripts/run and scripts/test. Sourced, not run.
# Every step is idempotent and quiet when there is nothing to do.

LUDORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LUDORA_BUILD=${LUDORA_BUILD:-$LUDORA_ROOT/build}
LUDORA_BIN=$LUDORA_BUILD/bin
FB_PASSWORD_FILE=/etc/firebird/3.0/SYSDBA.password
# The installed program, outside the checkout: deleting the build or the checkout loses no patient.
LUDORA_PREFIX=${LUDORA_PREFIX:-/opt/ludora}
LUDORA_DATA=$LUDORA_PREFIX/data

LUDORA_PACKAGES=(
    build-essential cmake pkg-config qt6-base-dev qtkeychain-qt6-dev
    firebird-dev firebird3.0-server firebird3.0-utils
    libbenchmark-dev libgtest-dev
    fonts-liberation2 fonts-wine fonts-dejavu fontconfig
    poppler-utils xvfb xauth iproute2
)

die() { echo "ludora: $*" >&2; exit 1; }

need_root() {
    [ "$(id -u)" -eq 0 ] || die "run this as root (it installs packages and starts the database server)"
}

install_packages() {
    local missing=()
    for p in "${LUDORA_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || die "apt-get update failed"
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || die "could not install ${missing[*]}"
}

server_answers() {
    (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

start_server() {
    server_answers && return 0
    echo "Starting the Firebird server"
    install -d -o firebird -g firebird -m 0770 /run/firebird3.0
    su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever" || die "fbguard did not start"
    for _ in $(seq 1 60); do
        server_answers && return 0
        sleep 0.5
    done
    die "the Firebird server does not answer on 127.0.0.1:3050 after 30 seconds"
}

# The server package's administrator account, for the program and the tests. Exported only into the
# environment of the processes started from here; never printed.
load_credentials() {
    [ -r "$FB_PASSWORD_FILE" ] || die "cannot read $FB_PASSWORD_FILE"
    local pw
    pw=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$FB_PASSWORD_FILE" | head -n 1)
    [ -n "$pw" ] || die "no ISC_PASSWORD in $FB_PASSWORD_FILE"
    export ISC_USER=SYSDBA
    export ISC_PASSWORD="$pw"
}

build() {
    local log
    log=$(mktemp)
    echo "Building in $LUDORA_BUILD"
    if ! cmake -S "$LUDORA_ROOT" -B "$LUDORA_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$log" 2>&1; then
        cat "$log"
        die "cmake configuration failed"
    fi
    if ! cmake --build "$LUDORA_BUILD" -j"$(nproc)" >"$log" 2>&1; then
        grep -E "error|Error" -A5 "$log" | head -n 200
        die "build failed (full log: $log)"
    fi
    grep -E "warning:" "$log" | sort -u | head -n 50 || true
    rm -f "$log"
}

# Creates a database from the schema. Only a file this step created is ever removed: an existing file is
# left alone, and a failed creation removes nothing.
create_database() {
    local file=$1
    [ -e "$file" ] && return 0
    echo "Creating $file"
    {
        echo "SET SQL DIALECT 3;"
        echo "CREATE DATABASE 'localhost:$file' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
    } | isql-fb -q -bail >/dev/null || die "could not create $file"
    # From here on the file is the one just created.
    { echo "CONNECT 'localhost:$file';"; cat "$LUDORA_ROOT/data/schema.sql"; } | isql-fb -q -bail >/dev/null || {
        rm -f "$file"
        die "could not create the tables of $file"
    }
}

# Whether any account holds the practice administrator's role in the database (asked as the server's
# administrator, whose login load_credentials put in the environment).
has_practice_administrator() {
    local count
    count=$(echo "select 'ADMINS=' || count(*) from RDB\$USER_PRIVILEGES where RDB\$RELATION_NAME = 'LUDORA_ADMIN' and RDB\$PRIVILEGE = 'M' and RDB\$USER_TYPE = 8;" |
        isql-fb -q "localhost:$1" 2>/dev/null | sed -n 's/.*ADMINS=\([0-9]*\).*/\1/p' | head -n 1)
    [ "${count:-0}" -gt 0 ]
}

# Installs the program under $LUDORA_PREFIX and keeps the database in its own folder there:
#   bin/    the program, owned by root and not writable by the server's user (nothing there can be
#           replaced by it, nor a file planted beside the program);
#   data/   the database: root's folder with group firebird and the sticky bit, so the server creates
#           and writes ludora.fdb there but can remove or rename nothing it does not own.
# The program finds the database through the system-wide setting written here.
install_program() {
    cmake --install "$LUDORA_BUILD" --prefix "$LUDORA_PREFIX" >/dev/null || die "cmake --install failed"
    chown -R root:root "$LUDORA_PREFIX/bin" "$LUDORA_PREFIX/share"
    chmod -R go-w "$LUDORA_PREFIX/bin" "$LUDORA_PREFIX/share"
    chown root:root "$LUDORA_PREFIX" && chmod 0755 "$LUDORA_PREFIX"
    install -d -o root -g firebird -m 1770 "$LUDORA_DATA"
    su -s /bin/sh firebird -c "test -w '$LUDORA_DATA'" || die "the firebird user cannot write $LUDORA_DATA"
    [ "${LUDORA_SYSTEM_FILES:-1}" = 1 ] || return 0
    local settings=/etc/xdg/Ludora/Ludora.conf
    if ! grep -qs '^path=' "$settings"; then
        install -d -m 0755 /etc/xdg/Ludora
        printf '[database]\npath=%s\n' "$LUDORA_DATA/ludora.fdb" >>"$settings"
    fi
    install -D -m 0644 "$LUDORA_PREFIX/share/applications/ludora.desktop" \
        /usr/local/share/applications/ludora.desktop
    install -D -m 0644 "$LUDORA_PREFIX/share/icons/hicolor/scalable/apps/ludora.svg" \
        /usr/local/share/icons/hicolor/scalable/apps/ludora.svg
}

setup() {
    need_root
    install_packages
    start_server
    load_credentials
}
