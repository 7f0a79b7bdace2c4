import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { Menu } from './Menu';

function renderMenu(onSelect = vi.fn()) {
  render(
    <Menu
      label="更多操作"
      buttonContent="…"
      items={[
        { key: 'a', label: '查看详情', onSelect: () => onSelect('a') },
        { key: 'b', label: '停用', disabled: true, onSelect: () => onSelect('b') },
        { key: 'c', label: '申请查看联系方式', onSelect: () => onSelect('c') },
      ]}
    />,
  );
  return { user: userEvent.setup(), button: screen.getByRole('button', { name: '更多操作' }), onSelect };
}

const item = (name: string) => screen.getByRole('menuitem', { name });

describe('Menu', () => {
  it('moves through enabled items with the arrow keys, wrapping, and Home/End', async () => {
    const { user, button } = renderMenu();
    button.focus();
    await user.keyboard('{ArrowDown}');
    expect(button).toHaveAttribute('aria-expanded', 'true');
    expect(item('查看详情')).toHaveFocus();
    await user.keyboard('{ArrowDown}');
    expect(item('申请查看联系方式')).toHaveFocus();
    await user.keyboard('{ArrowDown}');
    expect(item('查看详情')).toHaveFocus();
    await user.keyboard('{ArrowUp}');
    expect(item('申请查看联系方式')).toHaveFocus();
    await user.keyboard('{Home}');
    expect(item('查看详情')).toHaveFocus();
    await user.keyboard('{End}');
    expect(item('申请查看联系方式')).toHaveFocus();
  });

  it('Escape closes and gives the focus back to the button', async () => {
    const { user, button } = renderMenu();
    await user.click(button);
    expect(item('查看详情')).toHaveFocus();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    expect(button).toHaveFocus();
  });

  it('Enter on an item closes the menu, then runs the item', async () => {
    const { user, button, onSelect } = renderMenu();
    button.focus();
    await user.keyboard('{ArrowUp}');
    await user.keyboard('{Enter}');
    expect(onSelect).toHaveBeenCalledWith('c');
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
  });

  it.each([
    ['the window is resized', () => fireEvent(window, new Event('resize'))],
    ['something outside scrolls', () => fireEvent.scroll(document.body)],
    ['the focus moves elsewhere', () => screen.getByRole('button', { name: '别处' }).focus()],
  ])('a floating menu closes when %s', async (_, act) => {
    render(
      <>
        <Menu floating label="管理" buttonContent="管理" items={[{ key: 'a', label: '重置密码', onSelect: () => {} }]} />
        <button type="button">别处</button>
      </>,
    );
    await userEvent.click(screen.getByRole('button', { name: '管理' }));
    expect(item('重置密码')).toHaveFocus();
    act();
    await waitFor(() => expect(screen.queryByRole('menu')).not.toBeInTheDocument());
  });
});
