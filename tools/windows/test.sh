#!/usr/bin/env bash
# Runs the Windows build (build-win/, tools/windows/build.sh) under Wine on a
# virtual display, in a fresh Wine prefix inside the tree: the suites that
# make sense on Windows, with COM1 bound to the simulated tracker on a
# pseudo-terminal, COM2 to a device that is no serial line, COM3 to one that
# never answers, COM4 to one that answers no IMEI, COM8 to another tracker,
# the others of COM5 to COM9 to nothing, COM10 to COM13 to four more
# trackers for the companion, two more behind ser2net on 127.0.0.1 (plain
# RFC 2217 and inside TLS) for its network ports and the window's; then the
# companion, the program itself and its installer, with the same ports, and
# nothing written into the user's home.
#   bash tools/windows/test.sh <velmora-simtracker built for this machine>
set -euo pipefail
cd "$(dirname "$0")/../.."
simtracker=$(realpath "$1")
tree=build-win
run=$(pwd)/$tree/wine-test
imei=356938035643809

rm -rf "$run" && mkdir -p "$run"
# shellcheck source=tools/windows/wine-env.sh
. tools/windows/wine-env.sh
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
user_home=$HOME
wine_inside "$run"

# What the run may not touch: the places in the user's home where Wine and
# the desktop keep menus, icons, file types and prefixes (the rest of a home
# is written by other programs meanwhile: a shell's history, an editor).
home_marker=$(mktemp -p "$run" home-marker.XXXXXX)
home_changes() {
    local place
    for place in .local/share/applications .local/share/desktop-directories .local/share/icons \
        .local/share/mime .config/menus .wine .local/share/wine; do
        # Files and links: an entry, an icon, a prefix's contents (not an empty folder).
        [ -e "$user_home/$place" ] && find "$user_home/$place" -newer "$home_marker" ! -type d -print 2>/dev/null
    done
    return 0
}

server_pids=()
cleanup() {
    local pid
    for pid in "${server_pids[@]}" "${sim_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# Starts a simulated tracker with these options, its log in $run/<name>.log;
# prints its pseudo-terminal.
tracker() {
    local name=$1
    shift
    start_tracker "$simtracker" "$run/$name.log" "$@"
}
# Not in $(...): the trackers must be children of this shell, to be ended by it.
tracker answering --imei "$imei" >"$run/answering.pts"
tracker silent --silent >"$run/silent.pts"
tracker garbling --garbage >"$run/garbling.pts"
tracker later --imei 356938035643899 >"$run/later.pts"
# Four more for the companion, on COM10 to COM13.
for n in 10 11 12 13; do
    tracker "fleet$n" --imei "3569380356438$n" >"$run/fleet$n.pts"
done
mkfifo "$run/not-a-serial-line"

# ser2net serving a tracker over the network, on 127.0.0.1 alone.
# A port nothing listens on (none of those given): below Linux's range for
# outgoing connections, so that none of those takes it meanwhile.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 12000))
        case " $* " in *" $port "*) continue ;; esac
        ss -Hltn "sport = :$port" | grep -q . || break
    done
    echo "$port"
}
# ser2net_up <name> <port> <device> <layers between telnet and tcp>: its
# configuration, PID file and log in $run/<name>/; UUCP locking off (its lock
# files would go to the system's lock folder); chardelay off, as in the
# suites. Started here, as a child of this shell, to be ended by its PID.
ser2net_up() {
    local dir=$run/$1
    mkdir -p "$dir"
    cat >"$dir/ser2net.yaml" <<EOF
connection: &tracker
  accepter: telnet(rfc2217),${4}tcp,127.0.0.1,$2
  connector: serialdev,$3,115200n81,local
  options:
    chardelay: false
EOF
    /usr/sbin/ser2net -n -d -u -c "$dir/ser2net.yaml" -P "$dir/ser2net.pid" >"$dir/ser2net.log" 2>&1 &
    server_pids+=($!)
}
# Connects until the server accepts (refused at once while ser2net still
# reads its configuration); fails if it ends or takes 10 s.
listening() {  # listening <name> <port> <pid>
    local _
    for _ in $(seq 200); do
        kill -0 "$3" 2>/dev/null || break
        timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$2" 2>/dev/null && return 0
        sleep 0.05
    done
    cat "$run/$1/ser2net.log" >&2
    echo "ser2net ($1) does not accept on 127.0.0.1:$2" >&2
    exit 1
}
# The keys of the TLS one, made here: a CA, the server's certificate for
# 127.0.0.1 signed by it, and another CA that signed nothing.
tls=$run/tls
mkdir -p "$tls"
(
    cd "$tls"
    ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2)
    openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -subj /CN=Velmora-test-CA
    openssl req -x509 "${ec[@]}" -keyout other.key -out other.pem -subj /CN=Another-CA
    openssl req "${ec[@]}" -keyout server.key -out server.csr -subj /CN=127.0.0.1
    printf 'subjectAltName=IP:127.0.0.1\n' >ext.cnf
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem \
        -days 2 -extfile ext.cnf
) >"$tls/openssl.log" 2>&1 || { cat "$tls/openssl.log" >&2; exit 1; }
tracker network --imei "$imei" >"$run/network.pts"
tracker networktls --imei "$imei" >"$run/networktls.pts"
plain_port=$(free_port)
tls_port=$(free_port "$plain_port")
closed_port=$(free_port "$plain_port" "$tls_port")
ser2net_up ser2net "$plain_port" "$(cat "$run/network.pts")" ""
listening ser2net "$plain_port" "${server_pids[-1]}"
ser2net_up ser2net-tls "$tls_port" "$(cat "$run/networktls.pts")" "ssl(key=$tls/server.key,cert=$tls/server.pem),"
listening ser2net-tls "$tls_port" "${server_pids[-1]}"

# A Russian Windows, as the operators have: ANSI code page 1251 (Wine takes
# it from the locale's name, whether or not the locale is installed here).
wine() { env LC_ALL=ru_RU.UTF-8 wine "$@"; }
wineboot() { env LC_ALL=ru_RU.UTF-8 wineboot "$@"; }

wineboot -i >"$run/wineboot.log" 2>&1
# The ports as Wine's mount manager reads them when wineserver starts: an
# empty string keeps the machine's own /dev/ttyS* away from that number.
reg() { wine reg add 'HKLM\Software\Wine\Ports' /v "$1" /t REG_SZ /d "$2" /f >/dev/null; }
reg COM1 "$(cat "$run/answering.pts")"
reg COM2 "$run/not-a-serial-line"
reg COM3 "$(cat "$run/silent.pts")"
reg COM4 "$(cat "$run/garbling.pts")"
for n in 5 6 7 9 14; do reg "COM$n" ""; done
# COM8, a tracker of its own: the window takes it as plugged in later.
reg COM8 "$(cat "$run/later.pts")"
for n in 10 11 12 13; do reg "COM$n" "$(cat "$run/fleet$n.pts")"; done
wineserver -k && wineserver -w

export VELMORA_TRACKER_PORT=COM1 VELMORA_TRACKER_IMEI=$imei
export VELMORA_SILENT_PORT=COM3 VELMORA_GARBLING_PORT=COM4
export VELMORA_NOSERIAL_PORT=COM2 VELMORA_MISSING_PORT=COM42 VELMORA_LATER_PORT=COM8
failed=()
# QtTest's report goes to a file: a Windows program's standard output does
# not reach a Unix pipe whole under Wine.
suite() {  # suite <name> [test functions]: all of them when none is named
    local name=$1 run_name=$1${2:+-$2} start=$SECONDS
    local report=$run/$run_name.txt
    echo "== $name${2:+ $2} under Wine"
    if (cd "$run" && timeout 300 xvfb-run -a -s '-screen 0 1280x1024x24' \
            env LC_ALL=ru_RU.UTF-8 wine "$(pwd)/../$name.exe" -o "Z:${report//\//\\},txt" "${@:2}" \
            >"$run/$run_name.log" 2>&1); then
        grep -E '^Totals:' "$report"
    else
        cat "$report" "$run/$run_name.log" 2>/dev/null || true
        failed+=("$run_name")
    fi
    echo "   $((SECONDS - start)) s"
}
# Qt puts a Windows build's programs at the top of the tree.
suite tst_portrule
# Qt's Russian texts from the catalogue built into the program.
suite tst_language
suite tst_boundedcall
suite tst_comname
suite tst_settingsfile_win
suite tst_comport
suite tst_portsource_win

# The companion on the same ports: a batch, a missing port, two runs on one
# log at once, and Ctrl+C ending a watch with its summary. Its output goes to
# files; what it writes there is UTF-8.
provision=$(pwd)/$tree/velmora-provision.exe
# Its PID goes to <name>.pid: timeout's, which passes a signal on to the
# program, so that a run is ended by its own number, never by its name.
companion() {  # companion <name> <arguments>...: status in $run/provision/<name>.status
    local name=$1 status=0 pid
    shift
    (cd "$run/provision" && exec env LC_ALL=ru_RU.UTF-8 timeout 120 wine "$provision" "$@" \
        >"$name.out" 2>"$name.err") &
    pid=$!
    echo "$pid" >"$run/provision/$name.pid"
    wait "$pid" || status=$?
    echo "$status" >"$run/provision/$name.status"
}
expect() {  # expect <what> <condition>
    if ! eval "$2"; then
        echo "   not so: $1" >&2
        failed+=("velmora-provision.exe: $1")
    fi
}
echo "== velmora-provision.exe under Wine"
mkdir -p "$run/provision"
printf '%s\r\n' '+79001234567,2,3,internet,10.0.0.1,5001,mts,TopSecret9' >"$run/provision/Quorvel.ini"
p=$run/provision
# Wine starts its serial driver at the first open of a session, which can
# take longer than an open's deadline: a listing first, in a session kept up
# until the companion's runs are over, so that the batch's opens are timed
# against the ports, not against Wine's start.
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p
companion warmup --list
expect "the port listing readable, in UTF-8" 'grep -q "^COM	Устройство" "$p/warmup.out"'
companion batch --log fleet.csv COM10 COM11 COM12 COM13
expect "four trackers configured: status 0" '[ "$(cat "$p/batch.status")" = 0 ]'
for n in 10 11 12 13; do
    expect "COM$n's IMEI printed" "grep -qx \"3569380356438$n\$(printf '\t')COM$n\" \"\$p/batch.out\""
done
expect "a header and four rows" '[ "$(grep -c . "$p/fleet.csv")" = 5 ]'
expect "the summary in UTF-8" 'grep -q "Итого: настроено 4, не настроено 0." "$p/batch.err"'
companion missing --log fleet.csv COM10 COM42
expect "a missing port: status 2" '[ "$(cat "$p/missing.status")" = 2 ]'
expect "a missing port stops none of the others" 'grep -q "^356938035643810" "$p/missing.out"'
expect "a missing port has its row" 'grep -q "^[^,]*,COM42,.*port-error" "$p/fleet.csv"'
# (Waited for by their own numbers: the simulated trackers run in the background too.)
companion first --log shared.csv COM11 &
first=$!
companion second --log shared.csv COM12 &
second=$!
wait "$first" "$second"
expect "two runs on one log: both configured" '[ "$(cat "$p/first.status")$(cat "$p/second.status")" = 00 ]'
expect "two runs on one log: one header, two rows" \
    '[ "$(grep -c "^Время" "$p/shared.csv")" = 1 ] && [ "$(grep -c . "$p/shared.csv")" = 3 ]'
companion watch --watch --log fleet.csv COM14 &
watching=$!
for _ in $(seq 100); do grep -q "Ожидание трекера" "$p/watch.err" 2>/dev/null && break; sleep 0.1; done
# Wine turns SIGINT into the console's Ctrl+C event.
kill -INT "$(cat "$p/watch.pid")" || true
wait "$watching"
expect "Ctrl+C ends a watch with its summary and status 0" \
    '[ "$(cat "$p/watch.status")" = 0 ] && grep -q "Итого: настроено 0, не настроено 0." "$p/watch.err"'
# A watch as Windows removes a port from its list and adds it back (a
# tracker pulled out and plugged in again): the registry's notification
# brings both, and the tracker is configured each time it comes.
wait_for() {  # wait_for <text> <file>: up to 20 s
    local _
    for _ in $(seq 200); do grep -q "$1" "$2" 2>/dev/null && return 0; sleep 0.1; done
    return 1
}
serialcomm='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
companion comeandgo --watch --settle 0 --log fleet.csv COM13 &
coming=$!
if wait_for "\[1\]" "$p/comeandgo.err"; then
    value=$(wine reg query "$serialcomm" | tr -d '\r' | awk '$3 == "COM13" { print $1 }')
    wine reg delete "$serialcomm" /v "$value" /f >/dev/null
    if wait_for "Трекер отключён" "$p/comeandgo.err"; then
        wine reg add "$serialcomm" /v "$value" /t REG_SZ /d COM13 /f >/dev/null
        wait_for "\[2\]" "$p/comeandgo.err" || true
    fi
fi
kill -INT "$(cat "$p/comeandgo.pid")" || true
wait "$coming"
expect "a watch follows a port Windows removes and adds back" \
    '[ "$(cat "$p/comeandgo.status")" = 0 ] && grep -q "Итого: настроено 2, не настроено 0." "$p/comeandgo.err"'

# The same companion on ports served over the network: a plain one beside
# a COM port, a server that is not there, and one inside TLS (Wine's
# Schannel, through GnuTLS): refused while the server's CA is neither named
# by --cacert nor in the system's store, taken once it is in the store, and
# refused again when --cacert names another CA: Schannel verifies against
# the system's store whatever the file names, and the program narrows it.
# The CA file alone cannot make it here: Qt's Schannel backend hands the
# file's certificates to PFXImportCertStore as a PKCS#12 without a key, and
# Wine's (through gnutls_pkcs12_simple_parse) takes none without one
# ("GnuTLS error: The requested data were not available", then "The issuer
# certificate could not be found"); Windows itself takes it.
lines() { grep -c "^принято" "$run/$1.log" || true; }  # lines <tracker>: what it has received
plain=rfc2217://127.0.0.1:$plain_port
closed=rfc2217://127.0.0.1:$closed_port
secure=rfc2217s://127.0.0.1:$tls_port
listeners=$(ss -Hltnp | grep -E "pid=($(IFS="|"; echo "${server_pids[*]}"))," || true)
expect "the two ser2net listen on 127.0.0.1 alone" \
    '[ "$(grep -c " 127\.0\.0\.1:" <<<"$listeners")" = 2 ] && ! grep -vq " 127\.0\.0\.1:" <<<"$listeners"'
companion network --log net.csv "$plain" COM10
expect "a network port beside a COM port: status 0" '[ "$(cat "$p/network.status")" = 0 ]'
expect "the network port's IMEI printed under its name" "grep -qx \"$imei\$(printf '\t')$plain\" \"\$p/network.out\""
expect "the network port's row holds its name as given" 'grep -q "^[^,]*,$plain,[^,]*,$imei," "$p/net.csv"'
companion closed --log net.csv "$closed"
expect "no server: status 2" '[ "$(cat "$p/closed.status")" = 2 ]'
expect "no server: the reason" 'grep -q "$closed: .*никто не принимает соединений" "$p/closed.err"'
expect "no server: its row" 'grep -q "^[^,]*,$closed,.*port-error" "$p/net.csv"'
companion othera --log net.csv --cacert ../tls/other.pem "$secure"
expect "TLS with another CA: refused, status 2" '[ "$(cat "$p/othera.status")" = 2 ] && [ ! -s "$p/othera.out" ]'
expect "TLS with another CA: the reason" 'grep -q "$secure: .*сертификат сервера не прошёл проверку" "$p/othera.err"'
expect "TLS with another CA: nothing reached the tracker" '! grep -q "^принято" "$run/networktls.log"'
# The CA into the user's root store of this prefix, as Wine keeps it: a
# value Blob under the certificate's SHA-1, holding the certificate as a
# serialized property (its number 32, then 1, its length, the DER).
der=$(openssl x509 -in "$tls/ca.pem" -outform DER | od -An -v -tx1 | tr -d ' \n')
thumb=$(openssl x509 -in "$tls/ca.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
length=$(printf '%08x' $((${#der} / 2)) | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/')
wine reg add "HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumb" \
    /v Blob /t REG_BINARY /d "2000000001000000$length$der" /f >/dev/null
companion secure --log net.csv "$secure"
expect "TLS with the server's CA in the store: status 0" '[ "$(cat "$p/secure.status")" = 0 ]'
expect "TLS with the server's CA in the store: the IMEI" 'grep -qx "$imei" "$p/secure.out"'
expect "TLS: the tracker configured once" '[ "$(lines networktls)" = 1 ]'
companion narrowed --log net.csv --cacert ../tls/other.pem "$secure"
expect "TLS, the CA in the store, another by --cacert: refused, status 2" \
    '[ "$(cat "$p/narrowed.status")" = 2 ] && [ ! -s "$p/narrowed.out" ]'
expect "TLS, the CA in the store, another by --cacert: the reason" \
    'grep -q "$secure: .*сертификат сервера не прошёл проверку" "$p/narrowed.err"'
expect "TLS, the CA in the store, another by --cacert: nothing reached the tracker" '[ "$(lines networktls)" = 1 ]'
expect "the password in no output" '! grep -rq TopSecret9 "$p"/*.out "$p"/*.err "$p"/*.csv'
wineserver -k 2>/dev/null || true
wineserver -w

# The window's Save on the same network ports, typed into its selector, its
# CA file given as velmora.exe's command line gives it: the IMEI shown, the
# tracker sent the line once; with another CA named, nothing sent.
export VELMORA_NETWORK_PORT=$plain VELMORA_NETWORK_TLS_PORT=$secure
export VELMORA_NETWORK_CA="Z:${tls//\//\\}\\ca.pem" VELMORA_NETWORK_OTHER_CA="Z:${tls//\//\\}\\other.pem"
plain_before=$(lines network) tls_before=$(lines networktls)
suite tst_comport saveOnNetworkPort
window_expect() { if ! eval "$2"; then echo "   not so: $1" >&2; failed+=("the window: $1"); fi; }
window_expect "a Save on rfc2217:// sent the tracker its line once" '[ "$(lines network)" = $((plain_before + 1)) ]'
window_expect "a Save on rfc2217s:// sent the tracker its line once" '[ "$(lines networktls)" = $((tls_before + 1)) ]'
unset VELMORA_NETWORK_PORT VELMORA_NETWORK_TLS_PORT VELMORA_NETWORK_CA VELMORA_NETWORK_OTHER_CA
wineserver -k 2>/dev/null || true
wineserver -w

# The companion in a Russian console: code page 866 inside, a UTF-8 terminal
# outside (script(1) gives it one). The Russian locale is compiled into the
# run's folder, as the machine need not have it generated; without it Wine
# would show the terminal "?" for every Cyrillic letter, whatever was written.
locales=$run/locale
mkdir -p "$locales"
localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" >"$run/localedef.log" 2>&1 || true
in_console() {  # in_console <name> <command> [locale]: what the terminal showed, in $p/<name>.console
    (cd "$p" && timeout 120 script -qec "env LOCPATH='$locales' LC_ALL=${3:-ru_RU.UTF-8} $2" /dev/null \
        >"$1.console" 2>&1) || true
}
in_console codepage "wine cmd /c chcp"
in_console help "wine '$provision' --help"
in_console refused "wine '$provision' COM0"
expect "the console's code page is Russian (866)" 'grep -q ": 866" "$p/codepage.console"'
expect "--help reads in a Russian console" 'grep -q "Запуск: velmora-provision" "$p/help.console"'
expect "an error reads in a Russian console" 'grep -q "COM0 — не имя порта" "$p/refused.console"'
# An English user locale: the same program speaks English (its catalogue is inside it).
in_console help-en "wine '$provision' --help" en_US.UTF-8
in_console refused-en "wine '$provision' COM0" en_US.UTF-8
expect "--help reads in English under an English locale" 'grep -q "Usage: velmora-provision" "$p/help-en.console"'
expect "an error reads in English under an English locale" 'grep -q "COM0 is no port name" "$p/refused-en.console"'
wineserver -k 2>/dev/null || true
wineserver -w

# Starts a Windows program in a folder and waits for its window "Velmora";
# the program is ended after.
window_up() {
    local exe=$1 dir=$2 start=$SECONDS
    mkdir -p "$dir"
    if (cd "$dir" && timeout 120 xvfb-run -a -s '-screen 0 1280x1024x24' sh -c '
            env LC_ALL=ru_RU.UTF-8 wine "$0" >velmora.log 2>&1 &
            for i in $(seq 600); do
                xwininfo -root -tree | grep -q "\"Velmora\": (" && exit 0
                sleep 0.1
            done
            exit 1' "$exe"); then
        echo "   its window is up after $((SECONDS - start)) s"
    else
        failed+=("$(basename "$exe") in $dir")
    fi
    wineserver -k 2>/dev/null || true
}

# The shipped program itself: its window comes up with these ports.
echo "== velmora.exe starts under Wine"
window_up "$(pwd)/$tree/velmora.exe" "$run/program"
# Qt's Russian catalogue is inside the program (tst_language loaded it from
# the same library): its name in the resources, which Qt keeps in UTF-16.
if ! python3 -c 'import sys; sys.exit("qtbase_ru.qm".encode("utf-16-be") not in open(sys.argv[1], "rb").read())' \
    "$tree/velmora.exe"; then
    echo "   not so: Qt's Russian catalogue built into velmora.exe" >&2
    failed+=("velmora.exe carries no qtbase_ru.qm")
fi
# ... and the English catalogues of its own texts, one per layer it links.
for catalogue in settings_en.qm link_en.qm app_en.qm; do
    if ! python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-be") not in open(sys.argv[1], "rb").read())' \
        "$tree/velmora.exe" "$catalogue"; then
        echo "   not so: $catalogue built into velmora.exe" >&2
        failed+=("velmora.exe carries no $catalogue")
    fi
done

# The installer, silent: the program, its marker, the guide and the
# uninstaller in Program Files, the Start-menu entries; the installed program keeps its
# settings in %APPDATA%\Velmora and writes nothing beside itself; the
# uninstaller takes all that away and leaves the settings.
echo "== the installer under Wine"
setup=$(ls dist/velmora-*-win64-setup.exe | head -n 1)
drive=$WINEPREFIX/drive_c
installed="$drive/Program Files/Velmora"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmora.lnk"
guide_menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmora guide.lnk"
guide_en_menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmora guide (English).lnk"
settings="$drive/users/$(id -un)/AppData/Roaming/Velmora"
wine "$(pwd)/$setup" /S && wineserver -w
check() { if ! eval "$2"; then echo "   not so: $1" >&2; failed+=("installer: $1"); fi; }
# The technicians' guide as Notepad opens it: UTF-8 with its byte-order mark,
# every line ending in CR LF; its title in its own language.
guide_ok() {  # guide_ok <file> <words of the title>
    [ -f "$1" ] && [ "$(head -c 3 "$1" | od -An -tx1 | tr -d ' ')" = efbbbf ] &&
        iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1 && head -n 1 "$1" | grep -q "$2" &&
        ! grep -qv $'\r$' "$1"
}
guides_ok() {  # guides_ok <folder>: the Russian guide and the English one
    guide_ok "$1/velmora-guide-ru.txt" "руководство пользователя" &&
        guide_ok "$1/velmora-guide-en.txt" "user guide"
}
check "program, companion, marker and uninstaller installed" \
    '[ -f "$installed/velmora.exe" ] && [ -f "$installed/velmora-provision.exe" ] && [ -f "$installed/velmora-installed" ] && [ -f "$installed/uninstall.exe" ]'
check "the zip holds the companion" 'zip -sf "${setup%-setup.exe}.zip" | grep -q "velmora-provision.exe"'
rm -rf "$run/unzipped" && unzip -q "${setup%-setup.exe}.zip" -d "$run/unzipped"
check "the zip holds the guides beside the programs" \
    'guides_ok "$(dirname "$(find "$run/unzipped" -name velmora.exe)")"'
check "the guides installed beside the programs" 'guides_ok "$installed"'
check "the guides' Start-menu entries" '[ -f "$guide_menu" ] && [ -f "$guide_en_menu" ]'
check "Start-menu entry" '[ -f "$menu" ]'
before=$(ls -A "$installed")
window_up "$installed/velmora.exe" "$run/installed-start"
check "settings folder %APPDATA%\\Velmora made" '[ -d "$settings" ]'
check "nothing written into Program Files" '[ "$(ls -A "$installed")" = "$before" ]'
wine "$installed/uninstall.exe" /S && wineserver -w
check "program, companion, guides and Start-menu entries removed" \
    '[ ! -e "$installed/velmora.exe" ] && [ ! -e "$installed/velmora-provision.exe" ] && [ ! -e "$menu" ] &&
     [ ! -e "$installed/velmora-guide-ru.txt" ] && [ ! -e "$guide_menu" ] &&
     [ ! -e "$installed/velmora-guide-en.txt" ] && [ ! -e "$guide_en_menu" ]'
check "settings kept" '[ -d "$settings" ]'

for name in answering silent garbling fleet10 fleet11 fleet12 fleet13 network networktls; do
    echo "== the $name tracker received:"
    grep -E '^(принято|ответ|не услышано)' "$run/$name.log" || true
    if grep -q '^не услышано' "$run/$name.log"; then
        failed+=("a line not at 115200 8N1")
    fi
done

# The prefix's own folders lead nowhere outside the tree.
outside=$(find "$WINEPREFIX/drive_c" -type l -exec sh -c \
    'for l; do case $(readlink -f "$l") in "$0"/*) ;; *) echo "$l";; esac; done' "$(cd "$run" && pwd -P)" {} +)
if [ -n "$outside" ]; then
    echo "== links of the prefix that lead outside the tree:" >&2
    echo "$outside" >&2
    failed+=("the prefix leads outside the tree")
fi

changed=$(home_changes)
if [ -n "$changed" ]; then
    echo "== written into the home outside the tree:" >&2
    echo "$changed" >&2
    failed+=("the home changed")
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "Failed under Wine: ${failed[*]} (logs in $run)" >&2
    exit 1
fi
echo "All Windows suites passed under Wine"
