import { useRef, useState } from 'react';
import { localDateTimeValue, type PersonCard } from '../../bridge/helpers';
import type { FollowUpCreateInput, FollowUpTask } from '../../bridge/records';
import { ActionDrawer } from '../../components/ActionDrawer';
import { FormField } from '../../components/FormField';
import { SelectField } from '../../components/SelectField';
import { failureText } from '../../lib/failureText';
import { FollowUpContactPicker } from './FollowUpContactPicker';
import { localToUtc } from '../../lib/dates';
import { defaultPlanTime } from './followUpRules';

export interface CreateFollowUpDrawerProps {
  /** Contacts to choose from (person cards). */
  cards: PersonCard[];
  /** Owner names offered; "我" alone when empty. */
  owners: string[];
  /** A contact chosen in advance; ignored when it is not among `cards`. */
  presetPersonId?: string;
  /** Sends the plan (the caller's call of CreateFollowUp); its failure stays in the drawer. */
  onSubmit: (input: FollowUpCreateInput) => Promise<FollowUpTask>;
  /** Called with the created task; the caller closes the drawer. */
  onCreated: (task: FollowUpTask) => void;
  onClose: () => void;
}

interface FieldErrors {
  person?: string;
  title?: string;
  due?: string;
}

/** Plans a new follow-up with one contact. */
export function CreateFollowUpDrawer({ cards, owners, presetPersonId, onSubmit, onCreated, onClose }: CreateFollowUpDrawerProps) {
  const choices = owners.length > 0 ? owners : ['我'];
  const [personId, setPersonId] = useState(() =>
    presetPersonId && cards.some((card) => card.id === presetPersonId) ? presetPersonId : '',
  );
  const [search, setSearch] = useState('');
  const [title, setTitle] = useState('');
  const [due, setDue] = useState(() => localDateTimeValue(defaultPlanTime(Date.now())));
  const [owner, setOwner] = useState(choices[0]!);
  const [notes, setNotes] = useState('');
  const [errors, setErrors] = useState<FieldErrors>({});
  const [submitError, setSubmitError] = useState('');
  const [saving, setSaving] = useState(false);
  const searchRef = useRef<HTMLInputElement>(null);

  async function submit() {
    if (saving) return;
    const found: FieldErrors = {};
    if (!personId) found.person = '请选择跟进对象';
    if (!title.trim()) found.title = '请填写行动事项';
    if (!due) found.due = '请选择计划时间';
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setSubmitError('');
    setSaving(true);
    try {
      const task = await onSubmit({
        personId,
        title: title.trim(),
        dueAt: localToUtc(due),
        ownerName: owner || '我',
        planNotes: notes.trim(),
      });
      setSaving(false);
      onCreated(task);
    } catch (failure) {
      setSubmitError(failureText(failure, '创建跟进计划失败'));
      setSaving(false);
    }
  }

  return (
    <ActionDrawer
      title="新建跟进计划"
      subtitle="为重要关系安排下一次行动"
      backdropLabel="关闭新建跟进计划"
      busy={saving}
      onClose={() => {
        if (!saving) onClose();
      }}
      initialFocusRef={searchRef}
      onSubmit={() => void submit()}
      footer={
        <>
          <button type="button" className="button" disabled={saving} onClick={onClose}>
            取消
          </button>
          <button type="submit" className="button button--primary" disabled={saving}>
            {saving ? '创建中…' : '创建跟进计划'}
          </button>
        </>
      }
    >
      {submitError && (
        <p className="form-alert" role="alert">
          {submitError}
        </p>
      )}
      <section className="form-section" aria-labelledby="create-followup-person">
        <h3 id="create-followup-person" className="form-section__title">
          跟进对象
        </h3>
        <FollowUpContactPicker
          cards={cards}
          chosenId={personId}
          search={search}
          onSearch={setSearch}
          onChoose={(id) => {
            setPersonId(id);
            if (id) setErrors((e) => ({ ...e, person: undefined }));
          }}
          error={errors.person}
          disabled={saving}
          searchRef={searchRef}
        />
      </section>
      <section className="form-section" aria-labelledby="create-followup-plan">
        <h3 id="create-followup-plan" className="form-section__title">
          计划内容
        </h3>
        <FormField label="行动事项" required error={errors.title}>
          <input
            type="text"
            maxLength={200}
            placeholder="请输入下一次行动"
            value={title}
            disabled={saving}
            onChange={(event) => setTitle(event.target.value)}
          />
        </FormField>
        <FormField label="计划时间" required error={errors.due}>
          <input type="datetime-local" value={due} disabled={saving} onChange={(event) => setDue(event.target.value)} />
        </FormField>
        <FormField label="负责人">
          <SelectField
            value={owner}
            options={choices.map((name) => ({ value: name, label: name }))}
            disabled={saving}
            onChange={setOwner}
          />
        </FormField>
        <FormField label="计划备注" hint={`${notes.length} / 500`}>
          <textarea
            rows={4}
            maxLength={500}
            placeholder="补充准备事项或沟通重点"
            value={notes}
            disabled={saving}
            onChange={(event) => setNotes(event.target.value)}
          />
        </FormField>
        <p className="fu-hint">保存后将进入「未来计划」，到期后自动归入「今日待跟进」。</p>
      </section>
    </ActionDrawer>
  );
}
