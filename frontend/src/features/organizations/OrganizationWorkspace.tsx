import { Building2, CircleDot, List, Search } from 'lucide-react';
import { useMemo } from 'react';
import { initialOf } from '../../bridge/helpers';
import type { OrganizationDetail, OrganizationSummary } from '../../bridge/records';
import { LoadError } from '../../components/LoadError';
import { Pager } from '../../components/Pager';
import { SelectField } from '../../components/SelectField';
import { hrefFor, navigateTo } from '../../shell/routeTable';
import {
  ORGANIZATION_STATUSES,
  calendarDaysSince,
  industryOptions,
  isStale,
  markTone,
  organizationRows,
  organizationStatusLabels,
  pageButtons,
  pageCount,
  pageSlice,
  regionOptions,
  relativeActivityText,
  shortDateText,
  shownPage,
  statusLabel,
  type WorkspaceState,
} from './organizationRules';

export interface OrganizationWorkspaceProps {
  list: ReadonlyArray<OrganizationSummary>;
  state: WorkspaceState;
  onStateChange: (state: WorkspaceState) => void;
  selectedId: string;
  overview: OrganizationDetail | null;
  listLoading: boolean;
  overviewLoading: boolean;
  error: string;
  onSelect: (id: string) => void;
  onRetry: () => void;
}

/** Toolbar, then the list beside the selected organization's overview (or loading, or the error). */
export function OrganizationWorkspace(props: OrganizationWorkspaceProps) {
  const { list, state, onStateChange } = props;
  const rows = useMemo(() => organizationRows(list, state), [list, state]);
  return (
    <div className="organization-workspace">
      <OrganizationToolbar list={list} state={state} onChange={onStateChange} />
      {props.listLoading ? (
        <div className="organization-workspace__loading panel" role="status" aria-label="正在读取组织" aria-busy="true" />
      ) : props.error ? (
        <LoadError message={props.error} onRetry={props.onRetry} />
      ) : (
        <div className="organization-workspace__body">
          <OrganizationList
            rows={rows}
            page={state.page}
            selectedId={props.selectedId}
            onPage={(page) => onStateChange({ ...state, page })}
            onSelect={props.onSelect}
          />
          <OrganizationOverviewPanel detail={props.overview} loading={props.overviewLoading} selectedId={props.selectedId} />
        </div>
      )}
    </div>
  );
}

function OrganizationToolbar({
  list,
  state,
  onChange,
}: {
  list: ReadonlyArray<OrganizationSummary>;
  state: WorkspaceState;
  onChange: (state: WorkspaceState) => void;
}) {
  const industries = useMemo(() => industryOptions(list), [list]);
  const regions = useMemo(() => regionOptions(list), [list]);
  const set = (change: Partial<WorkspaceState>) => onChange({ ...state, ...change, page: 1 });
  return (
    <div className="organization-toolbar panel">
      <label className="organization-toolbar__search">
        <Search size={16} aria-hidden="true" />
        <input
          type="search"
          aria-label="搜索组织"
          placeholder="搜索组织名称、行业或地区"
          value={state.search}
          onChange={(e) => set({ search: e.target.value })}
        />
      </label>
      <SelectField
        label="行业"
        value={state.industry}
        options={[{ value: 'all', label: '全部行业' }, ...industries.map((v) => ({ value: v, label: v }))]}
        onChange={(industry) => set({ industry })}
      />
      <SelectField
        label="地区"
        value={state.region}
        options={[{ value: 'all', label: '全部地区' }, ...regions.map((v) => ({ value: v, label: v }))]}
        onChange={(region) => set({ region })}
      />
      <SelectField
        label="关系状态"
        value={state.status}
        options={[
          { value: 'all', label: '关系状态' },
          ...ORGANIZATION_STATUSES.map((s) => ({ value: s, label: organizationStatusLabels[s] })),
        ]}
        onChange={(status) => set({ status })}
      />
      <SelectField
        label="排序方式"
        value={state.sort}
        options={[
          { value: 'desc', label: '按最近互动排序' },
          { value: 'asc', label: '按最久未互动排序' },
        ]}
        onChange={(sort) => set({ sort: sort === 'asc' ? 'asc' : 'desc' })}
      />
      <button type="button" className="organization-toolbar__view" aria-label="列表视图" aria-pressed="true">
        <List size={17} aria-hidden="true" />
      </button>
    </div>
  );
}

function OrganizationList({
  rows,
  page,
  selectedId,
  onPage,
  onSelect,
}: {
  rows: OrganizationSummary[];
  page: number;
  selectedId: string;
  onPage: (page: number) => void;
  onSelect: (id: string) => void;
}) {
  const shown = shownPage(page, rows.length);
  const start = (shown - 1) * 6;
  const now = new Date();
  return (
    <section className="organization-list panel" aria-label="组织列表">
      <div className="organization-list__head" aria-hidden="true">
        <span>组织</span>
        <span>行业与地区</span>
        <span>联系人</span>
        <span>关系状态</span>
        <span>最近互动</span>
      </div>
      {rows.length === 0 ? (
        <p className="organization-list__empty">没有找到符合条件的组织</p>
      ) : (
        <ul className="organization-list__rows">
          {pageSlice(rows, shown).map((o, i) => {
            const days = calendarDaysSince(o.lastActivityAt, now);
            const selected = o.id === selectedId;
            return (
              <li key={o.id}>
                <button
                  type="button"
                  className={selected ? 'organization-row organization-row--selected' : 'organization-row'}
                  aria-current={selected || undefined}
                  onClick={() => onSelect(o.id)}
                >
                  <span className="organization-row__main">
                    <span className={`organization-mark organization-mark--tone-${markTone(start + i)}`} aria-hidden="true">
                      {initialOf(o.name)}
                    </span>
                    <span className="organization-row__text">
                      <strong>{o.name}</strong>
                      <small>{o.organizationType || '未填写类型'}</small>
                    </span>
                  </span>
                  <span className="organization-row__text">
                    <span>{o.industry || '未填写行业'}</span>
                    <small>{o.region || '未填写地区'}</small>
                  </span>
                  <span>{o.contactCount} 位联系人</span>
                  <span className={`organization-status organization-status--${o.relationshipStatus}`}>
                    <CircleDot size={13} aria-hidden="true" />
                    {statusLabel(o.relationshipStatus)}
                  </span>
                  <span className={isStale(days) ? 'organization-row__activity organization-row__activity--stale' : 'organization-row__activity'}>
                    {relativeActivityText(days)}
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
      <footer className="organization-list__footer">
        <span>共 {rows.length} 个组织</span>
        <Pager page={shown} buttons={pageButtons(rows.length)} pageCount={pageCount(rows.length)} onChange={onPage} label="组织分页" />
      </footer>
    </section>
  );
}

/** The three counts of an organization, each a number over its unit. */
export function OrganizationMetrics({ organization }: { organization: OrganizationSummary }) {
  return (
    <ul className="organization-metrics">
      <li>
        <strong>{organization.contactCount}</strong> 位联系人
      </li>
      <li>
        <strong>{organization.activeRelationCount}</strong> 条活跃关系
      </li>
      <li>
        <strong>{organization.pendingFollowUps}</strong> 项待跟进
      </li>
    </ul>
  );
}

function OrganizationOverviewPanel({
  detail,
  loading,
  selectedId,
}: {
  detail: OrganizationDetail | null;
  loading: boolean;
  selectedId: string;
}) {
  if (loading) {
    return <aside className="organization-overview panel" aria-label="组织概览" aria-busy="true" />;
  }
  if (!detail) {
    return (
      <aside className="organization-overview organization-overview--empty panel" aria-label="组织概览">
        <Building2 size={28} aria-hidden="true" />
        <p>选择一个组织查看关系概览</p>
      </aside>
    );
  }
  const tags = (detail.tags ?? []).slice(0, 4);
  const contacts = detail.keyContacts ?? [];
  const activities = detail.recentActivities ?? [];
  const now = new Date();
  return (
    <aside className="organization-overview panel" aria-label="组织概览">
      <p className="organization-overview__caption">组织概览</p>
      <h2 className="organization-overview__name">{detail.name}</h2>
      <p className="organization-overview__meta">
        {detail.industry || '未填写行业'} · {detail.region || '未填写地区'}
      </p>
      <span className={`organization-status organization-status--${detail.relationshipStatus}`}>
        <CircleDot size={13} aria-hidden="true" />
        {statusLabel(detail.relationshipStatus)}
      </span>
      <OrganizationMetrics organization={detail} />
      <h3 className="organization-overview__heading">组织标签</h3>
      {tags.length ? (
        <ul className="chips chips--forest">
          {tags.map((tag) => (
            <li key={tag} className="chip">
              {tag}
            </li>
          ))}
        </ul>
      ) : (
        <p className="organization-overview__none">暂未添加标签</p>
      )}
      <h3 className="organization-overview__heading">关键联系人</h3>
      {contacts.length ? (
        <ul className="organization-contacts">
          {contacts.map((c, i) => (
            <li key={c.id}>
              <span className={`organization-mark organization-mark--round organization-mark--tone-${markTone(i)}`} aria-hidden="true">
                {initialOf(c.name)}
              </span>
              <span className="organization-contacts__text">
                <strong>{c.name}</strong>
                <small>
                  {c.role || '未填写职位'} · {c.organizationRole || '关键联系人'}
                </small>
              </span>
              <button
                type="button"
                className="button button--small button--ghost"
                aria-label={`查看 ${c.name}`}
                onClick={() => navigateTo(hrefFor('person', c.id))}
              >
                查看
              </button>
            </li>
          ))}
        </ul>
      ) : (
        <p className="organization-overview__none">暂未关联联系人</p>
      )}
      <h3 className="organization-overview__heading">近期动态</h3>
      {activities.length ? (
        <ol className="organization-timeline">
          {activities.map((a, i) => (
            <li key={a.id} className={i === 0 ? 'organization-timeline__item--latest' : 'organization-timeline__item--older'}>
              <time dateTime={a.occurredAt}>{shortDateText(a.occurredAt, now)}</time>
              <span>{a.title}</span>
            </li>
          ))}
        </ol>
      ) : (
        <p className="organization-overview__none">暂无互动记录</p>
      )}
      <button
        type="button"
        className="button button--primary organization-overview__open"
        onClick={() => navigateTo(hrefFor('organization', selectedId))}
      >
        查看组织详情
      </button>
    </aside>
  );
}
