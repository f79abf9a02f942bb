# bash completion for velmora-provision: its options (packaging/tests/test-options.sh
# holds them to --help), files after --settings, --log and --cacert, the formats after
# --log-format, a directory after --new-devices=, and the serial devices as a port (by-id names first, as they stay
# the same across plugging). _velmora_provision_dev, when set, stands for /dev
# (the tests use it).
_velmora_provision()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    case $prev in
    --settings | --log | --cacert)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    --log-format)
        mapfile -t COMPREPLY < <(compgen -W 'csv excel' -- "$cur")
        return
        ;;
    --settle | --attempts | --reply-window) return ;;
    esac

    # --name=value: bash splits it at "=" (COMP_WORDBREAKS), unless told not to.
    local option= prefix=
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*} prefix=$option= cur=${cur#*=}
    elif [[ $cur == = ]]; then
        option=$prev cur=
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    if [[ -n $option ]]; then
        case $option in
        --new-devices)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -P "$prefix" -d -- "$cur")
            ;;
        --log-format) mapfile -t COMPREPLY < <(compgen -P "$prefix" -W 'csv excel' -- "$cur") ;;
        --settings | --log | --cacert)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -P "$prefix" -f -- "$cur")
            ;;
        esac
        return
    fi

    case $cur in
    -*)
        mapfile -t COMPREPLY < <(compgen -W '--settings --defaults --log --log-format --dry-run --watch
            --new-devices --settle --attempts --reply-window --cacert --list --help --version' -- "$cur")
        return
        ;;
    esac

    local devices=() d
    for d in "${_velmora_provision_dev:-/dev}"/serial/by-id/* "${_velmora_provision_dev:-/dev}"/tty{USB,ACM,AMA,S}[0-9]*; do
        [[ -e $d ]] && devices+=("$d")
    done
    mapfile -t COMPREPLY < <(compgen -W "${devices[*]} COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8 COM9" -- "$cur")
}
complete -F _velmora_provision velmora-provision
