# Bash completion for meldix: its commands, each command's options, and the values an option
# takes, all asked from the program's own --help, so that a new command, option or kind needs
# nothing here. Installed as share/bash-completion/completions/meldix.

# The kinds of --to when the program cannot be asked (not yet built, not on the PATH).
_meldix_kinds="printshop ps printmaster pm art png pbm"

# The values of option `$2` in the help of `$1 $command`: the words of its metavariable when
# that lists them (scale|crop), or for --to the help's KINDS line (printshop (ps), ... or pbm).
_meldix_values() {
  local help_line
  help_line=$("$1" "$3" --help 2>/dev/null | grep -E -- "^ +(-[a-z],)?$2( |$)" | head -n 1)
  local metavariable
  metavariable=$(sed -E 's/^ +[^ ]+ ([^ ]+).*/\1/' <<<"$help_line")
  if [[ $metavariable == *"|"* ]]; then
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
  if [[ $prev == -* ]]; then
    local long=$prev
    [[ $prev == -t ]] && long=--to
    [[ $prev == -o ]] && long=--output
    if [[ $long == --output ]]; then
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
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
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -F _meldix meldix
