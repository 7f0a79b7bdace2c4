import { X } from 'lucide-react';
import { useEffect, useState, type KeyboardEvent } from 'react';
import { listPersonCards, type PersonCard } from '../../bridge/helpers';
import type { ResourceSaveInput } from '../../bridge/records';
import { ActionDrawer } from '../../components/ActionDrawer';
import { FormField } from '../../components/FormField';
import { PersonPicker } from '../../components/PersonPicker';
import { SelectField } from '../../components/SelectField';
import { ToggleGroup } from '../../components/ToggleGroup';
import { failureText } from '../../lib/failureText';
import {
  DESCRIPTION_LIMIT,
  INDUSTRY_CHOICES,
  MAX_TAGS,
  MAX_TAG_LENGTH,
  RESOURCE_STATUSES,
  RESOURCE_TYPES,
  TITLE_LIMIT,
  addTag,
  buildSaveInput,
  counterText,
  emptyResourceForm,
  validateResourceForm,
  type ResourceForm,
  type ResourceFormErrors,
} from './matchingRules';

interface ResourceTagInputProps {
  tags: ReadonlyArray<string>;
  onChange: (tags: string[]) => void;
  id?: string;
  'aria-describedby'?: string;
}

/**
 * Tags one at a time: Enter or leaving the box takes the typed text (a
 * blank, repeated or ninth tag only clears the box); each tag can be removed.
 */
function ResourceTagInput({ tags, onChange, id, ...aria }: ResourceTagInputProps) {
  const [text, setText] = useState('');
  const full = tags.length >= MAX_TAGS;
  function take() {
    if (text === '') return;
    onChange(addTag(tags, text));
    setText('');
  }
  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    // Enter while an input method is composing belongs to the input method.
    if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
    event.preventDefault();
    take();
  }
  return (
    <div className="resource-tags">
      {tags.length > 0 && (
        <ul className="resource-tags__list" aria-label="已添加标签">
          {tags.map((tag) => (
            <li key={tag} className="resource-tags__tag">
              {tag}
              <button
                type="button"
                className="resource-tags__remove"
                aria-label={`删除标签 ${tag}`}
                onClick={() => onChange(tags.filter((t) => t !== tag))}
              >
                <X size={12} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
      <input
        id={id}
        aria-describedby={aria['aria-describedby']}
        type="text"
        maxLength={MAX_TAG_LENGTH}
        disabled={full}
        placeholder={tags.length === 0 ? '输入标签后按回车添加' : undefined}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={onKeyDown}
        onBlur={take}
      />
    </div>
  );
}

export interface ResourceCreateDrawerProps {
  /** Saves the record; rejects with the failure to show. */
  onSave: (input: ResourceSaveInput) => Promise<void>;
  onClose: () => void;
}

/** "新增资源": a new need or offer; the service starts matching it at once. */
export function ResourceCreateDrawer({ onSave, onClose }: ResourceCreateDrawerProps) {
  const [form, setForm] = useState<ResourceForm>(emptyResourceForm);
  const [errors, setErrors] = useState<ResourceFormErrors>({});
  const [formError, setFormError] = useState('');
  const [peopleError, setPeopleError] = useState('');
  const [people, setPeople] = useState<PersonCard[]>([]);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let live = true;
    listPersonCards().then(
      (cards) => live && setPeople(cards),
      () => live && setPeopleError('负责人列表暂时无法加载'),
    );
    return () => {
      live = false;
    };
  }, []);

  function setText(field: 'title' | 'description', value: string) {
    setForm((f) => ({ ...f, [field]: value }));
    if (value.trim()) setErrors((e) => ({ ...e, [field]: undefined }));
  }

  async function submit() {
    if (saving) return;
    const found = validateResourceForm(form);
    setErrors(found);
    if (found.title || found.description) return;
    setSaving(true);
    setFormError('');
    try {
      await onSave(buildSaveInput(form));
    } catch (error) {
      setFormError(failureText(error, '保存资源失败'));
      setSaving(false);
    }
  }

  const alert = formError || peopleError;
  return (
    <ActionDrawer
      title="新增资源"
      subtitle="记录真实需求或供给，保存后立即开始匹配"
      busy={saving}
      onClose={onClose}
      onSubmit={() => void submit()}
      className="resource-drawer"
      footer={
        <>
          <p className="drawer-hint">保存后可继续补充资源信息</p>
          <button type="button" className="button" disabled={saving} onClick={onClose}>
            取消
          </button>
          <button type="submit" className="button button--primary" disabled={saving}>
            {saving ? '保存中…' : '保存并匹配'}
          </button>
        </>
      }
    >
      {alert && (
        <p className="form-alert" role="alert">
          {alert}
        </p>
      )}
      <div className="form-section">
        <FormField label="资源类型" group>
          <ToggleGroup
            label="资源类型"
            className="toggle-group--segmented"
            options={RESOURCE_TYPES}
            value={form.type}
            onSelect={(type) => setForm((f) => ({ ...f, type }))}
          />
        </FormField>
        <FormField label="资源标题" required error={errors.title}>
          <input
            type="text"
            maxLength={TITLE_LIMIT}
            placeholder="请输入一句话资源标题"
            // eslint-disable-next-line jsx-a11y/no-autofocus
            autoFocus
            value={form.title}
            onChange={(e) => setText('title', e.target.value)}
          />
        </FormField>
      </div>

      <div className="form-section">
        <h3 className="form-section__title">匹配信息</h3>
        <div className="form-grid">
          <FormField label="行业">
            <SelectField
              value={form.industry}
              options={[{ value: '', label: '请选择行业' }, ...INDUSTRY_CHOICES.map((v) => ({ value: v, label: v }))]}
              onChange={(industry) => setForm((f) => ({ ...f, industry }))}
            />
          </FormField>
          <FormField label="地区">
            <input
              type="text"
              placeholder="省 / 市"
              value={form.region}
              onChange={(e) => setForm((f) => ({ ...f, region: e.target.value }))}
            />
          </FormField>
        </div>
        <FormField label="资源标签">
          <ResourceTagInput tags={form.tags} onChange={(tags) => setForm((f) => ({ ...f, tags }))} />
        </FormField>
        <FormField label="详细说明" required error={errors.description}>
          <textarea
            rows={4}
            maxLength={DESCRIPTION_LIMIT}
            placeholder="说明资源背景、期望条件和合作时间"
            value={form.description}
            onChange={(e) => setText('description', e.target.value)}
          />
        </FormField>
        <p className="text-counter" aria-hidden="true">
          {counterText(form.description, DESCRIPTION_LIMIT)}
        </p>
      </div>

      <div className="form-section">
        <h3 className="form-section__title">归属与状态</h3>
        <div className="form-grid">
          <FormField label="负责人" hint="不选择时为我（当前用户）">
            <PersonPicker
              label="负责人"
              placeholder="搜索联系人"
              candidates={people}
              selectedId={form.ownerPersonId}
              onSelect={(p) => setForm((f) => ({ ...f, ownerPersonId: p?.id ?? '' }))}
              noMatchText="没有匹配的联系人"
              removeLabel={(p) => `取消负责人 ${p.name}`}
            />
          </FormField>
          <FormField label="状态">
            <SelectField
              value={form.status}
              options={RESOURCE_STATUSES}
              onChange={(status) => setForm((f) => ({ ...f, status }))}
            />
          </FormField>
        </div>
        <p className="drawer-hint">保存后将根据行业、地区与标签生成候选联系人和可信关系路径</p>
      </div>
    </ActionDrawer>
  );
}
