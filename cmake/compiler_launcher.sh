#!/usr/bin/env bash
# cmake/compiler_launcher.sh <ccache> <compiler> <arguments>...
#
# The compiler launcher of every build: ccache, set up so that a clone in another folder (CI
# clones afresh) hits what an earlier clone compiled. Paths below the top of the tree are
# hashed relative to it, and the build folder's name is left out. Precompiled headers need
# more: the build passes them as -Xclang arguments, which ccache does not know for paths, so
# those are made relative to the build folder here; and a header precompiled in another
# folder records that folder's paths, so ccache hashes a checksum of what went into it (its
# arguments and the text of every header it read: "<header>.pch.sum") instead of the file.
# The precompiled header itself is compiled without ccache: a copy made in another folder
# would name headers that are not there. A unity batch (cmake/unity_build.cmake) names its
# sources by absolute path in its text, where ccache does not look for paths: it is compiled
# from a copy beside it that names them relative to itself.
set -u
ccache=$1
shift
here=$PWD/
top=$(cd "$(dirname "$0")/.." && pwd)
args=()
out=""
depfile=""
previous=""
for arg in "$@"; do
    arg=${arg#"$here"}
    case $previous in
    -o) out=$arg ;;
    -MF) depfile=$arg ;;
    -c)
        if [[ $arg == */Unity/unity_*.cxx && $arg != *.relative.cxx ]]; then
            batch=$arg
            arg=${batch%.cxx}.relative.cxx
            up=$(realpath -m --relative-to="$(dirname "$batch")" "$top")
            sed "s|^#include \"$top/|#include \"$up/|" "$batch" >"$arg.new"
            if cmp -s "$arg.new" "$arg"; then rm -f "$arg.new"; else mv -f "$arg.new" "$arg"; fi
        fi
        ;;
    esac
    args+=("$arg")
    previous=$arg
done

if [[ $out == *.pch ]]; then
    "${args[@]}" || exit
    {
        printf '%s\n' "${args[@]}"
        # Every file the header read, as the dependency file lists them.
        sed -e 's/^[^:]*://' -e 's/\\$//' "$depfile" | tr -s ' \t' '\n' | sed '/^$/d' |
            while read -r file; do cat "$file"; done
    } | sha256sum >"$out.sum"
    exit
fi

export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_PCH_EXTSUM=1
exec "$ccache" "${args[@]}"
