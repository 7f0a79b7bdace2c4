import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { ActionDrawer } from './ActionDrawer';
import { ModalDialog } from './ModalDialog';
import { OPEN_SURFACE_MARK, openEditingSurface, unsavedMark } from './openSurface';

function Own() {
  return <div data-testid="own" {...OPEN_SURFACE_MARK} />;
}

describe('openEditingSurface', () => {
  it.each([
    ['nothing open', () => <p>只读内容</p>, false],
    ['a card with saved edits', () => <section {...unsavedMark(false)}>人脉维护</section>, false],
    ['a card with unsaved edits', () => <section {...unsavedMark(true)}>人脉维护</section>, true],
    ['a data-unsaved mark set by hand', () => <div data-unsaved="true" />, true],
    ['a data-unsaved mark set to false', () => <div data-unsaved="false" />, false],
    ['a plain form', () => <form aria-label="表单" />, true],
    ['a drawer', () => <ActionDrawer title="快速记录" onClose={() => undefined} />, true],
    ['a modal dialog', () => <ModalDialog title="提醒设置" onClose={() => undefined} />, true],
    ['a bare element with the dialog role', () => <div role="dialog" aria-label="其他" />, true],
  ])('%s → %s', (_, Surface, open) => {
    render(
      <>
        <Own />
        <Surface />
      </>,
    );
    const own = document.querySelector('[data-testid="own"]');
    expect(openEditingSurface(document, own) !== null).toBe(open);
  });

  it('does not count the asking dialog or what is inside it', () => {
    render(
      <ModalDialog title="软件更新" onClose={() => undefined}>
        <form aria-label="内部" />
        <span data-testid="inside" />
      </ModalDialog>,
    );
    const own = document.querySelector('[data-testid="inside"]')!.closest('[data-open-surface]');
    expect(own).not.toBeNull();
    expect(openEditingSurface(document, own)).toBeNull();
    expect(openEditingSurface(document)).not.toBeNull();
  });
});
