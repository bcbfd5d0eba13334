#!/usr/bin/python3
"""page_test.py: the browser page that `make web` builds, in headless Chromium, held to the
command-line programs: the listing and test texts to morvex's, a downloaded Hobeta file and .trd
image to what morvex and morvex-image write, a screen preview's pixels to morvex-view's PNG (and
that PNG to a rendering made here from the screen bytes), a BASIC preview to Fuse's listbasic;
morvex's own error texts for a damaged archive and a missing volume; refusals of a file that is no
archive and of a very large one; and no request beyond the page's own files.

Usage: page_test.py WEB_DIR BUILD_DIR SOURCE_DIR ARTIFACT_DIR
Exits 77 (skipped) when Chromium, its driver or Selenium is missing."""
import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

SKIP = 77
try:
    from selenium import webdriver
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(SKIP)

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver") or ("/usr/bin/chromedriver" if os.path.exists("/usr/bin/chromedriver") else None)
if CHROMIUM is None or DRIVER is None:
    print("skipped: chromium or chromium-driver is not installed")
    sys.exit(SKIP)

WEB, BUILD, SOURCE, ARTIFACTS = (os.path.abspath(p) for p in sys.argv[1:5])
del sys.argv[1:5]
if not os.path.exists(os.path.join(WEB, "morvex-core.js")):
    print("skipped: the page is not built in %s (make web)" % WEB)
    sys.exit(SKIP)
PAGE_FILES = {"index.html", "page.js", "page.css", "morvex-core.js"}
SAMPLE = [os.path.join(SOURCE, "examples", "SAMPLE.$Z" + d) for d in "01"]


def run(program, args, cwd):
    result = subprocess.run([os.path.join(BUILD, program)] + args, cwd=cwd, capture_output=True)
    return result.stdout.decode("latin-1"), result.returncode


def screen_rgb(screen):
    """The picture of 6912 screen bytes in the first FLASH phase, as RGB rows, worked out here:
    line y of the picture lies at third y/64, pixel line y%8, character row (y/8)%8."""
    out = bytearray()
    for y in range(192):
        base = (y // 64) * 2048 + (y % 8) * 256 + ((y // 8) % 8) * 32
        for x in range(256):
            attr = screen[6144 + (y // 8) * 32 + x // 8]
            ink = screen[base + x // 8] & (0x80 >> (x % 8))
            colour = (attr & 7) if ink else ((attr >> 3) & 7)
            level = 0xFF if attr & 0x40 else 0xD7
            out += bytes([level if colour & 2 else 0, level if colour & 4 else 0, level if colour & 1 else 0])
    return bytes(out)


def tape_of(hobeta):
    """A tape file of the BASIC program in a Hobeta file, for listbasic."""
    start, length = struct.unpack("<HH", hobeta[9:13])
    total, program = max(start, length), min(start, length)
    data = hobeta[17:17 + total]
    auto = 32768
    if hobeta[17 + total:19 + total] == b"\x80\xaa":
        auto = struct.unpack("<H", hobeta[19 + total:21 + total])[0]

    def block(flag, body):
        check = flag
        for byte in body:
            check ^= byte
        return struct.pack("<H", len(body) + 2) + bytes([flag]) + body + bytes([check])
    header = b"\x00TEST      " + struct.pack("<HHH", len(data), auto, program)
    return block(0, header) + block(0xFF, data)


def trd_of(hobeta_files):
    """A .trd disk image holding Hobeta files as they are (archive volumes stay volumes): the
    catalogue in sectors 0 to 7 of track 0, the disk's sector 8, the files from track 1 on."""
    image = bytearray(655360)
    sector = 16  # logical sector 16: track 1, sector 0
    for number, data in enumerate(hobeta_files):
        count = data[14]
        entry = data[0:13] + bytes([count, sector % 16, sector // 16])
        image[number * 16:number * 16 + 16] = entry
        image[sector * 256:(sector + count) * 256] = data[17:17 + count * 256]
        sector += count
    info = 8 * 256
    image[info + 0xE1] = sector % 16
    image[info + 0xE2] = sector // 16
    image[info + 0xE3] = 0x16
    image[info + 0xE4] = len(hobeta_files)
    image[info + 0xE5:info + 0xE7] = struct.pack("<H", 2560 - sector)
    image[info + 0xE7] = 0x10
    image[info + 0xEA:info + 0xF3] = b" " * 9
    image[info + 0xF5:info + 0xFD] = b"VOLUMES "
    return bytes(image)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.downloads = os.path.join(cls.work, "downloads")
        os.mkdir(cls.downloads)
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--window-size=1200,1400", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync", "--disable-default-apps"):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        service = webdriver.ChromeService(executable_path=DRIVER) if hasattr(webdriver, "ChromeService") \
            else webdriver.chrome.service.Service(executable_path=DRIVER)
        cls.driver = webdriver.Chrome(options=options, service=service)
        cls.driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": cls.downloads})
        cls.driver.get("file://" + os.path.join(WEB, "index.html"))
        cls.wait_state({"idle"})
        # The command line's results for the same archive, in a folder of their own.
        cls.cli = os.path.join(cls.work, "cli")
        os.mkdir(cls.cli)
        for volume in SAMPLE:
            shutil.copy(volume, cls.cli)
        cls.listing, _ = run("morvex", ["-v", "SAMPLE"], cls.cli)
        cls.test_text, _ = run("morvex", ["-t", "SAMPLE"], cls.cli)
        run("morvex", ["SAMPLE"], cls.cli)
        run("morvex-image", ["SAMPLE.trd", "SAMPLE"], cls.cli)
        run("morvex-image", ["SAMPLE.scl", "SAMPLE"], cls.cli)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def wait_state(cls, states, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            state = cls.driver.execute_script("return document.body.dataset.state || ''")
            if state in states:
                return state
            time.sleep(0.05)
        raise AssertionError("page never reached %s (status: %s)" % (
            states, cls.driver.find_element(By.ID, "status").text))

    def open(self, paths, states=("ready", "fatal")):
        self.driver.execute_script("document.body.dataset.state = 'waiting'")
        picker = self.driver.find_element(By.ID, "files")
        self.driver.execute_script("arguments[0].value = ''", picker)
        picker.send_keys("\n".join(paths))
        return self.wait_state(set(states))

    def text_of(self, element_id):
        return self.driver.execute_script("return document.getElementById(arguments[0]).textContent", element_id)

    def click_in_row(self, name, label):
        button = self.driver.find_element(By.CSS_SELECTOR, '#entries button[aria-label="%s"]' % (label % name))
        button.click()

    def downloaded(self, name, timeout=10):
        path = os.path.join(self.downloads, name)
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
                with open(path, "rb") as f:
                    data = f.read()
                os.remove(path)
                return data
            time.sleep(0.05)
        raise AssertionError("no download named " + name + ": " + str(os.listdir(self.downloads)))

    def sample(self):
        return self.open(list(reversed(SAMPLE)))  # the volumes in reverse order

    def test_1_listing_and_test_texts_equal_morvex(self):
        self.assertEqual(self.sample(), "ready")
        self.assertEqual(self.text_of("listing"), self.listing)
        self.assertEqual(self.text_of("test"), self.test_text)
        rows = self.driver.find_elements(By.CSS_SELECTOR, "#entries tbody tr")
        self.assertEqual(len(rows), 13)
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.driver.save_screenshot(os.path.join(ARTIFACTS, "web-page.png"))

    def test_2_downloads_equal_what_the_programs_write(self):
        self.sample()
        with open(os.path.join(self.cli, "NAVIDAD.$C"), "rb") as f:
            navidad = f.read()
        self.driver.find_element(By.CSS_SELECTOR, '#entries button[aria-label="Save NAVIDAD.$C"]').click()
        self.assertEqual(self.downloaded("NAVIDAD.$C"), navidad)
        self.driver.find_element(By.ID, "save-trd").click()
        with open(os.path.join(self.cli, "SAMPLE.trd"), "rb") as f:
            self.assertEqual(self.downloaded("SAMPLE.trd"), f.read())
        self.driver.find_element(By.ID, "save-scl").click()
        with open(os.path.join(self.cli, "SAMPLE.scl"), "rb") as f:
            self.assertEqual(self.downloaded("SAMPLE.scl"), f.read())
        self.click_in_row("NAVIDAD  C", "Save the raw data of %s")
        self.assertEqual(self.downloaded("NAVIDAD.C"), navidad[17:17 + 6912])

    def test_3_screen_preview_equals_morvex_view_png(self):
        self.sample()
        self.click_in_row("NAVIDAD  C", "Preview %s")
        run("morvex-view", ["-f", "-o", "navidad.png", "NAVIDAD.$C"], self.cli)
        with open(os.path.join(self.cli, "navidad.png"), "rb") as f:
            png = base64.b64encode(f.read()).decode()
        self.driver.find_element(By.ID, "flash").click()  # FLASH off: the first phase stays
        result = self.driver.execute_async_script("""
            const [png, done] = arguments;
            const shown = document.getElementById('screen').getContext('2d').getImageData(0, 0, 256, 192).data;
            const image = new Image();
            image.onload = () => {
              const canvas = document.createElement('canvas');
              canvas.width = image.width; canvas.height = image.height;
              const context = canvas.getContext('2d');
              context.drawImage(image, 0, 0);
              const file = context.getImageData(0, 0, image.width, image.height).data;
              let rgb = '';
              for (let i = 0; i < file.length; i += 4) rgb += String.fromCharCode(file[i], file[i + 1], file[i + 2]);
              let differ = file.length !== shown.length ? -1 : 0;
              for (let i = 0; differ >= 0 && i < file.length; ++i) if (file[i] !== shown[i]) ++differ;
              done({width: image.width, height: image.height, differ, rgb: btoa(rgb)});
            };
            image.src = 'data:image/png;base64,' + png;""", png)
        self.assertEqual((result["width"], result["height"]), (256, 192))
        self.assertEqual(result["differ"], 0)
        with open(os.path.join(self.cli, "NAVIDAD.$C"), "rb") as f:
            screen = f.read()[17:17 + 6912]
        self.assertEqual(base64.b64decode(result["rgb"]), screen_rgb(screen))
        self.driver.find_element(By.ID, "flash").click()

    def test_4_basic_preview_equals_listbasic(self):
        listbasic = shutil.which("listbasic")
        if listbasic is None:
            self.skipTest("listbasic (fuse-emulator-utils) is not installed")
        self.sample()
        for name, hobeta in (("COME3    B", "COME3.$B"), ("EDITOR2  B", "EDITOR2.$B")):
            self.click_in_row(name, "Preview %s")
            lines = self.text_of("preview-text").split("\n")
            self.assertTrue(lines[0].startswith("Autostart: LINE "))
            with open(os.path.join(self.cli, hobeta), "rb") as f:
                tape = tape_of(f.read())
            with open(os.path.join(self.work, "program.tap"), "wb") as f:
                f.write(tape)
            fuse = subprocess.run([listbasic, os.path.join(self.work, "program.tap")], capture_output=True)
            self.assertEqual(lines[1:], fuse.stdout.decode("latin-1").split("\n"))

    def test_5_damaged_archive_and_missing_volume_show_morvex_errors(self):
        damaged = os.path.join(self.work, "damaged")
        os.mkdir(damaged)
        with open(SAMPLE[1], "rb") as f:
            second = bytearray(f.read())
        second[3] ^= 0xFF  # the header's checksum no longer matches
        shutil.copy(SAMPLE[0], damaged)
        with open(os.path.join(damaged, "SAMPLE.$Z1"), "wb") as f:
            f.write(second)
        missing = os.path.join(self.work, "missing")
        os.mkdir(missing)
        shutil.copy(SAMPLE[0], missing)
        for folder, paths in ((damaged, [os.path.join(damaged, "SAMPLE.$Z1"), os.path.join(damaged, "SAMPLE.$Z0")]),
                              (missing, [os.path.join(missing, "SAMPLE.$Z0")])):
            listing, status = run("morvex", ["-v", "SAMPLE"], folder)
            self.assertNotEqual(status, 0)
            self.assertEqual(self.open(paths), "fatal")
            self.assertEqual(self.text_of("listing"), listing)
            self.assertEqual(self.text_of("fatal"), listing[listing.rindex("\nError: ") + 1:].rstrip())

    def test_6_refusals_keep_what_was_shown(self):
        self.sample()
        note = os.path.join(self.work, "notes.txt")
        with open(note, "w") as f:
            f.write("no archive here\n")
        self.assertEqual(self.open([note]), "fatal")
        self.assertIn("not named as a Kelpa archive", self.text_of("status"))
        self.assertIn("Error: invalid Hobeta file notes.txt.$Z", self.text_of("fatal"))
        self.sample()
        huge = os.path.join(self.work, "HUGE.$Z")
        with open(huge, "wb") as f:
            f.truncate(50 * 1024 * 1024)
        self.assertEqual(self.open([huge], ("refused",)), "refused")
        self.assertIn("too large", self.text_of("status"))
        self.assertEqual(self.text_of("listing"), self.listing)

    def test_7_keyboard_sorts_the_table(self):
        self.sample()
        heading = self.driver.find_element(By.CSS_SELECTOR, 'th[data-key="length"] button')
        heading.send_keys(Keys.ENTER)
        first = self.driver.find_element(By.CSS_SELECTOR, "#entries tbody tr td:nth-child(4)").text
        self.assertEqual(first, "256")
        heading.send_keys(Keys.ENTER)
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, 'th[data-key="length"]').get_attribute("aria-sort"),
                         "descending")
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, "#entries tbody tr td:nth-child(4)").text, "35149")

    def test_9_disk_image_with_the_volumes_lists_as_morvex(self):
        volumes = []
        for path in SAMPLE:
            with open(path, "rb") as f:
                volumes.append(f.read())
        image = os.path.join(self.work, "volumes.trd")
        with open(image, "wb") as f:
            f.write(trd_of(volumes))
        self.assertEqual(self.open([image]), "ready")
        self.assertEqual(self.text_of("listing"), self.listing)
        self.assertEqual(self.text_of("test"), self.test_text)
        self.assertFalse(self.driver.find_element(By.ID, "archive-choice").is_displayed())
        # A second archive on the same image: the page offers both.
        small = os.path.join(self.work, "small")
        os.mkdir(small)
        with open(os.path.join(small, "NOTE.txt"), "w") as f:
            f.write("a small archive of one entry\n" * 20)
        subprocess.run([os.path.join(BUILD, "morvex-pack"), "SMALL", "NOTE.txt"], cwd=small, check=True,
                       capture_output=True)
        with open(os.path.join(small, "SMALL.$Z"), "rb") as f:
            volumes.append(f.read())
        listing, _ = run("morvex", ["-v", "SMALL"], small)
        with open(image, "wb") as f:
            f.write(trd_of(volumes))
        self.assertEqual(self.open([image]), "ready")
        self.assertEqual(self.text_of("listing"), self.listing)
        choice = self.driver.find_element(By.CSS_SELECTOR, "#archive-choice select")
        self.assertEqual([o.text for o in choice.find_elements(By.TAG_NAME, "option")], ["1: SAMPLE", "2: SMALL"])
        self.driver.execute_script("document.body.dataset.state = 'waiting'")
        choice.send_keys(Keys.DOWN)
        self.wait_state({"ready"})
        self.assertEqual(self.text_of("listing"), listing)

    def test_10_damaged_archives_match_morvex_and_never_hang(self):
        import random
        generator = random.Random(16)
        with open(SAMPLE[0], "rb") as f:
            first = f.read()
        with open(SAMPLE[1], "rb") as f:
            second = f.read()
        variants = []
        for cut in (17, 300, 40000, len(second) - 256):
            variants.append((first, second[:cut]))
        for _ in range(8):
            damaged = bytearray(second)
            for _ in range(generator.randint(1, 40)):
                damaged[generator.randrange(17 + 22, len(damaged))] = generator.randrange(256)
            variants.append((first, bytes(damaged)))
        for number, (zero, one) in enumerate(variants):
            folder = os.path.join(self.work, "variant%d" % number)
            os.mkdir(folder)
            for name, data in (("SAMPLE.$Z0", zero), ("SAMPLE.$Z1", one)):
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
            listing, _ = run("morvex", ["-v", "SAMPLE"], folder)
            test, _ = run("morvex", ["-t", "SAMPLE"], folder)
            self.open([os.path.join(folder, "SAMPLE.$Z1"), os.path.join(folder, "SAMPLE.$Z0")])
            self.assertEqual(self.text_of("listing"), listing, "variant %d" % number)
            self.assertEqual(self.text_of("test"), test, "variant %d" % number)

    def test_11_dropped_volumes_open_like_chosen_ones(self):
        volumes = []
        for path in reversed(SAMPLE):
            with open(path, "rb") as f:
                volumes.append([os.path.basename(path), base64.b64encode(f.read()).decode()])
        self.driver.execute_script("document.body.dataset.state = 'waiting'")
        self.driver.execute_script("""
            const transfer = new DataTransfer();
            for (const [name, data] of arguments[0]) {
              const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
              transfer.items.add(new File([bytes], name));
            }
            const zone = document.getElementById('drop');
            zone.dispatchEvent(new DragEvent('dragover', {dataTransfer: transfer, bubbles: true, cancelable: true}));
            zone.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));""",
                                   volumes)
        self.assertEqual(self.wait_state({"ready", "fatal"}), "ready")
        self.assertEqual(self.text_of("listing"), self.listing)

    def test_12_plain_disk_lists_its_catalogue_and_offers_its_files(self):
        # The disk morvex-image writes of the sample's entries holds no archive: plain files.
        disk = os.path.join(self.cli, "SAMPLE.trd")
        self.assertEqual(self.open([disk]), "ready")
        self.assertTrue(self.driver.find_element(By.ID, "disk").is_displayed())
        self.assertFalse(self.driver.find_element(By.ID, "result").is_displayed())
        rows = self.driver.find_elements(By.CSS_SELECTOR, "#disk-files tbody tr")
        self.assertEqual(len(rows), 13)
        with open(os.path.join(self.cli, "NAVIDAD.$C"), "rb") as f:
            navidad = f.read()
        self.driver.find_element(By.CSS_SELECTOR, '#disk-files button[aria-label="Save NAVIDAD.$C"]').click()
        self.assertEqual(self.downloaded("NAVIDAD.$C"), navidad)
        # An archive opened after it shows the archive again.
        self.assertEqual(self.sample(), "ready")
        self.assertFalse(self.driver.find_element(By.ID, "disk").is_displayed())

    def test_8_no_request_beyond_the_pages_own_files(self):
        self.sample()
        self.click_in_row("NAVIDAD  C", "Preview %s")
        requests = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                requests.append(message["params"]["request"]["url"])
        self.assertIn("index.html", {os.path.basename(url) for url in requests})
        for url in requests:
            if url.startswith("blob:") or url.startswith("data:"):
                continue
            self.assertTrue(url.startswith("file://"), url)
            self.assertIn(os.path.basename(url), PAGE_FILES, url)
        # The page's own policy stops any request that a script might still try.
        violations = self.driver.execute_async_script("""
            const done = arguments[0];
            const seen = [];
            document.addEventListener('securitypolicyviolation', (e) => seen.push(e.violatedDirective));
            fetch('http://127.0.0.1:9/').catch(() => {});
            new Image().src = 'http://127.0.0.1:9/picture.png';
            setTimeout(() => done(seen.sort()), 500);""")
        self.assertEqual(violations, ["connect-src", "img-src"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
