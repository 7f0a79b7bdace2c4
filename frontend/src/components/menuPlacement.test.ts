// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { floatingMenuPosition } from './menuPlacement';

const view = { width: 1280, height: 800 };
const menu = { width: 160, height: 120 };

describe('floatingMenuPosition', () => {
  it.each([
    ['below with a gap of 8, right edges aligned', { top: 100, bottom: 132, right: 900 }, { top: 140, left: 740 }],
    ['just fits below: 8 px left to the bottom', { top: 632, bottom: 664, right: 900 }, { top: 672, left: 740 }],
    ['one pixel less: above the button instead', { top: 633, bottom: 665, right: 900 }, { top: 505, left: 740 }],
    ['last row at the bottom of the window opens above', { top: 740, bottom: 772, right: 900 }, { top: 612, left: 740 }],
    ['held 8 px from the left edge', { top: 100, bottom: 132, right: 60 }, { top: 140, left: 8 }],
    ['held 8 px from the right edge', { top: 100, bottom: 132, right: 1300 }, { top: 140, left: 1112 }],
    ['no room either way: held 8 px from the top', { top: 20, bottom: 790, right: 900 }, { top: 8, left: 740 }],
  ])('%s', (_, button, position) => {
    expect(floatingMenuPosition(button, menu, view)).toEqual(position);
  });
});
