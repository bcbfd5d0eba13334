#!/usr/bin/python3
"""page_test.py: the browser page that `make web` builds, in headless Chromium, held to the
command-line programs: the listing and test texts to morvex's, a downloaded Hobeta file and .trd
image to what morvex and morvex-image write, a screen preview's pixels to morvex-view's PNG (and
that PNG to a rendering made here from the screen bytes), a BASIC preview to Fuse's listbasic;
morvex's own error texts for a damaged archive and a missing volume, and the salvage's findings
to morvex-scan --salvage; every kind of input (.zip, .gz, screens of every format, Hobeta files,
tapes, text, one disk image and a set over two), with screenshots of each at two window sizes
under ARTIFACT_DIR; no console message on load; every control in reach of the keyboard alone,
every picture named, every text at a contrast of 4.5:1 or more; a refusal of a very large file;
and no request beyond the page's own files.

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
PAGE_FILES = {"index.html", "page.js", "page.css", "morvex-core.js", "morvex-wasm.js"}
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
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        service = webdriver.ChromeService(executable_path=DRIVER) if hasattr(webdriver, "ChromeService") \
            else webdriver.chrome.service.Service(executable_path=DRIVER)
        cls.driver = webdriver.Chrome(options=options, service=service)
        cls.driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": cls.downloads})
        cls.driver.get("file://" + os.path.join(WEB, "index.html"))
        cls.wait_state({"idle"})
        cls.load_messages = cls.driver.get_log("browser")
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
        run("morvex-view", ["-f", "--border", "-o", "navidad.png", "NAVIDAD.$C"], self.cli)
        with open(os.path.join(self.cli, "navidad.png"), "rb") as f:
            png = base64.b64encode(f.read()).decode()
        self.driver.find_element(By.ID, "flash").click()  # FLASH off: the first phase stays
        result = self.driver.execute_async_script("""
            const [png, done] = arguments;
            const canvas = document.getElementById('screen');
            const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            const image = new Image();
            image.onload = () => {
              const canvas = document.createElement('canvas');
              canvas.width = image.width; canvas.height = image.height;
              const context = canvas.getContext('2d');
              context.drawImage(image, 0, 0);
              const file = context.getImageData(0, 0, image.width, image.height).data;
              let rgb = '';
              for (let y = 32; y < 224; ++y) {
                for (let x = 32; x < 288; ++x) {
                  const i = (y * image.width + x) * 4;
                  rgb += String.fromCharCode(file[i], file[i + 1], file[i + 2]);
                }
              }
              let differ = file.length !== shown.length ? -1 : 0;
              for (let i = 0; differ >= 0 && i < file.length; ++i) if (file[i] !== shown[i]) ++differ;
              done({width: image.width, height: image.height, differ, rgb: btoa(rgb),
                    corner: [file[0], file[1], file[2]]});
            };
            image.src = 'data:image/png;base64,' + png;""", png)
        self.assertEqual((result["width"], result["height"]), (320, 256))
        self.assertEqual(result["differ"], 0)
        self.assertEqual(result["corner"], [0xD7, 0xD7, 0xD7])  # the white border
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

    def test_6_plain_files_and_refusals(self):
        self.sample()
        note = os.path.join(self.work, "notes.txt")
        with open(note, "w") as f:
            f.write("no archive here\n")
        self.assertEqual(self.open([note]), "ready")
        self.assertIn("notes.txt: 1 text", self.text_of("status"))
        self.assertEqual(self.text_of("preview-text"), "no archive here\n")
        # An archive under another name is read as one, and says so.
        other = os.path.join(self.work, "other")
        os.makedirs(other, exist_ok=True)
        with open(os.path.join(other, "NOTE.txt"), "w") as f:
            f.write("an archive under another name\n" * 10)
        subprocess.run([os.path.join(BUILD, "morvex-pack"), "OTHER", "NOTE.txt"], cwd=other, check=True,
                       capture_output=True)
        renamed = os.path.join(other, "archive.bin")
        shutil.copy(os.path.join(other, "OTHER.$Z"), renamed)
        self.assertEqual(self.open([renamed]), "ready")
        self.assertIn("not named as a Kelpa archive", self.text_of("status"))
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

    def test_18_plain_disk_lists_its_catalogue_and_offers_its_files(self):
        # The disk morvex-image writes of the sample's entries holds no archive: plain files.
        disk = os.path.join(self.cli, "SAMPLE.trd")
        self.assertEqual(self.open([disk]), "ready")
        self.assertIn("13 files in its catalogue, no Kelpa archive", self.text_of("status"))
        rows = self.driver.find_elements(By.CSS_SELECTOR, "#entries tbody tr")
        self.assertEqual(len(rows), 13)
        with open(os.path.join(self.cli, "NAVIDAD.$C"), "rb") as f:
            navidad = f.read()
        self.driver.find_element(By.CSS_SELECTOR, '#entries button[aria-label="Save NAVIDAD.$C"]').click()
        self.assertEqual(self.downloaded("NAVIDAD.$C"), navidad)
        self.click_in_row("NAVIDAD  C", "Preview %s")
        self.assertFalse(self.driver.find_element(By.ID, "screen-view").get_attribute("hidden") is not None)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "#gallery li")), 1)
        # An archive opened after it shows the archive again.
        self.assertEqual(self.sample(), "ready")
        self.assertEqual(self.text_of("listing"), self.listing)
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.open([disk])
        self.driver.save_screenshot(os.path.join(ARTIFACTS, "web-disk-1200.png"))

    def test_19_teledisk_image_lists_as_its_trd(self):
        # The same disk as a TeleDisk image that libdsk's dsktrans writes: the same catalogue.
        dsktrans = shutil.which("dsktrans")
        if dsktrans is None:
            self.skipTest("dsktrans not found (Debian package libdsk-utils)")
        image = os.path.join(self.work, "SAMPLE.td0")
        subprocess.run([dsktrans, "-itype", "raw", "-format", "trdos640", os.path.join(self.cli, "SAMPLE.trd"),
                        "-otype", "tele", image], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertEqual(self.open([image]), "ready")
        self.assertIn("13 files in its catalogue, no Kelpa archive", self.text_of("status"))
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "#entries tbody tr")), 13)
        with open(os.path.join(self.cli, "NAVIDAD.$C"), "rb") as f:
            navidad = f.read()
        self.driver.find_element(By.CSS_SELECTOR, '#entries button[aria-label="Save NAVIDAD.$C"]').click()
        self.assertEqual(self.downloaded("NAVIDAD.$C"), navidad)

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

    # ---- Every kind of input, the look at two window sizes, keyboard and screen reader ----------

    def each_input(self):
        """Every kind of file the page takes, made here: (kind, paths, state it ends in)."""
        kinds = os.path.join(self.work, "kinds")
        if os.path.isdir(kinds):
            shutil.rmtree(kinds)
        os.mkdir(kinds)

        def write(name, data):
            path = os.path.join(kinds, name)
            with open(path, "wb") as f:
                f.write(data)
            return path
        volumes = []
        for path in SAMPLE:
            with open(path, "rb") as f:
                volumes.append(f.read())
        with open(os.path.join(self.cli, "NAVIDAD.$C"), "rb") as f:
            navidad = f.read()
        import gzip
        import zipfile
        archive = os.path.join(kinds, "sample.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            for path in SAMPLE:
                z.write(path, "games/" + os.path.basename(path))
        with open(os.path.join(SOURCE, "tests", "data", "zx", "tap-tmsim.tap"), "rb") as f:
            tape = f.read()
        tzx = b"ZXTape!\x1a\x01\x14"
        at = 0
        while at < len(tape):
            length = struct.unpack("<H", tape[at:at + 2])[0]
            tzx += b"\x10" + struct.pack("<H", 1000) + tape[at:at + 2 + length]
            at += 2 + length
        damaged = volumes[0][:40000]  # cut short: its Hobeta header no longer fits, a fatal error
        salvage = os.path.join(kinds, "salvage")
        os.mkdir(salvage)
        for name, data in (("SAMPLE.$Z0", bytes(damaged)), ("SAMPLE.$Z1", volumes[1])):
            with open(os.path.join(salvage, name), "wb") as f:
                f.write(data)
        return [
            ("archive", list(reversed(SAMPLE)), "ready"),
            ("zip", [archive], "ready"),
            ("gz", [write("navidad.scr.gz", gzip.compress(navidad[17:17 + 6912]))], "ready"),
            ("screen", [write("navidad.scr", navidad[17:17 + 6912])], "ready"),
            ("hobeta", [write("NAVIDAD.$C", navidad)], "ready"),
            ("tap", [write("tmsim.tap", tape)], "ready"),
            ("tzx", [write("tmsim.tzx", tzx)], "ready"),
            ("text", [write("readme.txt", b"A plain line of text.\n" * 40 + b"An accent: caf\xc3\xa9.\n")], "ready"),
            ("image", [write("sample.trd", trd_of(volumes))], "ready"),
            ("images", [write("disk1.trd", trd_of(volumes[:1])), write("disk2.trd", trd_of(volumes[1:]))], "ready"),
            ("salvage", [os.path.join(salvage, "SAMPLE.$Z1"), os.path.join(salvage, "SAMPLE.$Z0")], "fatal"),
        ]

    def test_12_every_kind_of_input_at_two_window_sizes(self):
        os.makedirs(ARTIFACTS, exist_ok=True)
        try:
            for width, height in ((1400, 1000), (420, 900)):
                self.driver.set_window_size(width, height)
                for kind, paths, state in self.each_input():
                    self.assertEqual(self.open(paths), state, kind + ": " + self.text_of("status"))
                    if kind in ("archive", "zip", "image", "images"):
                        self.assertEqual(self.text_of("listing"), self.listing, kind)
                    if kind not in ("archive", "zip", "image", "images", "salvage"):
                        preview = self.driver.find_element(By.CSS_SELECTOR, "#entries tbody button")
                        preview.click()
                        self.assertFalse(self.driver.find_element(By.ID, "preview").get_attribute("hidden") is not None, kind)
                    if kind == "text":
                        self.assertTrue(self.text_of("preview-text").endswith("An accent: caf\\xc3\\xa9.\n"))
                    # The whole page, as tall as it is (up to 4000 pixels).
                    tall = self.driver.execute_script("return document.documentElement.scrollHeight")
                    self.driver.set_window_size(width, min(4000, max(height, tall + 120)))
                    self.driver.save_screenshot(os.path.join(ARTIFACTS, "web-%s-%d.png" % (kind, width)))
                    self.driver.set_window_size(width, height)
        finally:
            self.driver.set_window_size(1200, 1400)

    def test_13_tapes_and_screens_show_what_they_hold(self):
        with open(os.path.join(SOURCE, "tests", "data", "zx", "tap-tmsim.tap"), "rb") as f:
            tape = f.read()
        path = os.path.join(self.work, "tmsim.tap")
        with open(path, "wb") as f:
            f.write(tape)
        listing, _ = run("morvex-view", ["-b", "1", path], self.work)
        self.assertEqual(self.open([path]), "ready")
        self.click_in_row(self.driver.find_element(By.CSS_SELECTOR, "#entries tbody td:nth-child(2)").text.ljust(8) + " B",
                          "Preview %s")
        self.assertEqual(self.text_of("preview-text"), listing)
        size = self.driver.execute_script("const c = document.getElementById('listing-picture'); return [c.width, c.height];")
        self.assertEqual(size[0], 256)
        self.assertGreater(size[1], 8)
        # Every screen format by its size: the picture's size with its border.
        for length, width, height in ((6912, 320, 256), (6976, 320, 256), (12288, 320, 256), (12289, 640, 512),
                                      (13824, 320, 256), (9216, 320, 256), (7680, 320, 256), (11136, 384, 304),
                                      (18432, 320, 256)):
            screen = os.path.join(self.work, "screen%d.scr" % length)
            with open(screen, "wb") as f:
                f.write(bytes([0x38]) * length)
            self.assertEqual(self.open([screen]), "ready")
            shown = self.driver.execute_script("const c = document.getElementById('screen'); return [c.width, c.height];")
            self.assertEqual(shown, [width, height], length)

    def test_14_salvage_reports_as_morvex_scan(self):
        kinds = {kind: paths for kind, paths, _ in self.each_input()}
        folder = os.path.dirname(kinds["salvage"][0])
        scan, _ = run("morvex-scan", ["--salvage", "."], folder)
        import re
        found = re.search(r"(\d+) recovered, (\d+) lost, (\d+) ranges skipped", scan)
        self.assertIsNotNone(found, scan)
        self.assertEqual(self.open(kinds["salvage"]), "fatal")
        self.assertTrue(self.driver.find_element(By.ID, "salvage").is_displayed())
        self.assertTrue(self.text_of("salvage-summary").startswith(
            "%s recovered, %s lost, %s skipped" % found.groups()), self.text_of("salvage-summary"))
        rows = self.driver.find_elements(By.CSS_SELECTOR, "#findings tbody tr")
        kinds_shown = [row.find_element(By.CSS_SELECTOR, "td").text for row in rows]
        self.assertEqual(kinds_shown.count("recovered"), int(found.group(1)))
        lost = re.search(r"lost (\S+) at", run("morvex-scan", ["--salvage", "-v", "."], folder)[0])
        if lost:
            self.assertIn(lost.group(1).split(".$")[0], " ".join(r.text for r in rows if "lost" in r.text))

    def test_15_no_message_on_load(self):
        self.assertEqual(self.load_messages, [])

    def test_16_keyboard_alone_reaches_every_control_and_previews(self):
        self.sample()
        self.driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0);")
        body = self.driver.find_element(By.TAG_NAME, "body")
        reached = []
        previewed = False
        from selenium.webdriver.common.action_chains import ActionChains
        for _ in range(200):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            label = self.driver.execute_script(
                "const e = document.activeElement; return e ? (e.getAttribute('aria-label') || e.id || e.textContent.trim()) : ''")
            reached.append(label)
            if not previewed and label == "Preview NAVIDAD  C":
                ActionChains(self.driver).send_keys(Keys.ENTER).perform()
                self.assertIn("NAVIDAD", self.text_of("preview-title"))
                previewed = True
        self.assertTrue(previewed)
        controls = self.driver.execute_script("""
            return [...document.querySelectorAll('button, input, select, summary, [tabindex="0"]')]
              .filter((e) => (e.checkVisibility ? e.checkVisibility() : e.offsetParent !== null) && !e.closest('[hidden]'))
              .map((e) => e.getAttribute('aria-label') || e.id || e.textContent.trim());""")
        missing = [c for c in controls if c not in reached]
        self.assertEqual(missing, [])
        # A thumbnail by the keyboard too.
        thumbnail = self.driver.find_element(By.CSS_SELECTOR, "#gallery button")
        thumbnail.send_keys(Keys.ENTER)
        self.assertIn("NAVIDAD", self.text_of("preview-title"))
        del body

    def test_17_pictures_are_named_and_text_stands_out(self):
        for kind, paths, _ in self.each_input():
            self.open(paths)
            for row in self.driver.find_elements(By.CSS_SELECTOR, "#entries tbody button")[:1]:
                row.click()
            unnamed = self.driver.execute_script("""
                return [...document.querySelectorAll('canvas, img')]
                  .filter((e) => e.getAttribute('aria-hidden') !== 'true' && !(e.getAttribute('aria-label') || e.alt))
                  .map((e) => e.id || e.outerHTML.slice(0, 60));""")
            self.assertEqual(unnamed, [], kind)
            # Contrast of every text against what is behind it (WCAG's relative luminance).
            poor = self.driver.execute_script("""
                const parse = (c) => (c.match(/[0-9.]+/g) || []).map(Number);
                const lum = ([r, g, b]) => {
                  const f = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
                  return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
                };
                const behind = (e) => {
                  for (; e; e = e.parentElement) {
                    const c = parse(getComputedStyle(e).backgroundColor);
                    if (c.length === 3 || (c.length === 4 && c[3] > 0)) return c.slice(0, 3);
                  }
                  return [255, 255, 255];
                };
                const out = [];
                const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
                for (let node = walker.nextNode(); node; node = walker.nextNode()) {
                  const e = node.parentElement;
                  if (!node.textContent.trim() || e.offsetParent === null && getComputedStyle(e).position !== 'fixed') continue;
                  if (e.closest('[hidden]') || e.closest('option')) continue;
                  const a = lum(parse(getComputedStyle(e).color).slice(0, 3));
                  const b = lum(behind(e));
                  const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
                  if (ratio < 4.5) out.push(e.tagName + ' "' + node.textContent.trim().slice(0, 30) + '" ' + ratio.toFixed(2));
                }
                return out;""")
            self.assertEqual(poor, [], kind)



if __name__ == "__main__":
    unittest.main(verbosity=2)
