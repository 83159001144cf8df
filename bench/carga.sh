#!/usr/bin/env bash
# Load figures of pdv-vt100 side by side with the floor (an epoll server that answers each byte
# with one byte), in one run, so that only the ratios matter on a noisy machine.
#
#   bench/carga.sh [BUILD_DIR] [--soak SECONDS]
#
# Runs: flat out with 100 tills; 1,000 tills at 10 keys per second each; 10,000 tills connected
# at the login screen; and, with --soak, 1,000 tills for the given time with the server's memory
# sampled every 30 s.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build="$raiz/build"
soak=0
while [ $# -gt 0 ]; do
    case "$1" in
    --soak) soak=$2; shift 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
    esac
done
for programa in pdv-vt100 pdv-piso pdv-carga; do
    [ -x "$build/$programa" ] || { echo "missing $build/$programa: build first (./pdv.sh test)" >&2; exit 1; }
done

loja=$(mktemp -d)
pids=()
limpa() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$loja"
}
trap limpa EXIT
printf '00001 CARGA\r\n' >"$loja/Usuario.txt"
printf '%05d %-20s %8s %s\r\n' 1 "CAFE" "7.50" 0 2 "QUEIJO PRATO" "39.90" 1 >"$loja/Produto.txt"
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

# inicia NAME COMMAND...: starts a server on a free port; sets $porta and $pid.
inicia() {
    local nome=$1
    shift
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        porta=$((20000 + RANDOM % 30000))
        (cd "$loja" && exec "$@" --porta "$porta" >"$loja/$nome.out" 2>"$loja/$nome.err") &
        pid=$!
        for _ in $(seq 50); do
            if (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null; then
                pids+=("$pid")
                return 0
            fi
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    echo "could not start $nome" >&2
    exit 1
}
para() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }

# carga LABEL ARGS...: runs the load tool and keeps its report in $loja/LABEL.txt
carga() {
    local rotulo=$1
    shift
    "$build/pdv-carga" --porta "$porta" "$@" >"$loja/$rotulo.txt" 2>&1 || echo "($rotulo: pdv-carga exited $?)" >>"$loja/$rotulo.txt"
}
valor() { grep -m1 "^$2:" "$loja/$1.txt" | sed 's/^[^:]*: *//; s/ .*//'; }
razao() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }

# compara FLOOR_REPORT PDV_REPORT: the figures of both runs side by side, with the ratio.
compara() {
    local piso=$1 pdv=$2
    printf '%-28s %12s %12s %8s\n' "" floor pdv-vt100 ratio
    for campo in 'keys per second' 'latency p50' 'latency p99' 'latency p99.9'; do
        local rotulo=$campo
        [[ $campo == latency* ]] && rotulo="$campo (ms)"
        printf '%-28s %12s %12s %8s\n' "$rotulo" "$(valor "$piso" "$campo")" "$(valor "$pdv" "$campo")" \
            "$(razao "$(valor "$pdv" "$campo")" "$(valor "$piso" "$campo")")"
    done
    printf '%-28s %12s %12s\n' "sales completed" "-" "$(valor "$pdv" 'sales completed')"
    printf '%-28s %12s %12s\n' "errors" "$(valor "$piso" errors)" "$(valor "$pdv" errors)"
}

servidor_pdv() { PDV_MEDE_TIQUE=1 inicia pdv "$build/pdv-vt100" --headless --impressao serial0; }

echo "== flat out, 100 tills, 10 s =="
inicia piso "$build/pdv-piso"
carga piso100 --piso --terminais 100 --duracao 10
para
servidor_pdv
carga pdv100 --terminais 100 --duracao 10 --pid "$pid"
para
compara piso100 pdv100

echo
echo "== 1,000 tills at 10 keys per second each, 20 s =="
inicia piso "$build/pdv-piso"
carga piso1000 --piso --terminais 1000 --taxa 10 --duracao 20
para
servidor_pdv
carga pdv1000 --terminais 1000 --taxa 10 --duracao 20 --pid "$pid"
para
compara piso1000 pdv1000
printf '%-28s %12s %12s\n' "server rss max (kB)" "-" "$(valor pdv1000 'server rss max')"

echo
echo "== 10,000 tills connected at the login screen =="
inicia piso "$build/pdv-piso"
carga piso10k --piso --so-login --terminais 10000 --duracao 10
para
servidor_pdv
carga pdv10k --so-login --terminais 10000 --duracao 10 --pid "$pid"
para
printf '%-28s %12s %12s\n' "" floor pdv-vt100
printf '%-28s %12s %12s\n' "ready (login screen)" "$(valor piso10k ready)" "$(valor pdv10k ready)"
printf '%-28s %12s %12s\n' "echoed a key" "$(valor piso10k echoed)" "$(valor pdv10k echoed)"
printf '%-28s %12s %12s\n' "latency p99 (ms)" "$(valor piso10k 'latency p99')" "$(valor pdv10k 'latency p99')"
printf '%-28s %12s %12s\n' "errors" "$(valor piso10k errors)" "$(valor pdv10k errors)"
printf '%-28s %12s %12s\n' "server rss max (kB)" "-" "$(valor pdv10k 'server rss max')"
echo "tick walk over the connected tills (server's own timing):"
grep -h "^tick" "$loja/pdv.err" | sort -t, -k2 -n | awk '{ print "  " $0 }' | tail -3 || true

if [ "$soak" -gt 0 ]; then
    echo
    echo "== soak: 1,000 tills at 10 keys per second, $soak s =="
    servidor_pdv
    carga soak --terminais 1000 --taxa 10 --duracao "$soak" --pid "$pid" --amostra-rss 30
    para
    grep -E '^(rss|keys per second|latency p99:|sales|errors|server rss)' "$loja/soak.txt"
fi
