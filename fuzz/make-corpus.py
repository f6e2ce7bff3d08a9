#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from a small demo
catalogue and its replies, plus a few hand-made hostile cases per target.

    vr360-server demo-content DEMO --small
    vr360-server serve DEMO --port P --app-key K --token-secret vr360-fuzz-secret &
    curl ... (channels, contents?channel_id=1 and 3, blobsas) into REPLIES/
    fuzz/make-corpus.py DEMO REPLIES

Seeds are kept small: zips are rebuilt with the demo's names and manifests but tiny images.
"""
import hashlib
import hmac
import io
import json
import os
import struct
import sys
import zipfile

SECRET = b"vr360-fuzz-secret"   # the targets' signer secret
NOW_MS = 1700000000000          # the targets' clock


def write(target, name, data):
    directory = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", target)
    os.makedirs(directory, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(directory, name), "wb") as out:
        out.write(data)


def sign(container, expiry):
    return hmac.new(SECRET, f"{container}\n{expiry}".encode(), hashlib.sha256).hexdigest()


def zip_bytes(entries, compression=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        for entry in entries:
            name, data = entry[0], entry[1]
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 12, 0, 0))
            info.compress_type = compression
            if len(entry) > 2:
                info.external_attr = entry[2] << 16
            elif name.endswith("/"):
                info.external_attr = (0o40755 << 16) | 0x10
            else:
                info.external_attr = 0o100644 << 16
            archive.writestr(info, data)
    return buffer.getvalue()


def main(demo, replies):
    # Catalogue replies: the server's own, and broken shapes.
    for name in sorted(os.listdir(replies)):
        with open(os.path.join(replies, name), "rb") as f:
            write("catalogue_replies", name, f.read())
    write("catalogue_replies", "status-ng.json", '{"status":"NG","channels":[]}')
    write("catalogue_replies", "element-not-object.json", '{"status":"OK","contents":[{"disp_order":"2"},3]}')
    write("catalogue_replies", "orders.json", json.dumps({"status": "OK", "channels": [
        {"disp_order": "2147483647"}, {"disp_order": "-2147483648"}, {"disp_order": "2147483648"},
        {"disp_order": " 1"}, {"disp_order": "+1"}, {"disp_order": 1}, {"title": None}, {"disp_order": "007"}]}))
    write("catalogue_replies", "token-types.json", '{"status":"OK","token":5}')
    write("catalogue_replies", "deep.json", '{"status":"OK","channels":[' + "[" * 40 + "]" * 40 + "]}")

    # Manifests from the demo packages.
    slideshows, hotspots, names = {}, {}, set()
    zips = sorted(f for f in os.listdir(os.path.join(demo, "packages")) if f.endswith(".zip"))
    for zip_name in zips:
        with zipfile.ZipFile(os.path.join(demo, "packages", zip_name)) as archive:
            entries = []
            for info in archive.infolist():
                names.add(info.filename)
                data = archive.read(info)
                if info.filename.endswith("Slideshow.json"):
                    slideshows[data] = zip_name
                elif info.filename.endswith(".json"):
                    hotspots[data] = info.filename
                else:
                    data = data[:16]  # a tiny stand-in for the image
                entries.append((info.filename, data))
            if zip_name in ("cherry-avenue.zip", "old-town-tour.zip", "coastal-morning.zip"):
                write("zip_extract", zip_name, zip_bytes(entries))
    for i, (data, zip_name) in enumerate(sorted(slideshows.items(), key=lambda kv: kv[1])[:6]):
        write("slideshow_manifest", zip_name.replace(".zip", ".json"), data)
    write("slideshow_manifest", "bom-music.json", b"\xef\xbb\xbf" + json.dumps(
        [{"img": [{"fileName": "a.jpg", "orderNumber": 2}, {"fileName": "b.jpg", "orderNumber": 2},
                  {"fileName": "c.jpg", "orderNumber": -1, "photoTitle": "t"}]}, {"musicName": "m.mp3"}]).encode())
    write("slideshow_manifest", "float-order.json", '[{"img":[{"fileName":"a.jpg","orderNumber":2.0}]}]')
    write("slideshow_manifest", "traversal.json", '[{"img":[{"fileName":"../../settings.json","orderNumber":1}]},{"musicName":"/etc/passwd"}]')
    for data, name in sorted(hotspots.items(), key=lambda kv: kv[1]):
        write("hotspot_manifest", os.path.basename(name), data)
    write("hotspot_manifest", "popup.json", json.dumps([{
        "fileName": "a.jpg", "hotspotFileName": "h.png", "hotspot_ath": 1.5, "hotspot_atv": -2.5, "hotspot_depth": 0.0,
        "trigger_events": [{"onClick": [{"action": "popup", "params": [
            {"popup_img": "p.png", "popup_ath": 10.0, "popup_atv": 3.0}]}]}]}]))
    write("hotspot_manifest", "integer-angle.json", '[{"hotspotFileName":"h.png","hotspot_ath":1,"hotspot_atv":1.0,"hotspot_depth":0.0,"trigger_events":[]}]')
    write("hotspot_manifest", "no-action.json", '[{"hotspotFileName":"h.png","hotspot_ath":1.0,"hotspot_atv":1.0,"hotspot_depth":0.0,"trigger_events":[{"onClick":[{"params":[{}]}]}]}]')

    # Safe names: the packages' own, and hostile ones.
    for i, name in enumerate(sorted(names)[:12]):
        write("safe_name", f"package-{i}", name)
    for i, name in enumerate(["../etc/passwd", "/abs/path", "C:evil", "a\\b", "a//b", "a/./b", ".hidden", "dir/",
                              "caf\xe9.jpg", "a\x01b", "a\x7fb", "..", "content-101", "\"quoted\\\""]):
        write("safe_name", f"hostile-{i}", name.encode("utf-8", "surrogateescape"))

    # Hostile zips.
    write("zip_extract", "traversal.zip", zip_bytes([("../outside/evil.txt", b"x")]))
    write("zip_extract", "absolute.zip", zip_bytes([("/tmp/evil.txt", b"x")]))
    write("zip_extract", "backslash.zip", zip_bytes([("a\\..\\..\\evil.txt", b"x")]))
    write("zip_extract", "symlink.zip", zip_bytes([("pkg/", b""), ("pkg/link", b"../../outside", 0o120777),
                                                   ("pkg/link/evil.txt", b"x")]))
    write("zip_extract", "file-then-dir.zip", zip_bytes([("pkg", b"file"), ("pkg/a.txt", b"x")]))
    write("zip_extract", "duplicate.zip", zip_bytes([("pkg/a.txt", b"one"), ("pkg/a.txt", b"two"), ("pkg/A.TXT", b"3")]))
    write("zip_extract", "stored.zip", zip_bytes([("pkg/", b""), ("pkg/Slideshow.json", b"[]"), ("pkg/a.jpg", b"\xff\xd8\xff")],
                                                  zipfile.ZIP_STORED))
    write("zip_extract", "fifo.zip", zip_bytes([("pkg/fifo", b"", 0o010644)]))
    bomb = zip_bytes([("pkg/zeros.bin", b"\0" * 200000)])
    write("zip_extract", "ratio.zip", bomb)
    good = bytearray(zip_bytes([("pkg/a.txt", b"hello hello hello")], zipfile.ZIP_STORED))
    bad_crc = bytearray(good)
    bad_crc[14] ^= 0xFF  # local header CRC
    write("zip_extract", "bad-crc.zip", bytes(bad_crc))
    write("zip_extract", "truncated.zip", bytes(good[: len(good) // 2]))
    encrypted = bytearray(good)
    encrypted[6] |= 1  # local header: encrypted
    central = encrypted.find(b"PK\x01\x02")
    encrypted[central + 8] |= 1
    write("zip_extract", "encrypted.zip", bytes(encrypted))
    lying = bytearray(good)
    central = lying.find(b"PK\x01\x02")
    lying[central + 24:central + 28] = struct.pack("<I", 3)  # central header: uncompressed size 3
    write("zip_extract", "lying-size.zip", bytes(lying))
    write("zip_extract", "empty.zip", zip_bytes([]))

    # catalogue.json: the demo's own and broken ones.
    with open(os.path.join(demo, "catalogue.json"), "rb") as f:
        write("catalogue_json", "demo.json", f.read())
    write("catalogue_json", "small.json", json.dumps({"channels": [{"channel_id": "1", "thumbnail_url": "t/c.jpg", "contents": [
        {"container": "demo", "download_url": "p/a.zip", "thumbnail_url": "./t//x.jpg", "streaming_url": "http://h/v.mp4"},
        {"container": "a/b", "download_url": "p/b.zip"}, {"download_url": "../up.zip", "container": "demo"}]}]}))
    write("catalogue_json", "not-array.json", '{"channels":{}}')
    write("catalogue_json", "syntax.json", '{"channels":[{"contents":[}]}')
    write("catalogue_json", "content-not-object.json", '{"channels":[{"contents":[1]}]}')

    # Request heads against the targets' served tree (see server_request.cpp).
    expiry = NOW_MS + 3600000
    token = f"se={expiry}&sig={sign('demo', expiry)}"
    heads = {
        "api-channels": "GET /api/channels HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nX-MOBILE-APPLICATION: key\r\n\r\n",
        "api-blobsas": "GET /api/blobsas?cn=demo&am=60000 HTTP/1.1\r\nHost: h\r\n\r\n",
        "api-blobsas-huge": "GET /api/blobsas?cn=demo&am=99999999999999999 HTTP/1.1\r\n\r\n",
        "file": "GET /files/a.jpg HTTP/1.1\r\nRange: bytes=1-2\r\n\r\n",
        "file-sub": "GET /files/sub/b.mp4 HTTP/1.1\r\nRange: bytes=-3\r\n\r\n",
        "file-link-out": "GET /files/out.jpg HTTP/1.1\r\n\r\n",
        "file-link-in": "GET /files/sub/in.jpg HTTP/1.1\r\nRange: bytes=0-\r\n\r\n",
        "file-linked-dir": "GET /files/outdir/secret.txt HTTP/1.1\r\n\r\n",
        "file-fifo": "GET /files/pipe.mp4 HTTP/1.1\r\n\r\n",
        "file-encoded": "GET /files/sub/%2e%2e/a.jpg HTTP/1.1\r\n\r\n",
        "file-dotdot": "GET /files/../../etc/passwd HTTP/1.1\r\n\r\n",
        "blob": f"GET /blobs/demo/a.jpg?{token} HTTP/1.1\r\nRange: bytes=0-1,2-3\r\n\r\n",
        "blob-sub": f"GET /blobs/demo/sub/b.mp4?{token} HTTP/1.1\r\n\r\n",
        "blob-bad-sig": f"GET /blobs/demo/a.jpg?se={expiry}&sig=00 HTTP/1.1\r\n\r\n",
        "body": "POST /api/channels HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\nhello",
        "lf-only": "\n\nGET /files/a.jpg HTTP/1.0\nrange:   bytes=2-   \n\n",
        "many-headers": "GET / HTTP/1.1\r\n" + "".join(f"X-{i}: {i}\r\n" for i in range(20)) + "\r\n",
    }
    for name, text in heads.items():
        write("server_request", name, text)

    for name, (size, header) in {
        "one": (100, "bytes=0-49"), "open": (100, "bytes=50-"), "suffix": (100, "bytes=-10"),
        "past-end": (100, "bytes=100-"), "multi": (100, "bytes=0-1,5-9, 20-"), "empty-file": (0, "bytes=-1"),
        "reversed": (100, "bytes=9-5"), "huge": (1 << 39, "bytes=0-99999999999999999999"), "other-unit": (10, "items=0-1"),
        "suffix-zero": (100, "bytes=-0"),
    }.items():
        write("range_header", name, struct.pack("<Q", size) + header.encode())

    write("blob_token", "valid", f"demo\0{expiry}\0{sign('demo', expiry)}")
    write("blob_token", "expired", f"demo\0{NOW_MS - 1}\0{sign('demo', NOW_MS - 1)}")
    write("blob_token", "leading-zero", f"demo\0 0{expiry}\0{sign('demo', '0' + str(expiry))}")
    write("blob_token", "newline", f"de\nmo\0{expiry}\0{sign('de', 'mo' + chr(10) + str(expiry))}")
    write("blob_token", "empty", "")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
