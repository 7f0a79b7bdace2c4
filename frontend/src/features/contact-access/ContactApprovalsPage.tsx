import { Info, Search, ShieldAlert } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { DecideContactAccess, GetContactAccessWorkspace, RevokeContactAccess } from '../../bridge/backend';
import { initialOf } from '../../bridge/helpers';
import type { ContactAccessRecord, ContactAccessWorkspace } from '../../bridge/records';
import { Avatar } from '../../components/Avatar';
import { Chips } from '../../components/Chips';
import { Landscape } from '../../components/Landscape';
import { ModalDialog } from '../../components/ModalDialog';
import { Pager } from '../../components/Pager';
import { SelectField } from '../../components/SelectField';
import { VirtualList } from '../../components/VirtualList';
import { useLoad } from '../../hooks/useLoad';
import { failureText } from '../../lib/failureText';
import {
  actionTexts,
  fieldLabel,
  filterApprovals,
  ownerOptions,
  requestTimeText,
  requesterTone,
  waitingTimeText,
  type ApprovalAction,
  type ApprovalTab,
} from './contactAccessRules';
import './contact-access.css';

const EMPTY: ContactAccessWorkspace = { summary: { pending: 0, grants: 0, handled: 0 }, pending: [], grants: [] };

export interface ContactApprovalsPageProps {
  /** Told the pending count of every workspace the page receives. */
  onPendingCount: (count: number) => void;
}

interface OpenAction {
  record: ContactAccessRecord;
  action: ApprovalAction;
}

/** "#/approvals": requests awaiting the member's decision and the grants in force. */
export function ContactApprovalsPage({ onPendingCount }: ContactApprovalsPageProps) {
  const loaded = useLoad(GetContactAccessWorkspace, []);
  const [open, setOpen] = useState<OpenAction | null>(null);
  const workspace = loaded.data ?? EMPTY;
  const reportRef = useRef(onPendingCount);
  reportRef.current = onPendingCount;

  useEffect(() => {
    if (loaded.data) reportRef.current(loaded.data.summary?.pending ?? 0);
  }, [loaded.data]);

  const error = loaded.error === undefined ? '' : failureText(loaded.error, '读取联系方式审批失败');
  const pending = workspace.summary?.pending ?? 0;
  return (
    <section className="page approvals-page" aria-labelledby="approvals-title">
      <Landscape />
      <header className="page__header">
        <div>
          <h1 id="approvals-title" className="page__title">
            待我审批
          </h1>
          <p className="page__subtitle">处理成员的联系方式查看申请，已授权访问可随时撤销</p>
        </div>
        <span className="approvals-page__count">{pending} 项待处理</span>
      </header>
      <ContactAccessSummaryBar summary={workspace.summary ?? EMPTY.summary} />
      <ContactApprovalDirectory
        workspace={workspace}
        loading={loaded.loading}
        error={error}
        onRetry={() => void loaded.reload()}
        onAction={(record, action) => setOpen({ record, action })}
      />
      {open && (
        <ContactAccessActionDialog
          record={open.record}
          action={open.action}
          onClose={() => setOpen(null)}
          onDone={() => {
            setOpen(null);
            void loaded.reload({ quiet: true });
          }}
        />
      )}
    </section>
  );
}

export function ContactAccessSummaryBar({ summary }: { summary: ContactAccessWorkspace['summary'] }) {
  const counters = [
    { value: summary.pending, label: '待处理申请' },
    { value: summary.grants, label: '当前有效授权' },
    { value: summary.handled, label: '本月已处理' },
  ];
  return (
    <ul className="approvals-summary" aria-label="审批概况">
      {counters.map((counter) => (
        <li key={counter.label} className="approvals-summary__item panel">
          <strong className="approvals-summary__value">{counter.value ?? 0}</strong>
          <span className="approvals-summary__label">{counter.label}</span>
        </li>
      ))}
    </ul>
  );
}

interface DirectoryProps {
  workspace: ContactAccessWorkspace;
  loading: boolean;
  error: string;
  onRetry: () => void;
  onAction: (record: ContactAccessRecord, action: ApprovalAction) => void;
}

const COLUMNS = ['申请人', '联系人', '申请用途', '申请时间', '负责人', '操作'];
const TABS: ReadonlyArray<ApprovalTab> = ['pending', 'grants'];

export function ContactApprovalDirectory({ workspace, loading, error, onRetry, onAction }: DirectoryProps) {
  const [tab, setTab] = useState<ApprovalTab>('pending');
  const [search, setSearch] = useState('');
  const [owner, setOwner] = useState('all');
  const tabRefs = useRef<Array<HTMLButtonElement | null>>([]);
  const pendingList = useMemo(() => workspace.pending ?? [], [workspace.pending]);
  const grantList = useMemo(() => workspace.grants ?? [], [workspace.grants]);
  const owners = useMemo(() => ownerOptions(pendingList, grantList), [pendingList, grantList]);
  const records = useMemo(
    () => filterApprovals(tab === 'pending' ? pendingList : grantList, search, owner),
    [tab, pendingList, grantList, search, owner],
  );

  function onTabKey(event: KeyboardEvent<HTMLDivElement>) {
    if (event.key !== 'ArrowRight' && event.key !== 'ArrowLeft') return;
    event.preventDefault();
    const next = tab === 'pending' ? 'grants' : 'pending';
    setTab(next);
    tabRefs.current[TABS.indexOf(next)]?.focus();
  }

  const tabLabel = (t: ApprovalTab) => (t === 'pending' ? `待处理 ${workspace.summary?.pending ?? 0}` : '授权管理');
  let body;
  if (loading) {
    body = (
      <p className="approvals-table__status" role="status">
        正在读取联系方式申请…
      </p>
    );
  } else if (error) {
    body = (
      <div className="approvals-table__status" role="alert">
        <p className="approvals-table__error">{error}</p>
        <button type="button" className="button" onClick={onRetry}>
          重试
        </button>
      </div>
    );
  } else if (records.length === 0) {
    body = <p className="approvals-table__status">{tab === 'pending' ? '当前没有待处理申请' : '当前没有有效授权'}</p>;
  } else {
    body = (
      <VirtualList
        items={records}
        rowHeight={86}
        getKey={(record) => record.id}
        listRole="rowgroup"
        rowRole="row"
        className="approvals-table__rows"
        renderRow={(record) => <ContactApprovalRow record={record} tab={tab} onAction={onAction} />}
      />
    );
  }

  return (
    <div className="approvals-directory panel">
      <div className="approvals-toolbar">
        <div className="approvals-tabs" role="tablist" aria-label="审批分类" onKeyDown={onTabKey}>
          {TABS.map((t, i) => (
            <button
              key={t}
              ref={(el) => {
                tabRefs.current[i] = el;
              }}
              type="button"
              role="tab"
              id={`approvals-tab-${t}`}
              aria-selected={tab === t}
              aria-controls="approvals-panel"
              tabIndex={tab === t ? 0 : -1}
              className={tab === t ? 'approvals-tabs__tab approvals-tabs__tab--on' : 'approvals-tabs__tab'}
              onClick={() => setTab(t)}
            >
              {tabLabel(t)}
            </button>
          ))}
        </div>
        <div className="approvals-toolbar__search">
          <Search size={16} aria-hidden="true" />
          <input
            type="search"
            aria-label="搜索申请人或联系人"
            placeholder="搜索申请人或联系人"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
        </div>
        <SelectField label="按负责人筛选" value={owner} options={owners} onChange={setOwner} />
        <span className="approvals-toolbar__hint">联系人负责人优先处理，管理员可兜底处理</span>
      </div>
      <div id="approvals-panel" role="tabpanel" aria-labelledby={`approvals-tab-${tab}`} className="approvals-panel">
        <div className="approvals-table" role="table" aria-label={tabLabel(tab)}>
          <div role="rowgroup">
            <div role="row" className="approvals-table__head">
              {COLUMNS.map((title) => (
                <span key={title} role="columnheader">
                  {title}
                </span>
              ))}
            </div>
          </div>
          {body}
        </div>
      </div>
      <footer className="approvals-footer">
        <span className="approvals-footer__note">
          <Info size={15} aria-hidden="true" />
          同意、拒绝、查看和撤销都会写入团队审计日志
        </span>
        <Pager page={1} pageCount={1} buttons={[1]} onChange={() => undefined} />
      </footer>
    </div>
  );
}

interface RowProps {
  record: ContactAccessRecord;
  tab: ApprovalTab;
  onAction: (record: ContactAccessRecord, action: ApprovalAction) => void;
}

/** One request or grant: requester, contact, purpose, time, maintainer and actions (cells of a row). */
export function ContactApprovalRow({ record, tab, onAction }: RowProps) {
  return (
    <>
      <span role="cell" className="approval-cell approval-cell--requester">
        <Avatar name={record.requesterName} initial={initialOf(record.requesterName)} size="small" tone={requesterTone(record.requesterName)} />
        <span>
          <strong>{record.requesterName}</strong>
          <small>团队成员</small>
        </span>
      </span>
      <span role="cell" className="approval-cell">
        <strong>{record.personName}</strong>
        <small>
          {record.personCompany || '未填写公司'} · {record.personRole || '未填写职位'}
        </small>
      </span>
      <span role="cell" className="approval-cell approval-cell--purpose" title={record.reason}>
        <span className="approval-cell__reason">{record.reason}</span>
        <Chips items={(record.fields ?? []).map(fieldLabel)} tone="copper" />
      </span>
      <span role="cell" className="approval-cell">
        <span>{requestTimeText(record.createdAt)}</span>
        <small>{waitingTimeText(record.createdAt)}</small>
      </span>
      <span role="cell" className="approval-cell">
        {record.ownerName || '团队管理员'}
      </span>
      <span role="cell" className="approval-cell approval-cell--actions">
        {tab === 'pending' ? (
          <>
            <button type="button" className="button button--small" onClick={() => onAction(record, 'reject')}>
              拒绝
            </button>
            <button type="button" className="button button--small button--primary" onClick={() => onAction(record, 'approve')}>
              同意查看
            </button>
          </>
        ) : (
          <button type="button" className="button button--small" onClick={() => onAction(record, 'revoke')}>
            撤销授权
          </button>
        )}
      </span>
    </>
  );
}

export interface ContactAccessActionDialogProps {
  record: ContactAccessRecord;
  action: ApprovalAction;
  onClose: () => void;
  /** After the service accepted the action. */
  onDone: () => void;
}

/** Confirms approving, refusing or revoking one request. */
export function ContactAccessActionDialog({ record, action, onClose, onDone }: ContactAccessActionDialogProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const texts = actionTexts(action, record.requesterName);

  async function confirm() {
    setBusy(true);
    setError('');
    try {
      if (action === 'revoke') await RevokeContactAccess({ requestId: record.id });
      else await DecideContactAccess({ requestId: record.id, approve: action === 'approve' });
      onDone();
    } catch (failure) {
      setError(failureText(failure, '处理联系方式申请失败'));
    } finally {
      setBusy(false);
    }
  }

  return (
    <ModalDialog
      title={texts.title}
      description={texts.description}
      icon={<ShieldAlert size={20} />}
      className={texts.dangerous ? 'dialog--danger' : undefined}
      busy={busy}
      onClose={onClose}
      footer={
        <>
          <button type="button" className="button" disabled={busy} onClick={onClose}>
            取消
          </button>
          <button
            type="button"
            className={texts.dangerous ? 'button button--danger' : 'button button--primary'}
            disabled={busy}
            onClick={() => void confirm()}
          >
            {busy ? '处理中…' : texts.confirm}
          </button>
        </>
      }
    >
      <dl className="approval-context">
        <div>
          <dt>申请人：</dt>
          <dd>{record.requesterName}</dd>
        </div>
        <div>
          <dt>联系人：</dt>
          <dd>{record.personName}</dd>
        </div>
        <div className="approval-context__reason">
          <dt className="visually-hidden">申请原因</dt>
          <dd>{record.reason}</dd>
        </div>
      </dl>
      {error && (
        <p className="form-alert" role="alert">
          {error}
        </p>
      )}
    </ModalDialog>
  );
}
