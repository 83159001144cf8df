#!/usr/bin/env bash
# A short load run: 50 tills selling at once against the real server for a few seconds.
# Passes when no till saw an error and every sale that was started was completed.
#   carga_curta.sh PDV_VT100 PDV_CARGA
set -euo pipefail
servidor=$1
carga=$2
loja=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$loja"' EXIT
printf '00001 CARGA\r\n' >"$loja/Usuario.txt"
printf '%05d %-20s %8s %s\r\n' 1 "CAFE" "7.50" 0 2 "QUEIJO PRATO" "39.90" 1 >"$loja/Produto.txt"

for _ in 1 2 3 4 5 6 7 8 9 10; do
    porta=$((20000 + RANDOM % 30000))
    (cd "$loja" && exec "$servidor" --headless --porta "$porta" >/dev/null 2>"$loja/erros.txt") &
    pid=$!
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null && break 2
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
done
[ -n "$pid" ] || { echo "the server did not start"; cat "$loja/erros.txt"; exit 1; }

"$carga" --porta "$porta" --terminais 50 --duracao 3 --pid "$pid"
# Stopped as a shop stops it: it greets the tills, frees everything and exits 0 (under the
# sanitizers a leak would make that exit fail).
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || { echo "the server exited with $rc"; cat "$loja/erros.txt"; exit 1; }
if grep -v '^Escutando' "$loja/erros.txt" | grep -q .; then
    echo "the server reported failures:"
    cat "$loja/erros.txt"
    exit 1
fi
