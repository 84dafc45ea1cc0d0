#!/usr/bin/env python3
# gen_chartables.py - writes platform/base/chartables.cpp, the character-class and case tables of the basic plane.
#
# Uses only the standard library's unicodedata, so the tables follow the Unicode version of the Python that runs
# the script; the generated file names that version. The build never runs this script: the output is checked in.
#
# Each table is two-stage: the high byte of a UTF-16 unit picks one of a set of deduplicated 256-unit blocks
# and the low byte the entry in that block. Type entries hold the character-type bits of charclass.h plus the
# printable bit; case entries hold the 16-bit difference (modulo 2^16) between the mapped unit and the unit.
#
# Usage: python3 tools/gen_chartables.py [output path]   (default: platform/base/chartables.cpp in this tree)

import os
import sys
import unicodedata

# Bits of charclass.h; kPrintable is our own bit, kept above them (chartables_p.h names it too).
UPPER = 0x0001
LOWER = 0x0002
DIGIT = 0x0004
SPACE = 0x0008
PUNCT = 0x0010
CONTROL = 0x0020
BLANK = 0x0040
HEXDIGIT = 0x0080
ALPHA = 0x0100
DEFINED = 0x0200
PRINTABLE = 0x8000

SOFT_HYPHEN = 0x00AD
SPACE_UNITS = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0085, 0x2028, 0x2029}
UNIT_COUNT = 0x10000
BLOCK = 256


def type_bits(unit):
    """Character-type bits and the printable bit of one UTF-16 unit."""
    cat = unicodedata.category(chr(unit))
    if cat == "Cn":
        return 0
    if cat == "Cs":
        # A lone surrogate unit is a defined unit and nothing else.
        return DEFINED
    bits = DEFINED
    if cat == "Lu":
        bits |= UPPER
    elif cat == "Ll":
        bits |= LOWER
    if cat[0] == "L":
        bits |= ALPHA
    if cat == "Nd":
        bits |= DIGIT
    if unit < 0x80 and chr(unit) in "0123456789ABCDEFabcdef":
        bits |= HEXDIGIT
    if unit in SPACE_UNITS or cat == "Zs":
        bits |= SPACE
    if unit == 0x0009 or cat == "Zs":
        bits |= BLANK
    if unit == SOFT_HYPHEN or cat[0] in "PS":
        bits |= PUNCT
    elif cat in ("Cc", "Cf"):
        bits |= CONTROL
    if not bits & CONTROL and cat not in ("Zl", "Zp"):
        bits |= PRINTABLE
    return bits


def one_unit(text, unit):
    """The mapped unit when the mapping is a single basic-plane character, else the unit itself."""
    if len(text) == 1 and ord(text) < UNIT_COUNT:
        return ord(text)
    return unit


def upper_of(unit):
    if 0xD800 <= unit <= 0xDFFF:
        return unit
    upper = one_unit(chr(unit).upper(), unit)
    if upper == unit:
        # Greek letters with the iota subscript upper-case to two letters; their one-unit mapping is the
        # title-case form.
        upper = one_unit(chr(unit).title(), unit)
    return upper


def lower_of(unit):
    if unit == 0x0130:
        # Capital I with dot above lower-cases to "i" plus a combining dot; the one-unit mapping is plain "i".
        return 0x0069
    if 0xD800 <= unit <= 0xDFFF:
        return unit
    return one_unit(chr(unit).lower(), unit)


def two_stage(values):
    """(index of the block for each high byte, list of distinct blocks in first-use order)."""
    blocks = []
    seen = {}
    index = []
    for high in range(UNIT_COUNT // BLOCK):
        block = tuple(values[high * BLOCK:(high + 1) * BLOCK])
        if block not in seen:
            seen[block] = len(blocks)
            blocks.append(block)
        index.append(seen[block])
    assert len(blocks) <= 256, "block index must fit a byte"
    return index, blocks


def emit_table(out, comment, index_name, blocks_name, values):
    index, blocks = two_stage(values)
    out.append("// %s" % comment)
    out.append("constexpr std::uint8_t %s[256] = {" % index_name)
    for row in range(0, 256, 16):
        out.append("    " + ", ".join("%d" % i for i in index[row:row + 16]) + ",")
    out.append("};")
    out.append("")
    out.append("constexpr std::uint16_t %s[%d][256] = {" % (blocks_name, len(blocks)))
    for number, block in enumerate(blocks):
        users = [high for high, i in enumerate(index) if i == number]
        out.append("    {   // block %d, first used for U+%04X..U+%04X" % (number, users[0] * BLOCK,
                                                                        users[0] * BLOCK + BLOCK - 1))
        for row in range(0, BLOCK, 16):
            out.append("        " + ", ".join("0x%04X" % v for v in block[row:row + 16]) + ",")
        out.append("    },")
    out.append("};")
    out.append("")
    return 256 + len(blocks) * BLOCK * 2


def generate():
    types = [type_bits(u) for u in range(UNIT_COUNT)]
    upper = [(upper_of(u) - u) & 0xFFFF for u in range(UNIT_COUNT)]
    lower = [(lower_of(u) - u) & 0xFFFF for u in range(UNIT_COUNT)]

    body = []
    sizes = [
        emit_table(body, "Character-type bits and the printable bit of each unit.",
                   "kCharTypeBlockOf", "kCharTypeBlocks", types),
        emit_table(body, "Upper-case mapping: unit + delta (modulo 2^16); 0 leaves the unit as it is.",
                   "kCharUpperBlockOf", "kCharUpperDeltas", upper),
        emit_table(body, "Lower-case mapping: unit + delta (modulo 2^16); 0 leaves the unit as it is.",
                   "kCharLowerBlockOf", "kCharLowerDeltas", lower),
    ]

    head = [
        "// chartables.cpp - character-class and case tables of the basic plane (Unicode %s)."
        % unicodedata.unidata_version,
        "//",
        "// Generated by tools/gen_chartables.py; do not edit. Change the script and run it again instead.",
        "// Table sizes in bytes: types %d, upper case %d, lower case %d." % tuple(sizes),
        "#include \"platform/base/chartables_p.h\"",
        "",
    ]
    return "\n".join(head + body).rstrip("\n") + "\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "platform", "base", "chartables.cpp")
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(generate())


if __name__ == "__main__":
    main()
