# bash completion for zafora-cli: its commands, each command's options, and
# the values an option takes. Folder and card names are not offered: they
# lie behind the safe's password.

_zafora_cli() {
    local cur prev command options
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "list show search export import check backup add edit rm mv
            mkdir rmdir passwd create generate clip estimate merge sync code health history restore deleted
            undelete help" -- "$cur"))
        return
    fi
    command=${COMP_WORDS[1]}
    case $command in
        list | search) options="--json" ;;
        show) options="--json --show-secrets" ;;
        export) options="--format -o --output --no-formula-guard --with-history" ;;
        import) options="--format --folder" ;;
        add) options="--field --note --note-file" ;;
        edit) options="--field --add-field --remove-field --note --note-file" ;;
        rmdir) options="--force" ;;
        create) options="--language" ;;
        generate)
            options="--length --classes --no-lookalikes --symbols --words --lang --separator
                --capitals --pin"
            ;;
        clip) options="--seconds" ;;
        merge) options="--dry-run" ;;
        code) options="--field --json" ;;
        health) options="--days --hibp --json" ;;
        restore) options="--version" ;;
        *) options="" ;;
    esac
    case $prev in
        --format)
            if [[ $command == export ]]; then
                COMPREPLY=($(compgen -W "json csv" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "json keepassxc-csv bitwarden-json" -- "$cur"))
            fi
            return
            ;;
        --language)
            COMPREPLY=($(compgen -W "en de fr es ru" -- "$cur"))
            return
            ;;
        --lang)
            COMPREPLY=($(compgen -W "en de" -- "$cur"))
            return
            ;;
        --length | --classes | --symbols | --words | --separator | --pin | --seconds | --days | \
            --version)
            return
            ;;
        -o | --output | --note-file | --hibp)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --add-field)
            COMPREPLY=($(compgen -W "text: number: phone: date:" -- "$cur"))
            compopt -o nospace 2>/dev/null
            return
            ;;
        --field | --remove-field | --note | --folder)
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
        return
    fi
    case $command in
        import) COMPREPLY=($(compgen -f -- "$cur")) ;;
        backup) COMPREPLY=($(compgen -d -- "$cur")) ;;
    esac
}
complete -F _zafora_cli zafora-cli
