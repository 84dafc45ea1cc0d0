# layering_cases.sh - sourced by the layering check's tests: plants made-up trees of one-line files and checks that
# tools/check-layering.sh passes the allowed cases and refuses, and names, each refused one.

# plant <tree> <cases>: writes each case's file below the tree, its purpose line first and the case's line second.
plant() {
    while IFS='|' read -r file line; do
        [ -n "$file" ] || continue
        mkdir -p "$1/$(dirname "$file")"
        printf '// %s\n%s\n' "$file" "$line" > "$1/$file"
    done <<<"$2"
}

# check_cases <script> <folder> <allowed> <refused> <what the allowed are> <what the refused are>: the tree of the
# allowed cases passes; the tree of both fails, naming every refused file (at its second line) and no allowed one.
# Sets failed=1 on any miss and leaves the mixed tree's output in $output.
check_cases() {
    local script=$1 folder=$2 allowed=$3 refused=$4
    plant "$folder/clean" "$allowed"
    if ! output=$("$script" "$folder/clean/" 2>&1); then
        echo "a tree of $5 was refused: $output"
        failed=1
    fi
    plant "$folder/mixed" "$allowed$refused"
    if output=$("$script" "$folder/mixed" 2>&1); then
        echo "a tree with $6 passed: $output"
        failed=1
    fi
    local file line
    while IFS='|' read -r file line; do
        [ -n "$file" ] || continue
        case $output in
        *"$file:2"*) [[ $refused == *"$file|"* ]] || { echo "refused the allowed $file: $line"; failed=1; } ;;
        *) [[ $allowed == *"$file|"* ]] || { echo "let $file have $line"; failed=1; } ;;
        esac
    done <<<"$allowed$refused"
}
