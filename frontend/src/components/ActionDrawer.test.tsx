import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ActionDrawer } from './ActionDrawer';

function Harness({ busy = false, onClose = () => undefined }: { busy?: boolean; onClose?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        打开
      </button>
      {open && (
        <ActionDrawer
          title="新增联系人"
          subtitle="填写基本信息"
          busy={busy}
          onClose={() => {
            onClose();
            setOpen(false);
          }}
          footer={<button type="button">保存</button>}
        >
          <input aria-label="姓名" />
          <button type="button" disabled>
            不可用
          </button>
          <div tabIndex={-1}>不在顺序中</div>
        </ActionDrawer>
      )}
    </>
  );
}

async function openDrawer(props: Parameters<typeof Harness>[0] = {}) {
  const user = userEvent.setup();
  render(<Harness {...props} />);
  await user.click(screen.getByRole('button', { name: '打开' }));
  return user;
}

describe('ActionDrawer', () => {
  it('is a modal dialog named by its title and takes the focus on opening', async () => {
    await openDrawer();
    const dialog = screen.getByRole('dialog', { name: '新增联系人' });
    expect(dialog).toHaveAttribute('aria-modal', 'true');
    expect(dialog).toHaveFocus();
  });

  it('cycles Tab and Shift+Tab through the enabled controls inside', async () => {
    const user = await openDrawer();
    const close = screen.getByRole('button', { name: '关闭' });
    const name = screen.getByRole('textbox', { name: '姓名' });
    const save = screen.getByRole('button', { name: '保存' });

    await user.tab();
    expect(close).toHaveFocus();
    await user.tab();
    expect(name).toHaveFocus();
    await user.tab();
    expect(save).toHaveFocus();
    await user.tab();
    expect(close).toHaveFocus();
    await user.tab({ shift: true });
    expect(save).toHaveFocus();
  });

  it('goes from the drawer itself to the last control on Shift+Tab', async () => {
    const user = await openDrawer();
    await user.tab({ shift: true });
    expect(screen.getByRole('button', { name: '保存' })).toHaveFocus();
  });

  it('returns the focus to the opener when it closes', async () => {
    const user = await openDrawer();
    await user.click(screen.getByRole('button', { name: '关闭' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: '打开' })).toHaveFocus();
  });

  it('asks the caller on Escape and on the backdrop', async () => {
    const onClose = vi.fn();
    const user = await openDrawer({ onClose });
    await user.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: '打开' })).toHaveFocus();

    await user.click(screen.getByRole('button', { name: '打开' }));
    await user.click(screen.getByRole('button', { name: '关闭面板' }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('while busy disables backdrop and close button and skips them in the cycle', async () => {
    const onClose = vi.fn();
    const user = await openDrawer({ busy: true, onClose });
    expect(screen.getByRole('button', { name: '关闭面板' })).toBeDisabled();
    expect(screen.getByRole('button', { name: '关闭' })).toBeDisabled();
    await user.tab();
    expect(screen.getByRole('textbox', { name: '姓名' })).toHaveFocus();
    await user.tab();
    await user.tab();
    expect(screen.getByRole('textbox', { name: '姓名' })).toHaveFocus();
    // Escape still asks; the caller decides whether a busy drawer may close.
    await user.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
