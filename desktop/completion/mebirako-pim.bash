# bash completion for mebirako-pim: its commands, their options, and file
# names where a command takes a file.

_mebirako_pim_files()
{
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$1"))
    compopt -o filenames 2>/dev/null
}

_mebirako_pim()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="import export list add move delete categories account subscribe sync backup restore search alarms print help"
    COMPREPLY=()
    if [[ $COMP_CWORD -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    case ${COMP_WORDS[1]} in
    import | export | backup)
        _mebirako_pim_files "$cur"
        ;;
    restore)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--yes" -- "$cur"))
        else
            _mebirako_pim_files "$cur"
        fi
        ;;
    list | search)
        COMPREPLY=($(compgen -W "--tsv" -- "$cur"))
        ;;
    print)
        case $prev in
        -o)
            _mebirako_pim_files "$cur"
            return
            ;;
        --paper)
            COMPREPLY=($(compgen -W "a4 a3 b4 letter" -- "$cur"))
            return
            ;;
        esac
        COMPREPLY=($(compgen -W "--week --year --paper --portrait -o" -- "$cur"))
        ;;
    add)
        case $prev in
        --busy | --sensitivity)
            COMPREPLY=($(compgen -W "0 1 2 3" -- "$cur"))
            return
            ;;
        --location | --categories | --notes | --rrule | --tz | --uid | --calendar | --alarm)
            return
            ;;
        esac
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--location --categories --notes --busy --sensitivity --rrule --tz --uid --calendar --alarm" -- "$cur"))
        fi
        ;;
    move)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--occurrence --from" -- "$cur"))
        fi
        ;;
    delete)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--occurrence" -- "$cur"))
        fi
        ;;
    categories)
        if [[ $COMP_CWORD -eq 2 ]]; then
            COMPREPLY=($(compgen -W "add" -- "$cur"))
        fi
        ;;
    account)
        if [[ $COMP_CWORD -eq 2 ]]; then
            COMPREPLY=($(compgen -W "add list remove" -- "$cur"))
        elif [[ $prev == --ca ]]; then
            _mebirako_pim_files "$cur"
        elif [[ $cur == -* && ${COMP_WORDS[2]} == add ]]; then
            COMPREPLY=($(compgen -W "--user --ca" -- "$cur"))
        elif [[ $cur == -* && ${COMP_WORDS[2]} == remove ]]; then
            COMPREPLY=($(compgen -W "--yes" -- "$cur"))
        fi
        ;;
    subscribe)
        if [[ $prev == --ca ]]; then
            _mebirako_pim_files "$cur"
        elif [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--user --ca" -- "$cur"))
        fi
        ;;
    esac
}
complete -F _mebirako_pim mebirako-pim
