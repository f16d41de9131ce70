#!/usr/bin/env bash
# The compiler launcher of the shared precompiled headers' targets
# (cmake/kvx_precompiled.cmake):
#   launch.sh <source dir> <build dir> <compiler> <arguments...>
# Runs the compiler itself, never from ccache: a header compiled in another
# checkout holds that checkout's paths. After a header is written it writes
# <header>.sum beside it, a checksum of what the header was made from -- the
# compiler, its arguments with this checkout's folders taken out, and the
# content of every file it read (its dependency file lists them) -- which
# ccache hashes in place of the header (CCACHE_PCH_EXTSUM), so that the
# files that load it hit the cache from any checkout.
set -euo pipefail
src=$1 bld=$2
shift 2
"$@"

out="" dep="" prev=""
for arg in "$@"; do
  case "$prev" in
    -o) out=$arg ;;
    -MF) dep=$arg ;;
  esac
  prev=$arg
done
case "$out" in
  *.pch) ;;
  *) exit 0 ;;
esac
[ -n "$dep" ] && [ -f "$dep" ] || { echo "launch.sh: no dependency file for $out" >&2; exit 1; }

local_paths() { sed -e "s#$bld#<build>#g" -e "s#$src#<source>#g"; }
{
  "$1" --version
  printf '%s\n' "${@:2}" | local_paths
  # The dependency file: "<output>: <file> <file> \" lines. Sorted by the
  # paths as written here, the same in every checkout.
  sed -e 's/\\$//' "$dep" | tr ' ' '\n' | grep -v -e ':$' -e '^$' | sort -u | tr '\n' '\0' |
    xargs -0 sha256sum | local_paths | LC_ALL=C sort -k2
} | sha256sum | cut -d' ' -f1 > "$out.sum.tmp"
mv -f "$out.sum.tmp" "$out.sum"
