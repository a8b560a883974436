"""A local FTP server for the update tests: serves ROOT read-only to the update user on
127.0.0.1 at a free port, prints "PORT <n>" when it listens, and runs until killed.

Modes: normal; slow (the data connection sends about 16 KB a second); stall (the server
accepts RETR but never answers it); hostile (listings also carry names that try to leave the
folder or hold control characters); endless (a file holding "ENDLESS <n>" is sent as a stream
of zeros that never ends, and SIZE answers n for it, or is not understood for "ENDLESS -")."""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, mode = sys.argv[1], sys.argv[2]
    authorizer = DummyAuthorizer()
    authorizer.add_user("fenmo", "vaske2718", root, perm="elr")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.banner = "test server"
    Handler.auth_failed_timeout = 0.2
    if mode == "slow":
        class Slow(ThrottledDTPHandler):
            write_limit = 16 * 1024
        Handler.dtp_handler = Slow
    elif mode == "hostile":
        class Hostile(AbstractedFS):
            def listdir(self, path):
                return super().listdir(path) + ["../app.bin", "sub/boot.bin", "..", ".", "Zuze\x01.img",
                                                "..\\boot.bin"]
        Handler.abstracted_fs = Hostile
    elif mode == "endless":
        class Stream:
            closed = False

            def __init__(self, name):
                self.name = name

            def read(self, n=65536):
                return b"\0" * n

            def seek(self, *args):
                pass

            def close(self):
                self.closed = True

        def announced(path):
            try:
                with open(path, "rb") as f:
                    head = f.read(32)
            except OSError:
                return None
            return head[8:].strip() if head.startswith(b"ENDLESS ") else None

        class Endless(AbstractedFS):
            def open(self, filename, mode):
                if "r" in mode and announced(filename) is not None:
                    return Stream(filename)
                return super().open(filename, mode)

            def getsize(self, path):
                size = announced(path)
                return super().getsize(path) if size is None else int(size)

        def size_or_not(self, path):
            if announced(path) == b"-":
                self.respond("502 SIZE not understood.")
            else:
                FTPHandler.ftp_SIZE(self, path)
        Handler.ftp_SIZE = size_or_not
        Handler.abstracted_fs = Endless
    elif mode == "stall":
        def never_answer(self, file):
            pass
        Handler.ftp_RETR = never_answer

    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT", server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
