import { ArrowRight, CheckCircle2 } from 'lucide-react';
import { initialOf, personTone } from '../../bridge/helpers';
import type { FollowUpTask } from '../../bridge/records';
import { Avatar } from '../../components/Avatar';
import { completedAtText, overdueDays, overdueReminders, recentlyCompleted, weekSchedule } from './followUpRules';

export function WeekSchedulePanel({ tasks, now }: { tasks: FollowUpTask[]; now: number }) {
  const { days, total } = weekSchedule(tasks, now);
  const busy = days.filter((d) => d.count > 0);
  return (
    <section className="side-panel" aria-labelledby="week-panel-title">
      <header className="side-panel__header">
        <h2 id="week-panel-title">本周安排</h2>
        <span className="side-panel__count">{total} 项</span>
      </header>
      <ol className="week-strip">
        {days.map((d) => (
          <li
            key={d.day}
            className={d.isToday ? 'week-strip__day week-strip__day--today' : 'week-strip__day'}
            aria-current={d.isToday ? 'date' : undefined}
          >
            <span className="week-strip__label">周{d.label}</span>
            <span className="week-strip__date">{d.dayOfMonth}</span>
          </li>
        ))}
      </ol>
      {busy.length === 0 ? (
        <p className="side-panel__empty">本周暂无安排</p>
      ) : (
        <ul className="week-list">
          {busy.map((d) => (
            <li key={d.day}>
              <span>
                {d.month}月{d.dayOfMonth}日
              </span>
              <span>{d.count} 项跟进</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export function OverdueReminderPanel({
  tasks,
  now,
  onFollowUp,
}: {
  tasks: FollowUpTask[];
  now: number;
  onFollowUp: (task: FollowUpTask) => void;
}) {
  const listed = overdueReminders(tasks, now);
  return (
    <section className="side-panel" aria-labelledby="overdue-panel-title">
      <header className="side-panel__header">
        <h2 id="overdue-panel-title">逾期提醒</h2>
        <span className={listed.length ? 'side-panel__count side-panel__count--alert' : 'side-panel__count'}>
          {listed.length ? `${listed.length} 项待处理` : '已清空'}
        </span>
      </header>
      {listed.length === 0 ? (
        <p className="side-panel__empty">没有逾期任务</p>
      ) : (
        <ul className="overdue-list">
          {listed.map((task) => (
            <li key={task.id} className="overdue-list__item">
              <Avatar
                name={task.personName}
                initial={initialOf(task.personName)}
                size="small"
                tone={personTone({ name: task.personName })}
              />
              <div className="overdue-list__text">
                <span className="overdue-list__name">{task.personName}</span>
                <span className="overdue-list__title">{task.title}</span>
                <span className="overdue-list__days">逾期 {overdueDays(task.dueAt, now)} 天</span>
              </div>
              <button
                type="button"
                className="icon-button"
                aria-label={`立即跟进${task.personName}`}
                title="立即跟进"
                onClick={() => onFollowUp(task)}
              >
                <ArrowRight size={16} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export function RecentCompletedPanel({ tasks }: { tasks: FollowUpTask[] }) {
  const recent = recentlyCompleted(tasks).slice(0, 3);
  return (
    <section className="side-panel" aria-labelledby="recent-panel-title">
      <header className="side-panel__header side-panel__header--stacked">
        <h2 id="recent-panel-title">最近完成</h2>
        <p>持续记录，让关系稳步向前</p>
      </header>
      {recent.length === 0 ? (
        <p className="side-panel__empty">还没有已完成的跟进记录</p>
      ) : (
        <ul className="recent-list">
          {recent.map((task) => (
            <li key={task.id} className="recent-list__item">
              <CheckCircle2 className="recent-list__check" size={18} aria-hidden="true" />
              <div className="recent-list__text">
                <span className="recent-list__who">
                  <strong>{task.personName}</strong> · {task.personCompany || '未填写公司'}
                </span>
                <span className="recent-list__title">{task.title}</span>
                <span className="recent-list__notes">{task.resultNotes || '已完成本次跟进'}</span>
                <span className="recent-list__meta">
                  <span>{completedAtText(task.completedAt)}</span>
                  <span>下一步：{task.nextStep || '待规划'}</span>
                </span>
              </div>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
