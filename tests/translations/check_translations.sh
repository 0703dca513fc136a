#!/bin/sh
# Fails when a source text of the window has no finished English translation:
# lupdate runs over the sources on a copy of the translation file (the one in
# the repository is never rewritten) and the copy must hold no unfinished
# message. Skips (exit 77) when lupdate is missing.
set -eu
source_dir="$1"
work_dir="$2"
lupdate="${3:-/usr/lib/qt6/bin/lupdate}"
[ -x "$lupdate" ] || { echo "lupdate not found: skipped"; exit 77; }
mkdir -p "$work_dir"
copy="$work_dir/tq7420-console_en.ts"
cp "$source_dir/translations/tq7420-console_en.ts" "$copy"
"$lupdate" -silent -no-obsolete -locations none -I "$source_dir/src" \
    -target-language en -source-language zh_CN \
    "$source_dir/src/console" "$source_dir/src/startup" "$source_dir/src/app" \
    "$source_dir/src/commands" "$source_dir/src/trend" "$source_dir/src/platform" \
    "$source_dir/src/module" "$source_dir/src/report" \
    "$source_dir/src/protocol/inputtypes.cpp" "$source_dir/src/protocol/modbusexception.cpp" \
    -ts "$copy"
if grep -q 'type="unfinished"' "$copy"; then
    echo "Source texts without a finished English translation:"
    grep -B2 'type="unfinished"' "$copy" | grep '<source>' || true
    exit 1
fi
echo "every source text has its English translation"
