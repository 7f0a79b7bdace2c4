import { useId, useRef, useState } from 'react';
import { CreateProject } from '../../bridge/backend';
import type { ProjectWorkspace } from '../../bridge/records';
import { FormField } from '../../components/FormField';
import { FormSection, ProjectDrawer } from './ProjectDrawer';
import { ChoiceField, OptionsWarning, StageStatusFields, optionalChoices, useProjectOptions } from './projectFields';
import { failureText } from '../../lib/failureText';
import {
  ME,
  ME_CHOICE_LABEL,
  checkCreate,
  createFormDefaults,
  createInput,
  hasErrors,
  type CreateField,
  type CreateForm,
  type Errors,
} from './projectForms';

export interface ProjectCreateDrawerProps {
  onClose: () => void;
  /** The workspace the service answers with after creating the project. */
  onCreated: (workspace: ProjectWorkspace) => void;
}

/** "新增项目": a fresh form at every opening. */
export function ProjectCreateDrawer({ onClose, onCreated }: ProjectCreateDrawerProps) {
  const id = useId();
  const nameRef = useRef<HTMLInputElement>(null);
  const [form, setForm] = useState<CreateForm>(() => createFormDefaults());
  const { options, failed: optionsFailed } = useProjectOptions();
  const [errors, setErrors] = useState<Errors<CreateField>>({});
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState('');

  function set<K extends keyof CreateForm>(key: K, value: CreateForm[K]) {
    setForm((current) => ({ ...current, [key]: value }));
  }

  async function save() {
    const found = checkCreate(form);
    setErrors(found);
    if (hasErrors(found)) return;
    setSaving(true);
    setSaveError('');
    try {
      onCreated(await CreateProject(createInput(form)));
    } catch (error) {
      setSaveError(failureText(error, '保存项目失败'));
      setSaving(false);
    }
  }

  const organizations = options?.organizations ?? [];
  const resources = options?.resources ?? [];
  const people = options?.people ?? [];

  return (
    <ProjectDrawer
      title="新增项目"
      subtitle="把资源机会转为可持续推进的项目"
      saving={saving}
      error={saveError}
      lead={<OptionsWarning failed={optionsFailed} />}
      footerNote="保存后将出现在项目机会列表"
      submitText="保存项目"
      savingText="保存中…"
      initialFocusRef={nameRef}
      onSubmit={save}
      onClose={onClose}
    >
      <FormSection title="基本信息">
        <FormField label="项目名称" htmlFor={`${id}-name`} required error={errors.name}>
          <input
            ref={nameRef}
            id={`${id}-name`}
            maxLength={160}
            placeholder="请输入项目名称"
            value={form.name}
            aria-invalid={errors.name ? true : undefined}
            onChange={(e) => {
              set('name', e.target.value);
              if (e.target.value.trim()) setErrors((current) => ({ ...current, name: undefined }));
            }}
          />
        </FormField>
        <ChoiceField
          label="关联组织"
          id={`${id}-org`}
          value={form.organizationId}
          onChange={(value) => set('organizationId', value)}
          options={optionalChoices('暂不关联组织', organizations, (o) => o.id, (o) => o.name)}
        />
        <ChoiceField
          label="来源资源"
          id={`${id}-resource`}
          value={form.sourceResourceId}
          onChange={(value) => set('sourceResourceId', value)}
          options={optionalChoices('暂不关联资源', resources, (r) => r.id, (r) => r.title)}
        />
        {form.sourceResourceId && <p className="project-form-hint">关联资源后，可沿用已有联系人与可信关系路径</p>}
      </FormSection>

      <FormSection title="推进设置">
        <div className="form-grid">
          <ChoiceField
            label="负责人"
            id={`${id}-owner`}
            value={form.ownerPersonId}
            onChange={(value) => set('ownerPersonId', value)}
            options={optionalChoices(ME_CHOICE_LABEL, people, (p) => p.id, (p) => p.name)}
          />
          <ChoiceField
            label="下一步负责人"
            id={`${id}-next-owner`}
            value={form.nextActionOwnerName}
            onChange={(value) => set('nextActionOwnerName', value)}
            options={[{ value: ME, label: ME_CHOICE_LABEL }, ...people.filter((p) => p.name !== ME).map((p) => ({ value: p.name, label: p.name }))]}
          />
          <StageStatusFields
            idPrefix={id}
            stageLabel="当前阶段"
            stage={form.stage}
            status={form.status}
            onStage={(value) => set('stage', value)}
            onStatus={(value) => set('status', value)}
          />
        </div>
      </FormSection>

      <FormSection title="下一步行动">
        <FormField label="行动标题" htmlFor={`${id}-next-title`}>
          <input
            id={`${id}-next-title`}
            maxLength={200}
            placeholder="例如：确认需求并安排方案交流"
            value={form.nextActionTitle}
            onChange={(e) => set('nextActionTitle', e.target.value)}
          />
        </FormField>
        <div className="form-grid">
          <FormField label="计划日期" htmlFor={`${id}-date`} error={errors.plannedDate}>
            <input
              id={`${id}-date`}
              type="date"
              value={form.plannedDate}
              aria-invalid={errors.plannedDate ? true : undefined}
              onChange={(e) => {
                set('plannedDate', e.target.value);
                setErrors((current) => ({ ...current, plannedDate: undefined }));
              }}
            />
          </FormField>
          <FormField label="计划时间" htmlFor={`${id}-time`}>
            <input id={`${id}-time`} type="time" value={form.plannedTime} onChange={(e) => set('plannedTime', e.target.value)} />
          </FormField>
        </div>
        <FormField label="项目备注" htmlFor={`${id}-notes`}>
          <textarea
            id={`${id}-notes`}
            rows={4}
            maxLength={500}
            placeholder="记录项目背景、关键约束或合作目标"
            value={form.notes}
            onChange={(e) => set('notes', e.target.value)}
          />
        </FormField>
        <p className="project-form-counter" aria-live="polite">
          {form.notes.length} / 500
        </p>
      </FormSection>
    </ProjectDrawer>
  );
}
