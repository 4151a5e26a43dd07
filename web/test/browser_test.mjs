// The browser build played as a phone plays it: Debian's Chromium, headless,
// with a landscape phone's screen (844x390 CSS pixels at a pixel ratio of 3,
// touch), against the build served on 127.0.0.1. Every action is a real
// touch through the browser; the game is only looked at (the page's
// probes, a screenshot).
//
//   node browser_test.mjs URL [--screenshots DIR]
//
// Prints one line per check and "N passed, N failed"; exits 1 on a failure.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, phone } from './chromium.mjs';

const url = process.argv[2];
const shotsAt = process.argv.indexOf('--screenshots');
const shots = shotsAt > 0 ? process.argv[shotsAt + 1] : null;
if (!url) {
  console.error('usage: browser_test.mjs URL [--screenshots DIR]');
  process.exit(2);
}
if (shots) fs.mkdirSync(shots, { recursive: true });

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
  return ok;
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fps-browser-test-'));
const browser = await launch(profile);
let page = await browser.newPage();
await page.emulate(phone);
const errors = [];
page.on('pageerror', (e) => errors.push(e.message));

// ---- looking at the game ----------------------------------------------------
// Null until the game is there (a page that is still loading has no probes).
const probe = (fn, ...args) =>
  page.evaluate((fn, args) => {
    const m = window.Module;
    if (!m || !m.calledRun || !m['_' + fn]) return null;
    return JSON.parse(m.ccall(fn, 'string', args.map(() => 'string'), args));
  }, fn, args);
const log = () => page.evaluate(() => (window.Module && Module.fpsLog) || []);
const ammo = () => probe('fps_probe_field', 'Player/Eyes/Ak47', 'FpsWeapon', 'ammo');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(what, test, timeout = 60000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await test();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}
const inLog = (text, timeout) => until(`"${text}" in the log`, async () => (await log()).some((l) => l.includes(text)), timeout);
const rectOf = (p, timeout = 30000) => until(`${p} on screen`, () => probe('fps_probe_rect', p), timeout);

// ---- touching it ------------------------------------------------------------
// A finger stays down, and up, for whole frames of the game, however slowly
// this machine draws them.
async function frames(n) {
  const start = await probe('fps_probe_frames');
  if (start === null) return sleep(100 * n);
  await until(`${n} frames`, async () => (await probe('fps_probe_frames')) >= start + n, 30000);
}
const centre = (r) => ({ x: r.x + r.w / 2, y: r.y + r.h / 2 });
// The menus show an interstitial advert now and then: a player closes it.
const advertClose = 'AdService/Interstitial/Close';
async function tap(p, holdFrames = 2) {
  if (p !== advertClose && (await probe('fps_probe_rect', advertClose))) await tap(advertClose);
  const c = centre(await rectOf(p));
  await page.touchscreen.touchStart(c.x, c.y);
  await frames(holdFrames);
  await page.touchscreen.touchEnd();
  await frames(2);
  return c;
}
// A tap that leads somewhere: tapped again (an advert closed first) until
// `arrived` holds, as a player taps again when an advert took the first one.
async function tapTo(p, what, arrived, tries = 3) {
  for (let i = 0; i < tries; i++) {
    await tap(p);
    if (await until(what, arrived, 10000).catch(() => false)) return;
  }
  throw new Error(`tapping ${p} never led to ${what}`);
}
const shows = (p) => async () => (await probe('fps_probe_rect', p)) !== null && !(await probe('fps_probe_rect', advertClose));
async function drag(from, to, steps = 8) {
  await page.touchscreen.touchStart(from.x, from.y);
  await frames(2);
  for (let i = 1; i <= steps; i++) {
    await page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
    await frames(1);
  }
  await frames(2);
  await page.touchscreen.touchEnd();
  await frames(2);
}

// The share of a screenshot's pixels near a colour (RGB, +-tolerance each).
async function colourShare(png, colours, tolerance = 40) {
  return page.evaluate(async (b64, colours, tol) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const counts = colours.map(() => 0);
    for (let i = 0; i < d.length; i += 16) // every 4th pixel is plenty
      colours.forEach((k, j) => {
        if (Math.abs(d[i] - k[0]) <= tol && Math.abs(d[i + 1] - k[1]) <= tol && Math.abs(d[i + 2] - k[2]) <= tol) counts[j]++;
      });
    return { size: [img.width, img.height], shares: counts.map((n) => n / (d.length / 16)) };
  }, png, colours, tolerance);
}

async function screenshot(name) {
  const png = await page.screenshot({ encoding: 'base64' });
  if (shots) fs.writeFileSync(path.join(shots, name + '.png'), Buffer.from(png, 'base64'));
  return png;
}

const waitSynced = async (after) => until('the save copied to the browser storage', () => page.evaluate((n) => Module.fpsSyncs > n, after), 20000);
const syncs = () => page.evaluate(() => Module.fpsSyncs);

try {
  // ---- the splash and the menu draw ------------------------------------------
  await page.goto(url, { waitUntil: 'load' });
  await inLog('Scene loaded: Splash', 90000);
  await inLog('Scene loaded: MainMenu', 60000);
  check(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), 'the phone\'s page has a finger for a pointer');
  const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  check(canvas[0] === 844 * 3 && canvas[1] === 390 * 3, 'the canvas fills the screen at the pixel ratio', canvas.join('x'));
  await rectOf('Canvas/MainmenuPanel/Play');
  await sleep(1500);
  // The menu's PLAY orange and its blue buttons, as the scene gives them.
  const menu = await colourShare(await screenshot('menu'), [[242, 140, 30], [50, 115, 220]]);
  check(menu.shares[0] > 0.01 && menu.shares[1] > 0.02, 'the main menu is drawn in its colours',
        `orange ${(100 * menu.shares[0]).toFixed(1)}%, blue ${(100 * menu.shares[1]).toFixed(1)}%`);
  check((await log()).some((l) => l.includes('on emscripten (WebKit WebGL)')), 'drawn with WebGL');

  // ---- the first tap: full screen, landscape, sound ------------------------------
  check(await page.evaluate(() => !document.fullscreenElement), 'the page starts as a page');
  await tapTo('Canvas/MainmenuPanel/Settings', 'the settings', shows('Canvas/settingPanel/Controls'));
  const firstTap = await until('full screen', () => page.evaluate(() => document.fullscreenElement ? {
    landscape: Module.fpsLandscape, orientation: screen.orientation && screen.orientation.type,
    sound: Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state } : null), 10000).catch(() => null);
  check(firstTap !== null, 'the first tap asks for full screen', JSON.stringify(firstTap));
  // A desktop Chromium has no orientation lock to give: that it was asked is what shows here.
  check(firstTap && typeof firstTap.landscape === 'string', 'and for landscape', firstTap && firstTap.landscape);
  check(firstTap && firstTap.sound === 'running', 'and starts the sound');

  // ---- the layout editor takes a drag -----------------------------------------
  await tapTo('Canvas/settingPanel/Controls', 'the layout editor', shows('Canvas/customizationPanel/Save'));
  const fireRect = await rectOf('Canvas/customizationPanel/Fire');
  const fireFrom = centre(fireRect);
  const fireBefore = [await probe('fps_probe_pref', 'FireX'), await probe('fps_probe_pref', 'FireY')];
  await screenshot('editor');
  await drag(fireFrom, { x: fireFrom.x - 120, y: fireFrom.y + 60 });
  const fireAfter = [await probe('fps_probe_pref', 'FireX'), await probe('fps_probe_pref', 'FireY')];
  const moved = await rectOf('Canvas/customizationPanel/Fire');
  check(fireAfter[0] !== null && fireAfter[1] !== null && moved.x < fireRect.x - 60 && moved.y > fireRect.y + 30,
        'a drag in the layout editor moves FIRE and keeps its place',
        `FireX ${fireBefore[0]} -> ${fireAfter[0]}, FireY ${fireBefore[1]} -> ${fireAfter[1]}; ` +
        `on screen ${JSON.stringify(fireRect)} -> ${JSON.stringify(moved)}`);
  await screenshot('editor-dragged');
  await tapTo('Canvas/customizationPanel/Save', 'the settings again', shows('Canvas/settingPanel/Back'));
  await tapTo('Canvas/settingPanel/Back', 'the main menu', async () => !(await probe('fps_probe_rect', 'Canvas/settingPanel/Back')));

  // ---- coins: the shop's free reward, then saved ------------------------------
  await tapTo('Canvas/MainmenuPanel/Shop', 'the shop', shows('Canvas/ShopPanel/CoinPanel/Free/Watch'));
  let before = await syncs();
  await tapTo('Canvas/ShopPanel/CoinPanel/Free/Watch', 'the reward', async () => (await probe('fps_probe_pref', 'score')) !== null);
  const coins = await until('coins', async () => (await probe('fps_probe_pref', 'score')) || null, 20000);
  check(coins === 1000, 'the free reward pays 1000 coins', String(coins));
  await waitSynced(before);
  await inLog('rewarded video completed', 60000);
  await tapTo('Canvas/Backbt', 'the notice closed', async () => !(await probe('fps_probe_rect', 'Canvas/Backbt')));
  await tapTo('Canvas/ShopPanel/Close', 'the shop closed', async () => !(await probe('fps_probe_rect', 'Canvas/ShopPanel/Close')));

  // ---- PLAY, level 1, FIRE ----------------------------------------------------
  await tapTo('Canvas/MainmenuPanel/Play', 'the missions', shows('Canvas/MissionsPanel/EliteMissionPanel/Level1'));
  await tapTo('Canvas/MissionsPanel/EliteMissionPanel/Level1', 'the briefing', shows('Canvas/MissionsPanel/StartMission/Card/Start'));
  await tapTo('Canvas/MissionsPanel/StartMission/Card/Start', 'the loading scene',
              async () => !(await probe('fps_probe_rect', 'Canvas/MissionsPanel/StartMission/Card/Start')));
  await until('level 1', async () => (await probe('fps_probe_scene')) === 'GamePlay 1', 180000);
  check(true, 'PLAY, level 1 and Start load the level');
  await rectOf('Canvas/GamePlay/Fire', 60000);
  // The first time, a hint marks each control: a tap anywhere carries on.
  if (await probe('fps_probe_rect', 'Canvas/GamePlay/ControlsHint')) {
    await page.touchscreen.touchStart(422, 195);
    await frames(2);
    await page.touchscreen.touchEnd();
    await until('the hint gone', async () => !(await probe('fps_probe_rect', 'Canvas/GamePlay/ControlsHint')), 20000);
  }
  await sleep(500);
  await screenshot('level1');
  const ammoBefore = await ammo();
  await tap('Canvas/GamePlay/Fire', 6);
  const ammoAfter = await until('a shot', async () => { const a = await ammo(); return a !== ammoBefore ? a : null; }, 20000)
    .catch(() => ammoBefore);
  check(typeof ammoBefore === 'number' && ammoAfter < ammoBefore, 'a touch on FIRE fires', `ammo ${ammoBefore} -> ${ammoAfter}`);
  await screenshot('level1-fired');

  // ---- a hidden tab pauses and writes the save; back, it plays on -------------
  let copies = await syncs();
  const other = await browser.newPage();
  await other.bringToFront();
  await inLog('page: hidden, game paused and progress saved', 20000);
  check(await page.evaluate(() => document.visibilityState === 'hidden'), 'another tab in front hides the game\'s');
  await waitSynced(copies).then(() => check(true, 'a hidden page copies its save to the browser storage'),
                                (e) => check(false, 'a hidden page copies its save to the browser storage', e.message));
  await page.bringToFront();
  await other.close();
  await inLog('page: shown, game resumed', 20000);
  const ammoNow = await ammo();
  await tap('Canvas/GamePlay/Fire', 6);
  const ammoLater = await until('a shot after the pause', async () => { const a = await ammo(); return a !== ammoNow ? a : null; }, 20000)
    .catch(() => ammoNow);
  check(ammoLater < ammoNow, 'back in front, the level plays on', `ammo ${ammoNow} -> ${ammoLater}`);

  // ---- the keyboard reaches the game too: Escape pauses and resumes -------------
  const paused = async () => (await probe('fps_probe_rect', 'Canvas/Pause')) !== null;
  await page.keyboard.press('Escape');
  const pausedByKey = await until('the pause panel', paused, 10000).catch(() => false);
  await page.keyboard.press('Escape');
  const resumedByKey = await until('the pause panel gone', async () => !(await paused()), 10000).catch(() => false);
  check(pausedByKey && resumedByKey, 'Escape pauses the level and Escape resumes it');

  // ---- a reload keeps the coins and the dragged control -----------------------
  await page.reload({ waitUntil: 'load' });
  await inLog('Scene loaded: MainMenu', 120000);
  const kept = [await probe('fps_probe_pref', 'score'), await probe('fps_probe_pref', 'FireX'), await probe('fps_probe_pref', 'FireY')];
  check(kept[0] === 1000, 'after a reload the coins are still there', String(kept[0]));
  check(kept[1] === fireAfter[0] && kept[2] === fireAfter[1], 'after a reload the dragged control is where it was left',
        `FireX ${kept[1]}, FireY ${kept[2]}`);
  const counter = () => probe('fps_probe_field', 'Canvas/TopBar/Coins/TotalCoins', 'Text', 'text');
  const shown = await until('the coin counter at 1000', async () => ((await counter()) === '1000' ? '1000' : null), 20000)
    .catch(async () => counter());
  check(shown === '1000', 'the menu shows the kept coins', shown);

  // ---- turned upright, the canvas and the menu follow --------------------------
  await page.setViewport({ ...phone.viewport, width: 390, height: 844, isLandscape: false });
  const upright = await until('the canvas turned', () => page.evaluate(() =>
    Module.canvas.width === 390 * 3 && Module.canvas.height === 844 * 3 ? [Module.canvas.width, Module.canvas.height] : null), 20000)
    .catch(() => null);
  const play = await until('PLAY on the upright screen', async () => {
    const r = await probe('fps_probe_rect', 'Canvas/MainmenuPanel/Play');
    return r && r.x >= 0 && r.y >= 0 && r.x + r.w <= 390.5 && r.y + r.h <= 844.5 ? r : null;
  }, 20000).catch(() => null);
  check(upright && play, 'turned upright, the canvas follows and PLAY stays on screen',
        `${upright ? upright.join('x') : 'canvas not resized'}, PLAY ${JSON.stringify(play)}`);

  // ---- a desktop browser: keyboard and mouse, the pointer held in a level -------
  await page.close();
  page = await browser.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
  await page.goto(url + '?scene=' + encodeURIComponent('GamePlay 1'), { waitUntil: 'load' });
  await until('level 1 on the desktop', async () => (await probe('fps_probe_scene')) === 'GamePlay 1', 120000);
  check((await probe('fps_probe_rect', 'Canvas/GamePlay/Fire')) === null, 'a desktop browser plays without the on-screen controls');
  await sleep(500);
  await page.mouse.click(640, 360);
  const held = await until('the pointer held', () => page.evaluate(() => document.pointerLockElement === Module.canvas), 10000)
    .catch(() => false);
  check(held, 'a click in a level lets the game hold the pointer');
  const shotsBefore = await ammo();
  await page.mouse.down();
  await sleep(400);
  await page.mouse.up();
  const shotsAfter = await until('a shot by mouse', async () => { const a = await ammo(); return a < shotsBefore ? a : null; }, 10000)
    .catch(() => shotsBefore);
  check(shotsAfter < shotsBefore, 'the mouse button fires', `ammo ${shotsBefore} -> ${shotsAfter}`);
} catch (e) {
  check(false, 'the browser test ran to its end', e.message);
  if (shots) await screenshot('failure').catch(() => {});
  const lines = await log().catch(() => []);
  console.log('last lines of the game\'s log:\n  ' + lines.slice(-25).join('\n  '));
}
check(errors.length === 0, 'no script errors in the page', errors.join('; '));
console.log(`(the last page copied its save to the browser storage ${await page.evaluate(() => Module.fpsSyncs).catch(() => '?')} times)`);
await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
