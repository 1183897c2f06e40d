"""The world of bench/soak.py: the panel program with its local cloud, broker
and relay board, the frames and messages its peers send, and the probes of
what a normal request waits.

Every peer is on the loopback of the namespace that bench/soak.sh makes.
"""

import json
import os
import pwd
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

IDENTITY = "a0b1c2d3e4f5"
USER, PASSWORD = "panelus", "soakpass"
LAN_PORT, UDP_PORT, UDP_REPLY_PORT = 8666, 18187, 8687
MIB = 1024 * 1024
SCREENSAVE_MS = 1000
WORK = tempfile.mkdtemp(prefix="kelvara-soak-")
processes = []
# The panels and relay boards among them.
panels = []
# Set when the panel failed (or KELVARA_SOAK_KEEP is 1): its folder and log
# stay for a look.
keep_work = os.environ.get("KELVARA_SOAK_KEEP") == "1"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# ---- Frames and messages, written here independently of the panel ----

def lan_frame(command, kind, payload):
    check = 0
    for b in payload:
        check ^= b
    return (struct.pack(">BBHBI", 0xFA, 0xAA, command, kind, len(payload) + 2)
            + payload + bytes([0, check]))


def lan_get(ids):
    body = json.dumps({"ctrl": "get", "object": "items", "value": ids},
                      separators=(",", ":")).encode()
    return lan_frame(0x0301, 1, body)


def varint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        out.append(b | (0x80 if n else 0))
        if not n:
            return bytes(out)


def field(number, data):
    return varint(number << 3 | 2) + varint(len(data)) + data


def iot_payload(metrics, body=b""):
    """An IotPayload with STRING metrics and a body."""
    out = b""
    for name, value in metrics:
        metric = field(1, name.encode()) + varint(2 << 3) + varint(5) + field(8, value.encode())
        out += field(5000, metric)
    return out + (field(5001, body) if body else b"")


class Mqtt:
    """A bare MQTT 3.1.1 client: connect, subscribe, publish at QoS 0."""

    def __init__(self, port, client_id):
        self.sock = socket.create_connection(("127.0.0.1", port))
        payload = (self._text(b"MQTT") + bytes([4, 0xC2]) + struct.pack(">H", 60)
                   + self._text(client_id.encode()) + self._text(USER.encode())
                   + self._text(PASSWORD.encode()))
        self.sock.sendall(self._packet(0x10, payload))
        self._read_packet()  # CONNACK
        self.buffer = b""

    @staticmethod
    def _text(b):
        return struct.pack(">H", len(b)) + b

    @staticmethod
    def _packet(kind, payload):
        length = len(payload)
        encoded = bytearray()
        while True:
            b = length % 128
            length //= 128
            encoded.append(b | (0x80 if length else 0))
            if not length:
                break
        return bytes([kind]) + bytes(encoded) + payload

    def _read_exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise ConnectionError("broker closed")
            data += chunk
        return data

    def _read_packet(self):
        kind = self._read_exact(1)[0]
        length, shift = 0, 0
        while True:
            b = self._read_exact(1)[0]
            length |= (b & 0x7F) << shift
            shift += 7
            if not b & 0x80:
                break
        return kind, self._read_exact(length)

    def subscribe(self, topic):
        self.sock.sendall(self._packet(0x82, struct.pack(">H", 1) + self._text(topic.encode()) + b"\0"))
        self._read_packet()  # SUBACK

    def publish(self, topic, payload):
        self.sock.sendall(self._packet(0x30, self._text(topic.encode()) + payload))

    def wait_publish(self, timeout):
        """The next message: its topic and payload, or None."""
        self.sock.settimeout(timeout)
        try:
            while True:
                kind, body = self._read_packet()
                if kind & 0xF0 == 0x30:
                    length = struct.unpack(">H", body[:2])[0]
                    return body[2:2 + length].decode(), body[2 + length:]
        except (socket.timeout, ConnectionError, OSError):
            return None
        finally:
            self.sock.settimeout(None)

    def close(self):
        self.sock.close()


# ---- The panel's world ----

def make_certificates():
    def run(*args):
        subprocess.run(args, cwd=WORK, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=soak CA",
        "-keyout", "ca.key", "-out", "ca.pem")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
        "-keyout", "server.key", "-out", "server.csr")
    with open(os.path.join(WORK, "ext.cnf"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    run("openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-days", "2", "-extfile", "ext.cnf", "-out", "server.pem")


class Cloud(BaseHTTPRequestHandler):
    def _answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        if self.path.startswith("/wapi/v1/authentication/user"):
            body = {"type": "accessToken", "tokenId": "T0k", "scopeId": "ScOp1"}
        else:
            body = {"type": "device", "clientId": IDENTITY}
        data = json.dumps(body).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = do_POST = do_PUT = _answer

    def log_message(self, *args):
        pass


def start_cloud():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Cloud)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(WORK, "server.pem"), os.path.join(WORK, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def start_broker():
    """mosquitto on a free loopback port: the port and the process."""
    port = free_port()
    passwords = os.path.join(WORK, "passwords")
    subprocess.run(["mosquitto_passwd", "-c", "-b", passwords, USER, PASSWORD], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    conf = os.path.join(WORK, "mosquitto.conf")
    with open(conf, "w") as f:
        f.write(f"listener {port} 127.0.0.1\nallow_anonymous false\npassword_file {passwords}\n"
                "persistence false\nmax_queued_messages 100000\n"
                # Started as root it would switch to the user "mosquitto",
                # who can't read this folder.
                f"user {pwd.getpwuid(os.getuid()).pw_name}\n")
    broker = subprocess.Popen(["mosquitto", "-c", conf], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    processes.append(broker)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port)).close()
            return port, broker
        except OSError:
            time.sleep(0.05)
    sys.exit("mosquitto does not listen")


def start_board(build):
    log = open(os.path.join(WORK, "board.log"), "w+")
    board = subprocess.Popen([os.path.join(build, "tests/support/kelvara_boardsim")],
                             stdout=log, stderr=subprocess.STDOUT)
    processes.append(board)
    panels.append(board)
    for _ in range(100):
        log.seek(0)
        for line in log:
            if line.startswith("pty: "):
                return line[5:].strip()
        time.sleep(0.05)
    sys.exit("the board simulator gives no pty")


def start_panel(build, pty, broker_port, rest_port, online=True):
    """The panel, logged in to the local cloud, or (online False) without
    cloud settings, as a panel that has no cloud account: it then never
    looks for the cloud, which it would do first 30 s after its start."""
    run = os.path.join(WORK, "run")
    os.makedirs(run, exist_ok=True)
    for name in os.listdir(os.path.join(build, "demo/run")):
        shutil.copy(os.path.join(build, "demo/run", name), run)
    conf = os.path.join(run, "cloud.conf")
    if online:
        with open(conf, "w") as f:
            f.write(f"brokerhost=127.0.0.1\nbrokerport={broker_port}\nusername={USER}\n"
                    f"password={PASSWORD}\nresthost=127.0.0.1\nrestport={rest_port}\n"
                    f"accountscope=AbCdE123456\ncafile={os.path.join(WORK, 'ca.pem')}\n"
                    "reachabilityhost=localhost\n")
        os.chmod(conf, 0o600)
    elif os.path.exists(conf):
        os.remove(conf)
    with open(os.path.join(run, "power"), "w") as f:
        f.write("0")
    # The only platform programs the panel finds: a Wi-Fi link that is up.
    programs = os.path.join(WORK, "programs")
    os.makedirs(programs, exist_ok=True)
    with open(os.path.join(programs, "wpa_cli"), "w") as f:
        f.write("#!/bin/sh\ncase \"$*\" in\n*status*) printf 'wpa_state=COMPLETED\\n"
                "ip_address=192.168.1.20\\naddress=a0:b1:c2:d3:e4:f5\\n' ;;\n*) echo OK ;;\nesac\n")
    with open(os.path.join(programs, "dhcpcd"), "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    for name in ("wpa_cli", "dhcpcd"):
        os.chmod(os.path.join(programs, name), 0o755)
    env = dict(os.environ, PATH=programs, KELVARA_SERIAL_PORT=pty,
               KELVARA_BACKLIGHT=os.path.join(run, "power"), QT_QPA_PLATFORM="offscreen",
               QT_QUICK_BACKEND="software", LANG="C.UTF-8",
               # The screensaver comes after a second instead of 30 s: the
               # panel is attacked as it rests on the wall, with no step of
               # its own in the middle of an attack.
               KELVARA_SCREENSAVE_MS=str(SCREENSAVE_MS))
    log = open(os.path.join(WORK, "panel.log"), "wb")
    panel = subprocess.Popen([os.path.join(build, "main/kelvara")], cwd=run, env=env,
                             stdout=log, stderr=subprocess.STDOUT)
    processes.append(panel)
    panels.append(panel)
    return panel


def stop_all(keep_world=False):
    """Stops every process started here, or only the panel and its board
    (keep_world: the cloud and the broker go on, for a fresh panel)."""
    for process in reversed(processes):
        if keep_world and process not in panels:
            continue
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
    if not keep_work and not keep_world:
        shutil.rmtree(WORK, ignore_errors=True)


# ---- What the panel uses ----

def log_size():
    return os.path.getsize(os.path.join(WORK, "panel.log"))


def logged(text):
    with open(os.path.join(WORK, "panel.log"), "rb") as f:
        return text.encode() in f.read()


def log_count(text):
    with open(os.path.join(WORK, "panel.log"), "rb") as f:
        return f.read().count(text.encode())


def log_throttled(kind):
    """The events of a kind that the panel counted instead of logging each:
    the sum of its lines "N more <kind>, not logged one by one"."""
    tail = f" more {kind}, not logged one by one".encode()
    total = 0
    with open(os.path.join(WORK, "panel.log"), "rb") as f:
        for line in f:
            if line.rstrip().endswith(tail):
                total += int(line.split(b" ", 1)[0])
    return total


# The panel's line for a client it closed to give its place to a newcomer.
PLACE_TAKEN = "its place taken by a new client"


def places_taken():
    """Clients the panel closed to give their place to a newcomer."""
    return log_count(PLACE_TAKEN)


class PlacesTaken:
    """The connections the panel closes to give their place to a newcomer,
    by source address and port, from its log as it grows ("ADDRESS PORT
    (N)..Accepted.", then "(N)..Idle for ..., its place taken ..."). A client
    that does not read does not see its connection close: the panel's
    kernel goes on holding it until the bytes it could not send are gone."""

    def __init__(self):
        self._lock = threading.Lock()
        self._taken = set()
        self._offset = log_size()
        self._clients = {}  # client number: (address, port)

    def taken(self, address, port):
        """Whether the connection from the address and port lost its place."""
        self._read()
        with self._lock:
            return (address, port) in self._taken

    def _read(self):
        with self._lock:
            with open(os.path.join(WORK, "panel.log"), "rb") as f:
                f.seek(self._offset)
                text = f.read()
            text = text[:text.rfind(b"\n") + 1]
            self._offset += len(text)
            for line in text.decode(errors="replace").splitlines():
                if line.endswith("..Accepted."):
                    address, port, number = line[:-len("..Accepted.")].rsplit(" ", 2)
                    self._clients[number] = (address.removeprefix("::ffff:"), int(port))
                elif PLACE_TAKEN in line and line.startswith("("):
                    client = self._clients.get(line[:line.index(")") + 1])
                    if client is not None:
                        self._taken.add(client)


def refused_clients():
    """LAN clients the panel refused, logged one by one or counted."""
    return log_count("connection refused.") + log_throttled("refused LAN clients")


def dropped_messages():
    """MQTT messages the panel dropped, from its lines of dropped messages
    and the counts of those it did not write."""
    total = 0
    with open(os.path.join(WORK, "panel.log"), "rb") as f:
        for line in f:
            if b"mqtt messages dropped: " in line:
                total += int(line.split(b"mqtt messages dropped: ")[1].split(b",")[0])
    return total + log_throttled("dropped MQTT messages")


def memory(process):
    """Peak and current resident size in MB."""
    values = {}
    with open(f"/proc/{process.pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) // 1024
    return values["VmHWM"], values["VmRSS"]


def reset_peak(process):
    # Writing 5 to clear_refs resets the peak resident size of the process.
    with open(f"/proc/{process.pid}/clear_refs", "w") as f:
        f.write("5")


def thread_times(process):
    """Each thread's nice value and CPU time (user and system), by id."""
    times = {}
    tasks = f"/proc/{process.pid}/task"
    for tid in os.listdir(tasks):
        try:
            with open(f"{tasks}/{tid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue  # the thread has ended
        times[int(tid)] = (int(fields[16]), (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK"))
    return times


def cpu_below_gui(process, before, after):
    """Of the CPU time used between two thread_times, the seconds in all,
    those of threads that run at a higher nice value than the GUI thread
    (the process's first), and the GUI thread's own."""
    gui_nice = after.get(process.pid, before.get(process.pid, (0, 0)))[0]
    used = below = gui = 0.0
    for tid, (nice, seconds_) in after.items():
        spent = seconds_ - before.get(tid, (nice, 0.0))[1]
        used += spent
        if nice > gui_nice:
            below += spent
        if tid == process.pid:
            gui = spent
    return used, below, gui


def cpu_seconds(process):
    """User and system CPU time of all of the process's threads."""
    with open(f"/proc/{process.pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Watchdog:
    """Kills the panel when its resident size passes a limit, so that an
    attack that makes it grow without bound ends with a figure instead of
    taking the machine's memory."""

    def __init__(self, panel, limit_mb):
        self.panel, self.limit_mb, self.fired = panel, limit_mb, None
        threading.Thread(target=self._watch, daemon=True).start()

    def _watch(self):
        while self.panel.poll() is None:
            try:
                _, rss = memory(self.panel)
            except (OSError, KeyError):
                return
            if rss > self.limit_mb:
                self.fired = rss
                self.panel.kill()
                return
            time.sleep(0.1)


# ---- LAN clients ----

def connect(host, rcvbuf=0, timeout=10.0):
    """A connection to the LAN service from the given address of the
    namespace's loopback, IPv4 or IPv6; a small receive buffer makes a client that does not read stop the panel's
    writes soon."""
    s = socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET)
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.bind((host, 0))
    s.settimeout(timeout)
    s.connect(("::1" if ":" in host else "127.0.0.1", LAN_PORT))
    return s


def established(sock):
    """True while the panel has not closed or reset the connection, whatever
    waits unread in it."""
    try:
        return sock.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 8)[0] == 1
    except OSError:
        return False


def received_bytes(sock):
    """The bytes the panel has sent on the connection that reached this end,
    read or still waiting in the socket (tcpi_bytes_received)."""
    try:
        return struct.unpack_from("Q", sock.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 136), 128)[0]
    except (OSError, struct.error):
        return 0


class Frames:
    """The LAN frames arriving on a connection, one at a time."""

    def __init__(self, sock):
        self.sock, self.data = sock, b""

    def next(self, timeout):
        """The next frame, or None when the connection closed ("closed") or
        stayed quiet for the timeout ("quiet"), which is left in self.ended."""
        self.sock.settimeout(timeout)
        self.ended = None
        try:
            while True:
                if len(self.data) >= 9:
                    end = 9 + struct.unpack(">I", self.data[5:9])[0]
                    if len(self.data) >= end:
                        frame, self.data = self.data[:end], self.data[end:]
                        return frame
                chunk = self.sock.recv(1 << 20)
                if not chunk:
                    self.ended = "closed"
                    return None
                self.data += chunk
        except socket.timeout:
            self.ended = "quiet"
        except OSError:
            self.ended = "closed"
        return None


def read_lan_frame(sock, timeout):
    return Frames(sock).next(timeout)


# ---- What a normal user waits ----

def lan_get_wait(host="127.0.0.1", timeout=30.0):
    """Seconds until a new connection's get of one item is answered, or why
    it was not: "refused" when the panel closed it unanswered."""
    start = time.monotonic()
    try:
        with connect(host, timeout=timeout) as sock:
            sock.sendall(lan_get(["0x0101"]))
            frames = Frames(sock)
            if frames.next(timeout) is None:
                return "refused" if frames.ended == "closed" else f"no answer in {timeout:.0f} s"
    except OSError:
        return "refused"
    return time.monotonic() - start


def mqtt_get_wait(broker_port, timeout=30.0):
    client = Mqtt(broker_port, "soak-normal")
    client.subscribe("$EDC/vorna/soak-normal/panel/REPLY/#")
    start = time.monotonic()
    client.publish(f"$EDC/vorna/{IDENTITY}/panel/GET/switchs",
                   iot_payload([("request.id", "r1"), ("requester.client.id", "soak-normal")]))
    reply = client.wait_publish(timeout)
    client.close()
    return None if reply is None else time.monotonic() - start


def discovery_wait(timeout=5.0):
    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("0.0.0.0", UDP_REPLY_PORT))
    listener.settimeout(timeout)
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    start = time.monotonic()
    sender.sendto(b"find", ("127.0.0.1", UDP_PORT))
    try:
        while True:
            data, _ = listener.recvfrom(65536)
            if b'"device_id"' in data:
                return time.monotonic() - start
    except socket.timeout:
        return None
    finally:
        listener.close()
        sender.close()


def seconds(value):
    """A wait as printed: milliseconds, or why there was no answer."""
    if value is None:
        return "no answer"
    if isinstance(value, str):
        return value
    return f"{value * 1000:.0f} ms"


def wait_summary(waits):
    """Answered of asked, median and slowest, of waits taken one a second."""
    answered = sorted(w for w in waits if not isinstance(w, (str, type(None))))
    text = f"{len(answered)}/{len(waits)} answered"
    if answered:
        text += f", median {seconds(answered[len(answered) // 2])}, slowest {seconds(answered[-1])}"
    return text
