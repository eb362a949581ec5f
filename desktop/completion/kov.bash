# bash completion for kov, the command-line companion of Quorvane.
# Installed as share/bash-completion/completions/kov.

# The word as the shell will hand it over: backslash escapes and enclosing
# quotes gone, a leading ~/ read as the home directory.
_kov_dequote()
{
    local word=$1
    case $word in
    \'*\') word=${word:1:${#word}-2} ;;
    \"*\") word=${word:1:${#word}-2} ;;
    \'* | \"*) word=${word:1} ;;
    *) word=$(printf '%s' "$word" | sed 's/\\\(.\)/\1/g') ;;
    esac
    # shellcheck disable=SC2088 # the typed tilde itself is matched here
    case $word in
    "~") word=$HOME ;;
    "~/"*) word=$HOME/${word:2} ;;
    esac
    printf '%s' "$word"
}

# Adds the lines of a compgen answer to COMPREPLY, blanks kept.
_kov_add()
{
    local line
    while IFS= read -r line; do
        COMPREPLY+=("$line")
    done < <(compgen "$@")
}

# Folder files (any case of .kov) and directories to walk into.
_kov_folders()
{
    compopt -o filenames 2>/dev/null
    _kov_add -d -- "$1"
    _kov_add -f -X '!*.[Kk][Oo][Vv]' -- "$1"
}

_kov_files()
{
    compopt -o filenames 2>/dev/null
    _kov_add -f -- "$1"
}

# The document IDs of a folder: the first column of "kov list".
_kov_ids()
{
    local folder cur=$2 ids
    folder=$(_kov_dequote "$1")
    [[ -f $folder ]] || return
    ids=$("${_kov_program:-kov}" list "$folder" --columns id 2>/dev/null |
        awk 'NR > 1 && $1 ~ /^[0-9]+$/ { print $1 }')
    _kov_add -W "$ids" -- "$cur"
}

# The next column name of a --columns list; the names before the last comma
# are kept as typed.
_kov_columns()
{
    local cur=$1 done="" part=$1 name
    if [[ $cur == *,* ]]; then
        done=${cur%,*},
        part=${cur##*,}
    fi
    for name in id name size date to from subject all; do
        [[ $name == "$part"* ]] && COMPREPLY+=("$done$name")
    done
    compopt -o nospace 2>/dev/null
}

# The value of an option, by the name kov gives it (--format=FORMAT).
_kov_value()
{
    local kind=$1 cur=$2
    case $kind in
    COLUMNS) _kov_columns "$cur" ;;
    FORMAT) _kov_add -W "columns tsv json" -- "$cur" ;;
    FILE | TARGET) _kov_files "$cur" ;;
    NEW.KOV) _kov_folders "$cur" ;;
    DIR | DRIVE)
        compopt -o filenames 2>/dev/null
        _kov_add -d -- "$cur"
        ;;
    esac
}

_kov()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash cuts --format=tsv into "--format", "=" and "tsv": the option is
    # then the word before the "=".
    if [[ $prev == "=" ]] && ((COMP_CWORD > 2)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    local _kov_program=${COMP_WORDS[0]}
    COMPREPLY=()

    # The commands and their options as this kov tells them: a line a
    # command, its name and then its option words, one that takes a value
    # written with "=" and the name of the value (--format=FORMAT, -o=TARGET).
    local command=${COMP_WORDS[1]:-} commands="" name line entry="" known=""
    while read -r name line; do
        [[ -n $name ]] || continue
        commands+="$name "
        [[ $name == "$command" ]] && entry=$line known=1
    done < <("${_kov_program:-kov}" help --complete 2>/dev/null)
    commands+="help"

    if ((COMP_CWORD == 1)); then
        _kov_add -W "$commands --help -h --version" -- "$cur"
        return
    fi

    local options="" valued="" word
    local -A valueOf=()
    local -a words
    read -r -a words <<<"$entry"
    for word in "${words[@]}"; do
        options+=" ${word%%=*}"
        if [[ $word == *=* ]]; then
            valued+=" ${word%%=*}"
            valueOf[${word%%=*}]=${word#*=}
        fi
    done
    local arguments
    case $command in
    help) arguments="COMMAND" ;;
    add) arguments="FOLDER FILE" ;;
    extract | delete | view | text | page) arguments="FOLDER ID" ;;
    search) arguments="FOLDER STRING" ;;
    watch) arguments="INBOX FOLDER" ;;
    *) arguments="FOLDER" ;;
    esac
    [[ -n $known || $command == help ]] || return

    # Right after "--format=" bash hands over the "=" as the word to
    # complete: the value is still empty.
    if [[ $cur == "=" && " $valued " == *" $prev "* ]]; then
        cur=""
    fi

    # A value given in one word with its option (where COMP_WORDBREAKS
    # lacks "="): --format=tsv.
    if [[ $cur == --*=* ]]; then
        local option=${cur%%=*} value=${cur#*=}
        case ${valueOf[$option]:-} in
        FORMAT | COLUMNS)
            _kov_value "${valueOf[$option]}" "$value"
            COMPREPLY=("${COMPREPLY[@]/#/$option=}")
            ;;
        esac
        return
    fi

    # The value of an option that takes one.
    if [[ " $valued " == *" $prev "* ]]; then
        _kov_value "${valueOf[$prev]}" "$cur"
        return
    fi

    if [[ $cur == -* ]]; then
        _kov_add -W "$options" -- "$cur"
        return
    fi

    # Which argument this word is: count the words before it that are
    # neither options nor their values.
    local i folder="" position=0
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ " $valued " == *" $word "* ]]; then
            # Its value, after the "=" that bash cut off as a word.
            [[ ${COMP_WORDS[i + 1]:-} == "=" ]] && ((i++))
            ((i++))
        elif [[ $word != -* ]]; then
            ((position == 0)) && folder=$word
            ((position++))
        fi
    done
    local -a wanted
    read -r -a wanted <<<"$arguments"
    local argument=${wanted[position]:-}
    # add takes any number of files after the folder, extract any number of IDs.
    [[ $command == add && $position -ge 1 ]] && argument=FILE
    [[ $command == extract && $position -ge 1 ]] && argument=ID
    # find takes any number of folders before its query.
    [[ $command == find ]] && argument=FOLDER
    case $argument in
    COMMAND) _kov_add -W "${commands% help}" -- "$cur" ;;
    INBOX)
        compopt -o filenames 2>/dev/null
        _kov_add -d -- "$cur"
        ;;
    FOLDER) _kov_folders "$cur" ;;
    FILE) _kov_files "$cur" ;;
    ID) _kov_ids "$folder" "$cur" ;;
    esac
}

complete -F _kov kov
