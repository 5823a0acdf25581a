#!/usr/bin/env bash
# The bash completion of tesmera-cli, driven as bash drives it: COMP_WORDS and COMP_CWORD set,
# the completion function called, COMPREPLY read back. Options and chart kinds come from the
# program's --help, so the real program is the one completed.
#   test_completion.sh TESMERA_CLI COMPLETION_FILE
set -uo pipefail
cli=$(realpath "${1:?usage: test_completion.sh TESMERA_CLI COMPLETION_FILE}")
completion=$(realpath "${2:?usage: test_completion.sh TESMERA_CLI COMPLETION_FILE}")
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
  echo "test_completion: $framework missing (Debian's bash-completion; scripts/install-deps)" >&2
  exit 1
fi
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch data.csv people.tsv chart.svg results.xlsx notes.txt
mkdir folder

failures=0
# complete WORD... : completes the last word of "tesmera-cli WORD..."; the answer in $reply,
# sorted, one a line.
complete_line() {
  COMP_WORDS=("$cli" "$@")
  COMP_CWORD=$(($# ))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _tesmera_cli "$cli" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  reply=$(printf '%s\n' "${COMPREPLY[@]}" | sed 's:/$::' | sort -u | sed '/^$/d')
}
expect() {  # expect WANTED WORD...: the answer is exactly WANTED (words separated by spaces)
  local wanted
  wanted=$(printf '%s\n' $1 | sort -u)
  shift
  complete_line "$@"
  if [ "$reply" != "$wanted" ]; then
    echo "FAIL: tesmera-cli $*<TAB> gave [$(echo $reply)], wanted [$(echo $wanted)]" >&2
    failures=$((failures + 1))
  fi
}

# Every option of --help is offered after "-", and nothing that is not one.
help_options=$("$cli" --help | grep -oE '(^|[[:space:][])--?[A-Za-z][A-Za-z0-9-]*' |
  sed 's/^[[:space:][]*//' | sort -u)
if [ -z "$help_options" ]; then
  echo "test_completion: $cli --help names no option" >&2
  exit 1
fi
expect "$help_options" -
expect "--correlation" --cor
expect "--table" --ta

# Values of options.
expect "scree scores biplot" --plot ""
expect "biplot" --correlation --plot b
expect "scree scores" --plot=sc
expect "cp932 utf-8" --encoding ""
expect "utf-8" --encoding u

# File names: every file for the data file and -o, spreadsheets (and folders) for --export.
expect "chart.svg data.csv folder notes.txt people.tsv results.xlsx" --listing ""
expect "chart.svg" --plot biplot -o c
expect "data.csv folder results.xlsx" --export ""
# Values the user must type: nothing offered.
expect "" --table --columns ""
expect "" --plot scores --pc ""

if [ "$failures" -ne 0 ]; then
  echo "test_completion: $failures case(s) failed" >&2
  exit 1
fi
echo "test_completion: all cases passed"
