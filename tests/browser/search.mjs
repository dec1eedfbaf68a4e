// The gateway's pages in headless Chromium: open the start page, search, page on,
// search again through a POST form, and open a found file the gateway serves.
// Screenshots go to the artifact directory.
//
// Usage: node search.mjs [BUILD_DIR] [ARTIFACT_DIR]
//   BUILD_DIR holds httpgate and catalogue (default: ../../build);
//   ARTIFACT_DIR defaults to BUILD_DIR/browser-artifacts.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildDir = path.resolve(process.argv[2] ?? path.join(here, '..', '..', 'build'));
const artifacts = path.resolve(process.argv[3] ?? path.join(buildDir, 'browser-artifacts'));
const pagesDir = path.join(here, '..', '..', 'html');
const displayCount = 10;
const browserFlags = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--no-first-run',
];

function check(condition, message) {
  if (!condition) throw new Error(message);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The most frequent keyword of the catalogued paths, as the catalogue cuts them:
// runs of ASCII letters and digits, 3 to 15 long, lower-cased. Words of the query
// language and numbers are left out.
function commonWord(pathList) {
  const counts = new Map();
  for (const word of pathList.toLowerCase().split(/[^a-z0-9]+/)) {
    if (word.length < 3 || word.length > 15 || /[0-9]/.test(word)) continue;
    if (['and', 'or', 'not'].includes(word)) continue;
    counts.set(word, (counts.get(word) ?? 0) + 1);
  }
  return [...counts.entries()].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1))[0][0];
}

function startGateway(programDir) {
  const gateway = spawn(path.join(programDir, 'httpgate'), [], {
    cwd: '/', stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  const ready = new Promise((resolve, reject) => {
    gateway.stdout.on('data', (chunk) => {
      output += chunk;
      if (output.includes('Acceptor: Waiting for connections...')) resolve();
      if (output.includes('Acceptor: Can\'t')) reject(new Error(output));
    });
    gateway.on('exit', (code) => reject(new Error(`httpgate ended (${code}): ${output}`)));
  });
  return { gateway, ready, output: () => output };
}

async function firstRowNumber(page) {
  return (await page.locator('ol.hits li.hit span.n').first().textContent()).trim();
}

// The catalogue list and folder browsing: every catalogue listed (one more is
// scanned now: the list is read at every request), browsing down from a
// catalogue's top and back up by the crumbs, at phone width and in dark mode
// without a page wider than the screen.
async function checkCataloguePages(browser, port, programDir) {
  const tree = path.join(programDir, 'browsed');
  fs.mkdirSync(path.join(tree, 'harbour notes'), { recursive: true });
  fs.writeFileSync(path.join(tree, 'harbour notes', 'tide table.txt'), 'High water at noon.\n');
  const scan = spawnSync(path.join(buildDir, 'catalogue'), [
    'scan', '--quiet', '--name', 'Browsed', tree, path.join(programDir, 'INDEX', 'browsed'),
  ], { encoding: 'utf8' });
  check(scan.status === 0, `catalogue scan failed: ${scan.stderr}`);
  const catalogues = fs.readdirSync(path.join(programDir, 'INDEX')).filter((name) => !name.startsWith('.'));

  const phone = await browser.newPage({ viewport: { width: 390, height: 844 } });
  await phone.emulateMedia({ colorScheme: 'dark' });
  const fitsWidth = async (what) => {
    const wide = await phone.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    check(!wide, `${what} is wider than a phone`);
  };

  await phone.goto(`http://127.0.0.1:${port}/catalogues`);
  const names = await phone.locator('li.cat h2').allTextContents();
  check(names.length === catalogues.length, `${names.length} catalogues listed: ${names}`);
  check(names.some((name) => name.startsWith('Browsed')), `the scanned catalogue is listed: ${names}`);
  await fitsWidth('the catalogue list');
  await phone.screenshot({ path: path.join(artifacts, 'catalogues-phone-dark.png'), fullPage: true });

  // The scanned catalogue opens at its scanned folder; its subfolder lists the file.
  const browsed = phone.locator('li.cat', { hasText: 'Browsed' });
  await Promise.all([phone.waitForURL(/browse\?catalogue=browsed$/), browsed.locator('a.browse').click()]);
  await Promise.all([phone.waitForURL(/&path=/), phone.locator('li.entry.folder a', { hasText: 'harbour notes' }).click()]);
  const files = await phone.locator('li.entry.file .name').allTextContents();
  check(files.includes('tide table.txt'), `the scanned folder lists ${files}`);
  await fitsWidth('a folder');

  // The synthetic catalogue opens at its drive; one folder down adds a crumb.
  await phone.goto(`http://127.0.0.1:${port}/catalogues`);
  const synth = phone.locator('li.cat', { hasText: 'synth-0001' });
  await Promise.all([phone.waitForURL(/browse\?catalogue=synth-0001$/), synth.locator('a.browse').click()]);
  const crumbs = phone.locator('nav.crumbs li');
  const depth = await crumbs.count();
  const folder = (await phone.locator('li.entry.folder a').first().textContent()).trim();
  await Promise.all([phone.waitForURL(/&path=/), phone.locator('li.entry.folder a').first().click()]);
  check(await crumbs.count() === depth + 1, 'a folder down adds a crumb');
  check((await crumbs.last().textContent()).trim() === folder, `the last crumb names ${folder}`);
  const rows = await phone.locator('li.entry').count();
  check(rows > 0, 'the folder lists its entries');
  await fitsWidth('a synthetic folder');
  await phone.screenshot({ path: path.join(artifacts, 'browse-phone-dark.png'), fullPage: true });
  await Promise.all([phone.waitForURL(/browse\?catalogue=synth-0001$/), crumbs.first().locator('a').click()]);
  await phone.close();
}

// Choosing a catalogue and an order on the start page, at phone width in dark
// mode: the rows come from that catalogue, largest first, and the next page keeps
// both (the form shows them again). An unknown catalogue is said on the page.
async function checkChoosingAndSorting(browser, port, word) {
  const phone = await browser.newPage({ viewport: { width: 390, height: 844 } });
  await phone.emulateMedia({ colorScheme: 'dark' });
  const sizes = async () => (await phone.locator('ol.hits li.hit .meta > span:nth-child(2)').allTextContents())
    .map((text) => Number(text.replace(/[^0-9]/g, '')));
  const nonIncreasing = (list) => list.every((size, i) => i === 0 || list[i - 1] >= size);

  await phone.goto(`http://127.0.0.1:${port}/index.html`);
  const choice = phone.locator('#discs input[name=catalogue][value="synth-0001"]');
  await choice.waitFor();
  await choice.check();
  await phone.selectOption('#o', 'largest');
  await phone.fill('#q', word);
  await Promise.all([phone.waitForURL(/sort=largest/), phone.press('#q', 'Enter')]);
  check(phone.url().includes('catalogue=synth-0001'), `the choice is sent: ${phone.url()}`);
  check(await phone.inputValue('#o') === 'largest', 'the order is shown in the form');
  check(await phone.locator('#discs input[value="synth-0001"]').isChecked(), 'the choice is ticked');
  check(!(await phone.locator('#discs input[value="served"]').isChecked()), 'only the choice is ticked');
  const first = await sizes();
  check(first.length === displayCount && nonIncreasing(first), `largest first: ${first}`);
  const wide = await phone.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
  check(!wide, 'the sorted result page is wider than a phone');
  await phone.screenshot({ path: path.join(artifacts, 'sorted-phone-dark.png'), fullPage: true });

  await Promise.all([phone.waitForURL(/startitem=10/), phone.locator('a[rel=next]').first().click()]);
  check(/sort=largest/.test(phone.url()) && /catalogue=synth-0001/.test(phone.url()),
    `the next page keeps the order and the choice: ${phone.url()}`);
  check(await firstRowNumber(phone) === String(displayCount + 1), 'the sorted next page starts after the first');
  const second = await sizes();
  check(second.length > 0 && first[first.length - 1] >= second[0], `still largest first: ${second}`);
  check(await phone.inputValue('#o') === 'largest', 'the next page shows the order');

  await phone.goto(`http://127.0.0.1:${port}/Result.html?querytext=${word}&catalogue=..%2Fnope`);
  const notice = await phone.textContent('body');
  check(notice.includes('Unknown catalogue ignored: ../nope'), 'an unknown catalogue is said');
  await phone.close();
}

async function run() {
  for (const program of ['httpgate', 'catalogue']) {
    check(fs.existsSync(path.join(buildDir, program)), `${program} is not built in ${buildDir}`);
  }
  fs.mkdirSync(artifacts, { recursive: true });
  const programDir = fs.mkdtempSync(path.join(os.tmpdir(), 'gate-browser-'));
  let gate;
  let browser;
  try {
    fs.copyFileSync(path.join(buildDir, 'httpgate'), path.join(programDir, 'httpgate'));
    fs.chmodSync(path.join(programDir, 'httpgate'), 0o755);
    fs.cpSync(pagesDir, path.join(programDir, 'html'), { recursive: true });
    const synth = spawnSync(path.join(buildDir, 'catalogue'), [
      'synth', '--indexes', '1', '--documents', '400', '--paths',
      path.join(programDir, 'paths.txt'), path.join(programDir, 'INDEX'),
    ], { encoding: 'utf8' });
    check(synth.status === 0, `catalogue synth failed: ${synth.stderr}`);
    const word = commonWord(fs.readFileSync(path.join(programDir, 'paths.txt'), 'utf8'));
    const port = await freePort();
    fs.writeFileSync(path.join(programDir, 'HTTPGATE.INI'),
      `[CONFIG]\nHTTP_PORT=${port}\nHTML_DIR=./html\nINDEX_DIR=./INDEX\n` +
      `DISPLAY_COUNT=${displayCount}\n`);

    // A scanned folder whose files the gateway serves.
    const share = path.join(programDir, 'share');
    fs.mkdirSync(share);
    fs.writeFileSync(path.join(share, 'lighthouse-keeper.txt'), 'The keeper logs every ship.\n');
    const scan = spawnSync(path.join(buildDir, 'catalogue'), [
      'scan', '--quiet', '--name', 'Served', share, path.join(programDir, 'INDEX', 'served'),
    ], { encoding: 'utf8' });
    check(scan.status === 0, `catalogue scan failed: ${scan.stderr}`);
    fs.appendFileSync(path.join(programDir, 'HTTPGATE.INI'), 'SERVE_FILES=1\n');

    gate = startGateway(programDir);
    await gate.ready;
    browser = await chromium.launch({
      executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', headless: true,
      args: browserFlags,
    });
    const page = await browser.newPage();

    // The start page, through the redirect from "/".
    await page.goto(`http://127.0.0.1:${port}/`);
    check(page.url().endsWith('/index.html'), `redirected to ${page.url()}`);
    await page.screenshot({ path: path.join(artifacts, 'start.png'), fullPage: true });

    // Type a query and submit: the first page of rows, the form filled in again.
    await page.fill('#q', word);
    await Promise.all([page.waitForURL(/Result\.html\?querytext=/), page.press('#q', 'Enter')]);
    const rows = await page.locator('ol.hits li.hit').count();
    check(rows === displayCount, `${rows} rows for "${word}"`);
    check(await firstRowNumber(page) === '1', 'the first page starts at row 1');
    check(await page.inputValue('#q') === word, 'the query is shown in the form');
    await page.screenshot({ path: path.join(artifacts, 'results.png'), fullPage: true });

    // The next page continues the numbering.
    await Promise.all([page.waitForURL(/startitem=10/), page.locator('a[rel=next]').first().click()]);
    check(await firstRowNumber(page) === String(displayCount + 1), 'the next page starts after the first');
    await page.screenshot({ path: path.join(artifacts, 'next.png'), fullPage: true });

    // The same search sent as a POST form starts at the first row again.
    await page.goto(`http://127.0.0.1:${port}/index.html`);
    await page.$eval('form.find', (form) => { form.method = 'post'; });
    await page.fill('#q', word);
    await Promise.all([page.waitForLoadState('load'), page.click('form.find button[type=submit]')]);
    await page.waitForSelector('ol.hits li.hit');
    check(await firstRowNumber(page) === '1', 'a POST search starts at row 1');
    check(await page.inputValue('#q') === word, 'the POST query is shown in the form');
    await page.screenshot({ path: path.join(artifacts, 'post.png'), fullPage: true });

    check(gate.output().includes(`Query (POST): socket [`), 'the POST search is logged');

    // A found file opens: its link leads to the gateway, which sends it.
    await page.goto(`http://127.0.0.1:${port}/Result.html?querytext=lighthouse`);
    const fileLink = page.locator('ol.hits li.hit a[href^="file?catalogue=served&doc="]').first();
    check(await fileLink.count() === 1, 'the scanned file links to the gateway');
    const [opened] = await Promise.all([page.context().waitForEvent('page'), fileLink.click()]);
    await opened.waitForLoadState('load');
    const shown = await opened.textContent('body');
    check(shown.includes('The keeper logs every ship.'), `the served file shows: ${shown}`);
    await opened.screenshot({ path: path.join(artifacts, 'served-file.png') });
    check(gate.output().includes('File: Sending '), 'the served file is logged');
    await checkChoosingAndSorting(browser, port, word);
    await checkCataloguePages(browser, port, programDir);
    console.log(`browser test passed: "${word}", screenshots in ${artifacts}`);
  } finally {
    if (browser) await browser.close();
    if (gate) gate.gateway.kill('SIGTERM');
    fs.rmSync(programDir, { recursive: true, force: true });
  }
}

const watchdog = setTimeout(() => {
  console.error('browser test: no result within 120 s');
  process.exit(1);
}, 120000);
run().then(() => clearTimeout(watchdog), (error) => {
  console.error(`browser test failed: ${error.stack ?? error}`);
  process.exit(1);
});
