#!/usr/bin/env bash
# TavrelDesigner started as a user starts it, on a session bus of its own
# (run under dbus-run-session), with a fresh home, three simulated printers
# and the trace keys held: the library's trace, the installed templates, the
# text service and its error, a second start handing its file to the first,
# and a later start that leaves every template as it was.
set -euo pipefail
bin=$1
tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "end to end: $*" >&2; for f in "$tmp"/*.err; do echo "--- $f" >&2; head -40 "$f" >&2; done; exit 1; }

export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$tmp/out"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen TRV_SIMULATED_USB="M2,M2,M4:$tmp/out" TRV_MODIFIER_KEYS=0x1100
unset TRV_SHARE_DIR # the program finds its share folder beside itself
service=com.kovaro.TavrelDesigner
templates="$HOME/Documents/Tavrel Printer/Templates"

# The name is taken early in the start; the text service comes once launching is done.
service_up() {
  dbus-send --session --print-reply --dest=$service /TavrelDesigner \
    org.freedesktop.DBus.Introspectable.Introspect 2>/dev/null | grep -q labelService
}
start() { # $1: name of the run
  "$bin/TavrelDesigner" 2>"$tmp/$1.err" &
  pids+=($!)
  for _ in $(seq 100); do
    service_up && return 0
    kill -0 "${pids[-1]}" 2>/dev/null || fail "$1: TavrelDesigner ended early"
    sleep 0.1
  done
  fail "$1: the text service never appeared"
}
stop() {
  kill "${pids[-1]}"
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
}
call() { dbus-send --session --print-reply --dest=$service /TavrelDesigner $service.labelService "string:$1" 2>&1; }
listing() { (cd "$templates" && find . -type f -print0 | sort -z | xargs -0 stat -c '%n %s %Y' && find . -type f -print0 | sort -z | xargs -0 md5sum); }

start first
grep -q '^OSStatus KVXTRV_Initialize(void (\*)(KVXTRV_LabelPrinterRef, KVXTRV_ChangeType, long int), long int) 0x[0-9a-f]* 0x0 return=0$' "$tmp/first.err" \
  || fail "no trace line of KVXTRV_Initialize"
grep -q '^OSStatus KVXTRV_FindNext' "$tmp/first.err" || fail "the printers were not walked"

us="$templates/Address/US.trvTemplate"
[ -f "$us" ] || fail "Address/US.trvTemplate was not installed"
[ "$(head -c 5 "$us")" = "<?xml" ] || fail "the US template is no XML archive"
grep -A1 '<key>trTemplateModified</key>' "$us" | grep -q '<false/>' || fail "the US template is marked as changed"
"$bin/trvtool" dump "$us" >"$tmp/dump.json" || fail "trvtool dump cannot open the US template"
grep -q '"TRAddressItem"' "$tmp/dump.json" || fail "the US template holds no address item"
[ "$(find "$templates" -name '*.trvTemplate' | wc -l)" -eq 12 ] || fail "not every template was installed"

# A designer runs: a second start hands its file over and ends at once,
# without taking the printers; the first runs on with the name.
owner() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetNameOwner "string:$service" 2>/dev/null | sed -n 's/.*string "\(.*\)"/\1/p'
}
first_owner=$(owner)
cp "$us" "$tmp/Handed.trvTemplate"
timeout 20 "$bin/TavrelDesigner" "$tmp/Handed.trvTemplate" 2>"$tmp/second.err" || fail "the second start did not end at once"
grep -q 'KVXTRV_Initialize' "$tmp/second.err" && fail "the second start took the printers"
timeout 20 "$bin/TavrelDesigner" 2>"$tmp/third.err" || fail "a second start without a file did not end at once"
kill -0 "${pids[-1]}" 2>/dev/null || fail "the running designer ended"
[ "$(owner)" = "$first_owner" ] || fail "the name changed hands"

reply=$(call "") && fail "an empty text was taken: $reply"
[ "$reply" = "Error com.kovaro.TavrelDesigner.Error.NothingToAdd: Error: Nothing to add to your label.  Please select some text and try again." ] \
  || fail "unexpected reply to an empty text: $reply"
call "Ada Lovelace" >/dev/null || fail "a text was refused"

before=$(listing)
stop
start second
[ "$(listing)" = "$before" ] || fail "the second start changed the templates"
stop
echo "end to end: ok"
