"""TZif files made to order for the tests (RFC 8536): valid ones, and ones
broken in exactly one place."""
import struct


def tzif(transitions=(), types=((0, 0),), footer=b"UTC0", version=b"2", names=b"AAA\0BBB\0CCC\0", leaps=(),
         isstd=b"", isut=b"", v1_counts=None, tail=None):
    """A TZif file.  `transitions` as (time, type index); `types` as (UTC
    offset, is DST[, index of the name]); `leaps` as (time, correction);
    `isstd` and `isut` the flag bytes.  The footer is "\\n" FOOTER "\\n"
    (none if None), or `tail` as it is.  `v1_counts`, a dict of header
    count names (isut, isstd, leap, time, type, chars), overrides the
    version 1 header's counts alone.  Version b"\\0" has the version 1 block
    only."""

    def block(time_format, counts=None):
        c = dict(isut=len(isut), isstd=len(isstd), leap=len(leaps), time=len(transitions), type=len(types),
                 chars=len(names))
        c.update(counts or {})
        header = b"TZif" + version + b"\0" * 15 + struct.pack(
            ">6l", c["isut"], c["isstd"], c["leap"], c["time"], c["type"], c["chars"])
        data = b"".join(struct.pack(">" + time_format, t) for t, _ in transitions)
        data += bytes(i for _, i in transitions)
        data += b"".join(struct.pack(">lBB", t[0], t[1], t[2] if len(t) > 2 else 0) for t in types) + names
        data += b"".join(struct.pack(">" + time_format + "l", t, correction) for t, correction in leaps)
        return header + data + isstd + isut

    v1 = block("l", v1_counts)
    if version == b"\0":
        return v1
    end = b"\n" + footer + b"\n" if footer is not None else b""
    return v1 + block("q") + (end if tail is None else tail)
