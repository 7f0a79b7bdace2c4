import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { NetworkPerson, PersonalRelationship } from '../../bridge/records';
import { installCorvane } from '../../test/fakeCorvane';
import { RelationshipEditor } from './RelationshipEditor';

const person: NetworkPerson = {
  id: 'p-1',
  name: '李浩',
  company: '青禾科技',
  role: '创始人',
  ownerId: 'u-2',
  ownerName: '钱同事',
  myLastContact: null,
  acquaintances: [],
  access: 'available',
};

const loaded: PersonalRelationship = {
  personId: 'p-1',
  exists: true,
  strength: 'familiar',
  source: '工作认识',
  introducerId: '',
  metOn: '',
  privateNote: '老同事🙂',
};

async function openEditor() {
  installCorvane({ GetPersonalRelationship: () => Promise.resolve(loaded) });
  const onClose = vi.fn();
  render(
    <RelationshipEditor person={person} currentUser={{ id: 'u-1', name: '赵成员' }} people={[person]} onClose={onClose} onSaved={() => undefined} />,
  );
  const editor = screen.getByRole('dialog', { name: '我与李浩的关系' });
  const note = await within(editor).findByRole('textbox', { name: /给自己的备注/ });
  return { editor, note, onClose, user: userEvent.setup() };
}

describe('RelationshipEditor', () => {
  it('asks before discarding only while a field differs from the loaded record', async () => {
    const { editor, onClose, user } = await openEditor();
    await user.click(within(editor).getByRole('button', { name: '取消' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(within(editor).queryByText('放弃尚未保存的关系？')).not.toBeInTheDocument();

    await user.click(within(editor).getByRole('button', { name: '紧密' }));
    await user.click(within(editor).getByRole('button', { name: '取消' }));
    expect(within(editor).getByText('放弃尚未保存的关系？')).toBeInTheDocument();
    expect(onClose).toHaveBeenCalledTimes(1);

    // Back to the loaded strength: nothing would be lost any more.
    await user.click(within(editor).getByRole('button', { name: '继续编辑' }));
    await user.click(within(editor).getByRole('button', { name: '熟悉' }));
    await user.click(within(editor).getByRole('button', { name: '取消' }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('counts the private note in code points and cuts a long paste at 500 without splitting a character', async () => {
    const { editor, note, user } = await openEditor();
    expect(within(editor).getByText('仅自己可见 · 4 / 500')).toBeInTheDocument();
    await user.clear(note);
    await user.click(note);
    await user.paste(`${'好'.repeat(499)}🙂🙂`);
    const value = (note as HTMLTextAreaElement).value;
    expect(Array.from(value)).toHaveLength(500);
    expect(value.endsWith('好🙂')).toBe(true);
    expect(within(editor).getByText('仅自己可见 · 500 / 500')).toBeInTheDocument();
  });
});
