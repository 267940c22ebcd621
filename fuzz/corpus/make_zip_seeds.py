#!/usr/bin/env python3
"""Writes the small ZIP seeds of fuzz_zip_copy and fuzz_payload next to this script.

Run it again after changing it; the archives are deterministic (fixed times), so an unchanged
script rewrites the same bytes.
"""
import io
import pathlib
import struct
import zipfile
import zlib

HERE = pathlib.Path(__file__).resolve().parent
TIME = (1991, 6, 1, 12, 0, 0)


def archive(entries):
    """entries: (name, content or None for a folder, stored?) in archive order."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, content, stored in entries:
            info = zipfile.ZipInfo(name, TIME)
            info.compress_type = zipfile.ZIP_STORED if stored or content is None else zipfile.ZIP_DEFLATED
            if content is None:
                info.external_attr = 0o40755 << 16 | 0x10
                content = b""
            z.writestr(info, content)
    return out.getvalue()


def patch(data, name, crc=None, size=None, method=None, flags=None):
    """Rewrites one entry's fields in its local and central headers."""
    data = bytearray(data)
    raw = name.encode()
    for sig, flag_at, name_len_at, name_at in ((b"PK\x03\x04", 6, 26, 30), (b"PK\x01\x02", 8, 28, 46)):
        at = data.find(sig)
        while at >= 0:
            (n,) = struct.unpack_from("<H", data, at + name_len_at)
            if data[at + name_at:at + name_at + n] == raw:
                crc_at, usize_at = flag_at + 8, flag_at + 16
                if flags is not None:
                    struct.pack_into("<H", data, at + flag_at, flags)
                if method is not None:
                    struct.pack_into("<H", data, at + flag_at + 2, method)
                if crc is not None:
                    struct.pack_into("<I", data, at + crc_at, crc)
                if size is not None:
                    struct.pack_into("<I", data, at + usize_at, size)
            at = data.find(sig, at + 4)
    return bytes(data)


def write(folder, name, data):
    path = HERE / folder / name
    path.parent.mkdir(exist_ok=True)
    path.write_bytes(data)


exe = b"MZ" + bytes(range(64)) * 2
copy = [("OLDGAME/", None, True), ("OLDGAME/GAME.EXE", exe, False), ("OLDGAME/pic.dax", b"PIC" * 20, False),
        ("OLDGAME/DISK.1", b"1\r\n\x1a", True), ("OLDGAME/SAVES/GAME.EXE", b"deeper", True),
        ("game.exe.txt", b"not it", True)]
write("fuzz_zip_copy", "subfolder.zip", archive(copy))
root = [("GAME.EXE", exe, True), ("BACK.DAX", b"back", True), ("Other/GAME.EXE", b"longer name", True)]
write("fuzz_zip_copy", "stored_at_root.zip", archive(root))
write("fuzz_zip_copy", "bad_crc.zip", patch(archive(root), "BACK.DAX", crc=0))
write("fuzz_zip_copy", "declared_larger.zip", patch(archive(copy), "OLDGAME/pic.dax", size=70))
write("fuzz_zip_copy", "over_the_bound.zip", patch(archive(root), "GAME.EXE", size=0xFFFFFFF0))
write("fuzz_zip_copy", "encrypted_and_imploded.zip",
      patch(patch(archive(root), "GAME.EXE", flags=1), "BACK.DAX", method=6))
write("fuzz_zip_copy", "empty.zip", archive([]))

payload = [("dosbox/", None, True), ("dosbox/dosbox.exe", b"\x7fELF" + b"\0" * 60, False),
           ("dosbox/resources/", None, True), ("files/", None, True), ("files/ZOR.COM", b"\xb4\x4c\xcd\x21", False),
           ("files/HALL.DAX", b"HALL" * 16, False)]
write("fuzz_payload", "payload.zip", archive(payload))
write("fuzz_payload", "bad_crc.zip", patch(archive(payload), "files/HALL.DAX", crc=zlib.crc32(b"other")))
for label, name in (("climbs_out", "files/../../../../evil.txt"), ("absolute", "/zor-fuzz-escape.txt"),
                    ("backslash", "..\\evil.txt"), ("device_name", "files/CON.txt"), ("drive", "C:evil.txt")):
    write("fuzz_payload", f"{label}.zip", archive([("files/", None, True), (name, b"evil", True)]))
