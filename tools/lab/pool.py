"""Sessions on every core, with a line of progress now and then: sessions done, the rate and the
time left at that rate."""
import os
import time
from concurrent.futures import ThreadPoolExecutor, as_completed


class Progress:
    def __init__(self, total, label, every_seconds=5.0):
        self.total, self.label, self.every = total, label, every_seconds
        self.done = 0
        self.began = time.monotonic()
        self.shown = self.began

    def step(self, count=1):
        self.done += count
        now = time.monotonic()
        if now - self.shown >= self.every or self.done == self.total:
            self.shown = now
            print(self.line(), flush=True)

    def line(self):
        elapsed = max(time.monotonic() - self.began, 1e-6)
        rate = self.done / elapsed
        left = (self.total - self.done) / rate if rate > 0 else float("inf")
        left_text = f"{left:.0f} s left" if left != float("inf") else "time left unknown"
        return (f"{self.label}: {self.done}/{self.total} sessions, {rate:.1f} a second, "
                f"{elapsed:.0f} s so far, {left_text}")


def run_all(tasks, jobs=None, label="sessions", on_result=None):
    """Runs each task (a function without arguments) on a pool of `jobs` threads (each runs one
    program at a time, so the cores do the work); calls on_result with every result as it comes,
    in the order they finish, and returns them all."""
    progress = Progress(len(tasks), label)
    results = []
    with ThreadPoolExecutor(max_workers=jobs or os.cpu_count() or 1) as pool:
        for future in as_completed([pool.submit(task) for task in tasks]):
            result = future.result()
            results.append(result)
            if on_result:
                on_result(result)
            progress.step()
    return results
