#!/usr/bin/python3
"""A small FTP server standing in for the module's, for tests and the demo.

Faults are injected by configuring the peer, so the client under test meets
them as it would on the wire:

  --user NAME:PASSWORD[:PERM]  an account (PASSWORD "*": USER alone logs in, 230)
  --greeting TEXT              the whole greeting reply; "\\n" separates lines
  --reply CMD=TEXT             answer CMD with TEXT instead of running it (QUIT
                               closes afterwards); "\\n" separates lines
  --silent CMD                 take CMD and never answer it
  --pace BYTES:SECONDS         data connections move BYTES, then pause SECONDS,
                               again and again (a long pause stalls the transfer)
  --cut BYTES                  a transfer to the client stops after BYTES: the
                               data connection closes and the reply is 426
  --listing FILE               NLST sends FILE's bytes exactly as they are
  --ascii                      keep TYPE A as the default (else binary, as the
                               module's server)
  --nagle                      leave Nagle's algorithm on for the control
                               connection, as a server that sets no TCP_NODELAY
  --log FILE                   every command line received, one per line
                               (PASS arguments masked)

Prints "ready <port>" once it listens.
"""

import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def reply_text(text):
    return "\r\n".join(text.split("\\n"))


class FaultDTP(DTPHandler):
    pace_bytes = 0
    pace_pause = 0.0
    cut_at = None

    def __init__(self, sock, cmd_channel):
        self._pacer = None
        super().__init__(sock, cmd_channel)
        if self.pace_bytes:
            self.ac_out_buffer_size = self.pace_bytes
            self.ac_in_buffer_size = self.pace_bytes

    def use_sendfile(self):
        return False

    def send(self, data):
        if self.cut_at is not None:
            room = self.cut_at - self.tot_bytes_sent
            if room <= 0:
                self._resp = ("426 Connection closed; transfer aborted.", logging.info)
                self.close()
                return 0
            data = data[:room]
        sent = super().send(data)
        if sent:
            self._pause(self.ioloop.WRITE)
        return sent

    def recv(self, buffer_size):
        chunk = super().recv(buffer_size)
        if chunk:
            self._pause(self.ioloop.READ)
        return chunk

    def _pause(self, events):
        if not self.pace_bytes or self._closed:
            return

        def resume():
            self._pacer = None
            if not self._closed:
                self.add_channel(events=events)

        self.del_channel()
        self._pacer = self.ioloop.call_later(self.pace_pause, resume,
                                             _errback=self.handle_error)

    def close(self):
        if self._pacer is not None and not self._pacer.cancelled:
            self._pacer.cancel()
        super().close()


class FaultHandler(FTPHandler):
    replies = {}
    silent = set()
    greeting = None
    listing = None
    binary = True
    nopass_users = set()
    log_file = None
    auth_failed_timeout = 0

    def __init__(self, conn, server, ioloop=None):
        super().__init__(conn, server, ioloop)
        self._set_default_type()

    def _set_default_type(self):
        if self.binary:
            self._current_type = 'i'

    def flush_account(self):
        super().flush_account()
        self._set_default_type()

    def handle(self):
        if self.greeting is None:
            return super().handle()
        self.on_connect()
        if not self._closed and not self._closing:
            self.respond(reply_text(self.greeting))

    def found_terminator(self):
        if self.log_file is not None:
            line = b"".join(self._in_buffer).decode("latin-1")
            if line[:5].upper() == "PASS ":
                line = line[:5] + "***"
            self.log_file.write(line + "\n")
            self.log_file.flush()
        super().found_terminator()

    def process_command(self, cmd, *args, **kwargs):
        if cmd in self.silent:
            return
        text = self.replies.get(cmd)
        if text is None:
            return super().process_command(cmd, *args, **kwargs)
        self.respond(reply_text(text))
        if cmd == "QUIT":
            self.close_when_done()

    def ftp_USER(self, line):
        if line in self.nopass_users and not self.authenticated:
            self.username = line
            self.handle_auth_success(self.authorizer.get_home_dir(line), "",
                                     "Logged in.")
            return
        super().ftp_USER(line)

    def ftp_NLST(self, path):
        if self.listing is None:
            return super().ftp_NLST(path)
        with open(self.listing, "rb") as f:
            self.push_dtp_data(f.read(), cmd="NLST")
        return path


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=21)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", action="append", default=[])
    parser.add_argument("--greeting")
    parser.add_argument("--reply", action="append", default=[])
    parser.add_argument("--silent", action="append", default=[])
    parser.add_argument("--pace")
    parser.add_argument("--cut", type=int)
    parser.add_argument("--listing")
    parser.add_argument("--ascii", action="store_true")
    parser.add_argument("--nagle", action="store_true")
    parser.add_argument("--log")
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)

    authorizer = DummyAuthorizer()
    nopass = set()
    for entry in args.user:
        name, password, *perm = entry.split(":", 2)
        if password == "*":
            nopass.add(name)
        authorizer.add_user(name, password, args.root,
                            perm=perm[0] if perm else "elradfmw")

    handler = FaultHandler
    handler.authorizer = authorizer
    handler.nopass_users = nopass
    handler.greeting = args.greeting
    handler.listing = args.listing
    handler.binary = not args.ascii
    handler.tcp_no_delay = not args.nagle
    handler.replies = {}
    for entry in args.reply:
        cmd, text = entry.split("=", 1)
        handler.replies[cmd.upper()] = text
    handler.silent = {cmd.upper() for cmd in args.silent}
    handler.dtp_handler = FaultDTP
    if args.pace:
        size, pause = args.pace.split(":")
        FaultDTP.pace_bytes = int(size)
        FaultDTP.pace_pause = float(pause)
    FaultDTP.cut_at = args.cut
    if args.log:
        handler.log_file = open(args.log, "a", encoding="latin-1")

    server = FTPServer((args.address, args.port), handler)
    print("ready %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
