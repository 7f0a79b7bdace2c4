import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useRef, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ActionDrawer, type ActionDrawerProps } from './ActionDrawer';

type Options = Partial<Pick<ActionDrawerProps, 'busy' | 'closeWhileBusy' | 'discardQuestion'>> & {
  onClose?: () => void;
  autoFocusField?: boolean;
  initialFocus?: boolean;
};

function Harness({ onClose = () => undefined, autoFocusField = false, initialFocus = false, ...rest }: Options) {
  const [open, setOpen] = useState(false);
  const saveRef = useRef<HTMLButtonElement>(null);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        打开
      </button>
      <button type="button">页面按钮</button>
      {open && (
        <ActionDrawer
          title="新增联系人"
          subtitle="填写基本信息"
          {...rest}
          initialFocusRef={initialFocus ? saveRef : undefined}
          onClose={() => {
            onClose();
            setOpen(false);
          }}
          footer={
            <button ref={saveRef} type="button">
              保存
            </button>
          }
        >
          {/* eslint-disable-next-line jsx-a11y/no-autofocus */}
          <input aria-label="姓名" autoFocus={autoFocusField} />
          <button type="button" disabled>
            不可用
          </button>
          <div tabIndex={-1}>不在顺序中</div>
        </ActionDrawer>
      )}
    </>
  );
}

async function openDrawer(options: Options = {}) {
  const user = userEvent.setup();
  render(<Harness {...options} />);
  await user.click(screen.getByRole('button', { name: '打开' }));
  return user;
}

const opener = () => screen.getByRole('button', { name: '打开' });
const nameField = () => screen.getByRole('textbox', { name: '姓名' });

describe('ActionDrawer focus', () => {
  it('is a modal dialog named by its title and takes the focus on opening', async () => {
    await openDrawer();
    const dialog = screen.getByRole('dialog', { name: '新增联系人' });
    expect(dialog).toHaveAttribute('aria-modal', 'true');
    expect(dialog).toHaveFocus();
  });

  it('leaves the focus on a field that focused itself, and gives it back to the opener on closing', async () => {
    const user = await openDrawer({ autoFocusField: true });
    expect(nameField()).toHaveFocus();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(opener()).toHaveFocus();
  });

  it('focuses the initial element when asked', async () => {
    await openDrawer({ initialFocus: true });
    expect(screen.getByRole('button', { name: '保存' })).toHaveFocus();
  });

  it('cycles Tab and Shift+Tab through the enabled controls inside', async () => {
    const user = await openDrawer();
    const close = screen.getByRole('button', { name: '关闭' });
    const save = screen.getByRole('button', { name: '保存' });
    for (const expected of [close, nameField(), save, close]) {
      await user.tab();
      expect(expected).toHaveFocus();
    }
    await user.tab({ shift: true });
    expect(save).toHaveFocus();
  });

  it('makes the page behind inert and handles Escape and Tab even with the focus on the body', async () => {
    const onClose = vi.fn();
    const user = await openDrawer({ onClose });
    const page = screen.getByRole('button', { name: '页面按钮' }).parentElement!;
    expect(page.closest('[inert]')).not.toBeNull();
    (document.activeElement as HTMLElement).blur();
    expect(document.body).toHaveFocus();
    await user.tab();
    expect(screen.getByRole('button', { name: '关闭' })).toHaveFocus();
    (document.activeElement as HTMLElement).blur();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(page.closest('[inert]')).toBeNull();
    expect(document.documentElement).not.toHaveClass('modal-open');
  });
});

describe('ActionDrawer closing rules', () => {
  it('closes on Escape, the backdrop and the close button', async () => {
    const onClose = vi.fn();
    const user = await openDrawer({ onClose });
    await user.keyboard('{Escape}');
    await user.click(opener());
    await user.click(screen.getByRole('button', { name: '关闭面板' }));
    await user.click(opener());
    await user.click(screen.getByRole('button', { name: '关闭' }));
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it('while busy ignores every way to close unless allowed', async () => {
    const onClose = vi.fn();
    const user = await openDrawer({ busy: true, onClose });
    expect(screen.getByRole('button', { name: '关闭面板' })).toBeDisabled();
    expect(screen.getByRole('button', { name: '关闭' })).toBeDisabled();
    await user.keyboard('{Escape}');
    expect(onClose).not.toHaveBeenCalled();
    // The disabled close button drops out of the Tab cycle.
    await user.tab();
    expect(nameField()).toHaveFocus();
  });

  it('while busy still closes the ways it was told to', async () => {
    const onClose = vi.fn();
    const user = await openDrawer({ busy: true, closeWhileBusy: ['backdrop', 'button'], onClose });
    await user.keyboard('{Escape}');
    expect(onClose).not.toHaveBeenCalled();
    await user.click(screen.getByRole('button', { name: '关闭面板' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('asks the discard question first and closes only on "放弃"', async () => {
    const onClose = vi.fn();
    const user = await openDrawer({ discardQuestion: '放弃尚未保存的记录？', onClose });
    await user.keyboard('{Escape}');
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('alert')).toHaveTextContent('放弃尚未保存的记录？');
    await user.click(screen.getByRole('button', { name: '继续编辑' }));
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '关闭' }));
    await user.click(screen.getByRole('button', { name: '放弃' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
