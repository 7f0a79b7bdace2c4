import { Check } from 'lucide-react';
import { useId, useState } from 'react';
import { ArchiveProject } from '../../bridge/backend';
import type { ProjectDetail } from '../../bridge/records';
import { FormField } from '../../components/FormField';
import { SelectField } from '../../components/SelectField';
import { FormSection, ProjectDrawer } from './ProjectDrawer';
import { ProjectHeadline } from './ProjectHeadline';
import { failureText } from '../../lib/failureText';
import {
  archiveFormDefaults,
  archiveInput,
  archiveOwnerNames,
  checkArchive,
  personChoiceLabel,
  type ArchiveForm,
} from './projectForms';
import { CONCLUSIONS } from './projectValues';

export interface ProjectArchiveDrawerProps {
  detail: ProjectDetail;
  onClose: () => void;
  /** Called once the service has archived the project. */
  onArchived: () => void;
}

/** "关闭与归档项目": the conclusion, the closing statement and day, then archiving. */
export function ProjectArchiveDrawer({ detail, onClose, onArchived }: ProjectArchiveDrawerProps) {
  const id = useId();
  const [form, setForm] = useState<ArchiveForm>(() => archiveFormDefaults());
  const [message, setMessage] = useState('');
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState('');

  function set<K extends keyof ArchiveForm>(key: K, value: ArchiveForm[K]) {
    setForm((current) => ({ ...current, [key]: value }));
  }

  async function save() {
    const found = checkArchive(form);
    setMessage(found);
    if (found) return;
    setSaving(true);
    setSaveError('');
    try {
      await ArchiveProject(archiveInput(detail.id, form));
      onArchived();
    } catch (error) {
      setSaveError(failureText(error, '归档项目失败'));
      setSaving(false);
    }
  }

  return (
    <ProjectDrawer
      title="关闭与归档项目"
      subtitle="记录项目结论，并从进行中列表移出"
      saving={saving}
      error={saveError}
      lead={<ProjectHeadline detail={detail} ownerSeparator="" />}
      submitText="确认关闭并归档"
      savingText="归档中…"
      onSubmit={save}
      onClose={onClose}
    >
      <FormSection title="项目结论">
        <div className="project-conclusion-cards" role="radiogroup" aria-label="项目结论">
          {CONCLUSIONS.map((c) => {
            const chosen = form.conclusion === c.value;
            return (
              <button
                key={c.value}
                type="button"
                role="radio"
                aria-checked={chosen}
                className="project-conclusion-card"
                onClick={() => set('conclusion', c.value)}
              >
                <span className="project-conclusion-card__title">{chosen ? `✓ ${c.label}` : c.label}</span>
                <span className="project-conclusion-card__text">{c.description}</span>
              </button>
            );
          })}
        </div>
        <FormField label="关闭说明" htmlFor={`${id}-reason`} required error={message}>
          <textarea
            id={`${id}-reason`}
            rows={3}
            maxLength={500}
            value={form.reason}
            aria-invalid={message ? true : undefined}
            onChange={(e) => {
              set('reason', e.target.value);
              setMessage('');
            }}
          />
        </FormField>
        <div className="form-grid">
          <FormField label="关闭日期" htmlFor={`${id}-date`}>
            <input id={`${id}-date`} type="date" value={form.closedOn} onChange={(e) => set('closedOn', e.target.value)} />
          </FormField>
          <FormField label="关闭负责人" htmlFor={`${id}-owner`}>
            <SelectField
              id={`${id}-owner`}
              value={form.ownerName}
              onChange={(value) => set('ownerName', value)}
              options={archiveOwnerNames(detail.ownerName).map((name) => ({ value: name, label: personChoiceLabel(name) }))}
            />
          </FormField>
        </div>
        <FormField label="最终成果" htmlFor={`${id}-result`}>
          <textarea
            id={`${id}-result`}
            rows={3}
            maxLength={1000}
            value={form.finalResult}
            onChange={(e) => set('finalResult', e.target.value)}
          />
        </FormField>
      </FormSection>

      <FormSection title="归档设置">
        <ul className="project-check-lines">
          <li>
            <Check size={14} aria-label="✓" />
            归档后从默认“进行中”项目列表移出
          </li>
          <li>
            <Check size={14} aria-label="✓" />
            清空当前下一步行动，保留全部推进记录
          </li>
        </ul>
        <p className="project-form-hint">归档不会删除项目数据。你可在“项目管理 · 已归档”中查看并重新激活。</p>
      </FormSection>
    </ProjectDrawer>
  );
}
