#!/bin/sh
# A component type name registered twice stops start-up at once: exit 2 and
# one line naming the name and both types, before any scene loads.
bin="$1"
err="$(mktemp)"
trap 'rm -f "$err"' EXIT
"$bin" --headless --prefs :memory: --frames 5 >/dev/null 2>"$err"
rc=$?
lines=$(wc -l <"$err")
if [ "$rc" -ne 2 ]; then echo "exit $rc, expected 2"; cat "$err"; exit 1; fi
if [ "$lines" -ne 1 ]; then echo "$lines lines on stderr, expected 1:"; cat "$err"; exit 1; fi
# Which of the two registered first is up to the static initialisers' order.
grep -q '^fps: component type name "GameManager" is registered twice, by .*GameManager and by .*GameManager;' "$err" \
  && grep -q 'CopiedGameManager' "$err" || { echo "unexpected line:"; cat "$err"; exit 1; }
echo "ok: $(cat "$err")"
