import { Eye, Heart, LayoutGrid, List, MoreHorizontal, Search, ShieldCheck, Users } from 'lucide-react';
import { useMemo, useState, type KeyboardEvent } from 'react';
import type { PersonCard } from '../../bridge/helpers';
import { Avatar } from '../../components/Avatar';
import { Chips } from '../../components/Chips';
import { LoadError } from '../../components/LoadError';
import { LoadingSkeleton } from '../../components/LoadingSkeleton';
import { Menu, type MenuItem } from '../../components/Menu';
import { Pager } from '../../components/Pager';
import { SelectField } from '../../components/SelectField';
import { StatusMessage } from '../../components/StatusMessage';
import { ToggleGroup } from '../../components/ToggleGroup';
import type { PageButton } from '../../lib/paging';
import {
  CONTACT_FILTER_OPTIONS,
  INITIAL_FILTERS,
  SORT_OPTIONS,
  directoryPage,
  directoryRows,
  isOverdue,
  lastContactText,
  organizationOptions,
  relationshipLabel,
  tagOptions,
  toDirectoryRow,
  type ContactFilter,
  type DirectoryFilters,
  type DirectoryRow,
  type DirectorySort,
} from './peopleRules';

export interface PeopleDirectoryProps {
  cards: ReadonlyArray<PersonCard>;
  loading: boolean;
  /** Text of a failed load; rows give way to it. */
  error: string;
  onRetry: () => void;
  onOpen: (id: string) => void;
  /** Whether the member may ask to see this person's contact details. */
  canRequestAccess: (id: string) => boolean;
  onRequestAccess: (id: string) => void;
}

/** Toolbar, table and pagination of the people page. */
export function PeopleDirectory({ cards, loading, error, onRetry, onOpen, canRequestAccess, onRequestAccess }: PeopleDirectoryProps) {
  const [filters, setFilters] = useState<DirectoryFilters>(INITIAL_FILTERS);
  const [sort, setSort] = useState<DirectorySort>('recent');
  const [page, setPage] = useState(1);
  const [message, setMessage] = useState('');

  const rows = useMemo(() => cards.map(toDirectoryRow), [cards]);
  const organizations = useMemo(() => organizationOptions(cards), [cards]);
  const tags = useMemo(() => tagOptions(cards), [cards]);
  const filtered = useMemo(() => directoryRows(rows, filters, sort), [rows, filters, sort]);
  const shown = directoryPage(filtered, page);

  function filter(change: Partial<DirectoryFilters>) {
    setFilters((current) => ({ ...current, ...change }));
    setPage(1);
  }

  let body;
  if (loading) {
    body = <LoadingSkeleton label="正在读取联系人" bars={3} />;
  } else if (error) {
    body = <LoadError message={error} onRetry={onRetry} />;
  } else if (shown.rows.length === 0) {
    body = (
      <div className="people-empty">
        <Users size={28} aria-hidden="true" />
        <p>没有找到符合条件的联系人</p>
        <button type="button" className="button" onClick={() => setFilters({ ...INITIAL_FILTERS })}>
          清除筛选
        </button>
      </div>
    );
  } else {
    body = (
      <PeopleTable
        rows={shown.rows}
        onOpen={onOpen}
        canRequestAccess={canRequestAccess}
        onRequestAccess={onRequestAccess}
      />
    );
  }

  return (
    <div className="people-directory panel">
      <PeopleToolbar
        filters={filters}
        sort={sort}
        organizations={organizations}
        tags={tags}
        onFilter={filter}
        onSort={setSort}
        onCardView={() => setMessage('卡片视图将在后续页面实现')}
      />
      <StatusMessage message={message} onDismiss={() => setMessage('')} />
      {body}
      {!loading && !error && (
        <PeoplePagination total={shown.total} page={shown.page} pageCount={shown.pageCount} buttons={shown.buttons} onPage={setPage} />
      )}
    </div>
  );
}

interface PeopleToolbarProps {
  filters: DirectoryFilters;
  sort: DirectorySort;
  organizations: ReadonlyArray<{ value: string; label: string }>;
  tags: ReadonlyArray<{ value: string; label: string }>;
  onFilter: (change: Partial<DirectoryFilters>) => void;
  onSort: (sort: DirectorySort) => void;
  onCardView: () => void;
}

export function PeopleToolbar({ filters, sort, organizations, tags, onFilter, onSort, onCardView }: PeopleToolbarProps) {
  return (
    <div className="people-toolbar">
      <div className="people-toolbar__search">
        <Search size={16} aria-hidden="true" />
        <input
          type="search"
          aria-label="搜索联系人"
          placeholder="搜索姓名、公司、职位或标签"
          value={filters.search}
          onChange={(event) => onFilter({ search: event.target.value })}
        />
      </div>
      <SelectField label="按组织筛选" value={filters.organization} options={organizations} onChange={(organization) => onFilter({ organization })} />
      <SelectField label="按标签筛选" value={filters.tag} options={tags} onChange={(tag) => onFilter({ tag })} />
      <SelectField
        label="按联系时间筛选"
        value={filters.contact}
        options={CONTACT_FILTER_OPTIONS}
        onChange={(contact) => onFilter({ contact: contact as ContactFilter })}
      />
      <SelectField label="联系人排序" value={sort} options={SORT_OPTIONS} onChange={(value) => onSort(value as DirectorySort)} />
      <ToggleGroup
        label="视图模式"
        className="toggle-group--segmented people-toolbar__view"
        iconOnly
        value="list"
        options={[
          { value: 'list', label: '列表视图', icon: <List size={16} aria-hidden="true" /> },
          { value: 'card', label: '卡片视图', icon: <LayoutGrid size={16} aria-hidden="true" /> },
        ]}
        onSelect={(value) => {
          if (value === 'card') onCardView();
        }}
      />
    </div>
  );
}

const COLUMNS = ['联系人', '公司与职位', '标签', '关系状态', '最近联系', '来源', '操作'];

interface PeopleTableProps {
  rows: ReadonlyArray<DirectoryRow>;
  onOpen: (id: string) => void;
  canRequestAccess: (id: string) => boolean;
  onRequestAccess: (id: string) => void;
}

function PeopleTable({ rows, onOpen, canRequestAccess, onRequestAccess }: PeopleTableProps) {
  return (
    <table className="people-table">
      <thead>
        <tr>
          {COLUMNS.map((title) => (
            <th key={title} scope="col">
              {title}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <PeopleRow
            key={row.id}
            row={row}
            onOpen={onOpen}
            canRequestAccess={canRequestAccess(row.id)}
            onRequestAccess={onRequestAccess}
          />
        ))}
      </tbody>
    </table>
  );
}

interface PeopleRowProps {
  row: DirectoryRow;
  onOpen: (id: string) => void;
  canRequestAccess: boolean;
  onRequestAccess: (id: string) => void;
}

function PeopleRow({ row, onOpen, canRequestAccess, onRequestAccess }: PeopleRowProps) {
  const overdue = isOverdue(row.lastContactDays);
  const items: MenuItem[] = [
    { key: 'open', label: '查看详情', icon: <Eye size={16} aria-hidden="true" />, onSelect: () => onOpen(row.id) },
  ];
  if (canRequestAccess) {
    items.push({
      key: 'request',
      label: '申请查看联系方式',
      icon: <ShieldCheck size={16} aria-hidden="true" />,
      onSelect: () => onRequestAccess(row.id),
    });
  }
  function onKeyDown(event: KeyboardEvent<HTMLTableRowElement>) {
    // Enter on a button inside the row is that button's business.
    if (event.key === 'Enter' && event.target === event.currentTarget) onOpen(row.id);
  }
  return (
    <tr className="people-row" tabIndex={0} aria-label={row.name} onClick={() => onOpen(row.id)} onKeyDown={onKeyDown}>
      <td>
        <span className="people-row__person">
          <Avatar name={row.name} initial={row.initial} size="small" tone={row.tone} />
          <span className="people-row__name">{row.name}</span>
        </span>
      </td>
      <td>
        <strong className="people-row__company">{row.company}</strong>
        <span className="people-row__role">{row.role}</span>
      </td>
      <td>
        <Chips items={row.tags} />
      </td>
      <td>
        <span className={row.relationship === 'strong' ? 'relationship relationship--strong' : 'relationship'}>
          <Heart size={14} aria-hidden="true" />
          {relationshipLabel(row.relationship)}
        </span>
      </td>
      <td>
        <span className={overdue ? 'last-contact last-contact--overdue' : 'last-contact'}>
          {lastContactText(row.lastContactDays)}
        </span>
      </td>
      <td className="people-row__source">{row.source}</td>
      {/* The actions are their own targets, not a click on the row. */}
      <td className="people-row__actions" onClick={(event) => event.stopPropagation()} onKeyDown={(event) => event.stopPropagation()}>
        <button type="button" className="button button--small button--ghost" onClick={() => onOpen(row.id)}>
          查看详情
        </button>
        <Menu
          label={`${row.name}更多操作`}
          buttonClassName="icon-button"
          buttonContent={<MoreHorizontal size={18} aria-hidden="true" />}
          items={items}
        />
      </td>
    </tr>
  );
}

interface PeoplePaginationProps {
  total: number;
  page: number;
  pageCount: number;
  buttons: ReadonlyArray<PageButton>;
  onPage: (page: number) => void;
}

export function PeoplePagination({ total, page, pageCount, buttons, onPage }: PeoplePaginationProps) {
  return (
    <div className="people-pagination">
      <span className="people-pagination__total">共 {total} 位联系人</span>
      <Pager page={page} pageCount={pageCount} buttons={buttons} onChange={onPage} />
    </div>
  );
}
