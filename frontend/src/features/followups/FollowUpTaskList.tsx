import { ArrowRight } from 'lucide-react';
import { initialOf, personTone } from '../../bridge/helpers';
import type { FollowUpTask } from '../../bridge/records';
import { Avatar } from '../../components/Avatar';
import { VirtualList } from '../../components/VirtualList';
import { BUCKETS, contactAgeText, dueChipText, taskBucket, type Bucket } from './followUpRules';

export interface FollowUpTaskRowProps {
  task: FollowUpTask;
  now: number;
  onFollowUp: (task: FollowUpTask) => void;
}

export function FollowUpTaskRow({ task, now, onFollowUp }: FollowUpTaskRowProps) {
  const overdue = taskBucket(task, now) === 'overdue';
  return (
    <div className="task-row">
      <div className="task-row__contact">
        <Avatar name={task.personName} initial={initialOf(task.personName)} tone={personTone({ name: task.personName })} />
        <div className="task-row__person">
          <span className="task-row__name">{task.personName}</span>
          <span className="task-row__meta">{task.personCompany || '未填写公司'}</span>
          <span className="task-row__meta">{task.personRole || '未填写职位'}</span>
        </div>
      </div>
      <div className="task-row__task">
        <span className={overdue ? 'due-chip due-chip--overdue' : 'due-chip'}>{dueChipText(task, now)}</span>
        <span className="task-row__title">{task.title}</span>
        <span className="task-row__meta">负责人：{task.ownerName}</span>
      </div>
      <div className="task-row__action">
        <span className="task-row__meta">{contactAgeText(task.lastContactAt, now)}</span>
        <button type="button" className={overdue ? 'button button--primary' : 'button'} onClick={() => onFollowUp(task)}>
          {overdue ? '立即跟进' : '记录跟进'}
          <ArrowRight size={15} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}

const ROW_HEIGHT = 92;

export interface FollowUpTaskListProps {
  tab: Bucket;
  tasks: FollowUpTask[];
  now: number;
  onFollowUp: (task: FollowUpTask) => void;
}

/**
 * The visible tasks of the active tab. The list may hold thousands of tasks,
 * so only the rows inside its scroll box (plus a few) are in the document.
 */
export function FollowUpTaskList({ tab, tasks, now, onFollowUp }: FollowUpTaskListProps) {
  const heading = BUCKETS.find((b) => b.bucket === tab)?.heading ?? '';
  return (
    <section className="task-list" aria-labelledby="task-list-heading">
      <header className="task-list__header">
        <h2 id="task-list-heading">{heading}</h2>
        <p>共 {tasks.length} 项 · 按到期时间排列</p>
      </header>
      {tasks.length === 0 ? (
        <p className="task-list__empty">当前筛选下没有跟进任务</p>
      ) : (
        <VirtualList
          className="task-list__scroll"
          items={tasks}
          rowHeight={ROW_HEIGHT}
          getKey={(task) => task.id}
          label={heading}
          listRole="list"
          renderRow={(task, index) => (
            <div role="listitem" aria-setsize={tasks.length} aria-posinset={index + 1}>
              <FollowUpTaskRow task={task} now={now} onFollowUp={onFollowUp} />
            </div>
          )}
        />
      )}
    </section>
  );
}
