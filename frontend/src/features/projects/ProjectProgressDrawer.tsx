import { useId, useState } from 'react';
import { RecordProjectProgress } from '../../bridge/backend';
import type { ProjectDetail } from '../../bridge/records';
import { FormField } from '../../components/FormField';
import { ToggleGroup } from '../../components/ToggleGroup';
import { FormSection, ProjectDrawer } from './ProjectDrawer';
import { ProjectHeadline } from './ProjectHeadline';
import { failureText } from '../../lib/failureText';
import {
  checkProgress,
  hasErrors,
  personChoiceLabel,
  progressFormDefaults,
  progressHint,
  progressInput,
  progressPeople,
  type Errors,
  type ProgressField,
  type ProgressForm,
} from './projectForms';
import { CHANNELS } from './projectValues';
import { ChoiceField, NextActionFields, StageStatusFields } from './projectFields';

export interface ProjectProgressDrawerProps {
  detail: ProjectDetail;
  onClose: () => void;
  onSaved: (detail: ProjectDetail) => void;
}

/** "记录进展": a timeline entry, the stage and status, and optionally a new next action. */
export function ProjectProgressDrawer({ detail, onClose, onSaved }: ProjectProgressDrawerProps) {
  const id = useId();
  const [form, setForm] = useState<ProgressForm>(() => progressFormDefaults(detail));
  const [errors, setErrors] = useState<Errors<ProgressField>>({});
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState('');
  const people = progressPeople(detail);

  function set<K extends keyof ProgressForm>(key: K, value: ProgressForm[K]) {
    setForm((current) => ({ ...current, [key]: value }));
  }

  async function save() {
    const found = checkProgress(form);
    setErrors(found);
    if (hasErrors(found)) return;
    setSaving(true);
    setSaveError('');
    try {
      onSaved(await RecordProjectProgress(progressInput(detail.id, form)));
    } catch (error) {
      setSaveError(failureText(error, '保存项目进展失败'));
      setSaving(false);
    }
  }

  const personOptions = people.map((name) => ({ value: name, label: personChoiceLabel(name) }));

  return (
    <ProjectDrawer
      title="记录进展"
      subtitle="补充项目动态，并同步下一步行动"
      saving={saving}
      error={saveError}
      lead={<ProjectHeadline detail={detail} ownerSeparator=" " />}
      submitText="保存进展"
      savingText="保存中…"
      onSubmit={save}
      onClose={onClose}
    >
      <FormSection title="本次进展">
        <ToggleGroup
          label="进展方式"
          className="toggle-group--segmented project-channel-group"
          options={CHANNELS}
          value={form.channel}
          onSelect={(value) => set('channel', value)}
        />
        <div className="form-grid">
          <FormField label="进展时间" htmlFor={`${id}-at`} required error={errors.occurredAt}>
            <input
              id={`${id}-at`}
              type="datetime-local"
              value={form.occurredAt}
              aria-invalid={errors.occurredAt ? true : undefined}
              onChange={(e) => set('occurredAt', e.target.value)}
            />
          </FormField>
          <ChoiceField label="记录人" id={`${id}-actor`} value={form.actorName} onChange={(value) => set('actorName', value)} options={personOptions} />
        </div>
        <FormField label="进展标题" htmlFor={`${id}-title`} required error={errors.title}>
          <input
            id={`${id}-title`}
            maxLength={160}
            placeholder="例如：完成消防方案交流"
            value={form.title}
            aria-invalid={errors.title ? true : undefined}
            onChange={(e) => set('title', e.target.value)}
          />
        </FormField>
        <FormField label="进展内容" htmlFor={`${id}-summary`} required error={errors.summary}>
          <textarea
            id={`${id}-summary`}
            rows={4}
            maxLength={1000}
            placeholder="记录本次沟通重点、对方反馈与达成的共识"
            value={form.summary}
            aria-invalid={errors.summary ? true : undefined}
            onChange={(e) => set('summary', e.target.value)}
          />
        </FormField>
      </FormSection>

      <FormSection title="项目状态同步">
        <div className="form-grid">
          <StageStatusFields
            idPrefix={id}
            stageLabel="项目阶段"
            stage={form.stage}
            status={form.status}
            onStage={(value) => set('stage', value)}
            onStatus={(value) => set('status', value)}
          />
        </div>
      </FormSection>

      <FormSection
        title="下一步行动"
        aside={
          <label className="project-switch">
            <input
              type="checkbox"
              role="switch"
              checked={form.scheduleNext}
              onChange={(e) => set('scheduleNext', e.target.checked)}
            />
            <span className="project-switch__track" aria-hidden="true" />
            同步新的行动
          </label>
        }
      >
        <NextActionFields
          idPrefix={id}
          values={form}
          errors={errors}
          ownerOptions={personOptions}
          onChange={(key, value) => set(key, value)}
          disabled={!form.scheduleNext}
          required={form.scheduleNext}
          titlePlaceholder="下一次需要完成什么"
        />
        <p className="project-form-hint">{progressHint(form.scheduleNext)}</p>
      </FormSection>
    </ProjectDrawer>
  );
}
