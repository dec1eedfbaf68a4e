#!/bin/sh
# Installs the Debian packages a make target needs, when any is missing.
# Usage: tools/install-deps.sh build|test|bench|fuzz
# Quiet and quick when everything is there.
set -e

profile=${1:-test}
required="cmake ninja-build g++ make pkg-config libncurses-dev"
# catalogue scan: the medium's label and serial (libblkid), the text of PDFs
# (poppler's C++ library) and of zip-based documents (libarchive), the tags of
# music (TagLib) and of photos (libexif); libseccomp confines the worker that runs
# those readers on untrusted files.
required="$required libblkid-dev libpoppler-cpp-dev libarchive-dev libtag1-dev libexif-dev"
required="$required libseccomp-dev"
optional=""
case "$profile" in
    build) ;;
    test)
        # tmux drives the terminal console in tests; chromium, node and playwright-core
        # (from npm, pinned by tests/browser/package-lock.json) the browser test.
        required="$required googletest libgtest-dev tmux chromium nodejs"
        # Independent -lh5- decoder used to check our encoder; nginx as the reverse proxy in
        # front of the gateway. Their tests are skipped without them.
        optional="lhasa nginx-light" ;;
    bench)
        required="$required libbenchmark-dev"
        # Peers measured side by side: lhasa (decoder), jlha-utils (encoder, needs Java),
        # plocate and sqlite3 (search), recoll (content scanning) with the helpers of
        # its filters for PDFs, office files, music and photos, nginx and wrk (HTTP).
        optional="lhasa jlha-utils plocate sqlite3 recoll nginx-light wrk curl"
        optional="$optional poppler-utils python3-lxml python3-mutagen libimage-exiftool-perl" ;;
    fuzz)
        required="$required clang libclang-rt-14-dev" ;;
    *)
        echo "usage: $0 build|test|bench|fuzz" >&2
        exit 2 ;;
esac

missing() {
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
    done
}

# npm comes with some builds of the nodejs package and is a package of its own in
# others; only a missing npm command asks for Debian's.
browser_modules() {
    [ "$profile" = test ] || return 0
    dir=$(dirname "$0")/../tests/browser
    [ -d "$dir/node_modules/playwright-core" ] && return 0
    if ! command -v npm >/dev/null 2>&1; then
        apt_install npm || { echo "install-deps: npm could not be installed" >&2; return 0; }
    fi
    echo "install-deps: installing the browser test's npm packages" >&2
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
        echo "install-deps: npm ci failed; the browser test will not run" >&2
}

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
apt_install() {
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

need=$(missing $required)
want=$(missing $optional)
if [ -z "$need$want" ]; then
    browser_modules
    exit 0
fi

echo "install-deps: installing $need $want" >&2
$sudo apt-get update -qq >/dev/null || true
if [ -n "$need" ]; then
    apt_install $need
fi
for pkg in $want; do
    apt_install "$pkg" || echo "install-deps: optional package $pkg could not be installed" >&2
done
browser_modules
