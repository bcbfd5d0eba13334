// page.js: what the page does: takes the files picked or dropped (opening .zip and .gz files
// with the browser's own DecompressionStream), tells what they are, has the core
// (morvex-core.js) list, test, extract and salvage an archive, read disk images and tapes, and
// draw screens and listings, and shows the results: a sortable table of the files beside the
// preview of the one chosen, thumbnails of every screen, what a salvage recovers, the texts
// morvex prints, and downloads. Everything stays in this page: no request is ever made.
'use strict';

(function () {
  const kLargestInput = 8 << 20;      // a .trd image is 640 KB, a .udi 1.1 MB; none is larger than 8 MB
  const kLargestTape = 16 << 20;      // tapes and what a .zip or .gz holds
  const kLargestUnpacked = 64 << 20;  // all that one .zip or .gz may unpack to
  const kFlashMilliseconds = 320;     // FLASH swaps every 16 frames of 50 Hz
  const kHobetaHeader = 17;
  const kPreviewKinds = ['screen', 'BASIC listing', 'text', 'hex dump'];
  const kBorder = 7;                  // the machine's own border colour, white
  const kBadImage = 22;               // MORVEX_BAD_IMAGE
  const kNotArchive = [2, 6];         // MORVEX_INVALID_HOBETA, MORVEX_NOT_AN_ARCHIVE

  const $ = (id) => document.getElementById(id);
  let core = null;
  let coreReady = null;
  const shown = {entries: [], label: '', base: '', sortKey: 'index', sortDirection: 1, mode: 'archive',
                 flashTimer: 0, pictureName: '', plan: null, chosen: null};

  function decodeBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The module's bytes go to the core as they are, so that it compiles them as WebAssembly
  // without asking for a file.
  function loadCore() {
    core = null;
    coreReady = MorvexCore({wasmBinary: decodeBase64(MorvexWasm)}).then((module) => { core = module; return module; });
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

  // ---- .zip and .gz, through the browser's own inflater --------------------------------------

  async function inflate(bytes, format, limit) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream(format));
    const reader = stream.getReader();
    const parts = [];
    let total = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) { reader.cancel(); throw new Error('unpacks to more than ' + limit + ' bytes'); }
      parts.push(value);
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const part of parts) { out.set(part, at); at += part.length; }
    return out;
  }

  // The members of a .zip: its central directory, each member stored or deflated; a folder, an
  // encrypted member or another method is passed over with a note.
  async function unzip(file, notes) {
    const bytes = file.bytes;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let end = -1;
    for (let at = bytes.length - 22; at >= 0 && at >= bytes.length - 22 - 65535; --at) {
      if (view.getUint32(at, true) === 0x06054b50) { end = at; break; }
    }
    if (end < 0) throw new Error('no .zip directory at its end');
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    const members = [];
    let total = 0;
    for (let i = 0; i < count; ++i) {
      if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50) throw new Error('a damaged .zip directory');
      const flags = view.getUint16(at + 8, true);
      const method = view.getUint16(at + 10, true);
      const packed = view.getUint32(at + 20, true);
      const size = view.getUint32(at + 24, true);
      const nameLength = view.getUint16(at + 28, true);
      const skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
      const local = view.getUint32(at + 42, true);
      const path = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
      at += 46 + skip;
      const name = path.split('/').pop();
      if (name === '') continue;
      if ((flags & 1) !== 0 || (method !== 0 && method !== 8)) {
        notes.push(path + ' in ' + file.name + ' is ' + ((flags & 1) ? 'encrypted' : 'packed by method ' + method) + '; passed over.');
        continue;
      }
      if (local + 30 > bytes.length || view.getUint32(local, true) !== 0x04034b50) throw new Error('a damaged .zip member ' + path);
      const data = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      if (data + packed > bytes.length) throw new Error(file.name + ' ends inside ' + path);
      if (size > kLargestTape) { notes.push(path + ' in ' + file.name + ' is too large; passed over.'); continue; }
      const raw = bytes.subarray(data, data + packed);
      const unpacked = method === 0 ? raw.slice() : await inflate(raw, 'deflate-raw', kLargestTape);
      total += unpacked.length;
      if (total > kLargestUnpacked) throw new Error('unpacks to more than ' + kLargestUnpacked + ' bytes');
      members.push({name, bytes: unpacked});
    }
    return members;
  }

  async function unpackContainers(files, notes) {
    const out = [];
    for (const file of files) {
      try {
        if (/\.zip$/i.test(file.name)) {
          out.push(...await unzip(file, notes));
        } else if (/\.gz$/i.test(file.name)) {
          out.push({name: file.name.replace(/\.gz$/i, ''), bytes: await inflate(file.bytes, 'gzip', kLargestTape)});
        } else {
          out.push(file);
        }
      } catch (error) {
        notes.push(file.name + ' cannot be unpacked (' + error.message + ').');
      }
    }
    return out;
  }

  // ---- What the files are -------------------------------------------------------------------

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
  const kImageKind = {auto: -1, trd: 0, scl: 1};
  const kTapeName = /\.(tap|tzx)$/i;

  function isTzx(bytes) {
    return bytes.length >= 8 && latin1.decode(bytes.subarray(0, 8)) === 'ZXTape!\x1a';
  }

  // Whether a file of any name is a Kelpa archive: the core reads it as one.
  function readsAsArchive(file) {
    core._page_clear();
    withString(file.name + '.$Z', (name) => withBytes(file.bytes, (p, n) => core._page_add_file(name, p, n)));
    withString(file.name + '.$Z', (name) => core._page_open(name));
    return !kNotArchive.includes(core._page_listing_text());
  }

  // The plan for the files: an archive (its volumes named as morvex finds them), a disk image
  // with archives on it, or plain files (tape files, Hobeta files, screens and others) to show.
  function planFiles(files, notes) {
    const volumes = files.filter((file) => archiveName(file.name) !== null);
    const images = files.filter((file) => kImageName.test(file.name));
    if (volumes.length > 0) {
      if (volumes.length < files.length) notes.push('Only the archive volumes are read; the other files are left aside.');
      return planArchive(volumes);
    }
    if (images.length === 1 && files.length === 1) return planImage(files[0]);
    if (images.length > 1 && images.length === files.length) return planImages(images);
    if (files.length === 1 && !kTapeName.test(files[0].name) && !isTzx(files[0].bytes) &&
        !/\.\$./.test(files[0].name) && readsAsArchive(files[0])) {
      return {inputs: [{name: files[0].name + '.$Z', bytes: files[0].bytes}],
              archive: files[0].name + '.$Z', base: files[0].name,
              note: files[0].name + ' is not named as a Kelpa archive (NAME.$Z or NAME.$Z0 to ' +
                    'NAME.$Z9); it was read as a single archive.'};
    }
    return planPlainFiles(files, notes);
  }

  function planArchive(files) {
    let base = null;
    let single = null;
    const volumes = new Map();
    for (const file of files) {
      const match = archiveName(file.name);
      if (base === null) base = match.base;
      if (match.base.toUpperCase() !== base.toUpperCase()) {
        return {error: 'These are not the volumes of one archive: ' + files.map((f) => f.name).join(', ') + '.'};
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
    // A plain disk: the files of its catalogue, each to preview and download.
    if (count === 0) return planDisk(file);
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
    return {image: file.bytes, file: file.name, format, which: 0, archives, archive: archives[0], base, note};
  }

  // A disk with no archive on it: a row for each file of its catalogue, deleted ones included,
  // with what became of its sectors.
  function planDisk(file) {
    if (withBytes(file.bytes, (p, n) => core._page_disk_open(p, n)) !== 0) {
      return {error: file.name + ' is not a readable TR-DOS disk image (.trd, .scl, .fdi, .udi or .td0).'};
    }
    core._page_disk_files();
    const disk = JSON.parse(coreText());
    const rows = [];
    for (const entry of disk.files) {
      if (core._page_disk_file(entry.index) !== 0) continue;
      const row = hobetaRow(coreBytes(), 'Disk ' + file.name);
      row.source = 'Disk ' + file.name + (disk.label ? ' (label "' + disk.label.trimEnd() + '")' : '');
      row.fileName = entry.file;
      const state = entry.deleted ? 'deleted' : entry.cut ? 'cut by the image\'s end' : entry.damaged ? 'damaged' : '';
      if (state) row.kind += ', ' + state;
      row.where = entry.where;
      rows.push(row);
    }
    const live = disk.files.filter((entry) => !entry.deleted).length;
    const note = file.name + ': ' + disk.files.length + ' files in its catalogue' +
                 (live < disk.files.length ? ' (' + (disk.files.length - live) + ' deleted)' : '') +
                 ', no Kelpa archive.';
    if (rows.length === 0) return {error: note};
    return {rows, base: file.name.replace(/\.[^.]*$/, ''), note};
  }

  // Several disk images: the disks of one collection in the order of their names, a set that
  // runs on from one to the next read as one.
  function planImages(images) {
    const ordered = [...images].sort((a, b) => a.name.localeCompare(b.name, undefined, {numeric: true}));
    const addAll = () => {
      core._page_clear();
      for (const image of ordered) {
        withString(image.name, (name) => withBytes(image.bytes, (p, n) => core._page_add_file(name, p, n)));
      }
    };
    addAll();
    const result = core._page_open_images(0);
    const count = core._page_image_archives();
    if (result === kBadImage) return {error: 'One of ' + ordered.map((i) => i.name).join(', ') + ' is not a readable disk image.'};
    if (count === 0) {
      // Plain disks: the files of every catalogue.
      const plans = ordered.map(planDisk);
      const rows = plans.flatMap((plan) => plan.rows || []);
      if (rows.length === 0) return plans[0];
      return {rows, base: 'disks', note: plans.map((plan) => plan.note || plan.error).join(' ')};
    }
    const archives = [];
    for (let i = 0; i < count; ++i) {
      core._page_open_images(i);
      core._page_listing_text();
      core._page_archive_name();
      archives.push((i + 1) + ': ' + (coreText().trimEnd() || 'no first volume'));
    }
    const names = ordered.map((i) => i.name).join(', ');
    const note = 'The disks ' + names + ', in this order' + (count > 1 ? ', hold ' + count + ' archives; choose one above the table.' : '.');
    return {images: addAll, which: 0, archives, archive: archives[0], base: ordered[0].name.replace(/\.[^.]*$/, ''), note};
  }

  // Plain files as rows: each file of a tape, a Hobeta file as its catalogue says, anything else
  // raw (a screen format's size is a screen, NAME.bas a BASIC program).
  function planPlainFiles(files, notes) {
    const rows = [];
    for (const file of files) {
      if (kTapeName.test(file.name) || isTzx(file.bytes)) {
        const count = withBytes(file.bytes, (p, n) => core._page_tape_files(p, n));
        if (count < 0) { notes.push(file.name + ' is not a readable tape.'); continue; }
        if (count === 0) notes.push(file.name + ' holds no file with a header.');
        for (let i = 0; i < count; ++i) {
          withBytes(file.bytes, (p, n) => core._page_tape_file(p, n, i));
          rows.push({...hobetaRow(coreBytes(), file.name + ', file ' + (i + 1)), source: 'Tape ' + file.name});
        }
        continue;
      }
      if (/\.\$./.test(file.name) && withBytes(file.bytes, (p, n) => core._page_preview(p, n)) >= 0) {
        rows.push({...hobetaRow(file.bytes, file.name), source: file.name});
        continue;
      }
      rows.push(rawRow(file));
    }
    if (rows.length === 0) return {error: notes.length > 0 ? notes.join(' ') : 'Nothing to show in these files.'};
    return {rows, base: files.length === 1 ? files[0].name.replace(/\.[^.]*$/, '') : 'files'};
  }

  function trimmed(bytes) { return latin1.decode(bytes).replace(/[^ -~]/g, '?').trimEnd(); }

  function hobetaRow(hobeta, from) {
    const view = new DataView(hobeta.buffer, hobeta.byteOffset, hobeta.byteLength);
    const name = trimmed(hobeta.subarray(0, 8));
    const type = latin1.decode(hobeta.subarray(8, 9)).replace(/[^ -~]/g, '?');
    const kind = withBytes(hobeta, (p, n) => core._page_preview(p, n));
    return {hobeta, from, name, type, start: view.getUint16(9, true), length: view.getUint16(11, true),
            kind: describe(kind), good: true, shownName: (name.padEnd(8) + ' ' + type),
            fileName: (name.replace(/[^A-Za-z0-9_-]/g, '_') || 'file') + '.$' + type.replace(/[^A-Za-z0-9]/g, '_'),
            rawName: (name.replace(/[^A-Za-z0-9_-]/g, '_') || 'file') + '.' + type.replace(/[^A-Za-z0-9]/g, '_')};
  }

  function rawRow(file) {
    let type = 'C'.charCodeAt(0);
    let kind = withBytes(file.bytes, (p, n) => core._page_preview_raw(p, n, type));
    if (kind !== 0) {
      type = /\.bas$/i.test(file.name) ? 'B'.charCodeAt(0) : 0;
      kind = withBytes(file.bytes, (p, n) => core._page_preview_raw(p, n, type));
    }
    return {raw: file.bytes, rawType: type, from: file.name, source: file.name, name: file.name, type: type ? String.fromCharCode(type) : '-',
            length: file.bytes.length, kind: describe(kind), good: true, shownName: file.name, rawName: file.name};
  }

  // The kind of a file as the table names it: the screen format for a screen.
  function describe(kind) {
    if (kind === 0) {
      core._page_screen_format_name();
      return coreText();
    }
    return kPreviewKinds[kind] || 'none';
  }

  // ---- What the core says about an archive ----------------------------------------------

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
      const limit = /\.(tap|tzx|zip|gz)$/i.test(file.name) ? kLargestTape : kLargestInput;
      if (file.size > limit) {
        setStatus(file.name + ' is ' + file.size + ' bytes long: too large for an archive volume, a disk ' +
                  'image or a Spectrum file (1 MB at most; 16 MB for a tape or a .zip). Nothing was read.', 'refused');
        return;
      }
    }
    const openStarted = performance.now();
    setStatus('Reading ' + picked.map((f) => f.name).join(', ') + ' ...', 'busy');
    const read = [];
    for (const file of picked) read.push({name: file.name, bytes: new Uint8Array(await file.arrayBuffer())});
    const notes = [];
    const files = await unpackContainers(read, notes);
    await coreReady;
    let plan;
    try {
      core._page_clear();
      plan = files.length > 0 ? planFiles(files, notes) : {error: notes.join(' ') || 'Nothing to open.'};
    } catch (error) {
      setStatus('The core stopped on these files (' + error + '); what was shown before is kept.', 'error');
      loadCore();
      return;
    }
    if (plan.error) { setStatus(plan.error, 'refused'); return; }
    if (notes.length > 0) plan.note = [plan.note, ...notes].filter(Boolean).join(' ');
    if (plan.rows) showFiles(plan); else runPlan(plan, openStarted);
  }

  // Opens the plan's archive in the core and shows what it holds.
  function runPlan(plan, started) {
    try {
      if (plan.image) {
        withBytes(plan.image, (p, n) => core._page_open_image(p, n, plan.format, plan.which));
      } else if (plan.images) {
        plan.images();
        core._page_open_images(plan.which);
      } else {
        core._page_clear();
        for (const input of plan.inputs) {
          withString(input.name, (name) => withBytes(input.bytes, (p, n) => core._page_add_file(name, p, n)));
        }
        withString(plan.archive, (name) => core._page_open(name));
      }
      const listStarted = performance.now();
      const listed = core._page_listing_text();
      const listing = coreText();
      // For the benchmark (bench/web_list_bench.py): how long the listing took.
      document.body.dataset.listMilliseconds = (performance.now() - listStarted).toFixed(2);
      core._page_test_text();
      const test = coreText();
      core._page_error_text();
      const fatal = coreText();
      core._page_archive_name();
      const label = coreText();
      const entries = readEntries();
      // A damaged archive of volumes: what a salvage still finds in it.
      const findings = fatal && plan.inputs && listed !== 1 ? salvage() : null;
      showArchive(plan, listing, test, fatal ? 'Error: ' + fatal : '', label, entries, findings);
      document.body.dataset.openMilliseconds = (performance.now() - started).toFixed(2);
    } catch (error) {
      // The core stopped: what was shown stays, and a fresh core takes the next files.
      setStatus('The core stopped on these files (' + error + '); what was shown before is kept.', 'error');
      loadCore();
    }
  }

  function salvage() {
    if (core._page_salvage() !== 0) return null;
    return JSON.parse(coreText());
  }

  function resetResult(title) {
    stopFlash();
    $('preview').hidden = true;
    document.querySelector('.workspace').classList.remove('with-preview');
    $('result').hidden = false;
    $('result-title').textContent = title;
    shown.chosen = null;
  }

  function showArchive(plan, listing, test, fatal, label, entries, findings) {
    shown.mode = 'archive';
    shown.entries = entries;
    shown.label = label;
    // Downloads are named after the archive: for one off a disk image, its own name.
    shown.base = plan.image || plan.images ? (label.trimEnd().replace(/[^A-Za-z0-9_-]/g, '_') || plan.base) : plan.base;
    shown.plan = plan;
    const choice = $('archive-choice');
    choice.hidden = !plan.archives || plan.archives.length < 2;
    if (!choice.hidden) {
      const select = choice.querySelector('select');
      select.replaceChildren(...plan.archives.map((name) => new Option(name, name, false, name === plan.archive)));
    }
    resetResult(label ? 'Kelpa archive ' + label.trimEnd() : 'Archive ' + plan.archive);
    $('listing').textContent = listing;
    $('test').textContent = test;
    $('fatal').hidden = fatal === '';
    $('fatal').textContent = fatal;
    $('image-actions').hidden = false;
    document.querySelector('details.texts').hidden = false;
    const good = entries.filter((entry) => entry.good).length;
    $('save-trd').disabled = good === 0;
    $('save-scl').disabled = good === 0;
    $('entries').classList.remove('files');
    $('entries').closest('.scroll').hidden = entries.length === 0;
    renderTable();
    showFindings(findings);
    buildGallery();
    let summary = entries.length + (entries.length === 1 ? ' entry' : ' entries') + ', ' + good + ' good';
    if (fatal) summary += '; ' + fatal;
    if (findings) {
      const recovered = findings.filter((f) => f.kind === 'recovered').length;
      summary += '; a salvage recovers ' + recovered + (recovered === 1 ? ' file' : ' files') + ' (below the table)';
    }
    setStatus((plan.note ? plan.note + ' ' : '') + summary + '.', fatal ? 'fatal' : 'ready');
  }

  function showFiles(plan) {
    shown.mode = 'files';
    shown.plan = plan;
    shown.base = plan.base;
    shown.entries = plan.rows.map((row, i) => ({...row, index: i + 1, number: i}));
    $('archive-choice').hidden = true;
    const sources = [...new Set(plan.rows.map((row) => row.source))];
    resetResult(sources.length === 1 ? sources[0] : plan.rows.length + ' files');
    $('fatal').hidden = true;
    $('listing').textContent = '';
    $('test').textContent = '';
    $('image-actions').hidden = true;
    document.querySelector('details.texts').hidden = true;
    $('entries').classList.add('files');
    $('entries').closest('.scroll').hidden = false;
    renderTable();
    showFindings(null);
    buildGallery();
    const kinds = new Map();
    for (const entry of shown.entries) kinds.set(entry.kind, (kinds.get(entry.kind) || 0) + 1);
    const summary = [...kinds].map(([kind, count]) => count + ' ' + kind + (count === 1 ? '' : 's')).join(', ');
    setStatus((plan.note ? plan.note + ' ' : '') + sources.join(', ') + ': ' + summary + '.', 'ready');
    if (shown.entries.length === 1) preview(shown.entries[0]);
  }

  // ---- The tables ---------------------------------------------------------------------------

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
      if (entry === shown.chosen) tr.className = 'chosen';
      const cell = (text, className) => addCell(tr, text, className);
      cell(entry.index, 'number');
      cell(entry.name);
      cell(entry.type);
      cell(entry.length, 'number');
      cell(entry.size === undefined ? '' : entry.size, 'number archive-only');
      cell(entry.ratio === undefined ? '' : entry.ratio.toFixed(1) + '%', 'number archive-only');
      cell(entry.method || '', 'archive-only');
      cell(entry.kind);
      cell(entry.crc || '', 'archive-only');
      cell(entry.verdict || '', (entry.good ? '' : 'bad ') + 'archive-only');
      const actions = cell('');
      if (entry.good) {
        actions.append(button('Preview', 'Preview ' + entry.shownName, () => preview(entry)));
        if (shown.mode === 'archive' || entry.hobeta) {
          actions.append(' ', button('Hobeta', 'Save ' + entry.fileName, () => download(entry.fileName, fileBytes(entry, 0))));
        }
        actions.append(' ', button('Raw', 'Save the raw data of ' + entry.shownName, () => download(entry.rawName, fileBytes(entry, 1))));
      } else {
        actions.textContent = '-';
      }
      body.append(tr);
    }
  }

  function showFindings(findings) {
    $('salvage').hidden = !findings;
    if (!findings) return;
    shown.findings = findings;
    const counts = {recovered: 0, lost: 0, skipped: 0};
    const body = document.querySelector('#findings tbody');
    body.replaceChildren();
    for (const finding of findings) {
      ++counts[finding.kind];
      const tr = document.createElement('tr');
      const cell = (text, className) => addCell(tr, text, className);
      cell(finding.kind, finding.kind === 'recovered' ? '' : 'bad');
      cell(finding.reason || '-');
      cell('volume ' + finding.volume + ', offset ' + finding.offset);
      cell(finding.length, 'number');
      cell(finding.name || '');
      const actions = cell('');
      if (finding.file !== undefined) {
        core._page_salvaged_file(finding.file);
        const row = hobetaRow(coreBytes(), 'recovered');
        actions.append(button('Preview', 'Preview the recovered ' + finding.name, () => preview(row)), ' ',
                       button('Hobeta', 'Save the recovered ' + row.fileName, () => download(row.fileName, row.hobeta)));
      }
      body.append(tr);
    }
    $('salvage-summary').textContent = counts.recovered + ' recovered, ' + counts.lost + ' lost, ' +
      counts.skipped + ' skipped: each recovered entry passed its CRC check.';
  }

  // A cell of `text` (with a class when given) at the end of the row `tr`.
  function addCell(tr, text, className) {
    const td = document.createElement('td');
    td.textContent = text;
    if (className) td.className = className;
    tr.append(td);
    return td;
  }

  function button(text, label, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.setAttribute('aria-label', label);
    b.addEventListener('click', action);
    return b;
  }

  // The bytes of a row: `what` 0 its Hobeta file, 1 its data alone.
  function fileBytes(entry, what) {
    if (shown.mode === 'archive' && entry.hobeta === undefined) {
      core._page_entry_bytes(entry.number, what);
      return coreBytes();
    }
    if (entry.raw) return entry.raw;
    if (what === 0) return entry.hobeta;
    return entry.hobeta.slice(kHobetaHeader, kHobetaHeader + entry.length);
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

  // ---- Previews and thumbnails -------------------------------------------------------------

  // Has the core take the row's file as the one previewed; returns its view.
  function takeFile(entry) {
    if (entry.raw) return withBytes(entry.raw, (p, n) => core._page_preview_raw(p, n, entry.rawType));
    return withBytes(fileBytes(entry, 0), (p, n) => core._page_preview(p, n));
  }

  // Draws the core's picture of the file taken into `canvas`, sized to it. Returns whether it
  // flashes, or null when the file has no picture.
  function drawPicture(canvas, phase) {
    const flashes = core._page_picture(phase, kBorder);
    if (flashes < 0) return null;
    const width = core._page_picture_width();
    const height = core._page_picture_height();
    canvas.width = width;
    canvas.height = height;
    const image = new ImageData(new Uint8ClampedArray(coreBytes().buffer), width, height);
    canvas.getContext('2d').putImageData(image, 0, 0);
    return flashes === 1;
  }

  function preview(entry) {
    stopFlash();
    shown.chosen = entry;
    for (const tr of document.querySelectorAll('#entries tbody tr.chosen')) tr.classList.remove('chosen');
    const kind = takeFile(entry);
    const text = kind === 0 ? '' : coreText();
    $('preview').hidden = false;
    document.querySelector('.workspace').classList.add('with-preview');
    const what = kind === 0 ? describe(0) : (kPreviewKinds[kind] || 'none');
    $('preview-title').textContent = 'Preview of ' + entry.shownName + ': ' + what;
    $('screen-view').hidden = kind !== 0;
    $('listing-view').hidden = kind !== 1;
    $('text-view').hidden = kind === 0;
    $('text-view').open = kind !== 1;
    $('text-summary').textContent = kind === 1 ? 'The listing as text' : 'The ' + what;
    $('preview-text').textContent = kind < 0 ? '' : text;
    shown.pictureName = entry.rawName.replace(/\.[^.]*$/, '') + '.png';
    if (kind === 0) {
      const flashes = drawPicture($('screen'), 0);
      $('screen').setAttribute('aria-label', 'Picture of ' + entry.shownName + ', a ' + what +
                               (flashes ? ', with FLASH' : '') + ', in its white border');
      if (flashes) startFlash($('screen'));
    } else if (kind === 1) {
      const canvas = $('listing-picture');
      const flashes = drawPicture(canvas, 0);
      canvas.style.width = Math.min(512, canvas.width * 2) + 'px';
      const lines = text.split('\n').filter((line) => /^ *[0-9]/.test(line)).length;
      canvas.setAttribute('aria-label', 'The listing of ' + entry.shownName + ' as the Spectrum shows it, ' +
                          lines + (lines === 1 ? ' line' : ' lines') + '; its text follows');
      if (flashes) startFlash(canvas);
    }
    if (window.innerWidth < 1088) $('preview').scrollIntoView({block: 'nearest'});
  }

  function startFlash(canvas) {
    if (!$('flash').checked) return;
    let phase = 0;
    const entry = shown.chosen;
    shown.flashTimer = setInterval(() => {
      if (shown.chosen !== entry) return;
      phase = 1 - phase;
      takeFile(entry);
      drawPicture(canvas, phase);
    }, kFlashMilliseconds);
  }

  function stopFlash() {
    clearInterval(shown.flashTimer);
    shown.flashTimer = 0;
  }

  // Thumbnails of every screen among the rows, each a button that previews it.
  function buildGallery() {
    const list = document.querySelector('#gallery .thumbnails');
    list.replaceChildren();
    let count = 0;
    for (const entry of shown.entries) {
      if (!entry.good || (shown.mode === 'archive' && entry.type !== 'C')) continue;
      if (takeFile(entry) !== 0) continue;
      const canvas = document.createElement('canvas');
      drawPicture(canvas, 0);
      canvas.setAttribute('role', 'img');
      canvas.setAttribute('aria-hidden', 'true');
      const caption = document.createElement('span');
      caption.textContent = entry.shownName;
      const item = document.createElement('li');
      const open = button('', 'Preview ' + entry.shownName + ' (thumbnail)', () => preview(entry));
      open.append(canvas, caption);
      item.append(open);
      list.append(item);
      ++count;
    }
    $('gallery').hidden = count === 0;
    $('gallery-title').textContent = count === 1 ? 'The screen' : 'The ' + count + ' screens';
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
    const plan = shown.plan;
    runPlan({...plan, archive, which: plan.archives.indexOf(archive)}, performance.now());
  });
  $('save-trd').addEventListener('click', () => saveImage(kImageKind.trd));
  $('save-scl').addEventListener('click', () => saveImage(kImageKind.scl));
  $('flash').addEventListener('change', () => {
    stopFlash();
    if (!shown.chosen) return;
    const canvas = $('screen-view').hidden ? $('listing-picture') : $('screen');
    takeFile(shown.chosen);
    drawPicture(canvas, 0);
    startFlash(canvas);
  });
  $('save-png').addEventListener('click', () => {
    const canvas = document.createElement('canvas');
    takeFile(shown.chosen);
    drawPicture(canvas, 0);
    canvas.toBlob((blob) => blob.arrayBuffer().then((buffer) =>
      download(shown.pictureName, new Uint8Array(buffer), 'image/png')), 'image/png');
  });

  // FLASH blinks only for those who have not asked their system for less motion.
  if (window.matchMedia && matchMedia('(prefers-reduced-motion: reduce)').matches) $('flash').checked = false;

  setStatus('Loading ...', 'loading');
  loadCore().then(() => setStatus('Ready: choose or drop files.', 'idle'),
                  (error) => setStatus('The core did not load: ' + error, 'error'));
})();
