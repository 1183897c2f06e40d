#!/usr/bin/env python3
"""The attacks of bench/soak.sh against the running panel program.

Run by bench/soak.sh inside the network namespace it makes; not on its own.
Every request loop is bounded in count and time, and every peer is on this
namespace's loopback.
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

BUILD = sys.argv[1]
IDENTITY = "a0b1c2d3e4f5"
USER, PASSWORD = "panelus", "soakpass"
LAN_PORT, UDP_PORT, UDP_REPLY_PORT = 8666, 18187, 8687
WORK = tempfile.mkdtemp(prefix="kelvara-soak-")
processes = []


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
        self.sock.settimeout(timeout)
        try:
            while True:
                kind, body = self._read_packet()
                if kind & 0xF0 == 0x30:
                    return body
        except (socket.timeout, ConnectionError):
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
    processes.append(subprocess.Popen(["mosquitto", "-c", conf], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port)).close()
            return port
        except OSError:
            time.sleep(0.05)
    sys.exit("mosquitto does not listen")


def start_board():
    log = open(os.path.join(WORK, "board.log"), "w+")
    processes.append(subprocess.Popen([os.path.join(BUILD, "tests/support/kelvara_boardsim")],
                                      stdout=log, stderr=subprocess.STDOUT))
    for _ in range(100):
        log.seek(0)
        for line in log:
            if line.startswith("pty: "):
                return line[5:].strip()
        time.sleep(0.05)
    sys.exit("the board simulator gives no pty")


def start_panel(pty, broker_port, rest_port):
    run = os.path.join(WORK, "run")
    os.mkdir(run)
    for name in os.listdir(os.path.join(BUILD, "demo/run")):
        shutil.copy(os.path.join(BUILD, "demo/run", name), run)
    with open(os.path.join(run, "cloud.conf"), "w") as f:
        f.write(f"brokerhost=127.0.0.1\nbrokerport={broker_port}\nusername={USER}\n"
                f"password={PASSWORD}\nresthost=127.0.0.1\nrestport={rest_port}\n"
                f"accountscope=AbCdE123456\ncafile={os.path.join(WORK, 'ca.pem')}\n"
                "reachabilityhost=localhost\n")
    os.chmod(os.path.join(run, "cloud.conf"), 0o600)
    with open(os.path.join(run, "power"), "w") as f:
        f.write("0")
    # The only platform programs the panel finds: a Wi-Fi link that is up.
    programs = os.path.join(WORK, "programs")
    os.mkdir(programs)
    with open(os.path.join(programs, "wpa_cli"), "w") as f:
        f.write("#!/bin/sh\ncase \"$*\" in\n*status*) printf 'wpa_state=COMPLETED\\n"
                "ip_address=192.168.1.20\\naddress=a0:b1:c2:d3:e4:f5\\n' ;;\n*) echo OK ;;\nesac\n")
    with open(os.path.join(programs, "dhcpcd"), "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    for name in ("wpa_cli", "dhcpcd"):
        os.chmod(os.path.join(programs, name), 0o755)
    env = dict(os.environ, PATH=programs, KELVARA_SERIAL_PORT=pty,
               KELVARA_BACKLIGHT=os.path.join(run, "power"), QT_QPA_PLATFORM="offscreen",
               QT_QUICK_BACKEND="software", LANG="C.UTF-8")
    log = open(os.path.join(WORK, "panel.log"), "wb")
    panel = subprocess.Popen([os.path.join(BUILD, "main/kelvara")], cwd=run, env=env,
                             stdout=log, stderr=subprocess.STDOUT)
    processes.append(panel)
    return panel


def log_size():
    return os.path.getsize(os.path.join(WORK, "panel.log"))


def logged(text):
    with open(os.path.join(WORK, "panel.log"), "rb") as f:
        return text.encode() in f.read()


def memory(panel):
    values = {}
    with open(f"/proc/{panel.pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) // 1024
    return values["VmHWM"], values["VmRSS"]


def reset_peak(panel):
    # Writing 5 to clear_refs resets the peak resident size of the process.
    with open(f"/proc/{panel.pid}/clear_refs", "w") as f:
        f.write("5")


# ---- What a normal user waits ----

def read_lan_frame(sock, timeout):
    sock.settimeout(timeout)
    data = b""
    try:
        while True:
            if len(data) >= 9:
                length = struct.unpack(">I", data[5:9])[0]
                if len(data) >= 9 + length:
                    return data[:9 + length]
            chunk = sock.recv(65536)
            if not chunk:
                return None
            data += chunk
    except OSError:
        return None


def lan_get_wait(host="127.0.0.1", timeout=30.0):
    start = time.monotonic()
    try:
        with socket.create_connection((host, LAN_PORT), timeout=timeout) as sock:
            sock.sendall(lan_get(["0x0101"]))
            if read_lan_frame(sock, timeout) is None:
                return None
    except OSError:
        return None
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
    return "no answer" if value is None else f"{value * 1000:.0f} ms"


# ---- The attacks ----

def oversized_gets():
    """Ten clients at once, each a 1.02 MB get of 340,000 empty ids."""
    frame = lan_get([""] * 340000)
    socks = []
    for _ in range(10):
        s = socket.create_connection(("127.0.0.1", LAN_PORT))
        s.sendall(frame)
        socks.append(s)
    for s in socks:
        read_lan_frame(s, 20)
        s.close()


def lan_send(data, quiet=2.0, limit=60.0):
    """Sends the bytes on a connection of their own and reads what comes back
    until the panel has been quiet for a while."""
    try:
        with socket.create_connection(("127.0.0.1", LAN_PORT), timeout=limit) as s:
            s.sendall(data)
            s.settimeout(quiet)
            end = time.monotonic() + limit
            while time.monotonic() < end and s.recv(1 << 20):
                pass
    except OSError:
        pass


def duplicated_keys(broker_port):
    """Bodies whose duplicated key holds an array: LAN and MQTT."""
    small = b'{"ctrl":"get","nbject":"its","value":["0x"],"value":["0x"]}'
    large = ('{"ctrl":"get","object":"items","value":[' + ",".join(['"0x0101"'] * 2000) + '],'
             '"value":["0x0101"]}').encode()
    # Each connection's bytes stay below what the panel keeps unparsed.
    for _ in range(50):
        lan_send(lan_frame(0x0301, 1, small) * 5000)
    for _ in range(50):
        lan_send(lan_frame(0x0301, 1, large) * 20)
    client = Mqtt(broker_port, "soak-dup")
    topic = f"$EDC/vorna/{IDENTITY}/panel/GET/page/1"
    for _ in range(2000):
        client.publish(topic, iot_payload([("request.id", "d"), ("requester.client.id", "soak-dup")], large))
    client.close()


def silent_clients():
    """40 connections that never send a byte, 8 from each of 5 addresses."""
    socks = []
    for host in range(2, 7):
        for _ in range(8):
            s = socket.socket()
            s.bind((f"127.0.0.{host}", 0))
            s.connect(("127.0.0.1", LAN_PORT))
            socks.append(s)
    time.sleep(1)
    return socks


def churn(seconds_):
    """Connections that ask and reset without reading, for a while."""
    reset = struct.pack("ii", 1, 0)
    end = time.monotonic() + seconds_
    count = 0
    while time.monotonic() < end and count < 20000:
        try:
            s = socket.create_connection(("127.0.0.1", LAN_PORT), timeout=2)
            s.sendall(lan_get(["0x0101", "0x0102"]) * 20 + lan_frame(0x0109, 1, b"{}"))
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, reset)
            s.close()
            count += 1
        except OSError:
            time.sleep(0.01)
    return count


def mqtt_burst(broker_port):
    """200 KB GET page messages at 50 a second for 20 s."""
    ids = ['"0x%04x"' % (i % 0x10000) for i in range(200 * 1024 // 9)]
    body = ('{"ctrl":"get","object":"items","value":[' + ",".join(ids) + "]}").encode()
    message = iot_payload([("request.id", "b"), ("requester.client.id", "soak-burst")], body)
    client = Mqtt(broker_port, "soak-burst")
    topic = f"$EDC/vorna/{IDENTITY}/panel/GET/page/1"
    start = time.monotonic()
    for i in range(1000):
        delay = start + i / 50 - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        client.publish(topic, message)
    client.close()


def udp_flood():
    """200,000 datagrams to the discovery port, as fast as they go."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    for _ in range(200000):
        s.sendto(b"x", ("127.0.0.1", UDP_PORT))
    s.close()


def main():
    make_certificates()
    rest_port = start_cloud()
    broker_port = start_broker()
    pty = start_board()
    panel = start_panel(pty, broker_port, rest_port)
    deadline = time.monotonic() + 120
    while not (logged("subscribe topic:") and lan_get_wait(timeout=2) is not None):
        if panel.poll() is not None or time.monotonic() > deadline:
            sys.exit(f"the panel did not come up; its log: {WORK}/panel.log")
        time.sleep(0.5)
    time.sleep(3)

    _, start_rss = memory(panel)
    start_log = log_size()
    print(f"panel up: RSS {start_rss} MB, log {start_log // 1024} KB")
    print(f"normal waits: LAN get {seconds(lan_get_wait())}, MQTT get {seconds(mqtt_get_wait(broker_port))}, "
          f"discovery {seconds(discovery_wait())}")
    print(f"{'attack':34} {'peak RSS':>9} {'RSS after':>9} {'log growth':>11}  normal request waits")

    def measure(name, attack, probe):
        reset_peak(panel)
        before = log_size()
        result = attack()
        wait = probe(result)
        time.sleep(2)
        if panel.poll() is not None:
            sys.exit(f"the panel ended during {name}; its log: {WORK}/panel.log")
        peak, rss = memory(panel)
        growth = (log_size() - before) / 1024
        print(f"{name:34} {peak:>6} MB {rss:>6} MB {growth:>8.0f} KB  {wait}")

    measure("oversized LAN gets (10 x 1.02 MB)", oversized_gets,
            lambda _: f"LAN get {seconds(lan_get_wait())}")
    measure("duplicated keys (LAN + MQTT)", lambda: duplicated_keys(broker_port),
            lambda _: f"LAN get {seconds(lan_get_wait())}, MQTT get {seconds(mqtt_get_wait(broker_port))}")
    held = []
    measure("40 silent LAN clients", lambda: held.extend(silent_clients()),
            lambda _: f"LAN get {seconds(lan_get_wait())}")
    for s in held:
        s.close()
    measure("connection churn (60 s)", lambda: churn(60),
            lambda count: f"{count} connections; LAN get {seconds(lan_get_wait())}")
    measure("MQTT burst (200 KB x 50/s x 20 s)", lambda: mqtt_burst(broker_port),
            lambda _: f"MQTT get {seconds(mqtt_get_wait(broker_port))}")
    measure("UDP flood (200,000 datagrams)", udp_flood,
            lambda _: f"discovery {seconds(discovery_wait())}")

    _, end_rss = memory(panel)
    print(f"in all: RSS {start_rss} -> {end_rss} MB, log {start_log // 1024} -> {log_size() // 1024} KB")


if __name__ == "__main__":
    try:
        main()
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(WORK, ignore_errors=True)
