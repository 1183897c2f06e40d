#!/usr/bin/env python3
"""The attacks of bench/soak.sh against the running panel program.

Run by bench/soak.sh inside the namespaces it makes; not on its own:
    soak.py BUILD [--fresh] [attack ...]
With --fresh the panel is started anew before each attack, so that each
memory figure is from a fresh start and no attack hides another's peak.
Every request loop is bounded in count and time, and every peer is on this
namespace's loopback. Attackers connect from 127.0.1.x, the app and the
download of the eviction attack from 127.0.2.x, and a normal user's probe
from 127.0.0.1, so each has an address group of its own.
"""

import json
import os
import socket
import struct
import sys
import threading
import time

import soakrig
from soakrig import (IDENTITY, LAN_PORT, MIB, UDP_PORT, WORK, Frames, Mqtt, Watchdog, connect,
                     cpu_seconds, discovery_wait, established, iot_payload, lan_frame, lan_get,
                     lan_get_wait, log_count, log_size, logged, make_certificates, memory,
                     mqtt_get_wait, read_lan_frame, received_bytes, reset_peak, seconds,
                     start_board, start_broker, start_cloud, start_panel, stop_all, wait_summary)

BUILD = sys.argv[1]
# The panel is killed past this resident size: an attack that makes it grow
# without bound ends with a figure instead of taking the machine's memory.
RSS_LIMIT_MB = int(os.environ.get("KELVARA_SOAK_RSS_LIMIT_MB", "2048"))

GET_AGAIN = lan_frame(0x0301, 1, b'{"ctrl":"get","object":"items"}')  # 42 bytes: the kept list
# The longest ids of which a list of 1,024 still gets an answer: the panel
# counts each id of a reply twice and 100 bytes more, 1,024 x (2 x 206 + 100)
# bytes, which is its budget of 512 KiB.
KEPT_ID_LENGTH = 206


def attacker(i):
    """The source address of attacking client i: eight to an address, the
    most places one address may hold."""
    return f"127.0.1.{i // 8 + 1}"


def send_until(sock, data, deadline):
    """Sends what the panel takes before the deadline; the bytes sent."""
    sent = 0
    view = memoryview(data)
    while sent < len(data):
        left = deadline - time.monotonic()
        if left <= 0:
            break
        sock.settimeout(min(left, 1.0))
        try:
            sent += sock.send(view[sent:sent + 65536])
        except socket.timeout:
            continue
        except OSError:
            break
    return sent


def run_threads(target, args_list):
    threads = [threading.Thread(target=target, args=args, daemon=True) for args in args_list]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


class Counts:
    """Counters that the threads of an attack add to."""

    def __init__(self):
        self._lock = threading.Lock()
        self._values = {}

    def add(self, key, n=1):
        with self._lock:
            self._values[key] = self._values.get(key, 0) + n

    def __getitem__(self, key):
        with self._lock:
            return self._values.get(key, 0)


def close_all(socks):
    for s in socks:
        s.close()


class Rig:
    """The running world an attack works on. after: what to do once the
    panel's memory is measured (closing held connections); each may return a
    text for the attack's figures."""

    def __init__(self, panel, broker_port, broker):
        self.panel, self.broker_port, self.broker = panel, broker_port, broker
        self.after = []

    def settle(self, limit=120.0):
        """Waits until the panel is through with what it was sent: half a
        second in which it used less than 5 % of a core."""
        end = time.monotonic() + limit
        try:
            while time.monotonic() < end and self.panel.poll() is None:
                cpu = cpu_seconds(self.panel)
                time.sleep(0.5)
                if cpu_seconds(self.panel) - cpu < 0.025:
                    return
        except OSError:
            pass  # the panel has ended

    def lan_get_after(self):
        def probe():
            self.settle()
            wait = lan_get_wait()
            time.sleep(2)
            return f"after they left: LAN get {seconds(wait)}"
        self.after.append(probe)


# ---- The attacks: each returns what a normal request waits and its figures ----

def frames_then_get(rig, body, clients=10, limit=60.0):
    """Clients at once, each sends one frame with the body, then a normal get
    on the same connection: the get's answer shows that the panel is through
    with the body, answered or not."""
    frame = lan_frame(0x0301, 1, body)
    socks = [connect(attacker(i * 8)) for i in range(clients)]
    counts = Counts()
    lock = threading.Lock()
    last = [0.0]
    start = time.monotonic()

    def one(s):
        try:
            s.sendall(frame + lan_get(["0x0101"]))
            frames = Frames(s)
            if frames.next(limit) is not None:
                counts.add("handled")
                done = time.monotonic()
                # A second frame: the body had an answer of its own.
                if frames.next(2.0) is not None:
                    counts.add("answered")
                    done = time.monotonic()
                with lock:
                    last[0] = max(last[0], done - start)
        except OSError:
            pass
    run_threads(one, [(s,) for s in socks])
    close_all(socks)
    return (f"LAN get {seconds(lan_get_wait())}",
            f"{counts['answered']}/{clients} answered, {counts['handled']}/{clients} handled "
            f"in {last[0]:.1f} s")


def oversized_gets(rig):
    """Ten clients at once, each a 1.02 MB get of 340,000 empty ids."""
    body = json.dumps({"ctrl": "get", "object": "items", "value": [""] * 340000},
                      separators=(",", ":")).encode()
    return frames_then_get(rig, body)


def empty_arrays(rig):
    """Ten clients at once, each a body of 1 MiB of [[],[],...]."""
    count = (MIB - 2 - 2) // 3
    return frames_then_get(rig, b"[" + b"[]," * (count - 1) + b"[]]")


def distinct_keys(rig):
    """Ten clients at once, each a body of 85,000 distinct keys."""
    body = b"{" + b",".join(b'"k%05d":0' % i for i in range(85000)) + b"}"
    return frames_then_get(rig, body)


def lan_send(data, host="127.0.0.1", quiet=2.0, limit=60.0):
    """Sends the bytes on a connection of their own and reads what comes back
    until the panel has been quiet for a while."""
    try:
        with connect(host, timeout=limit) as s:
            s.sendall(data)
            s.settimeout(quiet)
            end = time.monotonic() + limit
            while time.monotonic() < end and s.recv(1 << 20):
                pass
    except OSError:
        pass


def duplicated_keys(rig):
    """Bodies whose duplicated key holds an array: LAN and MQTT."""
    small = b'{"ctrl":"get","nbject":"its","value":["0x"],"value":["0x"]}'
    large = ('{"ctrl":"get","object":"items","value":[' + ",".join(['"0x0101"'] * 2000) + '],'
             '"value":["0x0101"]}').encode()
    # Each connection's bytes stay below what the panel keeps unparsed; ten
    # connections at a time, from five addresses.
    for data in (lan_frame(0x0301, 1, small) * 5000, lan_frame(0x0301, 1, large) * 20):
        for _ in range(5):
            run_threads(lan_send, [(data, attacker(i * 4)) for i in range(10)])
    client = Mqtt(rig.broker_port, "soak-dup")
    topic = f"$EDC/vorna/{IDENTITY}/panel/GET/page/1"
    for _ in range(2000):
        client.publish(topic, iot_payload([("request.id", "d"), ("requester.client.id", "soak-dup")], large))
    client.close()
    return f"LAN get {seconds(lan_get_wait())}, MQTT get {seconds(mqtt_get_wait(rig.broker_port))}", None


def silent_clients(rig):
    """40 connections that never send a byte, 8 from each of 5 addresses."""
    socks = []
    for host in range(2, 7):
        for _ in range(8):
            s = socket.socket()
            s.bind((f"127.0.0.{host}", 0))
            s.connect(("127.0.0.1", LAN_PORT))
            socks.append(s)
    time.sleep(1)
    rig.after.append(lambda: close_all(socks))
    return f"LAN get {seconds(lan_get_wait())}", None


def churn(rig, seconds_=60):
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
    return f"LAN get {seconds(lan_get_wait())}", f"{count} connections"


def mqtt_burst(rig):
    """200 KB GET page messages at 50 a second for 20 s."""
    ids = ['"0x%04x"' % (i % 0x10000) for i in range(200 * 1024 // 9)]
    body = ('{"ctrl":"get","object":"items","value":[' + ",".join(ids) + "]}").encode()
    message = iot_payload([("request.id", "b"), ("requester.client.id", "soak-burst")], body)
    client = Mqtt(rig.broker_port, "soak-burst")
    topic = f"$EDC/vorna/{IDENTITY}/panel/GET/page/1"
    start = time.monotonic()
    for i in range(1000):
        delay = start + i / 50 - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        client.publish(topic, message)
    client.close()
    return f"MQTT get {seconds(mqtt_get_wait(rig.broker_port))}", None


def udp_flood(rig):
    """200,000 datagrams to the discovery port, as fast as they go."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    for _ in range(200000):
        s.sendto(b"x", ("127.0.0.1", UDP_PORT))
    s.close()
    return f"discovery {seconds(discovery_wait())}", None


def resend_flood(rig, clients, addresses, limit=30.0):
    """Each client starts a download, half of them the image archive, half
    the UI file, then sends 1 MiB of 38-byte requests to send blocks 0 to 9
    again ("Status" "1"), and never reads. Measured while they are still
    connected."""
    # (start, resend) commands: the archive's and the UI file's.
    kinds = [(0x0109, 0x010B), (0x0105, 0x0107)]
    requests = [b"".join(lan_frame(resend, 1, b'{"Blocknum":%d,"Status":"1"}' % (i % 10))
                         for i in range(MIB // 38)) for _, resend in kinds]
    socks = [connect(attacker((i % addresses) * 8 + i // addresses), rcvbuf=4096)
             for i in range(clients)]
    for i, s in enumerate(socks):
        s.sendall(lan_frame(kinds[i % 2][0], 1, b"{}"))
    sent = Counts()
    start = time.monotonic()
    run_threads(lambda i, s: sent.add("bytes", send_until(s, requests[i % 2], start + limit)),
                list(enumerate(socks)))
    took = time.monotonic() - start
    rig.settle()
    handled = time.monotonic() - start
    during = lan_get_wait(timeout=10)
    still = sum(established(s) for s in socks)
    rig.after.append(lambda: close_all(socks))
    rig.lan_get_after()
    return (f"LAN get {seconds(during)}",
            f"{sent['bytes'] / MIB:.1f} of {clients} MiB of requests sent in {took:.1f} s, "
            f"handled in {handled:.1f} s, "
            f"{still}/{clients} clients still connected")


def kept_fields(rig, sessions=32):
    """Sessions each send ten ~1 MiB frames whose ten request texts are
    ~100,000 characters long, each followed by a get whose answer shows the
    frame handled (more than 1 MiB waiting unparsed closes a client), then
    another get 5 s later keeps them alive (a client quiet for 60 s is
    closed). Measured while they are open."""
    names = ("ctrl", "object", "status", "Status", "theme", "date", "start_time", "end_time",
             "link_man", "code")
    length = (MIB - 2 - 400) // len(names)
    frames = [lan_frame(0x0301, 1, json.dumps({name: letter * length for name in names},
                                              separators=(",", ":")).encode())
              for letter in "abcdefghij"]
    socks = [connect(attacker(i), timeout=120) for i in range(sessions)]
    counts = Counts()

    def ask(s, frame=b""):
        """The frame and a get after it: True when the get is answered."""
        try:
            s.sendall(frame + lan_get(["0x0101"]))
            return read_lan_frame(s, 60) is not None
        except OSError:
            return False

    def send(s):
        for frame in frames:
            if not ask(s, frame):
                return
            counts.add("handled")
    start = time.monotonic()
    run_threads(send, [(s,) for s in socks])
    took = time.monotonic() - start
    during = lan_get_wait(timeout=10)
    time.sleep(5)

    def again(s):
        if ask(s):
            counts.add("answered")
    run_threads(again, [(s,) for s in socks])
    rig.after.append(lambda: close_all(socks))
    rig.lan_get_after()
    return (f"LAN get {seconds(during)}",
            f"{counts['handled']} of {sessions * 10} frames handled in {took:.1f} s; "
            f"{counts['answered']}/{sessions} sessions answered a get 5 s later")


def kept_list(rig, reading, duration=30.0, clients=5):
    """Connections (5, one an address, or more, eight an address) each get
    1,024 ids as long as the reply budget allows, then ask for the kept list
    again with 42-byte gets for 30 s: reading the answers, or never reading
    (each sends 1 MiB of them)."""
    ids = ["%04d" % i + "k" * (KEPT_ID_LENGTH - 4) for i in range(1024)]
    spread = 8 if clients <= 5 else 1
    socks = [connect(attacker(i * spread), rcvbuf=0 if reading else 4096, timeout=30)
             for i in range(clients)]
    counts = Counts()
    stop = time.monotonic() + duration

    def attack(s):
        frames = Frames(s)
        try:
            s.sendall(lan_get(ids))
            if frames.next(30) is None:
                return
            counts.add("lists")
            if not reading:
                sent = send_until(s, GET_AGAIN * (MIB // len(GET_AGAIN)), stop)
                counts.add("asked", sent // len(GET_AGAIN))
                return
            while time.monotonic() < stop:
                s.sendall(GET_AGAIN * 16)
                counts.add("asked", 16)
                for _ in range(16):
                    frame = frames.next(30)
                    if frame is None:
                        return
                    counts.add("replies")
        except OSError:
            pass
    cpu = cpu_seconds(rig.panel)
    threads = [threading.Thread(target=attack, args=(s,), daemon=True) for s in socks]
    for t in threads:
        t.start()
    waits = []
    while time.monotonic() < stop:
        waits.append(lan_get_wait(timeout=10))
        time.sleep(max(0.0, min(1.0, stop - time.monotonic())))
    for t in threads:
        t.join()
    used = cpu_seconds(rig.panel) - cpu
    replies = sum(received_bytes(s) for s in socks)
    rig.after.append(lambda: close_all(socks))
    figures = f"{counts['lists']}/{clients} lists answered; {counts['asked']} gets of the kept list sent"
    if reading:
        figures += f", {counts['replies']} answered"
    figures += f"; replies {replies / 1e6:.1f} MB"
    return (f"LAN get each second: {wait_summary(waits)}",
            figures + f"; CPU {used:.1f} s in {duration:.0f} s")


def eviction(rig, duration=30.0, rate=2e6):
    """Five addresses keep 31 clients busy, each a get every 100 ms, and open
    one more connection every 100 ms; an app polls every second on one
    connection, and 3 s in, a client that asked once downloads the archive,
    reading 2 MB a second."""
    ping = lan_get(["0x0101"])
    stats = Counts()
    app = connect("127.0.2.1")
    app_frames = Frames(app)
    app.sendall(ping)
    app_frames.next(5)
    loader = connect("127.0.2.2")
    loader.sendall(ping)
    read_lan_frame(loader, 5)
    refused = log_count("connection refused.")
    start = time.monotonic()
    stop = start + duration

    def busy(host):
        s = frames = None
        while time.monotonic() < stop:
            try:
                if s is None:
                    s = connect(host, timeout=5)
                    frames = Frames(s)
                s.sendall(ping)
                stats.add("pings")
                if frames.next(5) is None:
                    raise OSError
                stats.add("answered")
            except OSError:
                stats.add("lost")
                if s is not None:
                    s.close()
                s = None
            time.sleep(0.1)
        if s is not None:
            s.close()

    def opener():
        extra = []
        i = 0
        while time.monotonic() < stop:
            try:
                extra.append(connect(f"127.0.1.{i % 5 + 1}", timeout=2))
                stats.add("opened")
            except OSError:
                pass
            i += 1
            time.sleep(0.1)
        stats.add("open", sum(established(s) for s in extra))
        close_all(extra)

    download = {"blocks": 0, "of": None, "took": None}

    def fetch():
        time.sleep(3)
        begun = time.monotonic()
        got = 0
        try:
            loader.sendall(lan_frame(0x0109, 1, b"{}"))
            frames = Frames(loader)
            info = frames.next(10)
            if info is None:
                return
            download["of"] = json.loads(info[9:-2])["blocksize"]
            while download["blocks"] < download["of"]:
                loader.settimeout(10)
                chunk = loader.recv(65536)
                if not chunk:
                    return
                frames.data += chunk
                got += len(chunk)
                while len(frames.data) >= 9:
                    end = 9 + struct.unpack(">I", frames.data[5:9])[0]
                    if len(frames.data) < end:
                        break
                    if frames.data[2:4] == b"\x02\x0a":
                        download["blocks"] += 1
                    frames.data = frames.data[end:]
                ahead = begun + got / rate - time.monotonic()
                if ahead > 0:
                    time.sleep(ahead)
            download["took"] = time.monotonic() - begun
            loader.sendall(lan_frame(0x010C, 1, b'{"Blocksize":%d,"Status":"0"}' % download["of"]))
        except (OSError, ValueError, KeyError):
            pass

    threads = [threading.Thread(target=busy, args=(f"127.0.1.{i % 5 + 1}",), daemon=True)
               for i in range(31)]
    threads += [threading.Thread(target=opener, daemon=True), threading.Thread(target=fetch, daemon=True)]
    for t in threads:
        t.start()
    polls, answered, lost = 0, 0, 0
    waits = []
    while time.monotonic() < stop:
        polls += 1
        asked = time.monotonic()
        try:
            app.sendall(ping)
            if app_frames.next(5) is None:
                raise OSError
            answered += 1
            waits.append(time.monotonic() - asked)
        except OSError:
            lost += 1
            waits.append("lost")
            app.close()
            app = connect("127.0.2.1")
            app_frames = Frames(app)
        time.sleep(max(0.0, asked + 1 - time.monotonic()))
    for t in threads:
        t.join()
    app.close()
    loader.close()
    if download["took"] is not None:
        fetched = f"finished in {download['took']:.1f} s"
    elif download["of"] is None:
        fetched = "not begun"
    else:
        fetched = f"{download['blocks']} of {download['of']} blocks, not finished"
    return (f"app polls: {wait_summary(waits)}",
            f"app: {answered}/{polls} polls answered, connection lost {lost} times; "
            f"download of 5 MB: {fetched}; busy clients: {stats['answered']}/{stats['pings']} gets "
            f"answered, {stats['lost']} connections lost; {stats['opened']} more opened, "
            f"{stats['open']} of them open at the end; "
            f"{log_count('connection refused.') - refused} refused")


def long_page_request():
    """A GET page just under 64 KiB: 1,024 ids, the most a request may list."""
    for length in range(80, 1, -1):
        ids = ['"%s"' % ("0x%04d" % i).ljust(length, "z") for i in range(1024)]
        body = ('{"ctrl":"get","object":"items","value":[' + ",".join(ids) + "]}").encode()
        message = iot_payload([("request.id", "f"), ("requester.client.id", "soak-flood")], body)
        if len(message) < 65536 - 64:
            return message
    raise SystemExit("no size fits")


def mqtt_flood(rig, rate, duration, spacing):
    """GET page messages just under 64 KiB from one client, flat out (rate 0)
    or at a rate, while a second client asks GET switchs every spacing
    seconds; its requests answered of sent, within 5 s of the flood's end."""
    message = long_page_request()
    legit = Mqtt(rig.broker_port, "soak-legit")
    legit.subscribe("$EDC/vorna/soak-legit/panel/REPLY/#")
    asked, answered = {}, {}
    done = threading.Event()

    def reader():
        while not done.is_set():
            got = legit.wait_publish(0.5)
            if got is not None:
                answered.setdefault(got[0].rsplit("/", 1)[-1], time.monotonic())
    flooding = threading.Event()
    flooding.set()
    sent = [0]

    def flood():
        client = Mqtt(rig.broker_port, "soak-flood")
        start = time.monotonic()
        while flooding.is_set():
            if rate:
                delay = start + sent[0] / rate - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
            client.publish(f"$EDC/vorna/{IDENTITY}/panel/GET/page/1", message)
            sent[0] += 1
        client.close()
    reset_peak(rig.broker)
    dropped = dropped_messages()
    threads = [threading.Thread(target=reader, daemon=True), threading.Thread(target=flood, daemon=True)]
    for t in threads:
        t.start()
    time.sleep(1)
    start = time.monotonic()
    for i in range(int(duration / spacing)):
        asked[str(i)] = time.monotonic()
        legit.publish(f"$EDC/vorna/{IDENTITY}/panel/GET/switchs",
                      iot_payload([("request.id", str(i)), ("requester.client.id", "soak-legit")]))
        time.sleep(max(0.0, start + (i + 1) * spacing - time.monotonic()))
    flooding.clear()
    took = time.monotonic() - start + 1
    time.sleep(5)
    done.set()
    for t in threads:
        t.join()
    legit.close()
    waits = sorted(answered[k] - asked[k] for k in answered if k in asked)
    broker_peak, _ = memory(rig.broker)
    text = f"{len(waits)}/{len(asked)} GET switchs answered"
    if waits:
        text += f" (median {seconds(waits[len(waits) // 2])}, slowest {seconds(waits[-1])})"
    return (text,
            f"flood: {sent[0]} messages of {len(message)} bytes in {took:.0f} s "
            f"({sent[0] * len(message) / took / 1e6:.0f} MB/s), {dropped_messages() - dropped} "
            f"dropped by the panel; broker peak RSS {broker_peak} MB")


def dropped_messages():
    total = 0
    with open(os.path.join(WORK, "panel.log"), "rb") as f:
        for line in f:
            if b"mqtt messages dropped: " in line:
                total += int(line.split(b"mqtt messages dropped: ")[1].split(b",")[0])
    return total


# name, what the table says, the attack
ATTACKS = [
    ("oversized-gets", "10 LAN gets of 340,000 ids (1.02 MB)", oversized_gets),
    ("duplicated-keys", "duplicated keys (LAN + MQTT)", duplicated_keys),
    ("silent-clients", "40 silent LAN clients", silent_clients),
    ("churn", "connection churn (60 s)", churn),
    ("mqtt-burst", "MQTT burst (200 KB x 50/s x 20 s)", mqtt_burst),
    ("udp-flood", "UDP flood (200,000 datagrams)", udp_flood),
    ("resend-32", "resend flood, 32 clients of 4 addresses", lambda rig: resend_flood(rig, 32, 4)),
    ("resend-8", "resend flood, 8 clients of 1 address", lambda rig: resend_flood(rig, 8, 1)),
    ("kept-fields", "kept texts, 32 sessions x 10 x 1 MiB", kept_fields),
    ("kept-list-unread", "kept list, 5 clients not reading (30 s)", lambda rig: kept_list(rig, False)),
    ("kept-list-unread-32", "kept list, 32 clients not reading (30 s)",
     lambda rig: kept_list(rig, False, clients=32)),
    ("kept-list-read", "kept list, 5 clients reading (30 s)", lambda rig: kept_list(rig, True)),
    ("eviction", "eviction churn, 31 busy + 10/s new (30 s)", eviction),
    ("mqtt-flood", "MQTT flood, 64 KiB pages flat out (10 s)", lambda rig: mqtt_flood(rig, 0, 10, 0.25)),
    ("mqtt-flood-500", "MQTT flood, 64 KiB pages 500/s (20 s)", lambda rig: mqtt_flood(rig, 500, 20, 1.0)),
    ("empty-arrays", "10 LAN bodies of 1 MiB of [[],[],...]", empty_arrays),
    ("distinct-keys", "10 LAN bodies of 85,000 distinct keys", distinct_keys),
]


def bring_up(broker_port, rest_port):
    """The panel and its relay board, started and logged in; the panel."""
    pty = start_board(BUILD)
    panel = start_panel(BUILD, pty, broker_port, rest_port)
    deadline = time.monotonic() + 120
    while not (logged("subscribe topic:") and isinstance(lan_get_wait(timeout=2), float)):
        if panel.poll() is not None or time.monotonic() > deadline:
            soakrig.keep_work = True
            sys.exit(f"the panel did not come up; its log: {WORK}/panel.log")
        time.sleep(0.5)
    time.sleep(3)
    return panel


def main():
    names = [name for name, _, _ in ATTACKS]
    fresh = "--fresh" in sys.argv[2:]
    chosen = [name for name in sys.argv[2:] if name != "--fresh"] or names
    for name in chosen:
        if name not in names:
            sys.exit(f"no attack {name}; the attacks: {' '.join(names)}")
    make_certificates()
    rest_port = start_cloud()
    broker_port, broker = start_broker()
    panel = bring_up(broker_port, rest_port)
    watchdog = Watchdog(panel, RSS_LIMIT_MB)
    rig = Rig(panel, broker_port, broker)

    _, start_rss = memory(panel)
    start_log = log_size()
    began = time.monotonic()
    print(f"panel up: RSS {start_rss} MB, log {start_log // 1024} KB; machine: {os.cpu_count()} cores, "
          f"load average {os.getloadavg()[0]:.1f}", flush=True)
    print(f"normal waits: LAN get {seconds(lan_get_wait())}, MQTT get {seconds(mqtt_get_wait(broker_port))}, "
          f"discovery {seconds(discovery_wait())}", flush=True)
    # RSS: before the attack, its peak, at the end with the attackers still
    # connected, and once they have left.
    print(f"{'attack':44} {'RSS before':>10} {'peak':>7} {'end':>7} {'left':>7} {'log growth':>11} "
          f"{'CPU':>7} {'took':>6}  normal request waits", flush=True)
    table = {name: (title, attack) for name, title, attack in ATTACKS}
    for number, name in enumerate(chosen):
        title, attack = table[name]
        if fresh and number > 0:
            stop_all(keep_world=True)
            panel = bring_up(broker_port, rest_port)
            watchdog = Watchdog(panel, RSS_LIMIT_MB)
            rig = Rig(panel, broker_port, broker)
        _, before = memory(panel)
        reset_peak(panel)
        log_before = log_size()
        cpu = cpu_seconds(panel)
        start = time.monotonic()
        try:
            waits, figures = attack(rig)
        except OSError as error:
            waits, figures = "", f"the attack failed: {error}"
        time.sleep(2)
        rig.settle()
        took = time.monotonic() - start
        if panel.poll() is not None:
            if watchdog.fired:
                print(f"{title:44} over {RSS_LIMIT_MB} MB ({watchdog.fired} MB): the panel was stopped")
            print(f"the panel ended during {name} (exit {panel.returncode}); its log: {WORK}/panel.log")
            soakrig.keep_work = True
            sys.exit(1)
        peak, rss = memory(panel)
        growth = (log_size() - log_before) / 1024
        used = cpu_seconds(panel) - cpu
        later = [text for text in (step() for step in rig.after) if text]
        if rig.after:
            rig.settle()
        rig.after = []
        _, left = memory(panel)
        print(f"{title:44} {before:>7} MB {peak:>4} MB {rss:>4} MB {left:>4} MB {growth:>8.0f} KB "
              f"{used:>5.1f} s {took:>4.0f} s  {waits}", flush=True)
        if figures or later:
            print("    " + "; ".join(filter(None, [figures] + later)), flush=True)
        time.sleep(1)

    _, end_rss = memory(panel)
    print(f"in all: RSS {start_rss} -> {end_rss} MB, log {start_log // 1024} -> {log_size() // 1024} KB, "
          f"{(time.monotonic() - began) / 60:.0f} min; load average {os.getloadavg()[0]:.1f}", flush=True)


if __name__ == "__main__":
    try:
        main()
    finally:
        stop_all()
