"""Helpers shared by the whole-program tests in this folder: a writer of
path-code records for fixtures, a reader of 8-bit PNG (every filter type) and
binary PGM/PPM pictures, and pixel helpers to measure what was drawn. The
tests find this module through PYTHONPATH, which lib.sh sets."""
import struct
import zlib


# --- path-code fixtures -------------------------------------------------------
class PathCode:
    """Records of a path-code file, collected and written at the end."""

    def __init__(self):
        self.cells = []

    def rec(self, code, *ops):
        """One record: the code, then each operand as a cell of four bytes,
        little-endian: a float as a float, an int as its low 32 bits."""
        self.cells.append(struct.pack('<i', code))
        for o in ops:
            self.cells.append(struct.pack('<f', o) if isinstance(o, float) else struct.pack('<I', o & 0xffffffff))

    def write(self, path='out.dvi'):
        open(path, 'wb').write(b''.join(self.cells))


# --- pictures -----------------------------------------------------------------
PNG_MAGIC = b'\x89PNG\r\n\x1a\n'
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}   # bytes a pixel at depth 8, by colour type


class Picture:
    """A decoded picture: w, h, depth, ctype (PNG colour type; 0 for PGM,
    2 for PPM), bpp (bytes a pixel), phys (the PNG's pHYs as (x, y, unit), or
    None) and rows, each w * bpp bytes, the top row first."""

    def __init__(self, w, h, depth, ctype, phys=None, rows=None):
        self.w, self.h, self.depth, self.ctype, self.phys = w, h, depth, ctype, phys
        self.bpp = CHANNELS.get(ctype)
        self.rows = rows


def png_lines(pic, raw):
    """The rows of a PNG of depth 8 from its inflated data, each with its
    filter (none, sub, up, average, Paeth) undone, one at a time."""
    if pic.depth != 8 or pic.bpp is None:
        raise ValueError('PNG of depth %d colour type %d' % (pic.depth, pic.ctype))
    bpp = pic.bpp
    stride = pic.w * bpp
    prev = bytearray(stride)
    i = 0
    for y in range(pic.h):
        f = raw[i]; line = bytearray(raw[i + 1:i + 1 + stride]); i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0; b = prev[x]; c = prev[x - bpp] if x >= bpp else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        yield line
        prev = line


def open_png(path):
    """The PNG's header facts, and a generator of its rows (for a test that
    may stop at the first row it needs): (Picture without rows, lines)."""
    d = open(path, 'rb').read()
    if d[:8] != PNG_MAGIC:
        raise ValueError('not a PNG')
    pos, idat, head = 8, [], None
    phys = None
    while pos < len(d):
        n, kind = struct.unpack('>I4s', d[pos:pos + 8]); body = d[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            head = struct.unpack('>IIBB', body[:10])
        elif kind == b'pHYs':
            phys = struct.unpack('>IIB', body)
        elif kind == b'IDAT':
            idat.append(body)
        pos += 12 + n
    if head is None:
        raise ValueError('PNG without IHDR')
    pic = Picture(*head, phys=phys)
    return pic, png_lines(pic, zlib.decompress(b''.join(idat)))


def read_pnm(d):
    """A binary PGM (P5) or PPM (P6) of maximum 255: header fields after
    blanks or comments, one blank, then the pixels."""
    vals, pos = [], 2
    while len(vals) < 3:
        while d[pos:pos + 1].isspace(): pos += 1
        if d[pos:pos + 1] == b'#':
            pos = d.index(b'\n', pos)
            continue
        end = pos
        while not d[end:end + 1].isspace(): end += 1
        vals.append(int(d[pos:end])); pos = end
    w, h = vals[0], vals[1]
    pic = Picture(w, h, 8, 0 if d[:2] == b'P5' else 2)
    stride = w * pic.bpp
    px = d[pos + 1:pos + 1 + stride * h]
    pic.rows = [px[y * stride:(y + 1) * stride] for y in range(h)]
    return pic


def load(path):
    """A PNG, PGM or PPM file as a Picture."""
    d = open(path, 'rb').read(2)
    if d in (b'P5', b'P6'):
        return read_pnm(open(path, 'rb').read())
    pic, lines = open_png(path)
    pic.rows = list(lines)
    return pic


# --- pixels -------------------------------------------------------------------
def rgb(pic):
    """Rows of (r, g, b) of a colour picture."""
    if pic.bpp < 3:
        raise ValueError('not a colour picture (colour type %d)' % pic.ctype)
    w, n = pic.w, pic.bpp
    return [[tuple(line[x * n:x * n + 3]) for x in range(w)] for line in pic.rows]


def rgba(pic):
    """Rows of (r, g, b, a) of a colour picture; opaque without alpha."""
    if pic.bpp < 3:
        raise ValueError('not a colour picture (colour type %d)' % pic.ctype)
    w, n = pic.w, pic.bpp
    return [[tuple(line[x * n:x * n + 3]) + ((line[x * n + 3],) if n == 4 else (255,)) for x in range(w)]
            for line in pic.rows]


def grey(pic):
    """Rows of the first channel of every pixel (the grey of a grey picture,
    0 black .. 255 white)."""
    w, n = pic.w, pic.bpp
    return [[line[x * n] for x in range(w)] for line in pic.rows]


def at(rows, x_cm, y_cm, dpi, page_h):
    """The pixel at page (x, y) cm, y from the bottom of a page page_h cm
    high, in rows with the top row first."""
    return rows[int((page_h - y_cm) / 2.54 * dpi)][int(x_cm / 2.54 * dpi)]


def ink_mm(levels, dpi):
    """Ink along a run of grey levels (0 black .. 255 white), in mm: how
    thick the lines it crosses are, anti-aliasing included."""
    return sum((255 - v) / 255 for v in levels) * 25.4 / dpi
