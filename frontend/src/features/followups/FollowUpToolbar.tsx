import { Search } from 'lucide-react';
import { SelectField } from '../../components/SelectField';
import { ALL_OWNERS, BUCKETS, type Bucket, type SortDirection } from './followUpRules';

export interface FollowUpToolbarProps {
  tab: Bucket;
  counts: Record<Bucket, number>;
  owners: string[];
  owner: string;
  sort: SortDirection;
  search: string;
  onTab: (tab: Bucket) => void;
  onOwner: (owner: string) => void;
  onSort: (sort: SortDirection) => void;
  onSearch: (search: string) => void;
}

const SORTS = [
  { value: 'asc', label: '按时间升序' },
  { value: 'desc', label: '按时间降序' },
];

export function FollowUpToolbar(props: FollowUpToolbarProps) {
  const ownerOptions = [{ value: ALL_OWNERS, label: '全部负责人' }, ...props.owners.map((o) => ({ value: o, label: o }))];
  return (
    <section className="followup-toolbar" aria-label="跟进筛选">
      <div className="followup-tabs">
        {BUCKETS.map(({ bucket, label }) => (
          <button
            key={bucket}
            type="button"
            className={bucket === props.tab ? 'followup-tab followup-tab--active' : 'followup-tab'}
            aria-pressed={bucket === props.tab}
            onClick={() => props.onTab(bucket)}
          >
            <span>{label}</span>{' '}
            <span className="followup-tab__count">{props.counts[bucket]}</span>
          </button>
        ))}
      </div>
      <div className="followup-toolbar__filters">
        <SelectField label="负责人" value={props.owner} options={ownerOptions} onChange={props.onOwner} />
        <SelectField
          label="排序方式"
          value={props.sort}
          options={SORTS}
          onChange={(value) => props.onSort(value === 'desc' ? 'desc' : 'asc')}
        />
        <label className="followup-search">
          <Search size={16} aria-hidden="true" />
          <input
            type="search"
            aria-label="搜索跟进"
            placeholder="搜索联系人、公司或事项"
            value={props.search}
            onChange={(event) => props.onSearch(event.target.value)}
          />
        </label>
      </div>
    </section>
  );
}
