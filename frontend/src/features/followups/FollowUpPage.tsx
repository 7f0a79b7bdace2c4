import { Plus } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { CompleteFollowUp, CreateFollowUp, ListFollowUps } from '../../bridge/backend';
import { ENGAGEMENT_CHANGED_EVENT } from '../../bridge/events';
import { listPersonCards, type PersonCard } from '../../bridge/helpers';
import type { FollowUpCompletionResult, FollowUpTask } from '../../bridge/records';
import { LoadError } from '../../components/LoadError';
import { LoadingSkeleton } from '../../components/LoadingSkeleton';
import { StatusMessage } from '../../components/StatusMessage';
import { useLoad } from '../../hooks/useLoad';
import { failureText } from '../../lib/failureText';
import { CompleteFollowUpDrawer } from './CompleteFollowUpDrawer';
import { CreateFollowUpDrawer } from './CreateFollowUpDrawer';
import { OverdueReminderPanel, RecentCompletedPanel, WeekSchedulePanel } from './FollowUpPanels';
import {
  ALL_OWNERS,
  bucketCounts,
  ownerChoices,
  ownerList,
  taskBucket,
  visibleTasks,
  type Bucket,
  type SortDirection,
} from './followUpRules';
import { FollowUpTaskList } from './FollowUpTaskList';
import { FollowUpToolbar } from './FollowUpToolbar';
import './followups.css';

/** How often the page refreshes its tasks without showing it. */
export const SILENT_REFRESH_MS = 300_000;

interface PageData {
  tasks: FollowUpTask[];
  cards: PersonCard[];
}

/** "跟进管理": follow-up tasks by local day, with planning and completion drawers. */
export function FollowUpPage() {
  const [now, setNow] = useState(() => Date.now());
  const [tab, setTab] = useState<Bucket>('today');
  const [owner, setOwner] = useState(ALL_OWNERS);
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<SortDirection>('asc');
  const [notice, setNotice] = useState('');
  const [creating, setCreating] = useState(false);
  const [completing, setCompleting] = useState<FollowUpTask | null>(null);

  // The contact list is read once, with the first tasks; reloads read tasks only.
  const cardsRef = useRef<PersonCard[] | null>(null);
  const loaded = useLoad<PageData>(async () => {
    if (cardsRef.current) return { tasks: (await ListFollowUps()) ?? [], cards: cardsRef.current };
    const [tasks, cards] = await Promise.all([ListFollowUps(), listPersonCards()]);
    cardsRef.current = cards;
    return { tasks: tasks ?? [], cards };
  }, []);
  const { data, error, loading, reload, setData } = loaded;

  // Silent refresh: a new reference time and the tasks again, no loading
  // state, failures ignored. An answer is dropped when a shown load or a
  // newer refresh has started since, or when the page is gone.
  const refreshSeq = useRef(0);
  const loadingRef = useRef(loading);
  loadingRef.current = loading;
  const silentRefresh = useCallback(() => {
    const mine = ++refreshSeq.current;
    setNow(Date.now());
    ListFollowUps().then(
      (tasks) => {
        if (mine !== refreshSeq.current || loadingRef.current || !cardsRef.current) return;
        setData({ tasks: tasks ?? [], cards: cardsRef.current });
      },
      () => undefined,
    );
  }, [setData]);

  useEffect(() => {
    const id = setInterval(silentRefresh, SILENT_REFRESH_MS);
    window.addEventListener(ENGAGEMENT_CHANGED_EVENT, silentRefresh);
    return () => {
      clearInterval(id);
      window.removeEventListener(ENGAGEMENT_CHANGED_EVENT, silentRefresh);
      refreshSeq.current += 1;
    };
  }, [silentRefresh]);

  const showReload = useCallback(() => {
    refreshSeq.current += 1;
    void reload();
  }, [reload]);

  const tasks = useMemo(() => data?.tasks ?? [], [data]);
  const cards = data?.cards ?? [];
  const counts = useMemo(() => bucketCounts(tasks, now), [tasks, now]);
  const owners = useMemo(() => ownerList(tasks), [tasks]);
  const visible = useMemo(() => visibleTasks(tasks, { tab, owner, search, sort }, now), [tasks, tab, owner, search, sort, now]);

  function created(task: FollowUpTask) {
    setCreating(false);
    setTab(taskBucket(task, now));
    setNotice(`已创建跟进计划：${task.title}`);
    showReload();
  }

  function completed(result: FollowUpCompletionResult) {
    setCompleting(null);
    setNotice(result.nextTask ? `已完成跟进，并创建下一步：${result.nextTask.title}` : '已完成本次跟进');
    showReload();
  }

  return (
    <section className="page followup-page">
      <header className="page__header">
        <div>
          <h1 className="page__title">跟进管理</h1>
          <p className="page__subtitle">把重要关系，落实到下一次行动</p>
        </div>
        <button
          type="button"
          className="button button--primary"
          onClick={() => {
            setNotice('');
            setCreating(true);
          }}
        >
          <Plus size={16} aria-hidden="true" />
          记录跟进
        </button>
      </header>
      <FollowUpToolbar
        tab={tab}
        counts={counts}
        owners={owners}
        owner={owner}
        sort={sort}
        search={search}
        onTab={setTab}
        onOwner={setOwner}
        onSort={setSort}
        onSearch={setSearch}
      />
      {loading ? (
        <LoadingSkeleton label="正在读取跟进任务" bars={5} />
      ) : error !== undefined ? (
        <LoadError message={failureText(error, '读取跟进任务失败')} onRetry={showReload} />
      ) : (
        <div className="followup-content">
          <FollowUpTaskList tab={tab} tasks={visible} now={now} onFollowUp={setCompleting} />
          <aside className="followup-side" aria-label="跟进概览">
            <WeekSchedulePanel tasks={tasks} now={now} />
            <OverdueReminderPanel tasks={tasks} now={now} onFollowUp={setCompleting} />
            <RecentCompletedPanel tasks={tasks} />
          </aside>
        </div>
      )}
      <div className="followup-notice">
        <StatusMessage message={notice} onDismiss={() => setNotice('')} />
      </div>
      {creating && (
        <CreateFollowUpDrawer
          cards={cards}
          owners={ownerChoices(owners)}
          onSubmit={CreateFollowUp}
          onCreated={created}
          onClose={() => setCreating(false)}
        />
      )}
      {completing && (
        <CompleteFollowUpDrawer
          task={completing}
          owners={ownerChoices(owners)}
          now={now}
          onSubmit={CompleteFollowUp}
          onCompleted={completed}
          onClose={() => setCompleting(null)}
        />
      )}
    </section>
  );
}
