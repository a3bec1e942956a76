# Scratch folders of test scripts, kept as the programs' own are: PREFIX-PID-XXXXXX in the
# temporary folder, named for the process that owns it and locked (flock) by it while it lives, so
# that a folder left by a script that was killed outright can be told from one in use. Sourced:
#   . tools/test-scratch.sh
#   new_scratch_folder PREFIX       sets scratch_folder to a new folder, its lock held on
#                                   descriptor 9 (which the script's children inherit)
#   remove_left_behind PREFIX [COMMAND...]
#                                   removes the folders of PREFIX whose owners are gone, after
#                                   running COMMAND FOLDER on each (under the folder's lock)
new_scratch_folder() {
    scratch_folder=$(mktemp -d "${TMPDIR:-/tmp}/$1-$$-XXXXXX")
    exec 9<"$scratch_folder"
    flock 9
}

remove_left_behind() {
    prefix=$1
    shift
    for folder in "${TMPDIR:-/tmp}/$prefix"-*-??????; do
        [ -d "$folder" ] || continue
        owner=${folder##*/"$prefix"-}
        owner=${owner%-??????}
        case $owner in '' | *[!0-9]*) continue ;; esac
        kill -0 "$owner" 2>/dev/null && continue
        flock -n "$folder" sh -c 'folder=$1; shift; [ $# -eq 0 ] || "$@" "$folder"; rm -rf "$folder"' remove "$folder" "$@" ||
            true
    done
}
