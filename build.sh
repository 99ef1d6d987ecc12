#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, builds, and runs the console or the tests.
#   ./build.sh run [--simulator]   optimised build, then start the console
#   ./build.sh test                AddressSanitizer + UBSan build, then every test; then the
#                                  tests that run threads under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")"

Packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev
          libbenchmark-dev fonts-dejavu-core)

install_missing() {
    local Missing=()
    for Package in "${Packages[@]}"; do
        dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q "install ok installed" ||
            Missing+=("$Package")
    done
    if ((${#Missing[@]})); then
        local Sudo=""
        [[ $(id -u) -eq 0 ]] || Sudo="sudo"
        echo "Installing: ${Missing[*]}"
        $Sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $Sudo apt-get install -y -qq "${Missing[@]}" >/dev/null
    fi
}

build() { # build <folder> <cmake options...>
    local Folder=$1
    shift
    cmake -S . -B "$Folder" -G Ninja "$@" >/dev/null
    cmake --build "$Folder" -j "$(nproc)"
}

run_console() {
    # Only what runs: the console and the simulator, without the tests.
    build build/release -DCMAKE_BUILD_TYPE=Release -DVONTERAX_SANITIZE=OFF -DVONTERAX_TESTS=OFF
    exec tools/run-console.sh build/release "$@"
}

run_tests() {
    build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVONTERAX_SANITIZE=ON
    ctest --test-dir build/asan --output-on-failure -j "$(nproc)"
    build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVONTERAX_SANITIZE=thread
    ctest --test-dir build/tsan --output-on-failure -j "$(nproc)"
}

install_missing
case "${1:-}" in
    run) shift; run_console "$@" ;;
    test) run_tests ;;
    *) echo "usage: $0 run [--simulator] | test" >&2; exit 2 ;;
esac
