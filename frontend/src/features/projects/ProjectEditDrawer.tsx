import { useId, useMemo, useState } from 'react';
import { UpdateProject } from '../../bridge/backend';
import type { ProjectDetail } from '../../bridge/records';
import { FormField } from '../../components/FormField';
import { FormSection, ProjectDrawer } from './ProjectDrawer';
import { ChoiceField, NextActionFields, OptionsWarning, StageStatusFields, optionalChoices, useProjectOptions } from './projectFields';
import { failureText } from '../../lib/failureText';
import {
  ME_CHOICE_LABEL,
  checkEdit,
  editChoices,
  editFormFrom,
  editOwnerNames,
  hasErrors,
  personChoiceLabel,
  updateInput,
  type EditField,
  type EditForm,
  type Errors,
} from './projectForms';

export interface ProjectEditDrawerProps {
  detail: ProjectDetail;
  onClose: () => void;
  onSaved: (detail: ProjectDetail) => void;
}

/** "编辑项目": the form starts from the project as shown. */
export function ProjectEditDrawer({ detail, onClose, onSaved }: ProjectEditDrawerProps) {
  const id = useId();
  const [form, setForm] = useState<EditForm>(() => editFormFrom(detail));
  const { options, failed: optionsFailed } = useProjectOptions();
  const [errors, setErrors] = useState<Errors<EditField>>({});
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState('');

  const choices = useMemo(() => editChoices(options, detail), [options, detail]);
  const ownerNames = editOwnerNames(form, choices.people);

  function set<K extends keyof EditForm>(key: K, value: EditForm[K]) {
    setForm((current) => ({ ...current, [key]: value }));
  }

  async function save() {
    const found = checkEdit(form);
    setErrors(found);
    if (hasErrors(found)) return;
    setSaving(true);
    setSaveError('');
    try {
      onSaved(await UpdateProject(updateInput(detail.id, form)));
    } catch (error) {
      setSaveError(failureText(error, '保存项目修改失败'));
      setSaving(false);
    }
  }

  return (
    <ProjectDrawer
      title="编辑项目"
      subtitle="维护项目信息、关联资源与推进设置"
      saving={saving}
      error={saveError}
      lead={<OptionsWarning failed={optionsFailed} />}
      submitText="保存修改"
      savingText="保存中…"
      onSubmit={save}
      onClose={onClose}
    >
      <FormSection title="基本信息">
        <FormField label="项目名称" htmlFor={`${id}-name`} required error={errors.name}>
          <input
            id={`${id}-name`}
            maxLength={160}
            value={form.name}
            aria-invalid={errors.name ? true : undefined}
            onChange={(e) => set('name', e.target.value)}
          />
        </FormField>
        <div className="form-grid">
          <ChoiceField
            label="关联组织"
            id={`${id}-org`}
            value={form.organizationId}
            onChange={(value) => set('organizationId', value)}
            options={optionalChoices('暂不关联组织', choices.organizations, (o) => o.id, (o) => o.name)}
          />
          <ChoiceField
            label="项目负责人"
            id={`${id}-owner`}
            value={form.ownerPersonId}
            onChange={(value) => set('ownerPersonId', value)}
            options={optionalChoices(ME_CHOICE_LABEL, choices.people, (p) => p.id, (p) => p.name)}
          />
        </div>
        <ChoiceField
          label="来源资源"
          id={`${id}-resource`}
          value={form.sourceResourceId}
          onChange={(value) => set('sourceResourceId', value)}
          options={optionalChoices('暂不关联资源', choices.resources, (r) => r.id, (r) => r.title)}
        />
        <FormField label="项目目标" htmlFor={`${id}-goal`}>
          <textarea id={`${id}-goal`} rows={3} maxLength={500} value={form.goal} onChange={(e) => set('goal', e.target.value)} />
        </FormField>
      </FormSection>

      <FormSection title="推进设置">
        <div className="form-grid">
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
        <NextActionFields
          idPrefix={id}
          values={form}
          errors={errors}
          ownerOptions={ownerNames.map((name) => ({ value: name, label: personChoiceLabel(name) }))}
          onChange={(key, value) => set(key, value)}
        />
      </FormSection>

      <FormSection title="项目备注">
        <FormField label="项目备注" htmlFor={`${id}-notes`}>
          <textarea id={`${id}-notes`} rows={4} maxLength={500} value={form.notes} onChange={(e) => set('notes', e.target.value)} />
        </FormField>
        <p className="project-form-hint">保存后将更新真实 PostgreSQL 项目资料，并刷新当前详情页。</p>
      </FormSection>
    </ProjectDrawer>
  );
}
