"""Certificates for the loopback release server, made with the openssl command.

A test CA that the program trusts through SSL_CERT_FILE signs a certificate for
127.0.0.1 and one for another host name; a second CA, trusted by nobody, signs
another certificate for 127.0.0.1.
"""

import subprocess
from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class KeyPair:
    certificate: Path
    key: Path


def _openssl(*arguments):
    subprocess.run(["openssl", *arguments], check=True, capture_output=True)


def _authority(folder, name):
    pair = KeyPair(folder / f"{name}.pem", folder / f"{name}.key")
    _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-days", "2", "-subj", f"/CN=Pellucora e2e {name}",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign",
             "-keyout", str(pair.key), "-out", str(pair.certificate))
    return pair


def _server(folder, name, authority, subject_alt_name):
    pair = KeyPair(folder / f"{name}.pem", folder / f"{name}.key")
    request = folder / f"{name}.csr"
    _openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-subj", f"/CN={name}", "-keyout", str(pair.key), "-out", str(request))
    extensions = folder / f"{name}.ext"
    extensions.write_text(f"subjectAltName={subject_alt_name}\n"
                          "extendedKeyUsage=serverAuth\n")
    _openssl("x509", "-req", "-in", str(request), "-CA", str(authority.certificate),
             "-CAkey", str(authority.key), "-CAcreateserial", "-days", "2",
             "-extfile", str(extensions), "-out", str(pair.certificate))
    return pair


class UpdateCertificates:
    def __init__(self, folder):
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        self.trusted_authority = _authority(folder, "trusted-ca")
        self.loopback = _server(folder, "loopback", self.trusted_authority, "IP:127.0.0.1")
        self.other_host = _server(folder, "other-host", self.trusted_authority,
                                  "DNS:releases.example.invalid")
        untrusted_authority = _authority(folder, "untrusted-ca")
        self.untrusted = _server(folder, "untrusted", untrusted_authority, "IP:127.0.0.1")

    @property
    def trust_store(self):
        """The file SSL_CERT_FILE names: the test CA only."""
        return self.trusted_authority.certificate
