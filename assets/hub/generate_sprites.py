#!/usr/bin/env python3
"""Writes the hub's sprite sheets: small PNG grids of 16 x 16 cells, one simple glyph per sprite,
with a JSON file naming each cell. Run from this folder; the output is committed."""
import json
import struct
import zlib

CELL = 16


def png(width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def glyph(index, x, y):
    """A different pattern per index: ring, bar, cross or dot, in a colour of its own."""
    cx, cy = x - 7.5, y - 7.5
    shape = index % 4
    if shape == 0:
        inside = 20 <= cx * cx + cy * cy <= 49
    elif shape == 1:
        inside = abs(cy) <= 2 or abs(cx) <= 1
    elif shape == 2:
        inside = abs(abs(cx) - abs(cy)) <= 1.5
    else:
        inside = cx * cx + cy * cy <= 30
    return inside


def sheet(name, sprite_names):
    columns = 8
    rows = (len(sprite_names) + columns - 1) // columns
    width, height = columns * CELL, rows * CELL
    pixels = [0] * (width * height * 4)
    regions = []
    for index, sprite in enumerate(sprite_names):
        column, row = index % columns, index // columns
        hue = (index * 53 + len(name) * 17) % 256
        colour = (64 + hue % 192, 64 + (hue * 3) % 192, 64 + (hue * 7) % 192, 255)
        for y in range(CELL):
            for x in range(CELL):
                if glyph(index, x, y):
                    px = column * CELL + x
                    py = row * CELL + y
                    offset = (py * width + px) * 4
                    pixels[offset:offset + 4] = colour
        # Regions count from the lower left, as sprites expect.
        regions.append({"name": sprite, "x": column * CELL, "y": height - (row + 1) * CELL,
                        "width": CELL, "height": CELL})
    with open(f"Sprites/{name}.png", "wb") as out:
        out.write(png(width, height, pixels))
    with open(f"Sprites/{name}.json", "w") as out:
        json.dump({"sprites": regions}, out, indent=1)
        out.write("\n")


VERSION_ICONS = [f"UI_Version_{c}{a}{m}" for c in ("Certified", "NotCertified")
                 for a in ("", "Authoritative") for m in ("", "MyOrg")]

sheet("UI_ListingType_Icons_1", [
    "UI_ListingType_ExcelDocument_1", "UI_ListingType_WordDocument_1", "UI_ListingType_PDFDocument_1",
    "UI_ListingType_PowerPointDocument_1", "UI_ListingType_Images_1", "UI_ListingType_Audio_1",
    "UI_ImageLoadingError_1", "UI_ListingType_Video_1", "UI_ListingType_Model_1", "UI_ListingType_App_1",
])
sheet("UI_Statuses_1", VERSION_ICONS + [
    "UI_State_Archived", "UI_State_ArchivedMyOrg", "UI_State_Locked", "UI_State_Moderation",
    "UI_State_ProductionMyOrg", "UI_State_SandboxMyOrg", "UI_State_Suspended", "UI_Remix",
    "UI_Access_Key", "UI_Access_Lock", "UI_KELB_Compatible", "UI_KELB_Incompatible",
    "UI_Level_None", "UI_Level_Limited", "UI_Level_All", "UI_Group_Gov", "UI_Group_Commercial",
    "UI_Panel_Locked", "UI_Panel_Unlocked",
])
sheet("UI_VersionTreeBranches_1", [
    "UI_VersionTree_Branch_1", "UI_VersionTree_BranchLast_1", "UI_VersionTree_Line_1",
    "UI_VersionTree_Empty_1", "UI_VersionTree_BranchStart_1", "UI_VersionTree_BranchEnd_1",
])
