"""A TCP relay for the tests: listens on an address of its own and hands
each connection on to a server, both ways, until either side closes."""

import socket
import threading


class Relay:
    def __init__(self, target, host="127.0.0.1"):
        self.target = target
        self.listener = socket.create_server((host, 0))
        self.port = self.listener.getsockname()[1]
        self.address = "%s:%d" % (host, self.port)
        threading.Thread(target=self._accept, daemon=True).start()

    def passing(self, data, from_client):
        """Called with each piece before it goes on; a subclass may wait here."""

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(self.target)
            for source, sink, from_client in ((client, server, True), (server, client, False)):
                threading.Thread(target=self._pipe, args=(source, sink, from_client),
                                 daemon=True).start()

    def _pipe(self, source, sink, from_client):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                self.passing(data, from_client)
                sink.sendall(data)
        except OSError:
            pass
        finally:
            for s in (source, sink):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def close(self):
        self.listener.close()
