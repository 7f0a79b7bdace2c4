import { useEffect, useId, useMemo, useState } from 'react';
import { GetProjectCreateOptions, UpdateProject } from '../../bridge/backend';
import type { ProjectCreateOptions, ProjectDetail } from '../../bridge/records';
import { FormField } from '../../components/FormField';
import { SelectField } from '../../components/SelectField';
import { OPTIONS_FAILED_TEXT } from './ProjectCreateDrawer';
import { FormSection, ProjectDrawer } from './ProjectDrawer';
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
import { STAGES, STATUSES } from './projectValues';

export interface ProjectEditDrawerProps {
  detail: ProjectDetail;
  onClose: () => void;
  onSaved: (detail: ProjectDetail) => void;
}

/** "编辑项目": the form starts from the project as shown. */
export function ProjectEditDrawer({ detail, onClose, onSaved }: ProjectEditDrawerProps) {
  const id = useId();
  const [form, setForm] = useState<EditForm>(() => editFormFrom(detail));
  const [options, setOptions] = useState<ProjectCreateOptions | undefined>();
  const [optionsFailed, setOptionsFailed] = useState(false);
  const [errors, setErrors] = useState<Errors<EditField>>({});
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState('');

  useEffect(() => {
    let live = true;
    GetProjectCreateOptions().then(
      (answer) => {
        if (live) setOptions(answer);
      },
      () => {
        if (live) setOptionsFailed(true);
      },
    );
    return () => {
      live = false;
    };
  }, []);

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
      lead={
        optionsFailed && (
          <p className="form-alert project-drawer-warning" role="status">
            {OPTIONS_FAILED_TEXT}
          </p>
        )
      }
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
          <FormField label="关联组织" htmlFor={`${id}-org`}>
            <SelectField
              id={`${id}-org`}
              value={form.organizationId}
              onChange={(value) => set('organizationId', value)}
              options={[{ value: '', label: '暂不关联组织' }, ...choices.organizations.map((o) => ({ value: o.id, label: o.name }))]}
            />
          </FormField>
          <FormField label="项目负责人" htmlFor={`${id}-owner`}>
            <SelectField
              id={`${id}-owner`}
              value={form.ownerPersonId}
              onChange={(value) => set('ownerPersonId', value)}
              options={[{ value: '', label: ME_CHOICE_LABEL }, ...choices.people.map((p) => ({ value: p.id, label: p.name }))]}
            />
          </FormField>
        </div>
        <FormField label="来源资源" htmlFor={`${id}-resource`}>
          <SelectField
            id={`${id}-resource`}
            value={form.sourceResourceId}
            onChange={(value) => set('sourceResourceId', value)}
            options={[{ value: '', label: '暂不关联资源' }, ...choices.resources.map((r) => ({ value: r.id, label: r.title }))]}
          />
        </FormField>
        <FormField label="项目目标" htmlFor={`${id}-goal`}>
          <textarea id={`${id}-goal`} rows={3} maxLength={500} value={form.goal} onChange={(e) => set('goal', e.target.value)} />
        </FormField>
      </FormSection>

      <FormSection title="推进设置">
        <div className="form-grid">
          <FormField label="当前阶段" htmlFor={`${id}-stage`}>
            <SelectField
              id={`${id}-stage`}
              value={form.stage}
              onChange={(value) => set('stage', value)}
              options={STAGES}
            />
          </FormField>
          <FormField label="项目状态" htmlFor={`${id}-status`}>
            <SelectField
              id={`${id}-status`}
              value={form.status}
              onChange={(value) => set('status', value)}
              options={STATUSES}
            />
          </FormField>
        </div>
      </FormSection>

      <FormSection title="下一步行动">
        <FormField label="行动事项" htmlFor={`${id}-next-title`} error={errors.nextActionTitle}>
          <input
            id={`${id}-next-title`}
            maxLength={200}
            value={form.nextActionTitle}
            aria-invalid={errors.nextActionTitle ? true : undefined}
            onChange={(e) => set('nextActionTitle', e.target.value)}
          />
        </FormField>
        <div className="form-grid">
          <FormField label="计划时间" htmlFor={`${id}-next-at`} error={errors.nextActionAt}>
            <input
              id={`${id}-next-at`}
              type="datetime-local"
              value={form.nextActionAt}
              aria-invalid={errors.nextActionAt ? true : undefined}
              onChange={(e) => set('nextActionAt', e.target.value)}
            />
          </FormField>
          <FormField label="负责人" htmlFor={`${id}-next-owner`}>
            <SelectField
              id={`${id}-next-owner`}
              value={form.nextActionOwnerName}
              onChange={(value) => set('nextActionOwnerName', value)}
              options={[...ownerNames.map((name) => ({ value: name, label: personChoiceLabel(name) }))]}
            />
          </FormField>
        </div>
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
