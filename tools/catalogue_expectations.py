#!/usr/bin/env python3
"""Writes tests/Catalogue/CatalogueExpectations.inc: what every registered
format must answer (code, name, flags, pixel struct, bytes per pixel), and the
codes of the canonical and block-compressed formats, so that the registry's
key set can be compared exactly.

Everything comes from the format tables of two Markdown documents, read as
text: the registry document (canonical formats, the DXGI table, the OpenGL
pair and internal-format lists, the Vulkan list) and the layouts document
(the pixel-struct exceptions and the block-compressed format tables). OpenGL
names are resolved through the #define lines of the Khronos headers, parsed
here rather than through the C preprocessor the library uses. Bytes per pixel
follow the struct naming rule (field widths from bit 0), with the exception
table's sizes where it gives them.

usage: catalogue_expectations.py REGISTRY_DOC LAYOUTS_DOC OUTPUT [INCLUDE_DIR]
"""

import re
import sys
from pathlib import Path

DXGI, GL_PAIR, GL_INTERNAL, VULKAN = 3, 1, 2, 4
GL_HEADERS = ["GL/gl.h", "GL/glext.h", "GLES2/gl2ext.h"]


def code(api, number):
    return (api << 56) | number


def gl_enums(include_dir):
    values = {}
    for header in GL_HEADERS:
        for match in re.finditer(r"^#define GL_(\w+)\s+(0x[0-9A-Fa-f]+|\d+)\s*$",
                                 (include_dir / header).read_text(), re.M):
            values.setdefault(match[1], int(match[2], 0))
    return values


def lines_after(text, caption, stop):
    """The lines after the line starting with `caption`, up to the first starting with `stop`."""
    lines = text.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith(caption)) + 1
    end = next(i for i in range(start, len(lines)) if lines[i].startswith(stop))
    return lines[start:end]


def table_rows(text, header):
    """The cells of the rows of the Markdown table whose header row is `header`."""
    lines = text.splitlines()
    start = lines.index(header) + 2
    rows = []
    for line in lines[start:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip() for cell in line.strip("|").split("|")])
    return rows


def ticked(cell):
    return re.findall(r"`([^`]+)`", cell)


def struct_bytes(layouts):
    """Bytes per pixel of a struct name: the exception table, else the naming rule."""
    exceptions = {}
    for cells in table_rows(layouts, "| Struct | Bytes | Stored layout | Departure from the rule |"):
        exceptions[ticked(cells[0])[0].removeprefix("Tolk::")] = int(cells[1])

    def size(name):
        if name in exceptions:
            return exceptions[name]
        bits = sum(int(width) for width in re.findall(r"[RGBADSILXE](\d+)", name.removesuffix("Pixel")))
        assert bits % 8 == 0, name
        return bits // 8

    return size


def canonical_codes(registry):
    rows = table_rows(registry, "| code | name | pointer | pixel struct | bytes per pixel | channels | minimum | maximum | float mask |")
    return [int(cells[0]) for cells in rows]


def dxgi_rows(registry):
    rows = []
    for cells in table_rows(registry, "| DXGI | name | pixel struct | flags |"):
        rows.append((code(DXGI, int(cells[0])), cells[1].strip('"'), ticked(cells[2])[0], cells[3]))
    assert len(rows) == 78
    return rows


def gl_pair_rows(registry, enums):
    rows = []
    for line in lines_after(registry, "Format/type pairs, one line per type", "The packed types hold"):
        match = re.match(r'- "(\w+)": (.*)$', line)
        if not match:
            continue
        type_name, items = match[1], match[2]
        for item in items.split("; "):
            parts = re.fullmatch(r"(\w+) `(\w+)`(?: (Integer))?", item)
            format_name, struct, flags = parts[1], parts[2], parts[3] or "None"
            integer_by_rule = format_name.endswith("_INTEGER") or format_name == "LUMINANCE_INTEGER_EXT" \
                or format_name == "DEPTH_STENCIL"
            assert (flags == "Integer") == integer_by_rule, item
            number = (enums[type_name] << 16) | enums[format_name]
            rows.append((code(GL_PAIR, number), type_name, struct, flags))
    assert len(rows) == 92
    return rows


def gl_internal_rows(registry, enums):
    rows = []
    for line in lines_after(registry, "Internal formats, one line per pixel struct", "**Algorithms**"):
        match = re.match(r"- `(\w+)`: (.*)$", line)
        if not match:
            continue
        struct = match[1]
        for entry in re.finditer(r'"(\w+)"(?: \(value (0x[0-9A-F]+)\))?(?: (SRGB|Integer))?', match[2]):
            number = int(entry[2], 16) if entry[2] else enums[entry[1]]
            rows.append((code(GL_INTERNAL, number), entry[1], struct, entry[3] or "None"))
    assert len(rows) == 96
    return rows


def vulkan_flags_by_rule(name):
    if "SCALED" in name:
        return "Scaled"
    if "SRGB" in name:
        return "SRGB"
    if "UINT" in name or "SINT" in name:
        return "Integer"
    return "None"


def vulkan_rows(registry):
    rows = []
    for line in lines_after(registry, "Entries, one line per pixel struct", "Rows that hold"):
        if not line.startswith("- "):
            continue
        structs = [s for s in ticked(line.split('"')[0]) if s.endswith("Pixel")]
        for entry in re.finditer(r'"(\w+)" (\d+)(?: (Scaled|Integer|SRGB))?', line):
            flags = entry[3] or "None"
            assert flags == vulkan_flags_by_rule(entry[1]), entry[0]
            rows.append((int(entry[2]), entry[1], structs, flags))
    rows.sort()
    assert [number for number, *_ in rows] == list(range(1, 131))
    return [(code(VULKAN, number), name, structs, flags) for number, name, structs, flags in rows]


def block_compressed_codes(layouts):
    apis = {"DXGI": DXGI, "OpenGL": GL_INTERNAL, "OpenGL internal format": GL_INTERNAL, "Vulkan": VULKAN}
    codes = []
    for match in re.finditer(r'^\|(?: \d+ \|)? "\w+" \| (DXGI|OpenGL(?: internal format)?|Vulkan) \| (0x[0-9A-F]+|\d+) \|',
                             layouts, re.M):
        codes.append(code(apis[match[1]], int(match[2], 0)))
    codes += [code(DXGI, int(n)) for n in re.findall(r'name "R1_UNORM", DXGI value (\d+)', layouts)]
    for cells in table_rows(layouts, "| i | footprint (W × H) | texels per block | OpenGL UNORM / sRGB | Vulkan UNORM / sRGB |"):
        codes += [code(GL_INTERNAL, int(n, 16)) for n in cells[3].split(" / ")]
        codes += [code(VULKAN, int(n)) for n in cells[4].split(" / ")]
    assert len(codes) == len(set(codes)) == 136
    return codes


def write(output, canonical, uncompressed, two_plane, vulkan_names, block_codes):
    out = [
        "// Generated by tools/catalogue_expectations.py from the published format tables and",
        "// the Khronos OpenGL headers; do not edit.",
        "//",
        "// SIMPLE_FORMAT(code, name, pixel struct, flags, bytes per pixel)",
        "// TWO_PLANE_FORMAT(code, name, flags, struct of plane 0, its bytes, struct of plane 1, its bytes)",
        "// VULKAN_NUMBER(enumerator without VK_FORMAT_, value)",
        "// OTHER_CODE(code): the canonical and block-compressed formats",
        "",
    ]
    for c, name, struct, flags, size in uncompressed:
        out.append(f'SIMPLE_FORMAT(0x{c:016X}u, "{name}", {struct}, {flags}, {size})')
    for c, name, flags, planes in two_plane:
        plane_args = ", ".join(f"{struct}, {size}" for struct, size in planes)
        out.append(f'TWO_PLANE_FORMAT(0x{c:016X}u, "{name}", {flags}, {plane_args})')
    for name, value in vulkan_names:
        out.append(f"VULKAN_NUMBER({name}, {value})")
    for c in canonical + block_codes:
        out.append(f"OTHER_CODE(0x{c:016X}u)")
    Path(output).write_text("\n".join(out) + "\n")


def main(registry_doc, layouts_doc, output, include_dir="/usr/include"):
    registry = Path(registry_doc).read_text()
    layouts = Path(layouts_doc).read_text()
    enums = gl_enums(Path(include_dir))
    size = struct_bytes(layouts)

    uncompressed, two_plane, vulkan_names = [], [], []
    for c, name, struct, flags in dxgi_rows(registry) + gl_pair_rows(registry, enums) + gl_internal_rows(registry, enums):
        uncompressed.append((c, name, struct, flags, size(struct)))
    for c, name, structs, flags in vulkan_rows(registry):
        vulkan_names.append((name, c & 0xFF))
        if len(structs) == 1:
            uncompressed.append((c, name, structs[0], flags, size(structs[0])))
        else:
            two_plane.append((c, name, flags, [(s, size(s)) for s in structs]))
    assert len(uncompressed) + len(two_plane) == 396
    codes = [row[0] for row in uncompressed] + [row[0] for row in two_plane]
    assert len(set(codes)) == len(codes)

    write(output, canonical_codes(registry), uncompressed, two_plane, vulkan_names, block_compressed_codes(layouts))


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    main(*sys.argv[1:])
