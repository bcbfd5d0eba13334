// page.js: what the page does: takes the files picked or dropped, lays them out as morvex would
// find them, has the core (morvex-core.js) list, test and extract the archive, and shows the
// results: the listing and test texts, a sortable table of the entries, previews of screens,
// BASIC programs and other files, and downloads. Everything stays in this page: no request is
// ever made.
'use strict';

(function () {
  const kLargestInput = 8 << 20;  // a .trd image is 640 KB, a .udi 1.1 MB; none is larger than 8 MB
  const kFlashMilliseconds = 320; // FLASH swaps every 16 frames of 50 Hz
  const kScreenBytes = 6912;
  const kHobetaHeader = 17;
  const kPreviewKinds = ['screen', 'BASIC listing', 'text', 'hex dump'];
  const kBadImage = 22;  // MORVEX_BAD_IMAGE
  // The values of morvex_image_kind.
  const kImageKind = {auto: -1, trd: 0, scl: 1};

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

  // The text or the bytes that the core's last call left.
  function coreText() { return latin1.decode(heapBytes(core._page_text(), core._page_text_size())); }
  function coreBytes() { return heapBytes(core._page_bytes(), core._page_bytes_size()); }

  // ---- Which files make which archive -------------------------------------------------------

  const kSingleArchive = -1;  // MORVEX_SINGLE_ARCHIVE
  const kNoArchiveName = -2;  // MORVEX_NO_ARCHIVE_NAME

  // What a file's name says of an archive, as the core reads names: its base and its volume digit
  // ('' for NAME.$Z), or null for a name of neither form.
  function archiveName(name) {
    const place = withString(name, (pointer) => core._page_volume_of_name(pointer));
    if (place === kNoArchiveName) return null;
    if (place === kSingleArchive) return {base: name.slice(0, -3), digit: ''};
    return {base: name.slice(0, -4), digit: String(place)};
  }
  const kImageName = /\.(trd|scl|fdi|udi|td0)$/i;

  // The files as morvex's folder: [{name, bytes}], the archive name to hand morvex, and a note.
  function planArchive(files) {
    const images = files.filter((file) => kImageName.test(file.name));
    if (images.length > 0) {
      if (files.length > 1) return {error: 'Open a disk image on its own.'};
      return planImage(files[0]);
    }
    if (files.length === 1 && archiveName(files[0].name) === null) {
      return {inputs: [{name: files[0].name + '.$Z', bytes: files[0].bytes}],
              archive: files[0].name + '.$Z', base: files[0].name,
              note: files[0].name + ' is not named as a Kelpa archive (NAME.$Z or NAME.$Z0 to ' +
                    'NAME.$Z9); it was read as a single archive.'};
    }
    let base = null;
    let single = null;
    const volumes = new Map();
    for (const file of files) {
      const match = archiveName(file.name);
      if (!match) return {error: file.name + ' is not a Kelpa archive volume (NAME.$Z0 to NAME.$Z9).'};
      if (base === null) base = match.base;
      if (match.base.toUpperCase() !== base.toUpperCase()) {
        return {error: 'These are not the volumes of one archive: ' +
                       files.map((f) => f.name).join(', ') + '.'};
      }
      if (match.digit === '') {
        single = file;
      } else {
        if (volumes.has(match.digit)) return {error: 'Volume ' + match.digit + ' is given twice.'};
        volumes.set(match.digit, file);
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
    // The content tells the kind: a .trd that holds an .scl container is read as one.
    const format = kImageKind.auto;
    const result = withBytes(file.bytes, (p, n) => core._page_open_image(p, n, format, 0));
    const count = core._page_image_archives();
    if (result === kBadImage) {
      return {error: file.name + ' is not a readable TR-DOS disk image (.trd, .scl, .fdi, .udi or .td0).'};
    }
    // A plain disk: its catalogue, each file to download.
    if (count === 0) return {disk: file.bytes, name: file.name};
    // Each archive by its own name, as its first volume gives it.
    const archives = [];
    for (let i = 0; i < count; ++i) {
      withBytes(file.bytes, (p, n) => core._page_open_image(p, n, format, i));
      core._page_listing_text();  // the own name is known once the first volume has been read
      core._page_archive_name();
      archives.push((i + 1) + ': ' + (coreText().trimEnd() || 'no first volume'));
    }
    const note = count > 1 ? file.name + ' holds ' + count + ' archives; choose one above the table.' : '';
    const base = file.name.replace(/\.[^.]*$/, '');
    return {image: file.bytes, format, which: 0, archives, archive: archives[0], base, note};
  }

  // ---- What the core says about the archive ----------------------------------------------

  function readEntries() {
    core._page_entries_json();
    return JSON.parse(coreText()).map((entry) => ({
      ...entry, index: entry.index + 1, number: entry.index,
      method: entry.method === 0 ? 'Stored' : entry.method === 3 ? 'Implode' : 'Unknown',
      kind: entry.text ? 'text' : 'binary',
      crc: (entry.crc >>> 0).toString(16),
      ratio: entry.length === 0 ? 0 : (1000 - Math.trunc(entry.size * 1000 / entry.length)) / 10,
      name: entry.name.trimEnd(),
    }));
  }

  // ---- Opening ------------------------------------------------------------------------------

  async function openFiles(fileList) {
    const picked = [...fileList];
    if (picked.length === 0) return;
    for (const file of picked) {
      if (file.size > kLargestInput) {
        setStatus(file.name + ' is ' + file.size + ' bytes long: too large for an archive volume ' +
                  'or a disk image (8 MB at most). Nothing was read.', 'refused');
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
    if (plan.disk) { showDisk(plan); return; }
    runPlan(plan, openStarted);
  }

  // ---- A plain disk: its catalogue, and its files to download --------------------------------

  function showDisk(plan) {
    if (withBytes(plan.disk, (p, n) => core._page_disk_open(p, n)) !== 0) {
      setStatus(plan.name + ' is not a readable TR-DOS disk image (.trd or .scl).', 'refused');
      return;
    }
    core._page_disk_files();
    const disk = JSON.parse(coreText());
    $('result').hidden = true;
    $('disk').hidden = false;
    $('disk-title').textContent = 'Disk image ' + plan.name;
    const live = disk.files.filter((file) => !file.deleted).length;
    $('disk-summary').textContent =
        (disk.label ? 'Label "' + disk.label + '", ' : '') + disk.files.length + ' files in its catalogue' +
        (live < disk.files.length ? ' (' + (disk.files.length - live) + ' deleted)' : '') +
        '; there is no Kelpa archive on it.';
    const rows = disk.files.map((file) => {
      const row = document.createElement('tr');
      const state = file.deleted ? 'deleted' : file.cut ? 'cut by the image\'s end' :
                    file.damaged ? 'damaged' : 'whole';
      for (const value of [file.index + 1, file.name.trimEnd(), file.type, file.start, file.length,
                           file.sectors, file.where, state]) {
        const cell = document.createElement('td');
        cell.textContent = String(value);
        row.append(cell);
      }
      const cell = document.createElement('td');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = file.file;
      button.setAttribute('aria-label', 'Save ' + file.file);
      button.addEventListener('click', () => {
        if (core._page_disk_file(file.index) !== 0) return;
        download(file.file, coreBytes());
      });
      cell.append(button);
      row.append(cell);
      return row;
    });
    $('disk-files').querySelector('tbody').replaceChildren(...rows);
    setStatus('Read ' + plan.name + ': a disk with ' + live + ' files and no Kelpa archive.', 'ready');
  }

  // Opens the plan's archive in the core and shows what it holds.
  function runPlan(plan, started) {
    try {
      if (plan.image) {
        withBytes(plan.image, (p, n) => core._page_open_image(p, n, plan.format, plan.which));
      } else {
        core._page_clear();
        for (const input of plan.inputs) {
          withString(input.name, (name) => withBytes(input.bytes, (p, n) => core._page_add_file(name, p, n)));
        }
        withString(plan.archive, (name) => core._page_open(name));
      }
      const listStarted = performance.now();
      core._page_listing_text();
      const listing = coreText();
      // For the benchmark (bench/web_list_bench.py): how long the listing took.
      document.body.dataset.listMilliseconds = (performance.now() - listStarted).toFixed(2);
      core._page_test_text();
      const test = coreText();
      core._page_error_text();
      const fatal = coreText();
      core._page_archive_name();
      const label = coreText();
      show(plan, listing, test, fatal ? 'Error: ' + fatal : '', label, readEntries());
      document.body.dataset.openMilliseconds = (performance.now() - started).toFixed(2);
    } catch (error) {
      // The core stopped: what was shown stays, and a fresh core takes the next files.
      setStatus('The core stopped on these files (' + error + '); what was shown before is kept.', 'error');
      loadCore();
    }
  }

  function show(plan, listing, test, fatal, label, entries) {
    shown.entries = entries;
    shown.label = label;
    // Downloads are named after the archive: for one off a disk image, its own name.
    shown.base = plan.image ? (label.trimEnd().replace(/[^A-Za-z0-9_-]/g, '_') || plan.base) : plan.base;
    shown.plan = plan;
    const choice = $('archive-choice');
    choice.hidden = !plan.archives || plan.archives.length < 2;
    if (!choice.hidden) {
      const select = choice.querySelector('select');
      select.replaceChildren(...plan.archives.map((name) => new Option(name, name, false, name === plan.archive)));
    }
    stopFlash();
    $('preview').hidden = true;
    $('disk').hidden = true;
    $('result').hidden = false;
    $('result-title').textContent = label ? 'Kelpa archive ' + label.trimEnd() : 'Archive ' + plan.archive;
    $('listing').textContent = listing;
    $('test').textContent = test;
    $('fatal').hidden = fatal === '';
    $('fatal').textContent = fatal;
    const good = entries.filter((entry) => entry.good).length;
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
      if (entry.good) {
        actions.append(button('Preview', 'Preview ' + entry.shownName, () => preview(entry)),
                       ' ', button('Hobeta', 'Save ' + hobetaName(entry), () =>
                         download(hobetaName(entry), entryBytes(entry, 0))),
                       ' ', button('Raw', 'Save the raw data of ' + entry.shownName, () =>
                         download(rawName(entry), entryBytes(entry, 1))));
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

  function entryBytes(entry, what) {
    core._page_entry_bytes(entry.number, what);
    return coreBytes();
  }

  // The names morvex gives the files (before any suffix that keeps a name free), as the core
  // makes them: NAME.$T for the Hobeta file, NAME.T for the data alone.
  function hobetaName(entry) { return entry.fileName; }
  function rawName(entry) { return entry.rawName; }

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
    const hobeta = entryBytes(entry, 0);
    const kind = withBytes(hobeta, (p, n) => core._page_preview(p, n));
    $('preview').hidden = false;
    $('preview-title').textContent = 'Preview of ' + entry.shownName + ': ' + (kPreviewKinds[kind] || 'none');
    const isScreen = kind === 0;
    $('screen-view').hidden = !isScreen;
    $('preview-text').hidden = isScreen;
    if (isScreen) {
      shown.screen = hobeta.slice(kHobetaHeader, kHobetaHeader + kScreenBytes);
      shown.screenName = rawName(entry).replace(/\.[^.]*$/, '') + '.png';
      drawScreen($('screen'), 0);
      startFlash();
    } else {
      $('preview-text').textContent = kind < 0 ? '' : coreText();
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

  function hasFlash() { return withBytes(shown.screen, (p, n) => core._page_screen_flashes(p, n)) === 1; }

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
    const extension = format === kImageKind.scl ? '.scl' : '.trd';
    if (core._page_entries_image(format) !== 0) {
      setStatus('The good files do not fit a ' + extension + ' image.', document.body.dataset.state);
      return;
    }
    download(shown.base + extension, coreBytes());
  }
  $('archive-choice').querySelector('select').addEventListener('change', (event) => {
    const archive = event.target.value;
    const which = shown.plan.archives.indexOf(archive);
    runPlan({...shown.plan, archive, which}, performance.now());
  });
  $('save-trd').addEventListener('click', () => saveImage(kImageKind.trd));
  $('save-scl').addEventListener('click', () => saveImage(kImageKind.scl));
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
