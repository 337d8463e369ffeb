#!/usr/bin/env bash
# test-completion.sh VELK_SCAN: the bash completion offers velk-scan's
# options (read from its --help), the formats after --format and --summary
# and folders after --dir.
set -euo pipefail
scan="$(realpath "${1:?usage: test-completion.sh path/to/velk-scan}")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/results" && ln -s "$scan" "$work/bin/velk-scan" && : > "$work/afile"
export PATH="$work/bin:$PATH"
# shellcheck source=/dev/null
source "$here/velk-scan.bash-completion"

complete_words() {  # the words typed so far; the last one is being completed
  COMP_WORDS=(velk-scan "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _velk_scan
  [ "${#COMPREPLY[@]}" -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
fail=0
expect() {  # expect WANT WORDS...
  local want="$1"; shift
  local got
  got="$(complete_words "$@")"
  if [ "$got" != "$want" ]; then
    echo "completing '$*': got '$got', want '$want'" >&2
    fail=1
  fi
}
expect "--format " --fo
expect "--no-progress --no-save " --no-
expect "bfile csv jsonl text " --format ""
expect "jsonl " --format j
expect "--format=csv " --format=c
expect "--format=bfile " --format=b
expect "--summary " --su
expect "auto json none text " --summary ""
expect "--summary=json " --summary=j
expect "$work/results " --dir "$work/r"
expect "" --from ""
[ "$fail" -eq 0 ] && echo "test-completion: the completion offers the options, formats, summaries and folders"
exit "$fail"
