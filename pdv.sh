#!/usr/bin/env bash
# Builds, runs and tests pdv-vt100 on Debian.
#   ./pdv.sh run    install what is missing, build, start the server in exemplo/
#   ./pdv.sh test   install what is missing, build, run every test, then again under ASan + UBSan
set -euo pipefail
cd "$(dirname "$0")"
raiz=$(pwd)

pacotes=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
         qt6-base-dev libgl-dev)

instala() {
    local faltam=()
    for p in "${pacotes[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltam+=("$p")
    done
    [ ${#faltam[@]} -eq 0 ] && return 0
    echo "Installing: ${faltam[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${faltam[@]}"
}

compila() {  # compila DIR [cmake options...]
    local dir=$1
    shift
    cmake -S "$raiz" -B "$dir" -G Ninja -DPDV_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

case "${1:-}" in
run)
    instala
    compila build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    shift
    if [ ! -x build/pdv-vt100 ]; then
        echo "Built, but without the server program (pdv-vt100): CMake did not find Qt 6." >&2
        exit 1
    fi
    cd exemplo
    exec ../build/pdv-vt100 "$@"
    ;;
test)
    instala
    compila build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    (cd build && ctest --output-on-failure -j"$(nproc)")
    # The same tests again with the sanitizers; any finding fails the run.
    compila build-asan -DCMAKE_BUILD_TYPE=Debug -DPDV_SANITIZE=ON
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$raiz/tests/lsan.supp:print_suppressions=0"
    (cd build-asan && ctest --output-on-failure -j"$(nproc)")
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
