#!/usr/bin/env python3
"""The attacks of bench/soak.sh against the running panel program.

Run by bench/soak.sh inside the namespaces it makes; not on its own:
    soak.py BUILD [--one-process] [attack ...]
The panel is started anew before each attack, so that each memory figure is
from a fresh start and no attack hides another's peak; --one-process runs
them all in one panel, one after another. Each attack prints its goals
beside what was measured, and whether each was met.
Every request loop is bounded in count and time, and every peer is on this
namespace's loopback. Attackers connect from 127.0.1.x (and 2001:db8:1-4::a),
the apps and the download of the eviction attack from 127.0.2.x (and
2001:db8:9::2), newcomers that come and go from 127.0.3.x, and a normal
user's probe from 127.0.0.1, so each has an address group of its own.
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
                     cpu_below_gui, cpu_seconds, discovery_wait, dropped_messages, established,
                     iot_payload, lan_frame, lan_get, lan_get_wait, log_size, log_throttled, logged,
                     make_certificates, memory, mqtt_get_wait, places_taken, PlacesTaken,
                     read_lan_frame, received_bytes, refused_clients, reset_peak, seconds, start_board, start_broker, start_cloud,
                     start_panel, stop_all, thread_times, wait_summary)

BUILD = sys.argv[1]
# The panel is killed past this resident size: an attack that makes it grow
# without bound ends with a figure instead of taking the machine's memory.
RSS_LIMIT_MB = int(os.environ.get("KELVARA_SOAK_RSS_LIMIT_MB", "2048"))

GET_AGAIN = lan_frame(0x0301, 1, b'{"ctrl":"get","object":"items"}')  # 42 bytes: the kept list
SHORT_GET = lan_get(["0x0101"])  # 61 bytes
# A LAN attack's goal: the panel's peak within this of its RSS at the start.
MEMORY_GOAL_MB = 32
# A normal request's goal: answered within this, whatever the attack.
ANSWER_GOAL_S = 5.0
# The longest ids of which a list of 1,024 still gets an answer: the panel
# counts each id of a reply twice and 100 bytes more, 1,024 x (2 x 206 + 100)
# bytes, which is its budget of 512 KiB.
KEPT_ID_LENGTH = 206
KEPT_IDS = ["%04d" % i + "k" * (KEPT_ID_LENGTH - 4) for i in range(1024)]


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


# ---- Goals: what was measured beside what it should be, and whether it is ----

def goal(measured, wanted, met):
    """A goal as printed, "LAN get answered 10 of 10, goal 9 of 10: met",
    and whether it was met."""
    return f"{measured}, goal {wanted}: {'met' if met else 'NOT MET'}", met


def answered_goal(what, wait, within=ANSWER_GOAL_S):
    """A normal request's wait (seconds, or why it had no answer)."""
    met = isinstance(wait, float) and wait <= within
    measured = f"{what} answered in {seconds(wait)}" if isinstance(wait, float) else f"{what}: {seconds(wait)}"
    return goal(measured, f"answered within {within:.0f} s", met)


def share_goal(what, answered, asked, tenths=9):
    """Answered of asked, against a share in tenths."""
    return goal(f"{what} answered {answered} of {asked}", f"{tenths} of 10",
                asked > 0 and answered * 10 >= asked * tenths)


def all_goal(what, got, of, lost=0):
    """Every one of them, or all but `lost`."""
    wanted = "all" if lost == 0 else f"all, {lost} lost at most"
    return goal(f"{what} {got} of {of}", wanted, of > 0 and got >= of - lost)


def closed_goal(clients, still, taken):
    """Clients the panel closed, other than those whose place went to a
    newcomer (the normal request of the soak, say)."""
    closed = clients - still
    return goal(f"{closed} of {clients} attackers closed, {taken} of them to give a newcomer their place",
                "none closed otherwise", closed <= taken)


def answered_each(what, waits):
    """Waits taken one a second: each answered within the goal."""
    answered = sum(isinstance(w, float) and w <= ANSWER_GOAL_S for w in waits)
    return goal(f"{what} answered {answered} of {len(waits)}", f"all within {ANSWER_GOAL_S:.0f} s",
                len(waits) > 0 and answered == len(waits))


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

def poll(sock, frames):
    """A short get on an open connection: its wait, or "lost"."""
    asked = time.monotonic()
    try:
        sock.sendall(SHORT_GET)
        if frames.next(5) is not None:
            return time.monotonic() - asked
    except OSError:
        pass
    return "lost"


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
    probe = lan_get_wait()
    return (f"LAN get {seconds(probe)}",
            f"{counts['answered']}/{clients} bodies answered, {counts['handled']}/{clients} handled "
            f"in {last[0]:.1f} s",
            [all_goal("the get behind each body answered", counts["handled"], clients),
             answered_goal("normal LAN get", probe)])


def oversized_gets(rig):
    """30 clients at once, each a 1.02 MB get of 340,000 empty ids."""
    body = json.dumps({"ctrl": "get", "object": "items", "value": [""] * 340000},
                      separators=(",", ":")).encode()
    return frames_then_get(rig, body, clients=30)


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
    message = iot_payload([("request.id", "d"), ("requester.client.id", "soak-dup")], large)

    def lan(data):
        # Each connection's bytes stay below what the panel keeps unparsed;
        # ten connections at a time, from five addresses.
        def send():
            for _ in range(5):
                run_threads(lan_send, [(data, attacker(i * 4)) for i in range(10)])
        return send, len(data) * 50

    def mqtt():
        client = Mqtt(rig.broker_port, "soak-dup")
        for _ in range(2000):
            client.publish(f"$EDC/vorna/{IDENTITY}/panel/GET/page/1", message)
        client.close()
    phases = [("short LAN bodies", *lan(lan_frame(0x0301, 1, small) * 5000)),
              ("long LAN bodies", *lan(lan_frame(0x0301, 1, large) * 20)),
              ("MQTT bodies", mqtt, len(message) * 2000)]
    goals = []
    for what, send, sent in phases:
        before = log_size()
        send()
        rig.settle()
        grown = log_size() - before
        goals.append(goal(f"log growth of the {what} {grown / 1e6:.1f} MB for {sent / 1e6:.1f} MB sent",
                          "less than what was sent", grown < sent))
    lan_wait, mqtt_wait = lan_get_wait(), mqtt_get_wait(rig.broker_port)
    return (f"LAN get {seconds(lan_wait)}, MQTT get {seconds(mqtt_wait)}", None,
            [answered_goal("normal LAN get", lan_wait), answered_goal("normal MQTT get", mqtt_wait)] + goals)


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
    probe = lan_get_wait()
    return f"LAN get {seconds(probe)}", None, [answered_goal("normal LAN get", probe)]


def churn(rig, seconds_=30):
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
    probe = lan_get_wait()
    return f"LAN get {seconds(probe)}", f"{count} connections", [answered_goal("normal LAN get", probe)]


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
    probe = mqtt_get_wait(rig.broker_port)
    return f"MQTT get {seconds(probe)}", None, [answered_goal("normal MQTT get", probe)]


def udp_flood(rig):
    """200,000 datagrams to the discovery port, as fast as they go."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    for _ in range(200000):
        s.sendto(b"x", ("127.0.0.1", UDP_PORT))
    s.close()
    probe = discovery_wait()
    return f"discovery {seconds(probe)}", None, [answered_goal("discovery", probe)]


def resend_flood(rig, clients, addresses, limit=30.0):
    """Each client starts a download, half of them the image archive, half
    the UI file, then sends 1 MiB of 38-byte requests to send blocks 0 to 9
    again ("Status" "1"), and never reads. Measured while they are still
    connected."""
    # (start, resend) commands: the archive's and the UI file's.
    kinds = [(0x0109, 0x010B), (0x0105, 0x0107)]
    requests = [b"".join(lan_frame(resend, 1, b'{"Blocknum":%d,"Status":"1"}' % (i % 10))
                         for i in range(MIB // 38)) for _, resend in kinds]
    log_before = log_size()
    counted = log_throttled("resend requests")
    taken = places_taken()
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
    logged_ = log_size() - log_before
    rig.after.append(lambda: close_all(socks))
    rig.lan_get_after()
    return (f"LAN get {seconds(during)}",
            f"{sent['bytes'] / MIB:.1f} of {clients} MiB of requests sent in {took:.1f} s, "
            f"handled in {handled:.1f} s, "
            f"{still}/{clients} clients still connected ({places_taken() - taken} places given to a newcomer); "
            f"{log_throttled('resend requests') - counted} resend requests counted, not logged one by one",
            [answered_goal("normal LAN get while they are connected", during),
             goal(f"log growth {logged_ / 1e6:.2f} MB for {sent['bytes'] / 1e6:.1f} MB of requests",
                  "less than the requests", logged_ < sent["bytes"])])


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
    taken = places_taken()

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
            f"{counts['handled']} of {sessions * 10} frames handled in {took:.1f} s",
            [all_goal("frames handled", counts["handled"], sessions * 10),
             goal(f"sessions answered a get 5 s later {counts['answered']} of {sessions}, "
                  f"{places_taken() - taken} gave their place to a newcomer",
                  "all the others", counts["answered"] + places_taken() - taken >= sessions),
             answered_goal("normal LAN get while they are connected", during)])


def kept_list(rig, reading, duration=30.0, clients=5):
    """Connections (5, one an address, or more, eight an address) each get
    1,024 ids as long as the reply budget allows, then ask for the kept list
    again with 42-byte gets for 30 s: reading the answers, or never reading
    (each sends 1 MiB of them)."""
    spread = 8 if clients <= 5 else 1
    socks = [connect(attacker(i * spread), rcvbuf=0 if reading else 4096, timeout=30)
             for i in range(clients)]
    counts = Counts()
    stop = time.monotonic() + duration

    def attack(s):
        frames = Frames(s)
        try:
            s.sendall(lan_get(KEPT_IDS))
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
    threads_before = thread_times(rig.panel)
    taken = places_taken()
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
    in_threads, below, _ = cpu_below_gui(rig.panel, threads_before, thread_times(rig.panel))
    replies = sum(received_bytes(s) for s in socks)
    still = sum(established(s) for s in socks)
    rig.after.append(lambda: close_all(socks))
    figures = f"{counts['asked']} gets of the kept list sent"
    if reading:
        figures += f", {counts['replies']} answered"
    # Each session keeps its list and the reply built for it, about 1 MB,
    # within the service's budget: once that is spent, the lists asked for
    # later wait until sessions leave.
    figures = (f"{counts['lists']} of {clients} lists answered; {figures}; replies {replies / 1e6:.1f} MB; "
               f"CPU {used:.1f} s in {duration:.0f} s")
    goals = [closed_goal(clients, still, places_taken() - taken),
             answered_each("normal LAN get each second", waits)]
    if reading:
        # The touch screen's time: what the readers cost runs below it.
        share = below / in_threads if in_threads else 0.0
        goals.append(goal(f"{share:.0%} of the panel's CPU in threads below the GUI's priority",
                          "90 % at least", share >= 0.9))
    return f"LAN get each second: {wait_summary(waits)}", figures, goals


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
    refused = refused_clients()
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
        waits.append(poll(app, app_frames))
        if waits[-1] != "lost":
            answered += 1
        else:
            lost += 1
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
            f"busy clients: {stats['answered']}/{stats['pings']} gets "
            f"answered, {stats['lost']} connections lost; {stats['opened']} more opened, "
            f"{stats['open']} of them open at the end; {refused_clients() - refused} refused",
            [goal(f"app polling each second: {answered} of {polls} polls answered, its connection lost "
                  f"{lost} times", "every poll answered on its connection", answered == polls and lost == 0),
             goal(f"download of 5 MB {fetched}", "finished", download["took"] is not None)])


# ---- The fight for places: clients that keep every place barely alive ----

# The one host of the IPv6 attack: an address in each of four /64 networks
# (bench/soak.sh puts them on the loopback), and another host's app.
IPV6_HOLDERS = [f"2001:db8:{n}::a" for n in range(1, 5)]
IPV6_APP = "2001:db8:9::2"
# The places of the service, and the most one address group may hold.
PLACES, GROUP_PLACES = 32, 8


class Holders:
    """Clients that hold places of the LAN service, a thread each: each
    connects from its address, does what `keep` does with the connection,
    and once the panel closes it, connects again a second later, until the
    stop time. keep(sock, holders) answers True when the panel served the
    connection before closing it, False when it refused it at once, and None
    at the stop time, when the connection stays open until close()."""

    def __init__(self, hosts, keep, rcvbuf=0, limit=300.0):
        self.keep, self.rcvbuf = keep, rcvbuf
        self.stop = time.monotonic() + limit
        self.counts = Counts()
        # An attacker that sends nothing sees no close; this one comes back
        # as one that probes its connection would.
        self._taken = PlacesTaken()
        self._lock = threading.Lock()
        self._socks = {}
        self._threads = [threading.Thread(target=self._run, args=(i, host), daemon=True)
                         for i, host in enumerate(hosts)]
        for t in self._threads:
            t.start()

    def _run(self, i, host):
        while time.monotonic() < self.stop:
            try:
                s = connect(host, rcvbuf=self.rcvbuf, timeout=10)
            except OSError:
                self.counts.add("refused")
                time.sleep(1)
                continue
            with self._lock:
                self._socks[i] = (host, s)
            try:
                served = self.keep(s, self)
            except OSError:
                served = False
            if served is None:
                return
            s.close()
            self.counts.add("lost" if served else "refused")
            time.sleep(1)

    def open(self, host, s):
        """Whether the panel keeps the connection."""
        try:
            return established(s) and not self._taken.taken(host, s.getsockname()[1])
        except OSError:
            return False

    def holding(self):
        """The connections the panel keeps open now."""
        with self._lock:
            socks = list(self._socks.values())
        return sum(self.open(host, s) for host, s in socks)

    def wait_holding(self, count, limit=20.0):
        """Waits until they hold `count` places; the places they hold."""
        end = time.monotonic() + limit
        while self.holding() < count and time.monotonic() < end:
            time.sleep(0.2)
        return self.holding()

    def finish(self):
        """Stops them where they are; the places they held then."""
        held = self.holding()
        self.stop = time.monotonic()
        for t in self._threads:
            t.join(15)
        return held

    def close(self):
        with self._lock:
            close_all(s for _, s in self._socks.values())

    def wait(self, s, seconds_, served):
        """Sleeps while the connection stays open: served, False or None as
        keep answers when it ends first."""
        host = s.getsockname()[0]
        due = time.monotonic() + seconds_
        while time.monotonic() < due:
            if time.monotonic() >= self.stop:
                return None
            if not self.open(host, s):
                return served
            time.sleep(0.2)
        return "go on"


def keep_asking(every):
    """A short get every `every` seconds, its reply read."""
    def keep(s, holders):
        frames = Frames(s)
        served = False
        while True:
            s.sendall(SHORT_GET)
            if frames.next(10) is None:
                return served
            served = True
            holders.counts.add("answered")
            ended = holders.wait(s, every, served)
            if ended != "go on":
                return ended
    return keep


def keep_downloading(read_every):
    """A download of the image archive, 4 KB read every `read_every`
    seconds, or never (None)."""
    def keep(s, holders):
        s.sendall(lan_frame(0x0109, 1, b"{}"))
        return keep_unread(s, holders, read_every)
    return keep


def keep_reply_unread(s, holders):
    """A get of 1,024 long ids (a 282 KB reply), never read."""
    s.sendall(lan_get(KEPT_IDS))
    return keep_unread(s, holders, None)


def keep_unread(s, holders, read_every):
    """Holds the connection, reading 4 KB every `read_every` seconds or
    never; served once it is still open a second on."""
    ended = holders.wait(s, 1.0, False)
    if ended != "go on":
        return ended
    while True:
        if read_every is not None:
            s.settimeout(2)
            try:
                if not s.recv(4096):
                    return True
                holders.counts.add("reads")
            except socket.timeout:
                pass
        ended = holders.wait(s, read_every or 3600.0, True)
        if ended != "go on":
            return ended


def new_app_tries(host, duration, every=1.0):
    """A new app from an address of its own connects, asks one get and
    leaves, once a second: its waits."""
    waits = []
    end = time.monotonic() + duration
    while time.monotonic() < end:
        asked = time.monotonic()
        waits.append(lan_get_wait(host, timeout=5))
        time.sleep(max(0.0, asked + every - time.monotonic()))
    return waits


def places(rig, keep, hosts=None, rcvbuf=0, app="127.0.2.1", duration=30.0):
    """32 clients from 4 addresses (8 each, the most one may hold) take every
    place and keep it as `keep` does, coming back when closed; then a new
    app from a fifth address tries a get once a second."""
    hosts = hosts or [attacker(i) for i in range(PLACES)]
    hosts = [hosts[i * len(hosts) // PLACES] for i in range(PLACES)]
    holders = Holders(hosts, keep, rcvbuf)
    before = holders.wait_holding(PLACES)
    refused, taken = refused_clients(), places_taken()
    waits = new_app_tries(app, duration)
    held = holders.finish()
    rig.after.append(holders.close)
    answered = sum(isinstance(w, float) for w in waits)
    return (f"new app: {wait_summary(waits)}",
            f"the 32 held {before} places before the app came and {held} at the end; "
            f"{holders.counts['lost']} of their connections closed by the panel "
            f"({places_taken() - taken} places given to a newcomer), "
            f"{holders.counts['refused']} refused on coming back; "
            f"{refused_clients() - refused} clients refused in all",
            [share_goal("new app's get", answered, len(waits))])


def polling_app(rig, every=30.0, polls=3):
    """31 clients from 4 addresses keep the other places busy, a get each
    second; an app on a connection of its own asks a get every 30 s, while
    newcomers from six more addresses come twice a second, ask a get, stay
    5 s and leave."""
    holders = Holders([attacker(i) for i in range(PLACES - 1)], keep_asking(1.0))
    holders.wait_holding(PLACES - 1)
    taken = places_taken()
    app = connect("127.0.2.1")
    frames = Frames(app)
    newcomers = Counts()
    done = threading.Event()

    def newcomer(host):
        try:
            with connect(host, timeout=5) as s:
                s.sendall(SHORT_GET)
                if Frames(s).next(5) is not None:
                    newcomers.add("answered")
                time.sleep(5)
        except OSError:
            pass

    def come_and_go():
        i = 0
        while not done.is_set():
            newcomers.add("came")
            threading.Thread(target=newcomer, args=(f"127.0.3.{i % 6 + 1}",), daemon=True).start()
            i += 1
            done.wait(0.5)
    coming = threading.Thread(target=come_and_go, daemon=True)
    coming.start()
    answered, lost, waits = 0, 0, []
    start = time.monotonic()
    for number in range(polls):
        time.sleep(max(0.0, start + number * every - time.monotonic()))
        if not established(app):
            lost += 1
            app.close()
            app = connect("127.0.2.1")
            frames = Frames(app)
        waits.append(poll(app, frames))
        answered += waits[-1] != "lost"
    done.set()
    coming.join()
    time.sleep(6)
    held = holders.finish()
    app.close()
    rig.after.append(holders.close)
    return (f"app polls: {wait_summary(waits)}",
            f"newcomers: {newcomers['answered']} of {newcomers['came']} answered; the 31 busy clients: "
            f"{holders.counts['answered']} gets answered, {holders.counts['lost']} connections closed by "
            f"the panel ({places_taken() - taken} places given to a newcomer), "
            f"{holders.counts['refused']} refused on coming back, {held} places held at the end",
            [goal(f"app polling every {every:.0f} s: {answered} of {polls} polls answered, its connection "
                  f"lost {lost} times", "every poll answered on its connection", answered == polls and lost == 0)])


def page_request(ids):
    body = ('{"ctrl":"get","object":"items","value":[' + ",".join(ids) + "]}").encode()
    return iot_payload([("request.id", "f"), ("requester.client.id", "soak-flood")], body)


def long_page_request():
    """A GET page just under 64 KiB: 1,024 ids, the most a request may list."""
    for length in range(80, 1, -1):
        message = page_request(['"%s"' % ("0x%04d" % i).ljust(length, "z") for i in range(1024)])
        if len(message) < 65536 - 64:
            return message
    raise SystemExit("no size fits")


def page_request_of_size(size):
    """A GET page of exactly `size` bytes: ids "0x0000" on, the last one
    lengthened to make up the size."""
    ids = []
    while len(page_request(ids + ['"0x%04x"' % len(ids)])) <= size:
        ids.append('"0x%04x"' % len(ids))
    for pad in range(64):
        message = page_request(ids[:-1] + ['"%s"' % (ids[-1][1:-1] + "z" * pad)])
        if len(message) == size:
            return message
    raise SystemExit(f"no GET page of {size} bytes")


def mqtt_flood(rig, message, rate, duration, spacing):
    """GET page messages from one client, flat out (rate 0) or at a rate,
    while a second client asks GET switchs every spacing seconds; its
    requests answered of sent, within 5 s of the flood's end."""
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
            f"({sent[0] / took:.0f} a second, {sent[0] * len(message) / took / 1e6:.1f} MB/s), "
            f"{dropped_messages() - dropped} dropped by the panel; broker peak RSS {broker_peak} MB",
            [all_goal("an app's GET switchs answered", len(waits), len(asked), lost=1)])


# What an attack needs: the LAN service (its memory goal applies), the
# panel logged in to the cloud, or discovery.
LAN, MQTT, UDP = "lan", "mqtt", "udp"

# name, what the table says, the attack, what it needs
ATTACKS = [
    ("places-slow-gets", "places: 32 of 4 addresses, a get each 9 s",
     lambda rig: places(rig, keep_asking(9.0)), {LAN}),
    ("places-slow-downloads", "places: 32 downloads, 4 KB read each 30 s",
     lambda rig: places(rig, keep_downloading(30.0), rcvbuf=4096), {LAN}),
    ("places-downloads-unread", "places: 32 downloads never read",
     lambda rig: places(rig, keep_downloading(None), rcvbuf=4096), {LAN}),
    ("places-replies-unread", "places: 32 replies of 282 KB never read",
     lambda rig: places(rig, keep_reply_unread, rcvbuf=4096), {LAN}),
    ("places-ipv6", "places: 32 of one host's four IPv6 /64s",
     lambda rig: places(rig, keep_asking(9.0), hosts=IPV6_HOLDERS, app=IPV6_APP), {LAN}),
    ("places-poll-30s", "places: an app polling each 30 s (65 s)", polling_app, {LAN}),
    ("eviction", "eviction churn, 31 busy + 10/s new (30 s)", eviction, {LAN}),
    ("kept-list-unread-32", "kept list, 32 clients not reading (30 s)",
     lambda rig: kept_list(rig, False, clients=32), {LAN}),
    ("kept-list-unread", "kept list, 5 clients not reading (30 s)", lambda rig: kept_list(rig, False), {LAN}),
    ("kept-list-read", "kept list, 5 clients reading (30 s)", lambda rig: kept_list(rig, True), {LAN}),
    ("oversized-gets", "30 LAN gets of 340,000 ids (1.02 MB)", oversized_gets, {LAN}),
    ("kept-fields", "kept texts, 32 sessions x 10 x 1 MiB", kept_fields, {LAN}),
    ("resend-32", "resend flood, 32 clients of 4 addresses", lambda rig: resend_flood(rig, 32, 4), {LAN}),
    ("resend-8", "resend flood, 8 clients of 1 address", lambda rig: resend_flood(rig, 8, 1), {LAN}),
    ("empty-arrays", "10 LAN bodies of 1 MiB of [[],[],...]", empty_arrays, {LAN}),
    ("distinct-keys", "10 LAN bodies of 85,000 distinct keys", distinct_keys, {LAN}),
    ("duplicated-keys", "duplicated keys (LAN + MQTT)", duplicated_keys, {LAN, MQTT}),
    ("silent-clients", "40 silent LAN clients", silent_clients, {LAN}),
    ("churn", "connection churn (30 s)", churn, {LAN}),
    ("udp-flood", "UDP flood (200,000 datagrams)", udp_flood, {UDP}),
    ("mqtt-short-flood", "MQTT flood, 949-byte pages flat out (10 s)",
     lambda rig: mqtt_flood(rig, page_request_of_size(949), 0, 10.5, 0.5), {MQTT}),
    ("mqtt-short-flood-1938", "MQTT flood, 949-byte pages 1,938/s (10 s)",
     lambda rig: mqtt_flood(rig, page_request_of_size(949), 1938, 10.5, 0.5), {MQTT}),
    ("mqtt-flood", "MQTT flood, 64 KiB pages flat out (10 s)",
     lambda rig: mqtt_flood(rig, long_page_request(), 0, 10, 0.25), {MQTT}),
    ("mqtt-flood-500", "MQTT flood, 64 KiB pages 500/s (20 s)",
     lambda rig: mqtt_flood(rig, long_page_request(), 500, 20, 1.0), {MQTT}),
    ("mqtt-burst", "MQTT burst (200 KB x 50/s x 20 s)", mqtt_burst, {MQTT}),
]


def bring_up(broker_port, rest_port, online):
    """The panel and its relay board, started, and logged in when online;
    the panel."""
    pty = start_board(BUILD)
    panel = start_panel(BUILD, pty, broker_port, rest_port, online)
    deadline = time.monotonic() + 120
    while not ((not online or logged("subscribe topic:")) and logged("screensaveTimeout")
               and isinstance(lan_get_wait(timeout=2), float)):
        if panel.poll() is not None or time.monotonic() > deadline:
            soakrig.keep_work = True
            sys.exit(f"the panel did not come up; its log: {WORK}/panel.log")
        time.sleep(0.5)
    time.sleep(3)
    return panel


def main():
    names = [name for name, _, _, _ in ATTACKS]
    options = [arg for arg in sys.argv[2:] if arg.startswith("--")]
    one_process = "--one-process" in options
    for option in options:
        if option not in ("--one-process", "--fresh"):  # --fresh: what is done anyway
            sys.exit(f"no option {option}")
    chosen = [arg for arg in sys.argv[2:] if not arg.startswith("--")] or names
    for name in chosen:
        if name not in names:
            sys.exit(f"no attack {name}; the attacks: {' '.join(names)}")
    table = {name: (title, attack, needs) for name, title, attack, needs in ATTACKS}
    make_certificates()
    rest_port = start_cloud()
    broker_port, broker = start_broker()
    began = time.monotonic()
    panel = None
    starts = []
    results = []  # (attack, goal text, met)
    for number, name in enumerate(chosen):
        title, attack, needs = table[name]
        if panel is None or not one_process:
            if panel is not None:
                os.rename(os.path.join(WORK, "panel.log"), os.path.join(WORK, f"panel-{chosen[number - 1]}.log"))
                stop_all(keep_world=True)
            online = one_process or MQTT in needs
            up = time.monotonic()
            panel = bring_up(broker_port, rest_port, online)
            starts.append(time.monotonic() - up)
            watchdog = Watchdog(panel, RSS_LIMIT_MB)
            rig = Rig(panel, broker_port, broker)
            if number == 0:
                _, rss = memory(panel)
                print(f"panel up: RSS {rss} MB, log {log_size() // 1024} KB; machine: {os.cpu_count()} cores, "
                      f"load average {os.getloadavg()[0]:.1f}", flush=True)
                waits = f"normal waits: LAN get {seconds(lan_get_wait())}"
                if online:
                    waits += f", MQTT get {seconds(mqtt_get_wait(broker_port))}"
                print(f"{waits}, discovery {seconds(discovery_wait())}", flush=True)
                # RSS: before the attack, its peak, at the end with the
                # attackers still connected, and once they have left.
                print(f"{'attack':44} {'RSS before':>10} {'peak':>7} {'end':>7} {'left':>7} "
                      f"{'log growth':>11} {'CPU':>7} {'took':>6}  normal request waits", flush=True)
        _, before = memory(panel)
        reset_peak(panel)
        log_before = log_size()
        cpu = cpu_seconds(panel)
        threads = thread_times(panel)
        start = time.monotonic()
        try:
            waits, figures, goals = attack(rig)
        except OSError as error:
            waits, figures, goals = "", None, [goal(f"the attack failed: {error}", "the attack runs", False)]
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
        in_threads, below, gui = cpu_below_gui(panel, threads, thread_times(panel))
        later = [text for text in (step() for step in rig.after) if text]
        if rig.after:
            rig.settle()
        rig.after = []
        _, left = memory(panel)
        print(f"{title:44} {before:>7} MB {peak:>4} MB {rss:>4} MB {left:>4} MB {growth:>8.0f} KB "
              f"{used:>5.1f} s {took:>4.0f} s  {waits}", flush=True)
        if in_threads >= 0.5:
            later.append(f"CPU below the GUI's priority {below / in_threads:.0%}, the GUI thread's {gui:.1f} s")
        if figures or later:
            print("    " + "; ".join(filter(None, [figures] + later)), flush=True)
        if LAN in needs:
            start_text = "the RSS before" if one_process and number > 0 else "the start"
            goals.insert(0, goal(f"peak RSS {peak - before:+d} MB ({before} -> {peak} MB)",
                                 f"within {MEMORY_GOAL_MB} MB of {start_text}", peak - before <= MEMORY_GOAL_MB))
        for text, met in goals:
            print(f"    {text}", flush=True)
            results.append((name, text, met))
        time.sleep(1)

    missed = [(name, text) for name, text, met in results if not met]
    minutes = (time.monotonic() - began) / 60
    print(f"in all: {len(chosen)} attacks in {minutes:.0f} min", end="")
    if not one_process:
        print(f", each from a fresh start (the panel up in {min(starts):.0f} to {max(starts):.0f} s)", end="")
    print(f"; load average {os.getloadavg()[0]:.1f}", flush=True)
    print(f"goals met: {len(results) - len(missed)} of {len(results)}", flush=True)
    for name, text in missed:
        print(f"    not met, {name}: {text}", flush=True)
    if missed:
        if not one_process:
            os.rename(os.path.join(WORK, "panel.log"), os.path.join(WORK, f"panel-{chosen[-1]}.log"))
        soakrig.keep_work = True
        print(f"the panel's logs: {WORK}", flush=True)
        sys.exit(1)


if __name__ == "__main__":
    try:
        main()
    finally:
        stop_all()
