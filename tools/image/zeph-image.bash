# bash completion for zeph-image: its options, and files after -f/--file.
_zeph_image() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    -f | --file)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --fore | --aft | --exp | --width)
      COMPREPLY=()
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-f --file --fore --aft --exp --width --extended --table -h --help -V --version' -- "$cur"))
  fi
}
complete -F _zeph_image zeph-image
