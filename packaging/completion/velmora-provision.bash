# bash completion for velmora-provision: its options, files after --settings
# and --log, and the serial devices as a port (by-id names first, as they stay
# the same across plugging). _velmora_provision_dev, when set, stands for /dev
# (the tests use it).
_velmora_provision()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    case $prev in
    --settings | --log)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    esac

    case $cur in
    --*=*) return ;;
    -*)
        mapfile -t COMPREPLY < <(compgen -W '--settings --defaults --log --watch --list --help --version' -- "$cur")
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
