#!/usr/bin/python3
"""Ed25519 signing of update info tables, with the openssl command line tool.

  update_signing.py keygen KEY_PEM        makes a private key (kept by the deployment, never
                                          shipped) when KEY_PEM does not exist yet, and
                                          prints the public key as 64 hex digits: the value
                                          of the client's "update_sign_public_key" define
  update_signing.py public KEY_PEM        prints the public key of KEY_PEM
  update_signing.py sign KEY_PEM TABLE SIG
                                          writes the 64-byte detached signature of the
                                          (decompressed) table bytes
"""
import os
import subprocess
import sys

# An Ed25519 public key in DER form is this fixed prefix and the 32 raw key bytes.
_DER_PREFIX = bytes.fromhex("302a300506032b6570032100")


def _openssl(*args, data=None):
    return subprocess.run(["openssl", *args], input=data, capture_output=True, check=True).stdout


def keygen(key_pem):
    if not os.path.exists(key_pem):
        os.makedirs(os.path.dirname(os.path.abspath(key_pem)), exist_ok=True)
        _openssl("genpkey", "-algorithm", "ed25519", "-out", key_pem)
        os.chmod(key_pem, 0o600)
    return public_hex(key_pem)


def public_hex(key_pem):
    der = _openssl("pkey", "-in", key_pem, "-pubout", "-outform", "DER")
    if len(der) != 44 or not der.startswith(_DER_PREFIX):
        raise ValueError("%s is not an Ed25519 key" % key_pem)
    return der[12:].hex()


def sign(key_pem, table_path, sig_path):
    sig = _openssl("pkeyutl", "-sign", "-rawin", "-inkey", key_pem, "-in", table_path)
    if len(sig) != 64:
        raise ValueError("openssl gave a %d-byte signature" % len(sig))
    with open(sig_path, "wb") as f:
        f.write(sig)


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "keygen":
            print(keygen(argv[2]))
        elif len(argv) == 3 and argv[1] == "public":
            print(public_hex(argv[2]))
        elif len(argv) == 5 and argv[1] == "sign":
            sign(argv[2], argv[3], argv[4])
        else:
            sys.stderr.write(__doc__)
            return 2
    except (subprocess.CalledProcessError, ValueError, OSError) as e:
        detail = getattr(e, "stderr", b"") or b""
        sys.stderr.write("update_signing: %s %s\n" % (e, detail.decode("utf-8", "replace")))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
