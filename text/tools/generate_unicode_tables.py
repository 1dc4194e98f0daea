#!/usr/bin/env python3
"""Writes text/src/unicode_tables.inc from the Unicode Character Database.

Reads UnicodeData.txt, PropList.txt and SpecialCasing.txt from UCD_DIR (default
/usr/share/unicode, where Debian's unicode-data package puts them). The output depends on
nothing but those files, so running it twice gives the same bytes.
"""

import argparse
import os
import re
import sys

MAX_CODE_POINT = 0x10FFFF
CODE_POINTS = MAX_CODE_POINT + 1

# Two-letter values in the order of testrun::text::GeneralCategory, with its enumerator names.
CATEGORIES = [
    ("Lu", "UppercaseLetter"), ("Ll", "LowercaseLetter"), ("Lt", "TitlecaseLetter"),
    ("Lm", "ModifierLetter"), ("Lo", "OtherLetter"), ("Mn", "NonspacingMark"),
    ("Mc", "SpacingMark"), ("Me", "EnclosingMark"), ("Nd", "DecimalNumber"),
    ("Nl", "LetterNumber"), ("No", "OtherNumber"), ("Pc", "ConnectorPunctuation"),
    ("Pd", "DashPunctuation"), ("Ps", "OpenPunctuation"), ("Pe", "ClosePunctuation"),
    ("Pi", "InitialPunctuation"), ("Pf", "FinalPunctuation"), ("Po", "OtherPunctuation"),
    ("Sm", "MathSymbol"), ("Sc", "CurrencySymbol"), ("Sk", "ModifierSymbol"),
    ("So", "OtherSymbol"), ("Zs", "SpaceSeparator"), ("Zl", "LineSeparator"),
    ("Zp", "ParagraphSeparator"), ("Cc", "Control"), ("Cf", "Format"), ("Cs", "Surrogate"),
    ("Co", "PrivateUse"), ("Cn", "Unassigned"),
]
CATEGORY_NAMES = {short for short, _ in CATEGORIES}

# The count field of a mapping range in unicode.cpp holds at most this.
MAX_RANGE_COUNT = 1023
MAX_FULL_MAPPING = 3


class UcdError(Exception):
    pass


def ucd_lines(path):
    """Yields (line number, fields) for each data line, comments stripped."""
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            data = line.split("#", 1)[0].strip()
            if data:
                yield number, [field.strip() for field in data.split(";")]


def code_point(text, where):
    try:
        value = int(text, 16)
    except ValueError:
        raise UcdError(f"{where}: '{text}' is not a code point") from None
    if value > MAX_CODE_POINT:
        raise UcdError(f"{where}: {text} is beyond U+10FFFF")
    return value


def version_of(path):
    """The version in a UCD file's first line, e.g. '# PropList-15.0.0.txt'."""
    with open(path, encoding="utf-8") as f:
        first = f.readline()
    match = re.match(r"#\s*\w+-(\d+\.\d+\.\d+)\.txt", first)
    if not match:
        raise UcdError(f"{path}: no version in the first line")
    return match.group(1)


def read_unicode_data(path):
    """General categories of all code points (unlisted ones are Cn) and simple upper cases."""
    categories = ["Cn"] * CODE_POINTS
    upper = {}
    range_first = None
    for number, fields in ucd_lines(path):
        where = f"{path}:{number}"
        if len(fields) != 15:
            raise UcdError(f"{where}: expected 15 fields, found {len(fields)}")
        cp = code_point(fields[0], where)
        name, category = fields[1], fields[2]
        if category not in CATEGORY_NAMES:
            raise UcdError(f"{where}: unknown general category '{category}'")
        # Large blocks come as a pair of lines, "<Name, First>" and "<Name, Last>".
        if name.endswith(", First>"):
            range_first = (cp, category)
            continue
        if name.endswith(", Last>"):
            if range_first is None or range_first[1] != category:
                raise UcdError(f"{where}: range end without a matching start")
            for c in range(range_first[0], cp + 1):
                categories[c] = category
            range_first = None
            continue
        categories[cp] = category
        if fields[12]:
            upper[cp] = code_point(fields[12], where)
    if range_first is not None:
        raise UcdError(f"{path}: range starting at {range_first[0]:04X} never ends")
    return categories, upper


def read_white_space(path):
    ranges = []
    for number, fields in ucd_lines(path):
        if len(fields) < 2 or fields[1] != "White_Space":
            continue
        where = f"{path}:{number}"
        bounds = fields[0].split("..")
        first = code_point(bounds[0], where)
        last = code_point(bounds[-1], where)
        ranges.append((first, last))
    if not ranges:
        raise UcdError(f"{path}: no White_Space entries")
    ranges.sort()
    # Adjacent entries (as 0009..000D then 0020 are not) are merged into one range.
    merged = [ranges[0]]
    for first, last in ranges[1:]:
        if first <= merged[-1][1] + 1:
            merged[-1] = (merged[-1][0], max(merged[-1][1], last))
        else:
            merged.append((first, last))
    return merged


def read_full_upper(path):
    """Unconditional full upper-case mappings; entries with a condition list are skipped."""
    full = {}
    for number, fields in ucd_lines(path):
        where = f"{path}:{number}"
        if len(fields) < 4:
            raise UcdError(f"{where}: expected at least 4 fields")
        if len(fields) > 4 and fields[4]:
            continue
        cp = code_point(fields[0], where)
        mapping = [code_point(part, where) for part in fields[3].split()]
        if not 1 <= len(mapping) <= MAX_FULL_MAPPING:
            raise UcdError(f"{where}: upper-case mapping of {len(mapping)} code points")
        # The table pads short mappings with U+0000, so it must not occur in one.
        if 0 in mapping:
            raise UcdError(f"{where}: U+0000 in an upper-case mapping")
        full[cp] = tuple(mapping)
    return full


def category_runs(categories):
    """(first code point, category) where each run of equal categories starts."""
    runs = [(0, categories[0])]
    for c in range(1, CODE_POINTS):
        if categories[c] != runs[-1][1]:
            runs.append((c, categories[c]))
    return runs


def mapping_ranges(upper):
    """Groups simple mappings into (first, count, stride, delta): code points first,
    first + stride, ... that all map by adding delta. Stride 2 covers the alternating
    upper/lower pairs of the Latin, Greek and Cyrillic extensions."""
    keys = sorted(upper)
    ranges = []
    i = 0
    while i < len(keys):
        first = keys[i]
        delta = upper[first] - first
        best_count, best_stride = 1, 1
        for stride in (1, 2):
            count = 1
            while (i + count < len(keys) and count < MAX_RANGE_COUNT
                   and keys[i + count] == first + count * stride
                   and upper[keys[i + count]] - keys[i + count] == delta):
                count += 1
            if count > best_count:
                best_count, best_stride = count, stride
        ranges.append((first, best_count, best_stride, delta))
        i += best_count
    return ranges


def rows(items, per_line, indent="    "):
    lines = []
    for start in range(0, len(items), per_line):
        lines.append(indent + " ".join(items[start:start + per_line]))
    return "\n".join(lines)


def render(version, categories, white_space, upper, full_upper):
    # Special casings that only repeat the simple mapping (U+0130 to itself) add nothing.
    special = {}
    for cp, mapping in sorted(full_upper.items()):
        if mapping != (upper.get(cp, cp),):
            special[cp] = mapping

    runs = category_runs(categories)
    ranges = mapping_ranges(upper)
    latin1_white_space = [0] * 4
    for first, last in white_space:
        for c in range(first, min(last, 0xFF) + 1):
            latin1_white_space[c >> 6] |= 1 << (c & 63)

    out = []
    out.append(f"""\
// Generated by text/tools/generate_unicode_tables.py from the Unicode Character Database
// {version} (UnicodeData.txt, PropList.txt, SpecialCasing.txt). Do not edit: run
//   python3 text/tools/generate_unicode_tables.py [UCD_DIR]
// to regenerate it. Included by unicode.cpp inside an unnamed namespace.

constexpr char unicode_version_string[] = "{version}";

""")
    for short, name in CATEGORIES:
        out.append(f"constexpr GeneralCategory {short} = GeneralCategory::{name};\n")

    out.append("\n// General category of U+0000..U+00FF, looked up directly.\n")
    out.append("constexpr std::array<GeneralCategory, 256> latin1_category{{\n")
    out.append(rows([f"{categories[c]}," for c in range(256)], 16))
    out.append("\n}};\n")

    out.append("\n// Runs of equal general category: run(first code point, category), sorted; each\n"
               "// run ends where the next begins and the last ends at U+10FFFF.\n")
    out.append(f"constexpr std::array<std::uint32_t, {len(runs)}> category_runs{{{{\n")
    out.append(rows([f"run(0x{first:06X}, {category})," for first, category in runs], 4))
    out.append("\n}};\n")

    out.append("\n// White_Space of U+0000..U+00FF as a bit set, bit (c % 64) of word (c / 64).\n")
    out.append("constexpr std::array<std::uint64_t, 4> latin1_white_space{\n")
    out.append(rows([f"0x{word:016X}u," for word in latin1_white_space], 2))
    out.append("\n};\n")

    out.append("\n// White_Space code points as sorted, disjoint, inclusive ranges.\n")
    out.append(f"constexpr std::array<CodePointRange, {len(white_space)}> white_space{{{{\n")
    out.append(rows([f"{{0x{first:06X}, 0x{last:06X}}}," for first, last in white_space], 4))
    out.append("\n}};\n")

    out.append("\n// Simple upper-case mappings: mapping(first, count, stride, delta) maps first,\n"
               "// first + stride, ... (count code points) to themselves plus delta. Sorted.\n")
    out.append(f"constexpr std::array<SimpleMapping, {len(ranges)}> simple_upper{{{{\n")
    out.append(rows([f"mapping(0x{first:06X}, {count}, {stride}, {delta})," for first, count, stride, delta in ranges], 2))
    out.append("\n}};\n")

    out.append("\n// Unconditional full upper-case mappings that differ from the simple ones, sorted;\n"
               "// unused trailing code points are zero.\n")
    out.append(f"constexpr std::array<SpecialMapping, {len(special)}> special_upper{{{{\n")
    entries = []
    for cp, mapping in special.items():
        padded = list(mapping) + [0] * (MAX_FULL_MAPPING - len(mapping))
        entries.append(f"{{0x{cp:06X}, {{" + ", ".join(f"0x{c:04X}" for c in padded) + "}},")
    out.append(rows(entries, 2))
    out.append("\n}};\n")
    return "".join(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("ucd_dir", nargs="?", default="/usr/share/unicode",
                        help="folder holding UnicodeData.txt, PropList.txt and SpecialCasing.txt")
    parser.add_argument("-o", "--output",
                        default=os.path.join(here, os.pardir, "src", "unicode_tables.inc"),
                        help="file to write (default: the committed text/src/unicode_tables.inc)")
    args = parser.parse_args()

    try:
        files = {name: os.path.join(args.ucd_dir, name)
                 for name in ("UnicodeData.txt", "PropList.txt", "SpecialCasing.txt")}
        for path in files.values():
            if not os.path.isfile(path):
                raise UcdError(f"{path} not found (Debian installs it with the unicode-data package)")
        version = version_of(files["PropList.txt"])
        if version_of(files["SpecialCasing.txt"]) != version:
            raise UcdError("PropList.txt and SpecialCasing.txt come from different Unicode versions")
        categories, upper = read_unicode_data(files["UnicodeData.txt"])
        white_space = read_white_space(files["PropList.txt"])
        full_upper = read_full_upper(files["SpecialCasing.txt"])
    except (OSError, UcdError) as error:
        print(f"generate_unicode_tables.py: {error}", file=sys.stderr)
        return 1

    text = render(version, categories, white_space, upper, full_upper)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
