#!/bin/sh
# noBareIds.sh HEADER ROOT FOLDER...: fails, naming the lines, when an id of
# the generated HEADER stands as a bare number in the C++ sources of the
# FOLDERs under ROOT; the code is to use the header's names.
set -eu
header=$1
root=$2
shift 2

# Ids above 100 are rare enough as plain numbers to look for anywhere,
# comments included. The smaller ones (the toolbar's 100, the dialog buttons
# 1 and 2, the carried puzzle's 1) are looked for only where a call or a
# field takes an id.
ids=$(sed -n 's/^inline constexpr u\{0,1\}int32_t [A-Za-z0-9]* = \(-\{0,1\}[0-9]*\);$/\1/p' "$header" |
    awk '$1 > 100' | sort -un | paste -sd '|' -)
if [ -z "$ids" ]; then
    echo "no ids in $header"
    exit 1
fi
# Calls whose first argument is an id, and those whose second one is.
first='loadString|loadStringOr|playSoundResource|commandMessage|loadIcon|loadBitmap|loadResourceCursor'
second='loadResource|dialogItem|dialogItemText|setDialogItemText|checkDialogButton|isDialogButtonChecked'
second="$second|enableDialogItem|setEditLimit|setDialogItemImage|controlSize|checkToolbarButton"
second="$second|enableToolbarButton|createToolbar|createStatusBar"

cd "$root"
found=0
look() {
    if grep -rnE --include='*.cpp' --include='*.h' "$@"; then
        found=1
    fi
}
for folder in "$@"; do
    look -w "($ids)" "$folder"
    look "\\b($first)\\( *-?[0-9]" "$folder"
    look "\\b($second)\\([^,()]*, *-?[0-9]" "$folder"
    look "\\bfindResource\\([^,()]*,[^,()]*, *-?[0-9]" "$folder"
    look "\\b(controlId|resourceId) *= *-?[0-9]" "$folder"
done
if [ "$found" -ne 0 ]; then
    echo "bare resource ids above: use the names of resources/resourceIds.h"
    exit 1
fi
