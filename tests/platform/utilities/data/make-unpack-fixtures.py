#!/usr/bin/env python3
"""Writes the archives that tst_filezip refuses to unpack for their sizes or names.

Each archive shows one fault of a crafted package; they are written by hand, byte by byte,
because no ordinary tool writes sizes that lie. Run from this folder; the output is committed.
"""
import binascii
import struct
import zlib


def deflated(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()


def archive(entries):
    """entries: (name, method, packed bytes, crc, declared packed size, declared size)."""
    out = bytearray()
    central = []
    for name, method, packed, crc, packed_size, size in entries:
        offset = len(out)
        raw = name.encode()
        zip64 = size >= 0xFFFFFFFF or packed_size >= 0xFFFFFFFF
        extra = struct.pack('<HHQQ', 1, 16, size, packed_size) if zip64 else b''
        small = 0xFFFFFFFF if zip64 else None
        out += struct.pack('<IHHHHHIIIHH', 0x04034B50, 45 if zip64 else 20, 0x0800, method, 0,
                           0x21, crc, small or packed_size, small or size, len(raw), len(extra))
        out += raw + extra + packed
        central.append((raw, method, crc, packed_size, size, offset, zip64, extra))
    start = len(out)
    for raw, method, crc, packed_size, size, offset, zip64, extra in central:
        small = 0xFFFFFFFF if zip64 else None
        out += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, (3 << 8) | 45, 45 if zip64 else 20,
                           0x0800, method, 0, 0x21, crc, small or packed_size, small or size,
                           len(raw), len(extra), 0, 0, 0, 0o100644 << 16, offset)
        out += raw + extra
    out += struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(central), len(central),
                       len(out) - start, start, 0)
    return bytes(out)


def entry(name, data, method=8):
    packed = deflated(data) if method == 8 else data
    return (name, method, packed, binascii.crc32(data), len(packed), len(data))


readme = entry('readme.txt', b'a harmless first entry\n')

# 100 KB that unpack to 100 MB.
with open('inflates-thousandfold.zip', 'wb') as f:
    f.write(archive([readme, entry('zeros.bin', bytes(100 * 1024 * 1024))]))

# No entry grows past 16 MB, but together they grow a thousandfold.
with open('many-inflating-entries.zip', 'wb') as f:
    f.write(archive([readme] + [entry('zeros-%02d.bin' % i, bytes(15 * 1024 * 1024))
                                for i in range(8)]))

# Declares 1000 bytes; its data inflates to 10 MB.
name, method, packed, crc, packed_size, size = entry('short.txt', bytes(10 * 1024 * 1024))
with open('understated-size.zip', 'wb') as f:
    f.write(archive([readme, (name, method, packed, crc, packed_size, 1000)]))

# Declares a stored entry of 512 TB, far more than any test machine has free.
with open('larger-than-disk.zip', 'wb') as f:
    f.write(archive([readme, ('huge.bin', 0, b'abc', 0, 1 << 49, 1 << 49)]))

# The same name twice, with different contents.
with open('same-name-twice.zip', 'wb') as f:
    f.write(archive([readme, entry('a.txt', b'first\n'), entry('a.txt', b'second\n')]))

# The same name twice in another spelling: a folder entry and a file of the same name.
with open('file-and-folder-same-name.zip', 'wb') as f:
    f.write(archive([readme, entry('a/', b'', method=0), entry('a', b'file\n')]))
