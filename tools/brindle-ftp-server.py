#!/usr/bin/python3
"""The Brindle FTP server for tests and the main job: one account whose home is a root folder.

    tools/brindle-ftp-server.py --root DIR [--user NAME] [--password TEXT] [--listen ADDRESS:PORT]
                                [--drop-after N --drop-uploads K] [--refuse-size] [--verbose]

Prints "brindle-ftp-server listening on ADDRESS:PORT" once it listens (port 0 picks a free port)
and stops cleanly on SIGTERM or SIGINT. Faults for tests:
  --drop-after N --drop-uploads K   close the data connection after N bytes of each of the first K
                                    uploads (STOR or APPE); the server answers 426, the file keeps
                                    the N bytes that arrived
  --refuse-size                     answer every SIZE command with 550
"""

import argparse
import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


class FaultyDTPHandler(DTPHandler):
    """Data channel that can break off an upload after a number of bytes."""

    def handle_read(self):
        limit = getattr(self.cmd_channel, "drop_limit", None)
        if limit is None:
            return super().handle_read()
        try:
            chunk = self.recv(self.ac_in_buffer_size)
        except OSError:
            return self.handle_error()
        if not chunk:
            self.transfer_finished = True
            return
        self.tot_bytes_received += len(chunk)
        written = getattr(self, "dropped_written", 0)
        keep = chunk[: max(0, limit - written)]
        if keep:
            self.file_obj.write(keep)
        self.dropped_written = written + len(keep)
        if self.dropped_written >= limit:
            logging.getLogger("brindle-ftp").info(
                "dropping the data connection after %d bytes", self.dropped_written)
            self.transfer_finished = False
            self._resp = ("426 Connection closed; transfer aborted.", logging.info)
            self.close()

    # The base class binds its own handle_read to the event directly.
    handle_read_event = handle_read


class BrindleFTPHandler(FTPHandler):
    dtp_handler = FaultyDTPHandler
    drop_after = None
    drop_uploads = 0
    refuse_size = False
    uploads_started = 0  # shared by all sessions of the server

    def _start_upload(self):
        BrindleFTPHandler.uploads_started += 1
        faulty = self.drop_after is not None and BrindleFTPHandler.uploads_started <= self.drop_uploads
        self.drop_limit = self.drop_after if faulty else None

    # APPE is carried out by ftp_STOR(file, mode="a"), so both kinds of upload are counted here.
    def ftp_STOR(self, file, mode="w"):
        self._start_upload()
        return super().ftp_STOR(file, mode)

    def ftp_SIZE(self, path):
        if self.refuse_size:
            self.respond("550 SIZE not allowed.")
            return
        return super().ftp_SIZE(path)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="The Brindle FTP server (one account).")
    parser.add_argument("--root", required=True, help="home folder of the account (created)")
    parser.add_argument("--user", default="uploader")
    parser.add_argument("--password", default="k71mvtqe5")
    parser.add_argument("--listen", default="127.0.0.1:0", help="ADDRESS:PORT, port 0 for a free one")
    parser.add_argument("--drop-after", type=int, metavar="N",
                        help="close the data connection after N bytes of an upload")
    parser.add_argument("--drop-uploads", type=int, default=1, metavar="K",
                        help="how many uploads (from the first) --drop-after breaks (default 1)")
    parser.add_argument("--refuse-size", action="store_true", help="answer SIZE with 550")
    parser.add_argument("--verbose", action="store_true")
    arguments = parser.parse_args(argv)
    address, _, port = arguments.listen.rpartition(":")
    if not address or not port.isdigit() or int(port) > 65535:
        parser.error("--listen must be ADDRESS:PORT")
    arguments.address, arguments.port = address, int(port)
    if arguments.drop_after is not None and arguments.drop_after < 0:
        parser.error("--drop-after must be 0 or more")
    return arguments


def main(argv):
    arguments = parse_arguments(argv)
    logging.basicConfig(level=logging.INFO if arguments.verbose else logging.WARNING,
                        format="brindle-ftp-server: %(message)s")
    os.makedirs(arguments.root, exist_ok=True)

    authorizer = DummyAuthorizer()
    authorizer.add_user(arguments.user, arguments.password, arguments.root, perm="elradfmwMT")
    BrindleFTPHandler.authorizer = authorizer
    BrindleFTPHandler.drop_after = arguments.drop_after
    BrindleFTPHandler.drop_uploads = arguments.drop_uploads
    BrindleFTPHandler.refuse_size = arguments.refuse_size
    BrindleFTPHandler.banner = "Brindle FTP server ready."
    BrindleFTPHandler.auth_failed_timeout = 0  # a test server: refuse a wrong password at once

    server = FTPServer((arguments.address, arguments.port), BrindleFTPHandler)

    def stop(_signal, _frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    host, port = server.socket.getsockname()[:2]
    print(f"brindle-ftp-server listening on {host}:{port}", flush=True)
    server.serve_forever(handle_exit=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
