# bash completion for zeph-image: its options, and file names after -f,
# --file (or a prefix of it), --file= and -fFILE. File names are taken a
# line each, so that names with blanks stay whole, and bash quotes them
# (-o filenames). "--file=NAME" comes as the words "--file" "=" "NAME"
# where "=" breaks words (the default), as one word elsewhere.
_zeph_image_files() {
  compopt -o filenames 2>/dev/null
  local prefix=$1 cur=$2 name
  COMPREPLY=()
  while IFS= read -r name; do
    COMPREPLY+=("$prefix$name")
  done < <(compgen -f -- "$cur")
}

_zeph_image_takes_file() {
  [[ $1 == -f || ($1 == --fi* && --file == "$1"*) ]]
}

_zeph_image() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local before=${COMP_WORDS[COMP_CWORD-2]}
  if [[ $cur == = ]] && _zeph_image_takes_file "$prev"; then
    _zeph_image_files "" ""
    return
  fi
  if [[ $prev == = ]] && _zeph_image_takes_file "$before"; then
    _zeph_image_files "" "$cur"
    return
  fi
  if _zeph_image_takes_file "$prev"; then
    _zeph_image_files "" "$cur"
    return
  fi
  case $cur in
    --fi*=*)
      _zeph_image_takes_file "${cur%%=*}" && _zeph_image_files "${cur%%=*}=" "${cur#*=}"
      return
      ;;
    -f?*)
      _zeph_image_files -f "${cur#-f}"
      return
      ;;
  esac
  case $prev in
    --fore | --aft | --exp | --width | --fo | --for | --a | --af | --w | --wi | --wid | --widt)
      COMPREPLY=()
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-f --file --fore --aft --exp --width --double --extended --table -h --help -V --version' -- "$cur"))
  fi
}
complete -F _zeph_image zeph-image
