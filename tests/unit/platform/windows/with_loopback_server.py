#!/usr/bin/env python3
"""Runs a test program with the loopback servers up, their ports in its environment.

  with_loopback_server.py <server script> <test program> [launcher words...] [-- arguments...]

The program runs as `<launcher words...> <test program> <arguments...>`: the Windows build's
tests start through Wine, which hands the environment on to the program, while the servers need
the host's Python. Ends with the program's exit status.

  PELLUCORA_LOOPBACK_PORT                 plain http
With openssl on the host, also https servers under a test CA made for this run:
  PELLUCORA_TEST_CA_PEM                   the test CA's certificate (PEM)
  PELLUCORA_LOOPBACK_TLS_PORT             a certificate for localhost from the test CA
  PELLUCORA_LOOPBACK_TLS_OTHER_NAME_PORT  a certificate for elsewhere.invalid from the test CA
  PELLUCORA_LOOPBACK_TLS_STRANGER_PORT    a self-signed certificate for localhost
"""
import os
import shutil
import subprocess
import sys
import tempfile

SERVER_EXTENSIONS = "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:%s\n"


def openssl(*arguments):
    subprocess.run(["openssl", *arguments], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_certificates(folder):
    """The test CA, two server certificates from it and a self-signed one; their paths."""
    path = lambda name: os.path.join(folder, name)
    curve = "ec:" + path("params.pem")
    openssl("ecparam", "-name", "prime256v1", "-out", path("params.pem"))
    openssl("req", "-x509", "-newkey", curve, "-nodes", "-keyout", path("ca.key"), "-out",
            path("ca.pem"), "-days", "2", "-subj", "/CN=Pellucora Test CA", "-addext",
            "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    for name, host in (("server", "localhost"), ("other", "elsewhere.invalid")):
        with open(path(name + ".ext"), "w") as extensions:
            extensions.write(SERVER_EXTENSIONS % host)
        openssl("req", "-newkey", curve, "-nodes", "-keyout", path(name + ".key"), "-out",
                path(name + ".csr"), "-subj", "/CN=" + host)
        openssl("x509", "-req", "-in", path(name + ".csr"), "-CA", path("ca.pem"), "-CAkey",
                path("ca.key"), "-CAcreateserial", "-out", path(name + ".pem"), "-days", "2",
                "-extfile", path(name + ".ext"))
    openssl("req", "-x509", "-newkey", curve, "-nodes", "-keyout", path("stranger.key"), "-out",
            path("stranger.pem"), "-days", "2", "-subj", "/CN=localhost", "-addext",
            "subjectAltName=DNS:localhost")
    return {name: (path(name + ".pem"), path(name + ".key"))
            for name in ("server", "other", "stranger")}


def start_server(script, servers, *arguments):
    """Starts the server script, which serves until its standard input closes; its port."""
    server = subprocess.Popen([sys.executable, script, *arguments], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    servers.append(server)
    port = server.stdout.readline().strip()
    if not port.isdigit():
        raise RuntimeError("the loopback server did not start")
    return port


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    script, program, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    launcher, arguments = rest, []
    if "--" in rest:
        split = rest.index("--")
        launcher, arguments = rest[:split], rest[split + 1:]
    servers = []
    folder = tempfile.mkdtemp(prefix="pellucora-loopback-")
    try:
        environment = dict(os.environ)
        environment["PELLUCORA_LOOPBACK_PORT"] = start_server(script, servers)
        if shutil.which("openssl"):
            certificates = make_certificates(folder)
            for name, variable in (("server", "PELLUCORA_LOOPBACK_TLS_PORT"),
                                   ("other", "PELLUCORA_LOOPBACK_TLS_OTHER_NAME_PORT"),
                                   ("stranger", "PELLUCORA_LOOPBACK_TLS_STRANGER_PORT")):
                certificate, key = certificates[name]
                environment[variable] = start_server(script, servers, "--cert", certificate,
                                                     "--key", key)
            with open(os.path.join(folder, "ca.pem")) as ca:
                environment["PELLUCORA_TEST_CA_PEM"] = ca.read()
        return subprocess.call(launcher + [program] + arguments, env=environment)
    except (RuntimeError, subprocess.CalledProcessError) as error:
        print(error, file=sys.stderr)
        return 1
    finally:
        for server in servers:
            server.stdin.close()
        for server in servers:
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
