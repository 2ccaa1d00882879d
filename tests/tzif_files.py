"""TZif files made to order for the tests (RFC 8536): valid ones, and ones
broken in exactly one place, and the one walk of a TZif file's headers.
Every TZif file the tests write is made here, broken ones included: the
tests change no bytes of a file after it is written."""
import struct

COUNT_NAMES = ("isut", "isstd", "leap", "time", "type", "chars")
HEADER_SIZE = 44
# A version 1 block with nothing in it: no transition, no type, no name.
EMPTY_BLOCK = dict(transitions=(), types=(), names=b"", leaps=(), isstd=b"", isut=b"")


def type_records(types):
    """The local time type records of `types`, each (UTC offset, is DST[,
    index of the name]; 0 if none), six bytes each."""
    return b"".join(struct.pack(">lBB", t[0], t[1], t[2] if len(t) > 2 else 0) for t in types)


def tzif_block(version, transitions=(), types=((0, 0),), names=b"AAA\0BBB\0CCC\0", leaps=(), isstd=b"", isut=b"",
               wide=False, counts=None, reserved=b""):
    """One header and the data block it counts: 32-bit times, or 64-bit
    ones if `wide` (the block after a version 2 file's second header).
    `counts`, a dict of COUNT_NAMES, overrides the header's counts alone;
    `reserved` fills the header's 15 reserved bytes from the start (the
    rest NUL).  The other arguments are those of tzif()."""
    time_format = "q" if wide else "l"
    c = dict(isut=len(isut), isstd=len(isstd), leap=len(leaps), time=len(transitions), type=len(types),
             chars=len(names))
    c.update(counts or {})
    header = b"TZif" + version + reserved.ljust(15, b"\0") + struct.pack(">6l", *(c[name] for name in COUNT_NAMES))
    data = b"".join(struct.pack(">" + time_format, t) for t, _ in transitions)
    data += bytes(i for _, i in transitions)
    data += type_records(types) + names
    data += b"".join(struct.pack(">" + time_format + "l", t, correction) for t, correction in leaps)
    return header + data + isstd + isut


def tzif(transitions=(), types=((0, 0),), footer=b"UTC0", version=b"2", names=b"AAA\0BBB\0CCC\0", leaps=(),
         isstd=b"", isut=b"", v1=None, counts=None, reserved=b"", wide_block=None, tail=None, cut=None):
    """A TZif file.  `transitions` as (time, type index); `types` as (UTC
    offset, is DST[, index of the name]); `leaps` as (time, correction);
    `isstd` and `isut` the flag bytes; `reserved`, the first header's
    reserved bytes.  The version 1 block holds the same, but what `v1`, a
    dict of tzif_block's arguments, sets for it alone (EMPTY_BLOCK: none;
    "counts": its header's counts alone); `counts` overrides the 64-bit
    block's header counts alone.  The 64-bit block and the footer follow
    if `wide_block` (by default, unless the version is b"\\0").  The footer
    is "\\n" FOOTER "\\n" (none if None), or `tail` as it is, which also
    ends a file without the 64-bit block.  `cut`: only
    the file's first `cut` bytes."""
    contents = dict(transitions=transitions, types=types, names=names, leaps=leaps, isstd=isstd, isut=isut)
    data = tzif_block(version, reserved=reserved, **dict(contents, **(v1 or {})))
    if wide_block if wide_block is not None else version != b"\0":
        end = b"\n" + footer + b"\n" if footer is not None else b""
        data += tzif_block(version, wide=True, counts=counts, **contents) + (end if tail is None else tail)
    elif tail is not None:
        data += tail
    return data if cut is None else data[:cut]


def musl_block(transitions=(), types=((0, 0),), names=b"AAA\0", tail=b""):
    """A file musl reads the 64-bit block of: version '2', the version 1
    block empty, then the 64-bit block and `tail` (no footer by default)."""
    return tzif(transitions=transitions, types=types, names=names, v1=EMPTY_BLOCK, tail=tail)


def header_counts(data, at=0):
    """The counts of the header at `at` in `data`, a dict of COUNT_NAMES."""
    return dict(zip(COUNT_NAMES, struct.unpack(">6l", data[at + 20:at + HEADER_SIZE])))


def block_size(counts, wide):
    """The bytes of the data block that a header of `counts` (a dict of
    COUNT_NAMES) counts: of 32-bit times, or of 64-bit ones if `wide`."""
    time_size = 8 if wide else 4
    return (counts["time"] * (time_size + 1) + counts["type"] * 6 + counts["chars"] +
            counts["leap"] * (time_size + 4) + counts["isstd"] + counts["isut"])


def second_header_at(data):
    """Where the second header of the TZif file `data` starts, the one of
    its 64-bit block: right after the version 1 block its first header
    counts (whether or not a header is there)."""
    return HEADER_SIZE + block_size(header_counts(data), wide=False)
