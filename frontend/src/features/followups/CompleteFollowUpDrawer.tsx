import { useState } from 'react';
import { initialOf, localDateTimeValue, personTone } from '../../bridge/helpers';
import type { FollowUpCompleteInput, FollowUpCompletionResult, FollowUpTask } from '../../bridge/records';
import { ActionDrawer } from '../../components/ActionDrawer';
import { Avatar } from '../../components/Avatar';
import { FormField } from '../../components/FormField';
import { SelectField } from '../../components/SelectField';
import { ToggleGroup } from '../../components/ToggleGroup';
import { failureText } from '../../lib/failureText';
import { METHOD_OPTIONS, RESULT_OPTIONS } from './engagementRules';
import { localToUtc } from '../../lib/dates';
import { defaultPlanTime, summaryChipText, taskBucket } from './followUpRules';

export interface CompleteFollowUpDrawerProps {
  task: FollowUpTask;
  /** Owner names offered for the next step; "我" alone when empty. */
  owners: string[];
  /** Reference time of the page, for the due chip. */
  now: number;
  /** Sends the completion (the caller's call of CompleteFollowUp); its failure stays in the drawer. */
  onSubmit: (input: FollowUpCompleteInput) => Promise<FollowUpCompletionResult>;
  onCompleted: (result: FollowUpCompletionResult) => void;
  onClose: () => void;
}

interface FieldErrors {
  at?: string;
  content?: string;
  nextTitle?: string;
  nextDue?: string;
}

/** Records how a follow-up went, completes it and optionally plans the next one. */
export function CompleteFollowUpDrawer({ task, owners, now, onSubmit, onCompleted, onClose }: CompleteFollowUpDrawerProps) {
  const choices = owners.length > 0 ? owners : ['我'];
  const [method, setMethod] = useState('wechat');
  const [at, setAt] = useState(() => localDateTimeValue(new Date()));
  const [content, setContent] = useState('');
  const [result, setResult] = useState('progressed');
  const [scheduleNext, setScheduleNext] = useState(true);
  const [nextTitle, setNextTitle] = useState('');
  const [nextDue, setNextDue] = useState(() => localDateTimeValue(defaultPlanTime(Date.now())));
  const [nextOwner, setNextOwner] = useState('我');
  const [errors, setErrors] = useState<FieldErrors>({});
  const [submitError, setSubmitError] = useState('');
  const [saving, setSaving] = useState(false);

  async function submit() {
    if (saving) return;
    const found: FieldErrors = {};
    if (!at) found.at = '请选择跟进时间';
    if (!content.trim()) found.content = '请填写沟通内容';
    if (scheduleNext && !nextTitle.trim()) found.nextTitle = '请填写下一步行动事项';
    if (scheduleNext && !nextDue) found.nextDue = '请选择下一步计划时间';
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setSubmitError('');
    setSaving(true);
    try {
      const answer = await onSubmit({
        taskId: task.id,
        method,
        followedUpAt: localToUtc(at),
        content: content.trim(),
        resultStatus: result,
        scheduleNext,
        nextTitle: scheduleNext ? nextTitle.trim() : '',
        nextDueAt: scheduleNext ? localToUtc(nextDue) : '',
        nextOwnerName: scheduleNext ? nextOwner : '',
      });
      setSaving(false);
      onCompleted(answer);
    } catch (failure) {
      setSubmitError(failureText(failure, '保存跟进记录失败'));
      setSaving(false);
    }
  }

  const overdue = taskBucket(task, now) === 'overdue';
  const ownerOptions = [...new Set(['我', ...choices])].map((name) => ({ value: name, label: name }));
  return (
    <ActionDrawer
      title="记录跟进"
      subtitle="完成本次沟通，并安排下一步行动"
      backdropLabel="关闭记录跟进"
      busy={saving}
      onClose={() => {
        if (!saving) onClose();
      }}
      onSubmit={() => void submit()}
      footer={
        <>
          <button type="button" className="button" disabled={saving} onClick={onClose}>
            取消
          </button>
          <button type="submit" className="button button--primary" disabled={saving}>
            {saving ? '保存中…' : '保存并完成本次跟进'}
          </button>
        </>
      }
    >
      {submitError && (
        <p className="form-alert" role="alert">
          {submitError}
        </p>
      )}
      <div className="task-summary">
        <Avatar name={task.personName} initial={initialOf(task.personName)} tone={personTone({ name: task.personName })} />
        <div className="task-summary__text">
          <span className="task-summary__name">{task.personName}</span>
          <span className="task-summary__meta">
            {task.personCompany || '未填写公司'} · {task.personRole || '未填写职位'}
          </span>
          <span className="task-summary__title">{task.title}</span>
        </div>
        <span className={overdue ? 'due-chip due-chip--overdue' : 'due-chip'}>{summaryChipText(task, now)}</span>
      </div>
      <section className="form-section" aria-labelledby="complete-followup-this">
        <h3 id="complete-followup-this" className="form-section__title">
          本次跟进
        </h3>
        <FormField label="跟进方式" required group>
          <ToggleGroup label="跟进方式" options={METHOD_OPTIONS} value={method} onSelect={setMethod} disabled={saving} />
        </FormField>
        <FormField label="跟进时间" required error={errors.at}>
          <input type="datetime-local" value={at} disabled={saving} onChange={(event) => setAt(event.target.value)} />
        </FormField>
        <FormField label="沟通内容" required error={errors.content}>
          <textarea
            rows={4}
            maxLength={1000}
            placeholder="记录本次沟通重点、对方反馈与达成的共识"
            value={content}
            disabled={saving}
            onChange={(event) => setContent(event.target.value)}
          />
        </FormField>
        <FormField label="跟进结果" group>
          <ToggleGroup label="跟进结果" options={RESULT_OPTIONS} value={result} onSelect={setResult} disabled={saving} />
        </FormField>
      </section>
      <section className="form-section" aria-labelledby="complete-followup-next">
        <h3 id="complete-followup-next" className="form-section__title">
          下一步行动
        </h3>
        <label className="fu-check">
          <input
            type="checkbox"
            checked={scheduleNext}
            disabled={saving}
            onChange={(event) => setScheduleNext(event.target.checked)}
          />
          安排下一次跟进
        </label>
        <FormField label="行动事项" required={scheduleNext} error={errors.nextTitle}>
          <input
            type="text"
            maxLength={200}
            placeholder="下一次需要完成什么"
            value={nextTitle}
            disabled={saving || !scheduleNext}
            onChange={(event) => setNextTitle(event.target.value)}
          />
        </FormField>
        <FormField label="计划时间" required={scheduleNext} error={errors.nextDue}>
          <input
            type="datetime-local"
            value={nextDue}
            disabled={saving || !scheduleNext}
            onChange={(event) => setNextDue(event.target.value)}
          />
        </FormField>
        <FormField label="负责人">
          <SelectField value={nextOwner} options={ownerOptions} disabled={saving || !scheduleNext} onChange={setNextOwner} />
        </FormField>
        <p className="fu-hint">
          {scheduleNext ? '保存后，当前任务将标记完成，并创建新的跟进计划。' : '保存后，仅完成当前任务，不创建新的跟进计划。'}
        </p>
      </section>
    </ActionDrawer>
  );
}
