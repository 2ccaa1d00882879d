"""TZif files made to order for the tests (RFC 8536): valid ones, and ones
broken in exactly one place.  Every TZif file the tests write is made here."""
import struct

COUNT_NAMES = ("isut", "isstd", "leap", "time", "type", "chars")


def type_records(types):
    """The local time type records of `types`, each (UTC offset, is DST[,
    index of the name]; 0 if none), six bytes each."""
    return b"".join(struct.pack(">lBB", t[0], t[1], t[2] if len(t) > 2 else 0) for t in types)


def tzif_block(version, transitions=(), types=((0, 0),), names=b"AAA\0BBB\0CCC\0", leaps=(), isstd=b"", isut=b"",
               wide=False, counts=None):
    """One header and the data block it counts: 32-bit times, or 64-bit
    ones if `wide` (the block after a version 2 file's second header).
    `counts`, a dict of COUNT_NAMES, overrides the header's counts alone.
    The arguments are those of tzif()."""
    time_format = "q" if wide else "l"
    c = dict(isut=len(isut), isstd=len(isstd), leap=len(leaps), time=len(transitions), type=len(types),
             chars=len(names))
    c.update(counts or {})
    header = b"TZif" + version + b"\0" * 15 + struct.pack(">6l", *(c[name] for name in COUNT_NAMES))
    data = b"".join(struct.pack(">" + time_format, t) for t, _ in transitions)
    data += bytes(i for _, i in transitions)
    data += type_records(types) + names
    data += b"".join(struct.pack(">" + time_format + "l", t, correction) for t, correction in leaps)
    return header + data + isstd + isut


def tzif(transitions=(), types=((0, 0),), footer=b"UTC0", version=b"2", names=b"AAA\0BBB\0CCC\0", leaps=(),
         isstd=b"", isut=b"", v1_counts=None, tail=None):
    """A TZif file.  `transitions` as (time, type index); `types` as (UTC
    offset, is DST[, index of the name]); `leaps` as (time, correction);
    `isstd` and `isut` the flag bytes.  The footer is "\\n" FOOTER "\\n"
    (none if None), or `tail` as it is.  `v1_counts`, a dict of header
    count names (isut, isstd, leap, time, type, chars), overrides the
    version 1 header's counts alone.  Version b"\\0" has the version 1 block
    only."""
    contents = dict(transitions=transitions, types=types, names=names, leaps=leaps, isstd=isstd, isut=isut)
    v1 = tzif_block(version, counts=v1_counts, **contents)
    if version == b"\0":
        return v1
    end = b"\n" + footer + b"\n" if footer is not None else b""
    return v1 + tzif_block(version, wide=True, **contents) + (end if tail is None else tail)
