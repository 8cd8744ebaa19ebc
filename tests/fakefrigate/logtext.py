"""The three service logs (frigate, go2rtc, nginx) as s6-log writes them, and the per-release way
/api/logs turns a log file into entries."""
import random
import time
from datetime import datetime
from typing import Dict, List

SERVICES = ("frigate", "go2rtc", "nginx")
CAMERA_IPS = {"front_door": "192.168.1.20", "driveway": "192.168.1.21", "back_yard": "192.168.1.22"}
SECRET_URL = "rtsp://admin:hunter2@192.168.1.22:554/stream1"
CLIENT_IP = "172.18.0.1"
BROWSER = "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0"
API_PATHS = ["/api/stats", "/api/config", "/api/review?limit=50&reviewed=0", "/api/front_door/latest.jpg?h=360",
             "/api/review/summary?timezone=Europe%2FRome", "/api/events?limit=20", "/api/version"]


def s6_stamp(epoch: float) -> str:
    nanos = int(round((epoch % 1) * 1e9)) % 1_000_000_000
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(epoch)) + f".{nanos:09d}"


def frigate_line(epoch: float, name: str, level: str, message: str) -> str:
    asctime = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(epoch))
    return f"{s6_stamp(epoch)}  [{asctime}] {name:<30} {level:<8}: {message}"


def shell_line(epoch: float, text: str) -> str:
    return f"{s6_stamp(epoch)}  {text}"


def go2rtc_line(epoch: float, level: str, text: str) -> str:
    clock = time.strftime("%H:%M:%S", time.localtime(epoch)) + f".{int((epoch % 1) * 1000):03d}"
    return f"{s6_stamp(epoch)}  {clock} {level} {text}"


def nginx_access_line(epoch: float, method: str, uri: str, status: int, size: int, agent: str) -> str:
    local = time.strftime("%d/%b/%Y:%H:%M:%S %z", time.localtime(epoch))
    return (f'{s6_stamp(epoch)}  {CLIENT_IP} - - [{local}] "{method} {uri} HTTP/1.1" {status} {size} '
            f'"-" "{agent}" "-"')


def nginx_error_line(epoch: float, level: str, text: str) -> str:
    return f"{s6_stamp(epoch)}  {time.strftime('%Y/%m/%d %H:%M:%S', time.localtime(epoch))} [{level}] 141#141: {text}"


GO2RTC_LEVELS = {"DEBUG": "DBG", "INFO": "INF", "WARNING": "WRN", "ERROR": "ERR"}
NGINX_LEVELS = {"DEBUG": "debug", "INFO": "info", "WARNING": "warn", "ERROR": "error"}


def formatted(service: str, epoch: float, level: str, logger: str, message: str) -> str:
    """One line of a service's log in that service's own format."""
    level = level.upper()
    if service == "go2rtc":
        return go2rtc_line(epoch, GO2RTC_LEVELS.get(level, level[:3]), message)
    if service == "nginx":
        return nginx_error_line(epoch, NGINX_LEVELS.get(level, level.lower()), message)
    return frigate_line(epoch, logger, level, message)


def in_time_order(lines: List[str]) -> List[str]:
    # Lines are generated topic by topic; the file holds them as written, by their s6 stamp.
    return sorted(lines, key=lambda line: line[:29])


class Logs:
    def __init__(self, now: float, seed: int, release_text: str):
        self.rng = random.Random(seed * 7919 + 11)
        self.files: Dict[str, List[str]] = {
            "frigate": in_time_order(self._frigate(now, release_text)),
            "go2rtc": in_time_order(self._go2rtc(now, release_text)),
            "nginx": in_time_order(self._nginx(now)),
        }

    def append(self, service: str, line: str):
        self.files[service].append(line)

    def _frigate(self, now: float, release: str) -> List[str]:
        boot = now - 3 * 3600
        lines = [shell_line(boot, "[INFO] Preparing Frigate..."),
                 shell_line(boot + 0.4, "[INFO] Starting Frigate..."),
                 frigate_line(boot + 2.1, "frigate.util.config", "INFO", "Checking if frigate config needs migration..."),
                 frigate_line(boot + 2.2, "frigate.app", "INFO", f"Starting Frigate ({release})"),
                 frigate_line(boot + 2.3, "frigate.app", "INFO", "Creating directory: /media/frigate/clips/cache"),
                 frigate_line(boot + 2.9, "peewee_migrate.logs", "INFO", "Starting migrations"),
                 frigate_line(boot + 3.0, "peewee_migrate.logs", "INFO", "There is nothing to migrate"),
                 frigate_line(boot + 3.4, "frigate.detectors.plugins.edgetpu_tfl", "INFO",
                              "Attempting to load TPU as usb"),
                 frigate_line(boot + 6.1, "frigate.detectors.plugins.edgetpu_tfl", "INFO", "TPU found")]
        for index, camera in enumerate(CAMERA_IPS):
            lines.append(frigate_line(boot + 6.5 + index * 0.1, "frigate.app", "INFO",
                                      f"Camera processor started for {camera}: {512 + index * 3}"))
            lines.append(frigate_line(boot + 6.8 + index * 0.1, "frigate.app", "INFO",
                                      f"Capture process started for {camera}: {530 + index * 3}"))
        lines.append(frigate_line(boot + 7.2, "frigate.api.fastapi_app", "INFO", "FastAPI started"))
        lines.extend(self._traceback(boot + 1800))
        t = boot + 60
        while t < now - 900:
            lines.append(self._routine_frigate(t))
            t += self.rng.uniform(15, 40)
        for k in range(3):
            lines.append(frigate_line(now - 1500 + k * 0.5, "frigate.record.maintainer", "WARNING",
                                      "Unable to keep up with recording segments in cache for driveway. "
                                      "Keeping the 5 most recent segments out of 6 and discarding the rest..."))
        lines.append(frigate_line(now - 420, "watchdog.back_yard", "ERROR",
                                  "Ffmpeg process crashed unexpectedly for back_yard."))
        lines.append(frigate_line(now - 419.9, "watchdog.back_yard", "ERROR",
                                  "The following ffmpeg logs include the last 100 lines prior to exit."))
        lines.append(frigate_line(now - 419.8, "ffmpeg.back_yard.detect", "ERROR",
                                  f"{SECRET_URL}: Connection timed out"))
        lines.append(frigate_line(now - 300, "frigate.video", "ERROR",
                                  "back_yard: Unable to read frames from ffmpeg process."))
        lines.append(frigate_line(now - 299.5, "frigate.video", "ERROR",
                                  "back_yard: ffmpeg process is not running. exiting capture thread..."))
        lines.append(frigate_line(now - 240, "frigate.output.birdseye", "WARNING",
                                  "Camera back_yard frames are not being received, skipping layout update"))
        lines.append(frigate_line(now - 90, "frigate.app", "INFO", "Capture process started for back_yard: 540"))
        lines.append(frigate_line(now - 45, "frigate.stats.util", "DEBUG", "Collected stats in 0.08 s"))
        return lines

    def _traceback(self, t: float) -> List[str]:
        stamp = s6_stamp(t)
        head = frigate_line(t, "frigate.api.fastapi_app", "ERROR", "Exception in ASGI application")
        return [head] + [f"{stamp}  {text}" for text in (
            "Traceback (most recent call last):",
            '  File "/opt/frigate/frigate/api/media.py", line 412, in recording_clip',
            "    raise FileNotFoundError(path)",
            "FileNotFoundError: /media/frigate/recordings/2024-06-11/10/back_yard/31.40.mp4")]

    def _routine_frigate(self, t: float) -> str:
        camera = self.rng.choice(list(CAMERA_IPS))
        pick = self.rng.random()
        if pick < 0.45:
            return frigate_line(t, "frigate.record.maintainer", "DEBUG",
                                f"Copied /media/frigate/recordings/{camera} segment in {self.rng.uniform(0.01, 0.2):.2f} s")
        if pick < 0.75:
            return frigate_line(t, "frigate.review.maintainer", "INFO",
                                f"{camera}: review segment ended with {self.rng.randint(1, 3)} detections")
        if pick < 0.9:
            return frigate_line(t, "frigate.events.maintainer", "INFO", f"{camera}: tracked object ended")
        if pick < 0.97:
            return frigate_line(t, "frigate.watchdog", "WARNING",
                                "Detection appears to be stuck. Restarting detection process...")
        return frigate_line(t, "frigate.comms.mqtt", "ERROR", "Unable to publish to MQTT: not connected")

    def _go2rtc(self, now: float, release: str) -> List[str]:
        boot = now - 3 * 3600
        version = "1.9.9" if release.startswith("0.16") else "1.9.2"
        lines = [shell_line(boot, "[INFO] Preparing new go2rtc config..."),
                 shell_line(boot + 1.2, "[INFO] Starting go2rtc..."),
                 go2rtc_line(boot + 1.4, "INF", f"go2rtc platform=linux/amd64 revision=a4885c2 version={version}"),
                 go2rtc_line(boot + 1.41, "INF", "config path=/dev/shm/go2rtc.yaml"),
                 go2rtc_line(boot + 1.42, "INF", "[rtsp] listen addr=:8554"),
                 go2rtc_line(boot + 1.43, "INF", "[api] listen addr=:1984"),
                 go2rtc_line(boot + 1.44, "INF", "[webrtc] listen addr=:8555/tcp")]
        t = boot + 30
        while t < now - 600:
            if self.rng.random() < 0.8:
                lines.append(shell_line(t, "[INFO] Starting go2rtc healthcheck service..."))
            else:
                camera = self.rng.choice(list(CAMERA_IPS))
                lines.append(go2rtc_line(t, "WRN", f'[rtsp] error="read tcp 172.18.0.2:34566->'
                                         f'{CAMERA_IPS[camera]}:554: i/o timeout" stream={camera}'))
            t += self.rng.uniform(60, 140)
        lines.append(go2rtc_line(now - 418, "ERR", f'[streams] error="dial tcp 192.168.1.22:554: i/o timeout" '
                                 f'url={SECRET_URL}'))
        lines.append(go2rtc_line(now - 200, "WRN", '[webrtc] error="webrtc: can\'t find candidate" stream=driveway'))
        lines.append(shell_line(now - 30, "[INFO] Starting go2rtc healthcheck service..."))
        return lines

    def _nginx(self, now: float) -> List[str]:
        boot = now - 3 * 3600
        lines = [shell_line(boot, "[INFO] Starting NGINX..."),
                 shell_line(boot + 0.5, "[INFO] Using default TLS certificate"),
                 nginx_error_line(boot + 1.0, "notice", "using the \"epoll\" event method")]
        t = boot + 20
        while t < now - 120:
            pick = self.rng.random()
            if pick < 0.93:
                uri = self.rng.choice(API_PATHS)
                lines.append(nginx_access_line(t, "GET", uri, 200, self.rng.randint(120, 40000), BROWSER))
            elif pick < 0.98:
                lines.append(nginx_access_line(t, "GET", "/api/config", 401, 179, BROWSER))
            else:
                lines.append(nginx_error_line(t, "error", f'*{self.rng.randint(10, 9999)} upstream timed out '
                             f'(110: Connection timed out) while reading response header from upstream, client: '
                             f'{CLIENT_IP}, server: , request: "GET /api/stats HTTP/1.1", upstream: '
                             f'"http://127.0.0.1:5001/stats", host: "192.168.1.10:8971"'))
            t += self.rng.uniform(5, 60)
        lines.append(nginx_error_line(now - 100, "warn", f'*8121 an upstream response is buffered to a temporary '
                                      f'file /dev/shm/nginx/proxy_temp/1/00/0000000001 while reading upstream, client: '
                                      f'{CLIENT_IP}, server: , request: "GET /api/logs/frigate HTTP/1.1"'))
        return lines


def entries(lines: List[str], service: str, grouped: bool) -> List[str]:
    """The processed list /api/logs slices: 0.14/0.15 merge lines sharing a prefix, 0.16 collapses repeats."""
    return _grouped(lines) if grouped else _deduplicated(lines, service)


def _clean(lines: List[str]):
    for raw in lines:
        line = raw.strip()
        if len(line) < 10:
            continue
        if "  " not in line:
            line = f"{datetime.now()}  {line}"
        yield line


def _grouped(lines: List[str]) -> List[str]:
    result, key_length, date_end, current_key, current = [], 0, 0, "", ""
    for line in _clean(lines):
        if date_end == 0:
            date_end = line.index("  ")
            key_length = date_end
        key = line[:key_length]
        if key == current_key:
            current += "\n" + line[date_end:].strip()
            continue
        if current:
            result.append(current)
        current_key, current = key, line
    result.append(current)
    return result


def _deduplicated(lines: List[str], service: str) -> List[str]:
    result, last_message, last_stamp, repeats = [], None, None, 0
    for line in _clean(lines):
        date_end = line.index("  ")
        stamp, message = line[:date_end], line[date_end:].strip()
        if service == "frigate":
            parts = message.split("]", 1)
            message = parts[1].strip() if len(parts) > 1 else message
        if message == last_message:
            repeats += 1
            continue
        if repeats:
            result.append(f"{last_stamp}  [LOGGING] Last message repeated {repeats} times")
            repeats = 0
        result.append(line)
        last_stamp, last_message = stamp, message
    if repeats:
        result.append(f"{last_stamp}  [LOGGING] Last message repeated {repeats} times")
    return result
