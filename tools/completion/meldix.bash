# Bash completion for meldix: its commands, each command's options, and the values an option
# takes, all asked from the program's own --help, so that a new command, option or kind needs
# nothing here. Installed as share/bash-completion/completions/meldix.

# The kinds of --to when the program cannot be asked (not yet built, not on the PATH).
_meldix_kinds="printshop ps printmaster pm art png pbm"

# The values of option `$2` in the help of `$1 $command`: the words of its metavariable when
# that lists them (scale|crop, or a set as SIZE:{a4,letter}), or for --to the help's KINDS line
# (printshop (ps), ... or pbm). `$2` is an option's name (letters, digits and dashes), never a
# pattern.
_meldix_values() {
  local help_line="" line words
  while IFS= read -r line; do
    read -ra words <<<"${line//,/ }"
    if [[ ${words[0]} == "$2" || ${words[1]} == "$2" ]]; then
      help_line=$line
      break
    fi
  done < <("$1" "$3" --help 2>/dev/null | grep -E -- '^ +-')
  local metavariable
  metavariable=$(sed -E 's/^ +[^ ]+ ([^ ]+).*/\1/' <<<"$help_line")
  if [[ $metavariable == *"{"*"}"* ]]; then
    metavariable=${metavariable#*\{}
    tr ',' ' ' <<<"${metavariable%%\}*}"
  elif [[ $metavariable == *"|"* ]]; then
    tr '|' ' ' <<<"$metavariable"
  elif [[ $2 == --to ]]; then
    local kinds
    kinds=$("$1" "$3" --help 2>/dev/null | sed -n 's/^KINDS: //p' | tr -c 'a-z0-9\n-' ' ' |
      tr ' ' '\n' | grep -vx -e or -e '')
    echo "${kinds:-$_meldix_kinds}"
  fi
}

_meldix() {
  local program=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]} command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} != -* ]]; then
      command=${COMP_WORDS[i]}
      break
    fi
  done
  if [[ -z $command ]]; then
    local commands
    commands=$("$program" --help 2>/dev/null | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')
    mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
    return
  fi
  if [[ $prev =~ ^--?[A-Za-z][A-Za-z0-9-]*$ ]]; then
    local long=$prev
    [[ $prev == -t ]] && long=--to
    [[ $prev == -o ]] && long=--output
    if [[ $long == --output ]]; then
      _meldix_files "$cur"
      return
    fi
    local values
    values=$(_meldix_values "$program" "$long" "$command")
    if [[ -n $values ]]; then
      mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
      return
    fi
  fi
  if [[ $cur == -* ]]; then
    local options
    options=$("$program" "$command" --help 2>/dev/null | sed -n 's/^  \(-[^ ]*\).*/\1/p' | tr ',' ' ')
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  _meldix_files "$cur"
}

# File and folder names starting with `$1`, shown as names (a folder with its slash): only
# these, so that a value such as apple2 is never taken for the folder of that name.
_meldix_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}
complete -F _meldix meldix
