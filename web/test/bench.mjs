// The browser's side of bench/web_frames_bench: one scene played in headless
// Chromium at 1280x720 (pixel ratio 1, as the desktop's benchmark window),
// every frame 1/60 s, the page timing its frames (?bench=N). Prints the
// page's "bench: ..." line, or fails with one line.
//
//   node bench.mjs URL SCENE FRAMES
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch } from './chromium.mjs';

const [url, scene, frames] = process.argv.slice(2);
if (!url || !scene || !frames) {
  console.error('usage: bench.mjs URL SCENE FRAMES');
  process.exit(2);
}
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fps-browser-bench-'));
const browser = await launch(profile);
let code = 0;
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
  const q = new URLSearchParams({ scene, bench: frames, touch: '0' });
  await page.goto(`${url}?${q}`, { waitUntil: 'load' });
  const line = await page.waitForFunction(
    () => ((window.Module && Module.fpsLog) || []).find((l) => l.startsWith('bench: ') || l.startsWith('fps: ')),
    { timeout: 600000, polling: 250 });
  const text = await line.jsonValue();
  console.log(text);
  if (!text.startsWith('bench: ')) code = 1;
} catch (e) {
  console.log(`bench: failed: ${e.message}`);
  code = 1;
}
await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
process.exit(code);
