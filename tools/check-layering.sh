#!/usr/bin/env bash
# check-layering.sh - fails when a source folder includes what DESIGN.md's layout table does not let it use, or
# defines a function that another folder declares.
#
# Three rules. The Qt-free folders (core/, support/, platform/base/, platform/net/core/, script/) include no Qt or
# QScintilla header. Every source folder includes headers of our own tree only from the folders it may use:
# the table below names each allowed edge, and the folders with windows take the layout table's order (program/,
# editor/, document/, web/, batch/, mainwindow/, app/), each using only those before it, so they form a graph
# without cycles. A lower folder reaches a higher one only through an interface it declares and the higher one
# implements. A header of our own tree is a quoted include whose path starts with a top-level source folder;
# generated headers ("zolvane_version.h"), libraries and the standard library are not checked here. tests/, bench/
# and fuzz/ may include anything. Folders that do not exist yet are skipped.
#
# And a function is defined in the folder that declares it, so no folder holds the body of what a lower one
# promises (which would make the lower folder's library need the higher one). The check reads the definitions at
# the start of a line of each .cpp, outside anonymous namespaces and not static: "Class::member(" belongs to the
# folders whose headers or sources declare "class Class" or "struct Class" (a class that implements an interface
# of a lower folder declares its own overrides, so those pass); a free "name(" is refused when headers of other
# folders declare it and none of its own folder does. A folder here is the longest folder of the table that holds
# the file (engine/include/ belongs to engine/). Comments, string literals and raw strings are skipped.
#
# One grep and one awk program read every include line, and one awk program reads every source: no process per
# file or line.
set -eu
root=${1:-.}
while [ "${#root}" -gt 1 ] && [ "${root%/}" != "$root" ]; do root=${root%/}; done

qtFree="core support platform/base platform/net/core script"

# <folder>|<what it may include: folder prefixes ending in "/", or single headers>. A source file follows the rule
# of the longest folder that holds it (platform/net/core/ before platform/net/, engine/ui/ before engine/).
# Three edges go beyond DESIGN.md's layout table and are allowed here on purpose: platform/spell and
# platform/edit use platform/ui (the spelling set-up dialog and the find dialog go through the modal-reply
# layer), and script/ uses the engine's identifier header (engine/include/zolengine_ids.h, plain C constants), so
# its engine calls name the engine's numbers. platform/browser uses platform/ui too: its control's script dialogs
# and the waits on the control.
rules="
core|core/ platform/base/
support|core/ support/ platform/base/
platform/base|platform/base/ core/char16.h core/exception.h
platform/net/core|core/ platform/base/ platform/net/core/
platform/net|core/ support/ platform/base/ platform/net/
platform/ui|core/ support/ platform/base/ platform/ui/
platform/edit|core/ support/ platform/base/ platform/edit/ platform/ui/
platform/spell|core/ support/ platform/base/ platform/spell/ platform/ui/
platform/browser|core/ support/ platform/base/ platform/browser/ platform/ui/
script|core/ support/ platform/base/ script/ engine/include/zolengine_ids.h
engine|core/ support/ platform/base/ platform/net/core/ engine/
engine/ui|core/ support/ platform/base/ platform/ui/ engine/include/ engine/ui/
program|core/ support/ script/ platform/ engine/include/ program/
editor|core/ support/ script/ platform/ engine/include/ program/ editor/
document|core/ support/ script/ platform/ engine/include/ program/ editor/ document/
web|core/ support/ script/ platform/ engine/include/ program/ editor/ document/ web/
batch|core/ support/ script/ platform/ engine/include/ program/ editor/ document/ web/ batch/
mainwindow|core/ support/ script/ platform/ engine/include/ program/ editor/ document/ web/ batch/ mainwindow/
app|core/ support/ script/ platform/ engine/include/ program/ editor/ document/ web/ batch/ mainwindow/ app/
"

sourceFolders=()
for folder in app batch core document editor engine mainwindow platform program script support web; do
    [ -d "$root/$folder" ] && sourceFolders+=("$root/$folder")
done
if [ "${#sourceFolders[@]}" -eq 0 ]; then
    echo "every folder includes only what it may use"
    echo "every function is defined in the folder that declares it"
    exit 0
fi
failed=0

# An awk function the steps share: grep gives <root>/<file>:<line>:<text> (file names hold no ":"); it sets file,
# where (<file>:<line>) and text from the current record.
splitGrepLine='
function splitGrepLine(    colon, rest) {
    colon = index($0, ":")
    file = substr($0, length(root) + 1, colon - length(root) - 1)
    rest = substr($0, colon + 1)
    colon = index(rest, ":")
    where = file ":" substr(rest, 1, colon - 1)
    text = substr(rest, colon + 1)
}
'

# An awk function the steps that read whole sources share: the line's code without comments, strings and character
# literals (clean(text)); it keeps inBlock and inRaw, which a new file sets back to 0.
cleanCode='
# The text of a line without comments, string and character literals; keeps the state of block comments and raw
# strings (without a delimiter) that go on past the line.
function clean(text) {
    if (inRaw) {
        if (index(text, ")\"") == 0) return ""
        text = substr(text, index(text, ")\"") + 2)
        inRaw = 0
    }
    if (inBlock) {
        if (index(text, "*/") == 0) return ""
        text = substr(text, index(text, "*/") + 2)
        inBlock = 0
    }
    gsub(/\\\\/, "", text)
    gsub(/\\"/, "", text)
    gsub(/\047[^\047]\047|\047\\.\047|\047\\[xu][0-9a-fA-F]+\047/, "\047 \047", text)
    if (text ~ /R"\(/ && text !~ /R"\(.*\)"/) {
        sub(/R"\(.*/, "", text)
        inRaw = 1
    }
    gsub(/"[^"]*"/, "\"\"", text)
    gsub(/\/\*([^*]|\*+[^*\/])*\*+\//, " ", text)
    sub(/\/\/.*/, "", text)
    if (index(text, "/*")) {
        text = substr(text, 1, index(text, "/*") - 1)
        inBlock = 1
    }
    return text
}
'

grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${sourceFolders[@]}" |
awk -v root="$root/" -v rules="$rules" -v qtFree="$qtFree" "$splitGrepLine"'
# The longest folder of list (blank-separated) that holds file; empty when none does.
function ownerOf(file, list,    names, count, i, best) {
    count = split(list, names, " ")
    best = ""
    for (i = 1; i <= count; i++)
        if (index(file, names[i] "/") == 1 && length(names[i]) > length(best)) best = names[i]
    return best
}
# Whether header matches one of the blank-separated permissions: a prefix ending in "/" or one exact header.
function permitted(header, allowed,    names, count, i) {
    count = split(allowed, names, " ")
    for (i = 1; i <= count; i++) {
        if (names[i] ~ /\/$/) {
            if (index(header, names[i]) == 1) return 1
        } else if (header == names[i]) {
            return 1
        }
    }
    return 0
}
BEGIN {
    count = split(rules, lines, "\n")
    for (i = 1; i <= count; i++) {
        if (lines[i] == "") continue
        bar = index(lines[i], "|")
        folder = substr(lines[i], 1, bar - 1)
        allowed[folder] = substr(lines[i], bar + 1)
        ruleFolders = ruleFolders " " folder
    }
    ourTree = "^(app|batch|core|document|editor|engine|mainwindow|platform|program|script|support|tests|web)/"
    failed = 0
}
{
    splitGrepLine()

    qtFolder = ownerOf(file, qtFree)
    if (qtFolder != "" && text ~ /#[[:space:]]*include[[:space:]]*<(Q|q[a-z]*\/)/) {
        if (!(qtFolder in qtHits)) qtOrder[++qtFolders] = qtFolder
        qtHits[qtFolder] = qtHits[qtFolder] where ":" text "\n"
    }

    folder = ownerOf(file, ruleFolders)
    if (folder == "" || text !~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/) next
    header = text
    sub(/^[^"]*"/, "", header)
    sub(/".*$/, "", header)
    if (header !~ ourTree || permitted(header, allowed[folder])) next
    edges[++edgeCount] = folder "/ may use only " allowed[folder] ": " where ":" text
}
END {
    for (i = 1; i <= qtFolders; i++) {
        print "Qt or QScintilla included in " qtOrder[i] "/, which stays free of Qt:"
        printf "%s", qtHits[qtOrder[i]]
        failed = 1
    }
    for (i = 1; i <= edgeCount; i++) {
        print edges[i]
        failed = 1
    }
    if (!failed) print "every folder includes only what it may use"
    exit failed
}
' || failed=1

ruleFolders=$(printf '%s\n' "$rules" | sed -n 's/|.*//p' | tr '\n' ' ')
mapfile -d '' sources < <(find "${sourceFolders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
awk -v root="$root/" -v folders="$ruleFolders" "$cleanCode"'
# The folder of file: the longest folder of the table that holds it, else its top-level folder.
function folderOf(file,    names, count, i, best) {
    count = split(folders, names, " ")
    best = ""
    for (i = 1; i <= count; i++)
        if (index(file, names[i] "/") == 1 && length(names[i]) > length(best)) best = names[i]
    if (best == "") best = substr(file, 1, index(file, "/") - 1)
    return best
}
# The qualified name before the first "(" of a line that declares or defines a function at namespace scope
# ("Class::member", "name"), with what stands before it in prefix (the return type); empty when the line is none.
function functionName(text,    open, head, name) {
    open = index(text, "(")
    if (open == 0) return ""
    head = substr(text, 1, open - 1)
    sub(/[ \t]+$/, "", head)
    if (!match(head, /~?[A-Za-z_][A-Za-z0-9_]*(<[^()]*>)?(::~?[A-Za-z_][A-Za-z0-9_]*(<[^()]*>)?)*$/)) return ""
    name = substr(head, RSTART)
    prefix = substr(head, 1, RSTART - 1)
    if (name ~ /(^|::)operator/) return ""
    if (prefix != "" && prefix !~ /^[A-Za-z_][A-Za-z0-9_:<>,*& \t]*[ \t*&]$/) return ""
    if (prefix ~ /^(return|else|case|goto|delete|new|throw|using|typedef|namespace|template|friend)([ \t]|$)/) return ""
    if (prefix ~ /^(static_assert|class|struct|enum|union)([ \t]|$)/) return ""
    return name
}
# A blank-separated list of folders as "a/" or "a/, b/".
function named(list,    names, count, i, text) {
    count = split(list, names, " ")
    text = ""
    for (i = 1; i <= count; i++) text = text (i > 1 ? ", " : "") names[i] "/"
    return text
}
FNR == 1 {
    file = substr(FILENAME, length(root) + 1)
    folder = folderOf(file)
    header = file ~ /\.h$/
    depth = 0
    anonymous = -1
    inBlock = 0
    inRaw = 0
}
{
    text = clean($0)
    # A class or struct of this folder (not a forward declaration); an all-capital word before the name is an
    # export macro.
    if (match(text, /^[ \t]*(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*/) && text !~ /;[ \t]*$/) {
        word = substr(text, RSTART, RLENGTH)
        sub(/^[ \t]*(class|struct)[ \t]+/, "", word)
        rest = substr(text, RSTART + RLENGTH)
        if (word ~ /^[A-Z0-9_]+$/ && match(rest, /^[ \t]+[A-Za-z_][A-Za-z0-9_]*/)) {
            word = substr(rest, RSTART, RLENGTH)
            gsub(/[ \t]/, "", word)
        }
        if (index(classes[word], " " folder " ") == 0) classes[word] = classes[word] " " folder " "
    }
    if (text ~ /^[A-Za-z_~]/ && anonymous < 0 && text !~ /^static[ \t]/) {
        name = functionName(text)
        if (name != "" && header) {
            if (name !~ /::/ && prefix != "" && index(declared[name], " " folder " ") == 0)
                declared[name] = declared[name] " " folder " "
        } else if (name != "" && text !~ /;[ \t]*$/) {
            definitions[++definitionCount] = folder SUBSEP file ":" FNR SUBSEP name SUBSEP (prefix != "")
        }
    }
    if (text ~ /^namespace[ \t]*\{/) anonymous = depth
    depth += gsub(/\{/, "{", text) - gsub(/\}/, "}", text)
    if (anonymous >= 0 && depth <= anonymous) anonymous = -1
}
END {
    for (i = 1; i <= definitionCount; i++) {
        split(definitions[i], d, SUBSEP)
        name = d[3]
        while (name ~ /</ && gsub(/<[^<>]*>/, "", name)) {}
        parts = split(name, q, "::")
        if (parts >= 2 && (q[parts - 1] in classes)) {
            owner = q[parts - 1]
            if (index(classes[owner], " " d[1] " ") == 0) {
                wrong[++wrongCount] = d[2] ": " name " is defined in " d[1] "/, but " owner " is declared in " \
                                      named(classes[owner])
            }
            continue
        }
        if (d[4] != 1 || !(q[parts] in declared) || index(declared[q[parts]], " " d[1] " ")) continue
        wrong[++wrongCount] = d[2] ": " q[parts] " is defined in " d[1] "/, but declared in " named(declared[q[parts]])
    }
    if (wrongCount == 0) {
        print "every function is defined in the folder that declares it"
        exit 0
    }
    print "functions defined outside the folder that declares them (define them there, or let the lower folder " \
          "declare an interface the higher one implements):"
    for (i = 1; i <= wrongCount; i++) print wrong[i]
    exit 1
}
' "${sources[@]}" || failed=1
# Names spelled once. The engine's numbers are named in engine/include/zolengine_ids.h and the bits of the
# settings words in the classes that own the words; outside those headers (and outside engine/, which defines
# the numbers, and the tests) a source may neither call an engine export or a checked wrapper with a bare 4-5
# digit number, nor declare its own constant for a bit of a settings word, nor use a bare number as a bit of one.
# A constant or number counts as a settings bit when it stands right beside an operator on one of the words
# (Flags40 & kX, Flags3 |= kX, Flags4 &= ~kX, (&interfaceclass::Flags40, kX), optionFlags2 & 0x8, 0x8 & Flags3), or
# shifts one (Flags40 >> 11), or does so on a copy of one: a name given a value that reads a word (const auto flags
# = settings->optionFlags; options = own ? own->optionFlags : 0; const std::uint32_t flags{settings->Flags40};),
# from there to the end of the block that holds it, and a parameter of a function that some call hands a word as
# that argument (multi(settings->optionFlags) makes options of "bool multi(std::uint32_t options) {" a copy), in
# that function's body. A constant is any constexpr or const name k... of whatever type (constexpr unsigned kX).
# The batch job's copies of the batch settings' words are words of the same names, and their bits are named in
# batchwizclass.
ownerHeaders="program/interfaceclass.h program/prgconfigclass.h program/batchwizclass.h program/toolsclass.h"
nameFolders=()
for folder in app batch core document editor mainwindow platform program script support web; do
    [ -d "$root/$folder" ] && nameFolders+=("$root/$folder")
done
if [ "${#nameFolders[@]}" -gt 0 ]; then
    grep -rnE --include='*.h' --include='*.cpp' \
        '(ZOL|checked)[A-Za-z0-9_]*[[:space:]]*\(|const|(Flags40|Flags2V45|Flags3|Flags4|Flags5|TipFlags|TextInserterFlags|PrintFlags|listOptionFlags|optionFlags2?)\b' \
        "${nameFolders[@]}" |
    awk -v root="$root/" -v owners="$ownerHeaders" "$splitGrepLine"'
BEGIN {
    count = split(owners, list, " ")
    for (i = 1; i <= count; i++) owner[list[i]] = 1
    words = "(Flags40|Flags2V45|Flags3|Flags4|Flags5|TipFlags|TextInserterFlags|PrintFlags|listOptionFlags|optionFlags2?)"
    # A named constant: constexpr or const, any type, a name k..., a value after "=" or in braces.
    constant = "(constexpr|const)[[:space:]]+([A-Za-z_][A-Za-z0-9_:<>]*[[:space:]]+)+k[A-Za-z0-9_]+[[:space:]]*[={]"
    failed = 0
}
{
    splitGrepLine()
    code = text
    sub(/\/\/.*$/, "", code)
    if (code ~ /^[[:space:]]*(\*|\/\*)/) next
    # A bare 4-5 digit number among the arguments of an engine export or a checked wrapper.
    if (code ~ /(ZOL|checked)[A-Za-z0-9_]*[[:space:]]*\([^;]*[(,][[:space:]]*-?[0-9][0-9][0-9][0-9][0-9]?[[:space:]]*[,)]/) {
        spelled[++spelledCount] = where ":" text
    }
    # Integer constants declared outside the owning headers: name -> place.
    if (!(file in owner) && match(code, constant)) {
        name = substr(code, RSTART, RLENGTH)
        sub(/^.*[[:space:]]k/, "k", name)
        sub(/[[:space:]]*[={]$/, "", name)
        if (!(name in declared)) declared[name] = where
    }
    # Constants that stand right after an operator on a settings word.
    rest = code
    while (match(rest, words "[[:space:]]*([&|^]=?|,)[[:space:]]*~?[[:space:]]*\\(?[[:space:]]*k[A-Za-z0-9_]+")) {
        piece = substr(rest, RSTART, RLENGTH)
        rest = substr(rest, RSTART + RLENGTH)
        sub(/^.*[^A-Za-z0-9_]k/, "k", piece)
        if (!(piece in bitUse)) bitUse[piece] = where
    }
}
END {
    for (i = 1; i <= spelledCount; i++) {
        print "an engine number spelled out in a call (name it from engine/include/zolengine_ids.h): " spelled[i]
        failed = 1
    }
    for (name in bitUse) {
        if (name in declared) {
            print "a settings bit named outside the class that owns its word: " name " declared at " declared[name] \
                  ", used at " bitUse[name]
            failed = 1
        }
    }
    exit failed
}' || failed=1

    # Bare numbers beside an operator on a word, and constants or bare numbers beside one on a copy of a word:
    # copies live in blocks, so this step reads whole sources.
    mapfile -d '' nameSources < <(find "${nameFolders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
    awk -v root="$root/" -v owners="$ownerHeaders" -v fileCount="${#nameSources[@]}" "$cleanCode"'
# Each use in code of one of the names of pattern (a word, an accessor call, or a copy when plain) beside a bit
# operator, with a number or a k constant on its other side: bare numbers go to bare[], and with constants set the
# constants to constantUse[] (the step before finds those on the words themselves). A plain name stands after no
# ".", "->" or "::": a copy is a local name, not a member of something else.
function findUses(code, pattern, plain, constants,    rest, piece, before, name, path) {
    rest = code
    while (match(rest, "(^|[^A-Za-z0-9_])" pattern "[[:space:]]*([&|^]=?|,)[[:space:]]*~?[[:space:]]*\\(?[[:space:]]*([0-9]|k[A-Za-z0-9_]+)")) {
        piece = substr(rest, RSTART, RLENGTH)
        before = substr(rest, 1, RSTART - 1)
        if (piece ~ /^[^A-Za-z0-9_]/) before = before substr(piece, 1, 1)
        rest = substr(rest, RSTART + RLENGTH)
        if (plain && before ~ /(\.|->|::)[[:space:]]*$/) continue
        if (piece ~ /[^A-Za-z0-9_]k[A-Za-z0-9_]+$/) {
            name = piece
            sub(/^.*[^A-Za-z0-9_]k/, "k", name)
            if (constants && !(name in constantUse)) constantUse[name] = where
        } else if (piece !~ /,[[:space:]]*~?[[:space:]]*\(?[[:space:]]*[0-9]$/) {
            bare[++bareCount] = where ":" $0
            return
        }
    }
    # A shift of the word picks a bit by its position: a number there is a bare bit, a constant one to be owned.
    rest = code
    while (match(rest, "(^|[^A-Za-z0-9_])" pattern "[[:space:]]*\\)?[[:space:]]*(<<|>>)[[:space:]]*\\(?[[:space:]]*([0-9]|k[A-Za-z0-9_]+)")) {
        piece = substr(rest, RSTART, RLENGTH)
        before = substr(rest, 1, RSTART - 1)
        if (piece ~ /^[^A-Za-z0-9_]/) before = before substr(piece, 1, 1)
        rest = substr(rest, RSTART + RLENGTH)
        if (plain && before ~ /(\.|->|::)[[:space:]]*$/) continue
        if (piece ~ /[^A-Za-z0-9_]k[A-Za-z0-9_]+$/) {
            name = piece
            sub(/^.*[^A-Za-z0-9_]k/, "k", name)
            if (!(name in constantUse)) constantUse[name] = where
            continue
        }
        bare[++bareCount] = where ":" $0
        return
    }
    path = plain ? "" : "([A-Za-z_][A-Za-z0-9_]*(\\.|->))*"
    rest = code
    while (match(rest, "[0-9][0-9A-Fa-fxXuUlL]*[[:space:]]*[&|^][[:space:]]*" path pattern "([^A-Za-z0-9_]|$)")) {
        before = substr(rest, 1, RSTART - 1)
        rest = substr(rest, RSTART + RLENGTH)
        if (before ~ /[A-Za-z0-9_.]$/) continue
        bare[++bareCount] = where ":" $0
        return
    }
}
# The arguments of the call whose "(" ends text before at: args[1..n] (top-level commas split them), n returned;
# a call that goes on past the line keeps what the line holds.
function callArguments(text, at, args,    n, level, i, c, current) {
    n = 0
    level = 0
    current = ""
    for (i = at; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c == "(" || c == "[" || c == "{") level++
        else if (c == ")" || c == "]" || c == "}") {
            if (level == 0) break
            level--
        } else if (c == "," && level == 0) {
            args[++n] = current
            current = ""
            continue
        }
        current = current c
    }
    if (n > 0 || current ~ /[^[:space:]]/) args[++n] = current
    return n
}
# Each call name(...) on the line: calls with the first line of a function definition (name( after nothing but a
# return type and qualifiers) give their parameter names to handler "param", others their arguments to "arg".
function forEachCall(code, handler,    rest, offset, name, head, n, i, args, definition, param) {
    rest = code
    offset = 0
    while (match(rest, /[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(/)) {
        name = substr(rest, RSTART, RLENGTH)
        sub(/[[:space:]]*\($/, "", name)
        head = substr(code, 1, offset + RSTART - 1)
        offset += RSTART + RLENGTH - 1
        rest = substr(rest, RSTART + RLENGTH)
        if (name ~ /^(if|for|while|switch|return|sizeof|alignof|decltype|catch)$/ || name ~ /_cast$/) continue
        delete args
        n = callArguments(code, offset + 1, args)
        definition = head ~ /^[[:space:]]*([A-Za-z_][A-Za-z0-9_:<>,]*[[:space:]*&]+)+([A-Za-z_][A-Za-z0-9_]*::)*$/ && \
                     head !~ /(^|[^A-Za-z0-9_])(return|throw|else|case|new|delete|co_return|co_yield)[^A-Za-z0-9_]/
        for (i = 1; i <= n; i++) {
            if (handler == "arg" && !definition && args[i] ~ wordArgument) handed[name SUBSEP i] = 1
            if (handler == "param" && definition && ((name SUBSEP i) in handed) && \
                match(args[i], /[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(=.*)?$/) && \
                args[i] ~ /[A-Za-z0-9_>*&][[:space:]*&]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(=.*)?$/) {
                param = substr(args[i], RSTART)
                sub(/[[:space:]]*(=.*)?$/, "", param)
                pendingParam[param] = 1
            }
        }
    }
}
BEGIN {
    count = split(owners, list, " ")
    for (i = 1; i <= count; i++) owner[list[i]] = 1
    words = "(Flags40|Flags2V45|Flags3|Flags4|Flags5|TipFlags|TextInserterFlags|PrintFlags|listOptionFlags|optionFlags2?)"
    # Functions that hand out a word: settingsOptionFlags2(own), job->jobListOptionFlags().
    accessor = "[A-Za-z_][A-Za-z0-9_]*(OptionFlags2?|ListOptionFlags)[[:space:]]*\\("
    accessors = accessor "[^()]*(\\([^()]*\\)[^()]*)*\\)"
    constant = "(constexpr|const)[[:space:]]+([A-Za-z_][A-Za-z0-9_:<>]*[[:space:]]+)+k[A-Za-z0-9_]+[[:space:]]*[={]"
    # A whole argument that is a word: settings->Flags40, job.optionFlags2, interfaceclass::Flags3.
    wordArgument = "^[[:space:]]*([A-Za-z_][A-Za-z0-9_]*[[:space:]]*(\\.|->|::)[[:space:]]*)*" words "[[:space:]]*$"
    failed = 0
}
# The sources come twice: the first pass collects the calls that hand a word over as an argument, the second checks.
FNR == 1 {
    file = substr(FILENAME, length(root) + 1)
    depth = 0
    inBlock = 0
    inRaw = 0
    delete copyDepth
    delete pendingParam
    filesRead++
}
filesRead <= fileCount {
    code = clean($0)
    forEachCall(code, "arg")
    next
}
{
    code = clean($0)
    where = file ":" FNR
    if (file in owner) next
    # Parameters that calls hand a word: copies inside the function body that opens here or on a later line.
    forEachCall(code, "param")
    if (index(code, "{")) {
        for (name in pendingParam) if (!(name in copyDepth)) copyDepth[name] = depth + 1
        delete pendingParam
    } else if (index(code, ";")) {
        delete pendingParam
    }
    if (match(code, constant)) {
        name = substr(code, RSTART, RLENGTH)
        sub(/^.*[[:space:]]k/, "k", name)
        sub(/[[:space:]]*[={]$/, "", name)
        if (!(name in declared)) declared[name] = where
    }
    # Copies given a value here: "name = ...word..." up to the end of the statement on this line.
    rest = code
    while (match(rest, /(^|[^A-Za-z0-9_.>:])[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=[^=][^;]*/)) {
        piece = substr(rest, RSTART, RLENGTH)
        rest = substr(rest, RSTART + RLENGTH)
        if (!match(piece, /[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=/)) continue
        name = substr(piece, RSTART, RLENGTH)
        value = substr(piece, RSTART + RLENGTH)
        sub(/[[:space:]]*=$/, "", name)
        if (name ~ "^" words "$" || (name in copyDepth)) continue
        if (value ~ "(^|[^A-Za-z0-9_])" words "([^A-Za-z0-9_]|$)" || value ~ "(^|[^A-Za-z0-9_])" accessor)
            copyDepth[name] = depth
    }
    # Copies initialised in braces: "type name{...word...}".
    rest = code
    while (match(rest, /[A-Za-z0-9_>*&][[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\{[^{};]*/)) {
        piece = substr(rest, RSTART, RLENGTH)
        rest = substr(rest, RSTART + RLENGTH)
        if (!match(piece, /[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\{/)) continue
        if (RSTART == 1) continue
        name = substr(piece, RSTART, RLENGTH)
        value = substr(piece, RSTART + RLENGTH)
        sub(/[[:space:]]*\{$/, "", name)
        if (name ~ "^" words "$" || (name in copyDepth)) continue
        if (value ~ "(^|[^A-Za-z0-9_])" words "([^A-Za-z0-9_]|$)" || value ~ "(^|[^A-Za-z0-9_])" accessor)
            copyDepth[name] = depth
    }
    findUses(code, words, 0, 0)
    findUses(code, accessors, 0, 1)
    for (name in copyDepth) findUses(code, name, 1, 1)
    depth += gsub(/\{/, "{", code) - gsub(/\}/, "}", code)
    for (name in copyDepth) if (copyDepth[name] > depth) delete copyDepth[name]
}
END {
    for (i = 1; i <= bareCount; i++) {
        print "a settings bit spelled as a number (name it in the class that owns the word): " bare[i]
        failed = 1
    }
    for (name in constantUse) {
        if (name in declared) {
            print "a settings bit named outside the class that owns its word: " name " declared at " declared[name] \
                  ", used on a copy of the word at " constantUse[name]
            failed = 1
        }
    }
    exit failed
}' "${nameSources[@]}" "${nameSources[@]}" || failed=1
fi
[ "$failed" -eq 0 ] && echo "every engine number and settings bit is named where it is owned"
exit $failed
