"""Decrypts a protected workbook with msoffcrypto-tool: the independent plain twin.

Usage: msoffcrypto_decrypt.py IN OUT
The password comes on stdin, never on the command line. Exit 3 when msoffcrypto-tool
cannot decrypt this kind of file.
"""
import sys

import msoffcrypto

src, dst = sys.argv[1], sys.argv[2]
password = sys.stdin.readline().rstrip("\n")
try:
    with open(src, "rb") as f:
        office = msoffcrypto.OfficeFile(f)
        office.load_key(password=password)
        with open(dst, "wb") as out:
            office.decrypt(out)
except Exception:  # msoffcrypto raises plain exceptions for what it does not read
    sys.exit(3)
