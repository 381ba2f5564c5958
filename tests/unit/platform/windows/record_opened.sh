#!/bin/sh
# Stands in for the browser and the mail program Wine's winebrowser starts, in the shell_execute
# tests: appends its arguments, one a line, then a line holding ".", in one write, to opened.txt
# in its current folder (the suite's, passed on through winebrowser).
record=
for argument in "$@"; do
  record="$record$argument
"
done
printf '%s.\n' "$record" >> opened.txt
