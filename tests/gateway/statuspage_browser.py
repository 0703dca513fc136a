#!/usr/bin/env python3
"""The gateway's status page in Chromium through Selenium.

Opens the page through a chromedriver that the calling test started (and
stops), waits until every module's row is up, stops a simulator by its
process id and times how long the page, refreshing itself, takes to show
that simulator's modules down while the others stay up; then reads the
browser's console. Prints one JSON object and exits 0, or prints why and
exits 1.

statuspage_browser.py --driver URL --page URL --modules N --kill PID --line NAME
"""
import argparse
import json
import os
import signal
import sys
import time

from selenium import webdriver


def rows(driver):
    """Each module row's id and whether its class says up, read in one go:
    the page's script replaces the rows at each refresh."""
    pairs = driver.execute_script(
        "return Array.from(document.querySelectorAll('#modules tbody tr.module'))"
        ".map(function (r) { return [r.id, r.classList.contains('up')]; });")
    return {name: up for name, up in pairs}


def wait_for(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--modules", type=int, required=True)
    parser.add_argument("--kill", type=int, required=True)
    parser.add_argument("--line", required=True)
    parser.add_argument("--within", type=float, default=30.0)
    args = parser.parse_args()

    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    # As root (these machines run the tests as root) Chromium needs --no-sandbox.
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Remote(command_executor=args.driver, options=options)
    try:
        driver.get(args.page)
        shown = wait_for(lambda: len(rows(driver)) == args.modules and all(rows(driver).values()),
                         20)
        if not shown:
            print("not every module was shown up: %s" % rows(driver))
            return 1
        title = driver.title
        loaded_at = driver.execute_script("return performance.timeOrigin")

        os.kill(args.kill, signal.SIGTERM)
        killed = time.monotonic()
        prefix = "module-%s-" % args.line

        def line_down():
            now = rows(driver)
            mine = [up for name, up in now.items() if name.startswith(prefix)]
            return mine and not any(mine)

        if not wait_for(line_down, args.within):
            print("the killed line's modules were not shown down: %s" % rows(driver))
            return 1
        down_after = time.monotonic() - killed
        after = rows(driver)
        others_up = all(up for name, up in after.items() if not name.startswith(prefix))
        # The page refreshed itself: it was never loaded again.
        same_page = driver.execute_script("return performance.timeOrigin") == loaded_at
        line_cell = driver.execute_script(
            "var c = document.querySelector('#line-' + arguments[0] + ' td.state');"
            "return c ? c.textContent : '';", args.line)
        severe = [entry for entry in driver.get_log("browser") if entry.get("level") == "SEVERE"]
        print(json.dumps({
            "title": title,
            "modules": sorted(after.keys()),
            "down_after_s": round(down_after, 3),
            "others_up": others_up,
            "same_page": same_page,
            "line_state": line_cell,
            "severe": severe,
        }))
        return 0
    finally:
        driver.quit()


if __name__ == "__main__":
    sys.exit(main())
