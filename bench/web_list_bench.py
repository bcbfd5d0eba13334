#!/usr/bin/python3
"""web_list_bench.py: how long the browser page takes to list an archive of ten volumes, in
headless Chromium: the listing run alone (morvex -v in the page's core) and the whole opening
(reading the files, listing, testing and extracting every entry, and showing the results).
Goal: the listing under 100 ms. A measurement, never a test.

Usage: bench/web_list_bench.py [BUILD_DIR [WEB_DIR [RUNS]]]   (defaults build/default build/web 9)
The archive is packed by BUILD_DIR's morvex-pack from incompressible files, ten entries of
60000 bytes, stored: 600220 stream bytes over ten volumes."""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/default")
web = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/web")
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 9

work = tempfile.mkdtemp()
try:
    generator = random.Random(10)
    names = []
    for i in range(10):
        name = "FILE%d.bin" % i
        with open(os.path.join(work, name), "wb") as f:
            f.write(bytes(generator.getrandbits(8) for _ in range(60000)))
        names.append(name)
    subprocess.run([os.path.join(build, "morvex-pack"), "TEN"] + names, cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    volumes = sorted(os.path.join(work, n) for n in os.listdir(work) if n.startswith("TEN.$Z"))
    print("archive: %d volumes, %d bytes" % (len(volumes), sum(os.path.getsize(v) for v in volumes)))

    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    driver = webdriver.Chrome(options=options,
                              service=Service(executable_path=shutil.which("chromedriver")))
    try:
        driver.get("file://" + os.path.join(web, "index.html"))
        listing, opening = [], []
        for run in range(runs + 1):
            while driver.execute_script("return document.body.dataset.state") not in ("idle", "ready", "fatal"):
                time.sleep(0.02)
            driver.execute_script("document.body.dataset.state = 'waiting'")
            picker = driver.find_element(By.ID, "files")
            driver.execute_script("arguments[0].value = ''", picker)
            picker.send_keys("\n".join(reversed(volumes)))
            while driver.execute_script("return document.body.dataset.state") not in ("ready", "fatal"):
                time.sleep(0.02)
            if run == 0:
                continue  # the first run warms the core up
            listing.append(float(driver.execute_script("return document.body.dataset.listMilliseconds")))
            opening.append(float(driver.execute_script("return document.body.dataset.openMilliseconds")))
        print("list (morvex -v in the page): median %.1f ms, min %.1f ms over %d runs" %
              (statistics.median(listing), min(listing), runs))
        print("open (read, list, test, extract, show): median %.1f ms, min %.1f ms" %
              (statistics.median(opening), min(opening)))
    finally:
        driver.quit()
finally:
    shutil.rmtree(work, ignore_errors=True)
