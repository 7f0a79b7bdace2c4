import { X } from 'lucide-react';
import { useId, useState, type KeyboardEvent } from 'react';
import { CreateOrganization, UpdateOrganization } from '../../bridge/backend';
import type { OrganizationDetail } from '../../bridge/records';
import { ActionDrawer } from '../../components/ActionDrawer';
import { FormField } from '../../components/FormField';
import { SelectField } from '../../components/SelectField';
import { failureText } from '../../lib/failureText';
import {
  NOTES_LIMIT,
  ORGANIZATION_INDUSTRIES,
  ORGANIZATION_STATUSES,
  ORGANIZATION_TYPES,
  characterCount,
  commitTag,
  formValuesOf,
  nameError,
  organizationStatusLabels,
  saveInputOf,
  type OrganizationFormValues,
} from './organizationRules';

export interface OrganizationFormDrawerProps {
  /** The organization to edit; absent in create mode. */
  organization?: OrganizationDetail | null;
  onClose: () => void;
  /** The saved organization as the service answered it. */
  onSaved: (detail: OrganizationDetail) => void;
}

const TYPE_OPTIONS = [{ value: '', label: '请选择组织类型' }, ...ORGANIZATION_TYPES.map((t) => ({ value: t, label: t }))];
const INDUSTRY_OPTIONS = [
  { value: '', label: '请选择行业' },
  ...ORGANIZATION_INDUSTRIES.map((t) => ({ value: t, label: t })),
];

/** Options of a select, keeping a value the fixed list lacks (an organization saved elsewhere). */
function withCurrent(options: typeof TYPE_OPTIONS, value: string) {
  return value === '' || options.some((o) => o.value === value) ? options : [...options, { value, label: value }];
}

/**
 * Creates an organization or edits one. The form starts afresh each time the
 * drawer opens (the owner mounts it only while open).
 */
export function OrganizationFormDrawer({ organization, onClose, onSaved }: OrganizationFormDrawerProps) {
  const editing = Boolean(organization);
  const [values, setValues] = useState<OrganizationFormValues>(() => formValuesOf(organization));
  const [nameMessage, setNameMessage] = useState('');
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);

  function change<K extends keyof OrganizationFormValues>(key: K, value: OrganizationFormValues[K]) {
    setValues((current) => ({ ...current, [key]: value }));
    if (key === 'name' && nameMessage && !nameError({ name: value as string })) setNameMessage('');
  }

  async function submit() {
    if (saving) return;
    const problem = nameError(values);
    if (problem) {
      setNameMessage(problem);
      return;
    }
    setSaving(true);
    setError('');
    try {
      const record = saveInputOf(values);
      const saved = organization
        ? await UpdateOrganization({ id: organization.id, ...record })
        : await CreateOrganization(record);
      onSaved(saved);
    } catch (failure) {
      setError(failureText(failure, '保存组织失败'));
    } finally {
      setSaving(false);
    }
  }

  return (
    <ActionDrawer
      title={editing ? '编辑组织' : '新增组织'}
      subtitle="建立组织档案，连接关键联系人与合作记录"
      closeLabel="关闭组织表单"
      backdropLabel={editing ? '关闭编辑组织' : '关闭新增组织'}
      busy={saving}
      onClose={() => {
        setError('');
        onClose();
      }}
      onSubmit={() => void submit()}
      className="organization-drawer"
      footer={
        <>
          <p className="organization-drawer__hint">保存后可继续添加关键联系人</p>
          <button type="button" className="button" disabled={saving} onClick={onClose}>
            取消
          </button>
          <button type="submit" className="button button--primary" disabled={saving}>
            {saving ? '保存中…' : editing ? '保存修改' : '保存组织'}
          </button>
        </>
      }
    >
      {error && (
        <p className="form-alert" role="alert">
          {error}
        </p>
      )}
      <section className="form-section">
        <h3 className="form-section__title">基本信息</h3>
        <FormField label="组织名称" required error={nameMessage}>
          <input
            type="text"
            autoFocus
            value={values.name}
            placeholder="请输入组织全称"
            disabled={saving}
            onChange={(e) => change('name', e.target.value)}
          />
        </FormField>
        <div className="form-grid">
          <FormField label="组织类型">
            <SelectField
              value={values.organizationType}
              options={withCurrent(TYPE_OPTIONS, values.organizationType)}
              disabled={saving}
              onChange={(v) => change('organizationType', v)}
            />
          </FormField>
          <FormField label="所属行业">
            <SelectField
              value={values.industry}
              options={withCurrent(INDUSTRY_OPTIONS, values.industry)}
              disabled={saving}
              onChange={(v) => change('industry', v)}
            />
          </FormField>
        </div>
        <FormField label="所在地区">
          <input
            type="text"
            value={values.region}
            placeholder="省 / 市"
            disabled={saving}
            onChange={(e) => change('region', e.target.value)}
          />
        </FormField>
      </section>
      <section className="form-section">
        <h3 className="form-section__title">关系信息</h3>
        <FormField label="关系状态" group>
          <StatusRadios value={values.relationshipStatus} disabled={saving} onChange={(v) => change('relationshipStatus', v)} />
        </FormField>
        <FormField label="组织标签">
          <OrganizationTagsField tags={values.tags} disabled={saving} onChange={(tags) => change('tags', tags)} />
        </FormField>
      </section>
      <section className="form-section">
        <h3 className="form-section__title">补充说明</h3>
        <FormField label="备注">
          <NotesArea value={values.notes} disabled={saving} onChange={(v) => change('notes', v)} />
        </FormField>
      </section>
    </ActionDrawer>
  );
}

function StatusRadios({
  value,
  disabled,
  onChange,
  ...aria
}: {
  value: string;
  disabled: boolean;
  onChange: (value: string) => void;
  'aria-labelledby'?: string;
}) {
  const name = useId();
  return (
    <div className="organization-status-radios" role="radiogroup" aria-labelledby={aria['aria-labelledby']}>
      {ORGANIZATION_STATUSES.map((status) => (
        <label key={status} className={value === status ? 'status-radio status-radio--on' : 'status-radio'}>
          <input
            type="radio"
            name={name}
            value={status}
            checked={value === status}
            disabled={disabled}
            onChange={() => onChange(status)}
          />
          <span className={`status-dot status-dot--${status}`} aria-hidden="true" />
          {organizationStatusLabels[status]}
        </label>
      ))}
    </div>
  );
}

/** Enter or leaving the field adds the typed tag; each tag is a chip with its remove button. */
export function OrganizationTagsField({
  tags,
  disabled,
  onChange,
  ...control
}: {
  tags: string[];
  disabled?: boolean;
  onChange: (tags: string[]) => void;
  id?: string;
  'aria-describedby'?: string;
}) {
  const [typed, setTyped] = useState('');

  function commit() {
    onChange(commitTag(tags, typed));
    setTyped('');
  }

  return (
    <div className="tag-input organization-tags">
      {tags.length > 0 && (
        <ul className="organization-tags__chips">
          {tags.map((tag) => (
            <li key={tag} className="chip">
              {tag}
              <button
                type="button"
                className="organization-tags__remove"
                aria-label={`删除标签 ${tag}`}
                disabled={disabled}
                onClick={() => onChange(tags.filter((t) => t !== tag))}
              >
                <X size={12} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
      <input
        {...control}
        type="text"
        value={typed}
        placeholder="输入标签后按回车添加"
        disabled={disabled}
        onChange={(e) => setTyped(e.target.value)}
        onKeyDown={(event: KeyboardEvent<HTMLInputElement>) => {
          if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
          event.preventDefault();
          commit();
        }}
        onBlur={commit}
      />
    </div>
  );
}

function NotesArea({
  value,
  disabled,
  onChange,
  ...control
}: {
  value: string;
  disabled: boolean;
  onChange: (value: string) => void;
  id?: string;
  'aria-describedby'?: string;
}) {
  return (
    <div className="counter-textarea">
      <textarea
        {...control}
        rows={4}
        value={value}
        maxLength={NOTES_LIMIT}
        placeholder="记录合作背景、决策链或需要注意的信息"
        disabled={disabled}
        onChange={(e) => onChange(e.target.value)}
      />
      <span className="counter-textarea__count" aria-hidden="true">
        {characterCount(value)} / {NOTES_LIMIT}
      </span>
    </div>
  );
}
