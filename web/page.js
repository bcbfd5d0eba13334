// page.js: what the page does: takes the files picked or dropped, lays them out as morvex would
// find them, has the core (morvex-core.js) list, test and extract the archive, and shows the
// results: the listing and test texts, a sortable table of the entries, previews of screens,
// BASIC programs and other files, and downloads. Everything stays in this page: no request is
// ever made.
'use strict';

(function () {
  const kLargestInput = 1 << 20;  // a .trd image is 640 KB; no volume or image is larger than 1 MB
  const kFlashMilliseconds = 320; // FLASH swaps every 16 frames of 50 Hz
  const kScreenBytes = 6912;
  const kHobetaHeader = 17;
  const kPreviewKinds = ['screen', 'BASIC listing', 'text', 'hex dump'];

  const $ = (id) => document.getElementById(id);
  let core = null;
  let coreReady = null;
  const shown = {entries: [], label: '', base: '', sortKey: 'index', sortDirection: 1,
                 flashTimer: 0, screen: null, screenName: ''};

  function loadCore() {
    core = null;
    coreReady = MorvexCore().then((module) => { core = module; return module; });
    return coreReady;
  }

  function setStatus(text, state) {
    $('status').textContent = text;
    document.body.dataset.state = state;
  }

  // Byte-faithful text: morvex prints single bytes, shown as they are.
  const latin1 = new TextDecoder('latin1');

  function heapBytes(pointer, size) { return core.HEAPU8.slice(pointer, pointer + size); }

  function withBytes(bytes, action) {
    const pointer = core._malloc(bytes.length + 1);
    core.HEAPU8.set(bytes, pointer);
    core.HEAPU8[pointer + bytes.length] = 0;
    try { return action(pointer, bytes.length); } finally { core._free(pointer); }
  }

  function withString(text, action) {
    return withBytes(new TextEncoder().encode(text), (pointer) => action(pointer));
  }

  function runMorvex(option, archive) {
    const status = withString(option, (o) => withString(archive, (a) => core._page_run(o, a)));
    const console = latin1.decode(heapBytes(core._page_console(), core._page_console_size()));
    return {status, console};
  }

  // ---- Which files make which archive -------------------------------------------------------

  const kVolumeName = /^(.*)\.\$z([0-9]?)$/i;
  const kImageName = /\.(trd|scl)$/i;

  // The files as morvex's folder: [{name, bytes}], the archive name to hand morvex, and a note.
  function planArchive(files) {
    const images = files.filter((file) => kImageName.test(file.name));
    if (images.length > 0) {
      if (files.length > 1) return {error: 'Open a disk image on its own.'};
      return planImage(files[0]);
    }
    if (files.length === 1 && !kVolumeName.test(files[0].name)) {
      return {inputs: [{name: files[0].name + '.$Z', bytes: files[0].bytes}],
              archive: files[0].name + '.$Z', base: files[0].name,
              note: files[0].name + ' is not named as a Kelpa archive (NAME.$Z or NAME.$Z0 to ' +
                    'NAME.$Z9); it was read as a single archive.'};
    }
    let base = null;
    let single = null;
    const volumes = new Map();
    for (const file of files) {
      const match = kVolumeName.exec(file.name);
      if (!match) return {error: file.name + ' is not a Kelpa archive volume (NAME.$Z0 to NAME.$Z9).'};
      if (base === null) base = match[1];
      if (match[1].toUpperCase() !== base.toUpperCase()) {
        return {error: 'These are not the volumes of one archive: ' +
                       files.map((f) => f.name).join(', ') + '.'};
      }
      if (match[2] === '') {
        single = file;
      } else {
        if (volumes.has(match[2])) return {error: 'Volume ' + match[2] + ' is given twice.'};
        volumes.set(match[2], file);
      }
    }
    if (single !== null) {
      if (files.length > 1) return {error: base + '.$Z is a whole archive; open it on its own.'};
      return {inputs: [{name: base + '.$Z', bytes: single.bytes}], archive: base + '.$Z', base};
    }
    const digits = [...volumes.keys()].sort();
    const inputs = digits.map((digit) => ({name: base + '.$Z' + digit, bytes: volumes.get(digit).bytes}));
    // From the first volume given: morvex reads a set from volume 0 and names what is missing.
    return {inputs, archive: base + '.$Z' + digits[0], base};
  }

  function planImage(file) {
    const scl = /\.scl$/i.test(file.name);
    const count = withBytes(file.bytes, (pointer, size) => core._page_open_image(pointer, size, scl ? 1 : 0));
    if (count < 0) {
      return {error: file.name + ' is not a readable ' + (scl ? '.scl container' : '.trd image') +
                     ': ' + core.UTF8ToString(core._page_image_error()) + '.'};
    }
    if (count === 0) return {error: 'There is no Kelpa archive on ' + file.name + '.'};
    const archives = [];
    for (let i = 0; i < count; ++i) archives.push(core.UTF8ToString(core._page_image_archive(i)));
    const inputs = [];
    for (let i = 0; i < core._page_output_count(); ++i) {
      inputs.push({name: core.UTF8ToString(core._page_output_name(i)),
                   bytes: heapBytes(core._page_output_data(i), core._page_output_size(i))});
    }
    const note = count > 1 ? file.name + ' holds ' + count + ' archives; choose one above the table.' : '';
    return {inputs, archive: archives[0], archives, base: archives[0].replace(/\.\$Z[0-9]?$/i, ''), note};
  }

  // ---- What morvex printed ------------------------------------------------------------------

  const kRow = /^ +(-?\d+)   (Stored |Implode|Unknown) +(-?\d+) +(-?\d+\.\d)% +([0-9a-f]+)  (binary| text )  (.*)$/;

  function parseListing(console) {
    const entries = [];
    let label = '';
    for (const line of console.split('\n')) {
      if (line.startsWith('Kelpa archive: ')) label = line.slice('Kelpa archive: '.length);
      const row = kRow.exec(line);
      if (!row) continue;
      entries.push({index: entries.length + 1, length: Number(row[1]), method: row[2].trim(),
                    size: Number(row[3]), ratio: Number(row[4]), crc: row[5],
                    kind: row[6].trim(), name: row[7].slice(0, 8).trimEnd(), type: row[7].slice(9, 10),
                    shownName: row[7], verdict: '', good: false, file: null});
    }
    return {entries, label};
  }

  // One verdict per entry, in order: the rest of its "Testing:" line, or the skipping warning.
  function parseTest(console) {
    const verdicts = [];
    for (const line of console.split('\n')) {
      if (line.startsWith('Testing: ')) {
        const verdict = line.slice('Testing: '.length + 10).trim();
        verdicts.push({text: verdict, good: verdict === 'OK'});
      } else if (line.startsWith('Warning: unknown compression method for ')) {
        verdicts.push({text: 'unknown method: skipped', good: false});
      }
    }
    return verdicts;
  }

  // The file that each entry became, in order (null for one that did not).
  function parseExtraction(console) {
    const files = [];
    for (const line of console.split('\n')) {
      if (/^(Extracting| Exploding): /.test(line)) {
        const arrow = line.indexOf('  ->  ', 22);
        files.push(arrow >= 0 ? line.slice(arrow + 6) : null);
      } else if (line.startsWith('Warning: unknown compression method for ')) {
        files.push(null);
      }
    }
    return files;
  }

  function fatalText(console) {
    const at = console.lastIndexOf('\nError: ');
    return at >= 0 ? console.slice(at + 1).trimEnd() : '';
  }

  // ---- Opening ------------------------------------------------------------------------------

  async function openFiles(fileList) {
    const picked = [...fileList];
    if (picked.length === 0) return;
    for (const file of picked) {
      if (file.size > kLargestInput) {
        setStatus(file.name + ' is ' + file.size + ' bytes long: too large for an archive volume ' +
                  'or a disk image (1 MB at most). Nothing was read.', 'refused');
        return;
      }
    }
    const openStarted = performance.now();
    setStatus('Reading ' + picked.map((f) => f.name).join(', ') + ' ...', 'busy');
    const files = [];
    for (const file of picked) files.push({name: file.name, bytes: new Uint8Array(await file.arrayBuffer())});
    await coreReady;
    let plan;
    try {
      core._page_clear();
      plan = planArchive(files);
    } catch (error) {
      setStatus('The core stopped on these files (' + error + '); what was shown before is kept.', 'error');
      loadCore();
      return;
    }
    if (plan.error) { setStatus(plan.error, 'refused'); return; }
    runPlan(plan, openStarted);
  }

  // Lays the plan's files out as morvex's folder and lists, tests and extracts its archive.
  function runPlan(plan, started) {
    try {
      core._page_clear();
      for (const input of plan.inputs) {
        withString(input.name, (name) => withBytes(input.bytes, (p, n) => core._page_add_file(name, p, n)));
      }
      const listStarted = performance.now();
      const listing = runMorvex('-v', plan.archive);
      // For the benchmark (bench/web_list_bench.py): how long the listing took.
      document.body.dataset.listMilliseconds = (performance.now() - listStarted).toFixed(2);
      const test = runMorvex('-t', plan.archive);
      const extraction = runMorvex('', plan.archive);
      const outputs = new Map();
      for (let i = 0; i < core._page_output_count(); ++i) {
        outputs.set(core.UTF8ToString(core._page_output_name(i)),
                    heapBytes(core._page_output_data(i), core._page_output_size(i)));
      }
      show(plan, listing, test, extraction, outputs);
      document.body.dataset.openMilliseconds = (performance.now() - started).toFixed(2);
    } catch (error) {
      // The core stopped: what was shown stays, and a fresh core takes the next files.
      setStatus('The core stopped on these files (' + error + '); what was shown before is kept.', 'error');
      loadCore();
    }
  }

  function show(plan, listing, test, extraction, outputs) {
    const {entries, label} = parseListing(listing.console);
    const verdicts = parseTest(test.console);
    const files = parseExtraction(extraction.console);
    entries.forEach((entry, i) => {
      if (verdicts[i]) { entry.verdict = verdicts[i].text; entry.good = verdicts[i].good; }
      const name = files[i];
      entry.file = name && outputs.has(name) ? {name, bytes: outputs.get(name)} : null;
    });
    shown.entries = entries;
    shown.label = label;
    shown.base = plan.base;
    shown.plan = plan;
    const choice = $('archive-choice');
    choice.hidden = !plan.archives || plan.archives.length < 2;
    if (!choice.hidden) {
      const select = choice.querySelector('select');
      select.replaceChildren(...plan.archives.map((name) => new Option(name, name, false, name === plan.archive)));
    }
    stopFlash();
    $('preview').hidden = true;
    $('result').hidden = false;
    $('result-title').textContent = label ? 'Kelpa archive ' + label.trimEnd() : 'Archive ' + plan.archive;
    $('listing').textContent = listing.console;
    $('test').textContent = test.console;
    const fatal = fatalText(listing.console) || fatalText(test.console);
    $('fatal').hidden = fatal === '';
    $('fatal').textContent = fatal;
    const good = entries.filter((entry) => entry.file !== null).length;
    $('save-trd').disabled = good === 0;
    $('save-scl').disabled = good === 0;
    renderTable();
    let summary = entries.length + (entries.length === 1 ? ' entry' : ' entries') + ', ' + good + ' good';
    if (fatal) summary += '; ' + fatal;
    setStatus((plan.note ? plan.note + ' ' : '') + summary + '.', fatal ? 'fatal' : 'ready');
  }

  // ---- The table ----------------------------------------------------------------------------

  function renderTable() {
    const {sortKey, sortDirection} = shown;
    const numeric = document.querySelector('th[data-key="' + sortKey + '"]').dataset.numeric === '1';
    const rows = [...shown.entries].sort((a, b) => {
      const order = numeric ? a[sortKey] - b[sortKey] : String(a[sortKey]).localeCompare(String(b[sortKey]));
      return (order || a.index - b.index) * sortDirection;
    });
    for (const th of document.querySelectorAll('#entries th[data-key]')) {
      if (th.dataset.key === sortKey) th.setAttribute('aria-sort', sortDirection > 0 ? 'ascending' : 'descending');
      else th.removeAttribute('aria-sort');
    }
    const body = document.querySelector('#entries tbody');
    body.replaceChildren();
    for (const entry of rows) {
      const tr = document.createElement('tr');
      const cell = (text, className) => {
        const td = document.createElement('td');
        td.textContent = text;
        if (className) td.className = className;
        tr.append(td);
        return td;
      };
      cell(entry.index, 'number');
      cell(entry.name);
      cell(entry.type);
      cell(entry.length, 'number');
      cell(entry.size, 'number');
      cell(entry.ratio.toFixed(1) + '%', 'number');
      cell(entry.method);
      cell(entry.kind);
      cell(entry.crc);
      cell(entry.verdict, entry.good ? '' : 'bad');
      const actions = cell('');
      if (entry.file) {
        actions.append(button('Preview', 'Preview ' + entry.shownName, () => preview(entry)),
                       ' ', button('Hobeta', 'Save ' + entry.file.name, () =>
                         download(entry.file.name, entry.file.bytes)),
                       ' ', button('Raw', 'Save the raw data of ' + entry.shownName, () =>
                         download(rawName(entry), entry.file.bytes.slice(kHobetaHeader, kHobetaHeader + entry.length))));
      } else {
        actions.textContent = '-';
      }
      body.append(tr);
    }
  }

  function button(text, label, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.setAttribute('aria-label', label);
    b.addEventListener('click', action);
    return b;
  }

  function rawName(entry) {
    const type = /[A-Za-z0-9#]/.test(entry.type) ? entry.type : '_';
    return (entry.name.replace(/[^A-Za-z0-9_-]/g, '_') || 'file') + '.' + type;
  }

  function download(name, bytes, mime) {
    const url = URL.createObjectURL(new Blob([bytes], {type: mime || 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    setStatus('Saved ' + name + '.', document.body.dataset.state);
  }

  // ---- Previews -----------------------------------------------------------------------------

  function preview(entry) {
    stopFlash();
    const kind = withBytes(entry.file.bytes, (p, n) => core._page_preview(p, n));
    $('preview').hidden = false;
    $('preview-title').textContent = 'Preview of ' + entry.shownName + ': ' + (kPreviewKinds[kind] || 'none');
    const isScreen = kind === 0;
    $('screen-view').hidden = !isScreen;
    $('preview-text').hidden = isScreen;
    if (isScreen) {
      shown.screen = entry.file.bytes.slice(kHobetaHeader, kHobetaHeader + kScreenBytes);
      shown.screenName = rawName(entry).replace(/\.[^.]*$/, '') + '.png';
      drawScreen($('screen'), 0);
      startFlash();
    } else {
      $('preview-text').textContent = kind < 0 ? '' :
        latin1.decode(heapBytes(core._page_preview_text(), core._page_preview_text_size()));
    }
    $('preview').scrollIntoView({block: 'nearest'});
  }

  function drawScreen(canvas, phase) {
    const rgbaBytes = 256 * 192 * 4;
    const pixels = core._malloc(rgbaBytes);
    try {
      withBytes(shown.screen, (p, n) => core._page_render_screen(p, n, phase, pixels));
      const image = new ImageData(new Uint8ClampedArray(heapBytes(pixels, rgbaBytes).buffer), 256, 192);
      canvas.getContext('2d').putImageData(image, 0, 0);
    } finally {
      core._free(pixels);
    }
  }

  function hasFlash() { return withBytes(shown.screen, (p, n) => core._page_screen_has_flash(p, n)) === 1; }

  function startFlash() {
    if (!$('flash').checked || !hasFlash()) return;
    let phase = 0;
    shown.flashTimer = setInterval(() => { phase = 1 - phase; drawScreen($('screen'), phase); }, kFlashMilliseconds);
  }

  function stopFlash() {
    clearInterval(shown.flashTimer);
    shown.flashTimer = 0;
  }

  // ---- Wiring -------------------------------------------------------------------------------

  $('files').addEventListener('change', (event) => openFiles(event.target.files));
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    openFiles(event.dataTransfer.files);
  });
  // A file dropped beside the zone must not make the browser leave the page to show it.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());

  for (const th of document.querySelectorAll('#entries th[data-key]')) {
    th.querySelector('button').addEventListener('click', () => {
      shown.sortDirection = shown.sortKey === th.dataset.key ? -shown.sortDirection : 1;
      shown.sortKey = th.dataset.key;
      renderTable();
    });
  }

  $('copy-listing').addEventListener('click', async () => {
    const text = $('listing').textContent;
    try {
      await navigator.clipboard.writeText(text);
    } catch (error) {
      // Pages opened from the file system may not reach the clipboard API: select and copy.
      const range = document.createRange();
      range.selectNodeContents($('listing'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      document.execCommand('copy');
    }
    setStatus('Listing copied.', document.body.dataset.state);
  });

  function saveImage(format) {
    // The folder is laid out anew with the good files in the archive's order, as morvex-image
    // takes an archive's entries.
    core._page_clear();
    for (const entry of shown.entries) {
      if (!entry.file) continue;
      withString(entry.file.name, (name) =>
        withBytes(entry.file.bytes, (p, n) => core._page_add_file(name, p, n)));
    }
    const size = withString(shown.label, (label) => core._page_build_image(format, label));
    const extension = format === 1 ? '.scl' : '.trd';
    if (size === 0) { setStatus('The good files do not fit a ' + extension + ' image.', document.body.dataset.state); return; }
    download(shown.base + extension, heapBytes(core._page_image(), size));
  }
  $('archive-choice').querySelector('select').addEventListener('change', (event) => {
    const archive = event.target.value;
    runPlan({...shown.plan, archive, base: archive.replace(/\.\$Z[0-9]?$/i, '')}, performance.now());
  });
  $('save-trd').addEventListener('click', () => saveImage(0));
  $('save-scl').addEventListener('click', () => saveImage(1));
  $('flash').addEventListener('change', () => { stopFlash(); drawScreen($('screen'), 0); startFlash(); });
  $('save-png').addEventListener('click', () => {
    const canvas = document.createElement('canvas');
    canvas.width = 256;
    canvas.height = 192;
    drawScreen(canvas, 0);
    canvas.toBlob((blob) => blob.arrayBuffer().then((buffer) =>
      download(shown.screenName, new Uint8Array(buffer), 'image/png')), 'image/png');
  });

  // FLASH blinks only for those who have not asked their system for less motion.
  if (window.matchMedia && matchMedia('(prefers-reduced-motion: reduce)').matches) $('flash').checked = false;

  setStatus('Loading ...', 'loading');
  loadCore().then(() => setStatus('Ready: choose or drop an archive.', 'idle'),
                  (error) => setStatus('The core did not load: ' + error, 'error'));
})();
