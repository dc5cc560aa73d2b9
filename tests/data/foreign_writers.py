#!/usr/bin/env python3
"""Writers of formats no Debian program writes, for the corpus test (foreign_corpus_test.cpp).

  flashpix SOURCE OUT   A FlashPix file of SOURCE (any picture PIL reads): the full size in
                        64 x 64 JPEG tiles written by PIL (libjpeg), then halves down to
                        below 64 pixels across in uncompressed tiles; the compound file is
                        written by libgsf (gsf createole). The tiles are kept in OUT.tiles.
  flashpix-decode OUT   The full size as PIL decodes those JPEG tiles, assembled: PPM on
                        standard output.
  ioca SOURCE RAW OUT [bare]
                        An IOCA image of the Group 4 data RAW (the size and resolution of
                        SOURCE, 240 dpi): inside a MO:DCA document, or bare.
  ccitt SOURCE OUT g3-2d|g4
                        The one strip of SOURCE written by libtiff's tiffcp with that coding.
"""
import os
import shutil
import struct
import subprocess
import sys

from PIL import Image

TILE = 64


def property_set(props):
    """An OLE property set of one section: props is a list of (id, type, bytes)."""
    entries = b""
    values = b""
    offset = 8 + 8 * len(props)
    for pid, vtype, data in props:
        value = struct.pack("<I", vtype) + data
        value += b"\0" * (-len(value) % 4)
        entries += struct.pack("<II", pid, offset + len(values))
        values += value
    section = struct.pack("<II", 8 + len(entries) + len(values), len(props)) + entries + values
    head = struct.pack("<HHI", 0xFFFE, 0, 0x00020005) + b"\0" * 16 + struct.pack("<I", 1)
    return head + b"\x10" * 16 + struct.pack("<I", 48) + section


def ui4(pid, v):
    return (pid, 0x13, struct.pack("<I", v))


def blob(pid, data):
    return (pid, 0x41, struct.pack("<I", len(data)) + data)


def tiles_of(im):
    w, h = im.size
    for ty in range(0, h, TILE):
        for tx in range(0, w, TILE):
            tile = Image.new("RGB", (TILE, TILE), (255, 255, 255))
            tile.paste(im.crop((tx, ty, min(tx + TILE, w), min(ty + TILE, h))), (0, 0))
            yield tile


def subimage(im, jpeg, keep):
    """The header and data streams of one resolution."""
    data = b""
    table = b""
    count = 0
    for i, tile in enumerate(tiles_of(im)):
        if jpeg:
            path = os.path.join(keep, "tile%03d.jpg" % i)
            tile.save(path, quality=92, subsampling=0)
            coded = open(path, "rb").read()
            kind, subtype = 2, 0x00010000  # JPEG, converted to YCbCr by the JPEG coder
        else:
            coded = tile.tobytes()
            kind, subtype = 0, 0
        table += struct.pack("<IIII", len(data), len(coded), kind, subtype)
        data += coded
        count += 1
    w, h = im.size
    header = struct.pack("<IIIIIIIII", 36, w, h, count, TILE, TILE, 3, 36, 16) + table
    stamp = struct.pack("<HH", 0xFFFE, 0) + b"\0" * 24
    return stamp + header, stamp + data


def flashpix(source, out):
    im = Image.open(source).convert("RGB")
    keep = out + ".tiles"
    shutil.rmtree(keep, ignore_errors=True)
    os.makedirs(keep)
    work = out + ".tree"
    shutil.rmtree(work, ignore_errors=True)
    store = os.path.join(work, "Data Object Store 000001")
    os.makedirs(store)
    sizes = [im.size]
    while sizes[-1][0] // 2 >= 32 and sizes[-1][1] // 2 >= 16:
        sizes.append((sizes[-1][0] // 2, sizes[-1][1] // 2))
    props = [ui4(0x01000000, len(sizes)), ui4(0x01000002, im.size[0]), ui4(0x01000003, im.size[1])]
    colour = struct.pack("<IIIII", 1, 3, 0x00030000, 0x00030001, 0x00030002)
    for nn, (w, h) in enumerate(sizes):
        props += [ui4(0x02000000 | nn << 16, w), ui4(0x02000001 | nn << 16, h),
                  blob(0x02000002 | nn << 16, colour)]
        folder = os.path.join(store, "Resolution %04d" % nn)
        os.makedirs(folder)
        level = im if nn == 0 else im.resize((w, h), Image.BOX)
        header, data = subimage(level, nn == 0, keep)
        open(os.path.join(folder, "Subimage 0000 Header"), "wb").write(header)
        open(os.path.join(folder, "Subimage 0000 Data"), "wb").write(data)
    open(os.path.join(store, "\x05Image Contents"), "wb").write(property_set(props))
    if os.path.exists(out):
        os.remove(out)
    subprocess.run(["gsf", "createole", os.path.abspath(out), "Data Object Store 000001"],
                   cwd=work, check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(work)
    open(keep + "/size", "w").write("%d %d" % im.size)


def flashpix_decode(out):
    keep = out + ".tiles"
    w, h = (int(v) for v in open(keep + "/size").read().split())
    im = Image.new("RGB", (w, h))
    i = 0
    for ty in range(0, h, TILE):
        for tx in range(0, w, TILE):
            im.paste(Image.open(os.path.join(keep, "tile%03d.jpg" % i)).convert("RGB"), (tx, ty))
            i += 1
    sys.stdout.buffer.write(b"P6\n%d %d\n255\n" % (w, h) + im.tobytes())


def field(ident, data):
    return b"\x5A" + struct.pack(">H", 8 + len(data)) + ident + b"\0\0\0" + data


def ioca(source, raw, out, bare):
    w, h = Image.open(source).size
    data = open(raw, "rb").read()
    segment = b"\x70\x00" + b"\x91\x01\xFF"
    segment += b"\x94\x09\x00" + struct.pack(">HHHH", 2400, 2400, w, h)
    segment += b"\x95\x02\x82\x01" + b"\x96\x01\x01"
    for at in range(0, len(data), 30000):
        part = data[at:at + 30000]
        segment += b"\xFE\x92" + struct.pack(">H", len(part)) + part
    segment += b"\x93\x00\x71\x00"
    if not bare:
        doc = field(b"\xD3\xA8\xA8", b"DOC00001") + field(b"\xD3\xA8\xFB", b"IMG00001")
        for at in range(0, len(segment), 8000):
            doc += field(b"\xD3\xEE\xFB", segment[at:at + 8000])
        doc += field(b"\xD3\xA9\xFB", b"IMG00001") + field(b"\xD3\xA9\xA8", b"DOC00001")
        segment = doc
    open(out, "wb").write(segment)


def ccitt(source, out, coding):
    """The picture as a bilevel TIFF whose 1 bits are black (as fax data has them), coded by
    tiffcp; the coded strip is the raw fax."""
    plain = out + ".plain.tif"
    coded = out + ".coded.tif"
    im = Image.open(source).convert("1")
    w, h = im.size
    # PIL's "1" pictures have 1 for white: the rows are inverted into fax sense.
    rows = bytes(b ^ 0xFF for b in im.tobytes())
    entries = [(256, 4, w), (257, 4, h), (258, 3, 1), (259, 3, 1), (262, 3, 0), (273, 4, 0),
               (277, 3, 1), (278, 4, h), (279, 4, len(rows))]
    data_at = 8 + 2 + 12 * len(entries) + 4
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        value = data_at if tag == 273 else value
        ifd += struct.pack("<HHI", tag, kind, 1)
        ifd += struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
    open(plain, "wb").write(b"II*\0" + struct.pack("<I", 8) + ifd + struct.pack("<I", 0) + rows)
    subprocess.run(["tiffcp", "-c", "g3:2d" if coding == "g3-2d" else "g4", "-r", "100000",
                    plain, coded], check=True)
    tiff = open(coded, "rb").read()
    little = tiff[:2] == b"II"
    u16 = (lambda o: struct.unpack_from("<H" if little else ">H", tiff, o)[0])
    u32 = (lambda o: struct.unpack_from("<I" if little else ">I", tiff, o)[0])
    ifd = u32(4)
    where = {}
    for i in range(u16(ifd)):
        e = ifd + 2 + 12 * i
        tag, kind = u16(e), u16(e + 2)
        where[tag] = u16(e + 8) if kind == 3 else u32(e + 8)
    start, length = where[273], where[279]
    open(out, "wb").write(tiff[start:start + length])


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "flashpix":
        flashpix(sys.argv[2], sys.argv[3])
    elif mode == "flashpix-decode":
        flashpix_decode(sys.argv[2])
    elif mode == "ioca":
        ioca(sys.argv[2], sys.argv[3], sys.argv[4], len(sys.argv) > 5)
    elif mode == "ccitt":
        ccitt(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
