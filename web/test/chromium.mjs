// Debian's Chromium for the browser test and benchmark: headless, WebGL2 on
// the software rasteriser, no traffic of its own, a fresh profile each run.
import fs from 'node:fs';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.FPS_CHROMIUM || '/usr/bin/chromium';

export async function launch(profileDir) {
  if (!fs.existsSync(chromiumPath)) throw new Error(`${chromiumPath}: no Chromium (scripts/install-web-deps.sh installs it)`);
  const args = [
    '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-quic', '--no-default-browser-check', '--mute-audio', '--autoplay-policy=no-user-gesture-required',
    // A page in the background keeps its frames: the test's page is never in front of anyone.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
    `--user-data-dir=${profileDir}`,
  ];
  // Chromium's sandbox cannot start as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath, headless: true, args, ignoreDefaultArgs: ['--headless'],
                            protocolTimeout: 300000 });
}

// A landscape phone: 844x390 CSS pixels at a pixel ratio of 3, touch.
export const phone = {
  viewport: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
};
