// The filter bar and the three columns of the resource matching page. They
// receive data and callbacks; only the page talks to the back end.

import { ArrowRight, MessageCircle, Phone, Search, Send, UserRound, Users } from 'lucide-react';
import type { ResourceCandidate, Resource } from '../../bridge/records';
import { Avatar } from '../../components/Avatar';
import { SelectField } from '../../components/SelectField';
import { ToggleGroup } from '../../components/ToggleGroup';
import {
  RESOURCE_STATUSES,
  firstDistinct,
  formatResourceUpdated,
  interactionDate,
  joinDot,
  pathItems,
  resourceChips,
  statusLabel,
  type ResourceFilters,
} from './matchingRules';

const ALL = { value: 'all', label: '全部' };

export interface ResourceFilterBarProps {
  filters: ResourceFilters;
  industries: ReadonlyArray<string>;
  regions: ReadonlyArray<string>;
  count: number;
  onChange: (next: ResourceFilters) => void;
}

export function ResourceFilterBar({ filters, industries, regions, count, onChange }: ResourceFilterBarProps) {
  const set = (patch: Partial<ResourceFilters>) => onChange({ ...filters, ...patch });
  const choices = (values: ReadonlyArray<string>) => [ALL, ...values.map((v) => ({ value: v, label: v }))];
  return (
    <section className="matching-filters panel" aria-label="资源筛选">
      <label className="matching-filters__search">
        <Search size={16} aria-hidden="true" />
        <input
          type="search"
          aria-label="搜索资源"
          placeholder="搜索资源"
          value={filters.query}
          onChange={(e) => set({ query: e.target.value })}
        />
      </label>
      <div className="matching-filters__item">
        <span className="matching-filters__label" aria-hidden="true">
          类型：
        </span>
        <ToggleGroup
          label="类型"
          className="toggle-group--segmented"
          options={[ALL, { value: 'demand', label: '需求' }, { value: 'supply', label: '供给' }]}
          value={filters.type}
          onSelect={(type) => set({ type })}
        />
      </div>
      <div className="matching-filters__item">
        <label className="matching-filters__label" htmlFor="matching-filter-industry">
          行业：
        </label>
        <SelectField
          id="matching-filter-industry"
          value={filters.industry}
          options={choices(industries)}
          onChange={(industry) => set({ industry })}
        />
      </div>
      <div className="matching-filters__item">
        <label className="matching-filters__label" htmlFor="matching-filter-region">
          地区：
        </label>
        <SelectField
          id="matching-filter-region"
          value={filters.region}
          options={choices(regions)}
          onChange={(region) => set({ region })}
        />
      </div>
      <div className="matching-filters__item">
        <label className="matching-filters__label" htmlFor="matching-filter-status">
          状态：
        </label>
        <SelectField
          id="matching-filter-status"
          value={filters.status}
          options={[ALL, ...RESOURCE_STATUSES]}
          onChange={(status) => set({ status })}
        />
      </div>
      <p className="matching-filters__count">共 {count} 条资源</p>
    </section>
  );
}

export interface ResourceListProps {
  resources: ReadonlyArray<Resource>;
  /** The resource drawn as selected; "" for none. */
  selectedId: string;
  onSelect: (id: string) => void;
}

export function ResourceList({ resources, selectedId, onSelect }: ResourceListProps) {
  return (
    <section className="matching-column panel" aria-labelledby="matching-resources-title">
      <h2 id="matching-resources-title" className="matching-column__title">
        资源需求
      </h2>
      {resources.length === 0 ? (
        <p className="matching-empty">暂无资源</p>
      ) : (
        <ul className="matching-list" aria-label="资源列表">
          {resources.map((r) => (
            <li key={r.id}>
              <button
                type="button"
                className="resource-card"
                aria-pressed={r.id === selectedId}
                onClick={() => onSelect(r.id)}
              >
                <span className="resource-card__title">{r.title}</span>
                <span className="resource-card__chips">
                  {resourceChips(r).map((chip, i) => (
                    <span key={chip} className={i === 0 ? 'tag tag--type' : 'tag'}>
                      {chip}
                    </span>
                  ))}
                </span>
                <span className="resource-card__meta">
                  <span className="resource-card__owner">
                    <UserRound size={13} aria-hidden="true" />
                    {r.ownerName}
                  </span>
                  <span>{formatResourceUpdated(r.updatedAt)}</span>
                  <span className={`resource-card__status resource-card__status--${r.status}`}>
                    {statusLabel(r.status)}
                  </span>
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
      <button type="button" className="button button--ghost matching-column__more">
        查看全部需求
      </button>
    </section>
  );
}

/** "{score}%" with a bar filled to the score. */
function MatchScore({ score }: { score: number }) {
  const width = Math.max(0, Math.min(100, score));
  return (
    <span className="match-score" role="img" aria-label={`匹配度 ${score}%`}>
      <span className="match-score__value" aria-hidden="true">
        {score}%
      </span>
      <span className="match-score__track" aria-hidden="true">
        <span className="match-score__bar" style={{ width: `${width}%` }} />
      </span>
    </span>
  );
}

export interface CandidateListProps {
  candidates: ReadonlyArray<ResourceCandidate>;
  selectedId: string;
  emptyText: string;
  onSelect: (id: string) => void;
}

export function CandidateList({ candidates, selectedId, emptyText, onSelect }: CandidateListProps) {
  return (
    <section className="matching-column panel" aria-labelledby="matching-candidates-title">
      <h2 id="matching-candidates-title" className="matching-column__title">
        智能匹配 · {candidates.length} 位
      </h2>
      {candidates.length === 0 ? (
        <p className="matching-empty">{emptyText}</p>
      ) : (
        <ul className="matching-list" aria-label="候选联系人">
          {candidates.map((c, i) => (
            <li key={c.id}>
              <button
                type="button"
                className="candidate-row"
                aria-pressed={c.id === selectedId}
                onClick={() => onSelect(c.id)}
              >
                <Avatar name={c.name} initial={c.initial} tone={i + 1} />
                <span className="candidate-row__body">
                  <span className="candidate-row__name">{c.name}</span>
                  <span className="candidate-row__line">{joinDot(c.company, c.role)}</span>
                  <span className="candidate-row__tags">
                    {firstDistinct(c.tags, 3).map((tag) => (
                      <span key={tag} className="tag">
                        {tag}
                      </span>
                    ))}
                  </span>
                  <span className="candidate-row__summary">{c.summary}</span>
                </span>
                <MatchScore score={c.score} />
              </button>
            </li>
          ))}
        </ul>
      )}
      <button type="button" className="button button--ghost matching-column__more">
        查看全部匹配
      </button>
    </section>
  );
}

const INTERACTION_ICONS = [MessageCircle, Phone, Users];

export interface RelationshipPathPanelProps {
  candidate: ResourceCandidate | undefined;
  /** Avatar tone of the candidate, as in the candidate list. */
  tone: number;
  onOpenPerson: (id: string) => void;
  onIntroduce: () => void;
}

export function RelationshipPathPanel({ candidate, tone, onOpenPerson, onIntroduce }: RelationshipPathPanelProps) {
  return (
    <section className="matching-column matching-column--path panel" aria-labelledby="matching-path-title">
      <h2 id="matching-path-title" className="matching-column__title">
        可信关系路径
      </h2>
      {!candidate ? (
        <p className="matching-empty">暂无可信关系路径</p>
      ) : (
        <div className="path-panel">
          <div className="path-panel__person">
            <Avatar name={candidate.name} initial={candidate.initial} size="large" tone={tone} />
            <div>
              <p className="path-panel__name">{candidate.name}</p>
              <p className="path-panel__line">{joinDot(candidate.company, candidate.role)}</p>
              <span className="candidate-row__tags">
                {firstDistinct(candidate.tags, 3).map((tag) => (
                  <span key={tag} className="tag">
                    {tag}
                  </span>
                ))}
              </span>
            </div>
          </div>
          {candidate.summary && <p className="path-panel__summary">{candidate.summary}</p>}

          <h3 className="path-panel__heading">关系路径</h3>
          <ol className="trust-path" aria-label="关系路径">
            {pathItems(candidate.pathNodes, candidate.pathSteps).map((item) =>
              item.kind === 'node' ? (
                <li key={item.key} className="trust-path__node">
                  <span className="trust-path__initial" aria-hidden="true">
                    {item.node.initial}
                  </span>
                  <span className="trust-path__text">
                    <span className="trust-path__name">{item.node.name}</span>
                    {item.node.subtitle && <span className="trust-path__subtitle">{item.node.subtitle}</span>}
                  </span>
                </li>
              ) : (
                <li
                  key={item.key}
                  className={item.verified ? 'trust-path__step' : 'trust-path__step trust-path__step--unverified'}
                  data-verified={item.verified}
                >
                  <span className="trust-path__label">{item.label}</span>
                  {!item.verified && <span className="visually-hidden">（未确认）</span>}
                </li>
              ),
            )}
          </ol>

          <h3 className="path-panel__heading">匹配依据</h3>
          <ul className="path-panel__reasons">
            {(candidate.reasons ?? []).slice(0, 3).map((reason) => (
              <li key={reason}>{reason}</li>
            ))}
          </ul>

          <h3 className="path-panel__heading">最近互动</h3>
          {(candidate.interactions ?? []).length === 0 ? (
            <p className="matching-empty matching-empty--inline">暂无已记录互动</p>
          ) : (
            <ul className="path-panel__interactions">
              {(candidate.interactions ?? []).slice(0, 3).map((item, i) => {
                const Icon = INTERACTION_ICONS[i % INTERACTION_ICONS.length]!;
                return (
                  <li key={item.id}>
                    <span className="path-panel__icon" aria-hidden="true">
                      <Icon size={14} />
                    </span>
                    <span className="path-panel__date">{interactionDate(item.occurredAt)}</span>
                    <span className="path-panel__title">{item.title}</span>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      )}
      <footer className="path-panel__footer">
        <button
          type="button"
          className="button"
          disabled={!candidate}
          onClick={() => candidate && onOpenPerson(candidate.id)}
        >
          <ArrowRight size={16} aria-hidden="true" />
          查看人物详情
        </button>
        <button type="button" className="button button--primary" disabled={!candidate} onClick={onIntroduce}>
          <Send size={16} aria-hidden="true" />
          发起对接
        </button>
      </footer>
    </section>
  );
}
