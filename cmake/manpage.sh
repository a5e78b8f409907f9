#!/bin/sh
# manpage.sh PROGRAM INCLUDE OUT: the manual page of cbcdesk from its own --help and that of each
# command, with the hand-written sections of INCLUDE.
set -eu
program=$1
include=$2
out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen

roff_text() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }

cp "$include" "$work/include.h2m"
{
  echo '[命令 (COMMANDS)]'
  # The verbs as the program lists them: the indented lines after "命令：" up to the blank line.
  "$program" --help | sed -n '/^命令：/,/^$/p' | awk 'NF && $1 !~ /：$/ { print $1 }' | while read -r verb; do
    echo ".SS \"cbcdesk $verb\""
    echo '.nf'
    "$program" "$verb" --help | roff_text
    echo '.fi'
  done
} >>"$work/include.h2m"

# --locale: help2man reads the program's output in that locale's encoding (ASCII otherwise).
help2man --locale=C.UTF-8 --no-info --section=1 --manual="cbcdesk" \
  --include="$work/include.h2m" --output="$work/page.1" "$program"
# groff breaks lines only at blanks, and Chinese text has none: a zero-width break point after each
# Chinese character lets it fill the lines. The first line tells man the page is UTF-8.
{
  echo "'\\\" -*- coding: UTF-8 -*-"
  perl -CSD -pe 'next if /^\.\\"/; s/([\x{2E80}-\x{9FFF}\x{FF00}-\x{FFEF}])(?=.)/$1\\:/g' "$work/page.1"
} >"$work/marked.1"
mv "$work/marked.1" "$out"
