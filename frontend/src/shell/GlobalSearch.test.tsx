import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { OrganizationSummary, Person } from '../bridge/records';
import { deferred, installCorvane } from '../test/fakeCorvane';
import { GlobalSearch } from './GlobalSearch';

function person(id: string, name: string, company = ''): Person {
  return { id, name, company, role: '' } as Person;
}

const organizations = [{ id: 'o-1', name: '远山资本', organizationType: '投资机构', industry: '' }] as OrganizationSummary[];

function input() {
  return screen.getByRole('searchbox', { name: '搜索人、公司、资源或项目' });
}

function type(value: string) {
  fireEvent.change(input(), { target: { value } });
}

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('GlobalSearch', () => {
  it('waits 160 ms after the last keystroke and searches once for the whole text', async () => {
    const fake = installCorvane({
      ListPeople: () => Promise.resolve([person('p-1', '周明远', '远山资本'), person('p-2', '周立')]),
      ListOrganizations: () => Promise.resolve(organizations),
    });
    render(<GlobalSearch />);
    type('周');
    await advance(100);
    type('周明');
    await advance(159);
    expect(fake.ListPeople).not.toHaveBeenCalled();
    expect(screen.getByRole('status')).toHaveTextContent('正在搜索 PostgreSQL 数据…');
    await advance(1);
    expect(fake.ListPeople).toHaveBeenCalledTimes(1);
    expect(fake.ListOrganizations).toHaveBeenCalledTimes(1);
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['周周明远远山资本']);
  });

  it('discards the answer of an older search that arrives late', async () => {
    const slow = deferred<Person[]>();
    const fake = installCorvane({
      ListPeople: () => Promise.resolve([person('p-1', '周明远'), person('p-2', '陈思琪')]),
      ListOrganizations: () => Promise.resolve([]),
    });
    fake.ListPeople!.mockImplementationOnce(() => slow.promise);
    render(<GlobalSearch />);
    type('陈');
    await advance(160);
    type('周');
    await advance(160);
    expect(screen.getByRole('button', { name: /周明远/ })).toBeInTheDocument();
    await act(async () => {
      slow.resolve([person('p-2', '陈思琪')]);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.queryByRole('button', { name: /陈思琪/ })).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: /周明远/ })).toBeInTheDocument();
  });

  it('shows no match for blanks without calling the service', async () => {
    const fake = installCorvane();
    render(<GlobalSearch />);
    type('   ');
    expect(screen.getByRole('status')).toHaveTextContent('没有找到匹配的人物或组织');
    await advance(1000);
    expect(fake.ListPeople).not.toHaveBeenCalled();
  });

  it('shows no match when the search fails', async () => {
    installCorvane({ ListPeople: () => Promise.reject('[CV_TIMEOUT]') });
    render(<GlobalSearch />);
    type('周');
    await advance(160);
    expect(screen.getByRole('status')).toHaveTextContent('没有找到匹配的人物或组织');
  });

  it('opens the chosen item and empties the box', async () => {
    installCorvane({
      ListPeople: () => Promise.resolve([]),
      ListOrganizations: () => Promise.resolve(organizations),
    });
    render(<GlobalSearch />);
    type('远山');
    await advance(160);
    fireEvent.click(screen.getByRole('button', { name: /远山资本/ }));
    expect(window.location.hash).toBe('#/organizations/o-1');
    expect(input()).toHaveValue('');
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });
});
