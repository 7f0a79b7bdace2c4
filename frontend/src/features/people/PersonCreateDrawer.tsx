import { useState } from 'react';
import { CreatePerson } from '../../bridge/backend';
import type { PersonCard } from '../../bridge/helpers';
import type { CreatePersonInput, Person } from '../../bridge/records';
import { ActionDrawer } from '../../components/ActionDrawer';
import { CounterTextArea } from '../../components/CounterTextArea';
import { FormField } from '../../components/FormField';
import { PersonPicker } from '../../components/PersonPicker';
import { SelectField } from '../../components/SelectField';
import { TagInput } from '../../components/TagInput';
import { ToggleGroup } from '../../components/ToggleGroup';
import { failureText } from '../../lib/failureText';
import {
  INTRODUCED_SOURCE,
  NOTES_LIMIT,
  SOURCE_OPTIONS,
  createInputFrom,
  emptyCreateForm,
  introducerMatches,
  nameError,
  type CreateForm,
} from './peopleRules';

export interface PersonCreateDrawerProps {
  /** People who may be named as introducer. */
  candidates: ReadonlyArray<PersonCard>;
  onClose: () => void;
  /** The stored person, after a successful save. */
  onCreated: (person: Person) => void;
}

/**
 * The "新增联系人" drawer. It closes at once on the layer, the close button
 * or Escape, also while saving, without asking. Mount it afresh for each
 * opening: the form starts empty.
 */
export function PersonCreateDrawer({ candidates, onClose, onCreated }: PersonCreateDrawerProps) {
  const [form, setForm] = useState<CreateForm>(emptyCreateForm);
  const [nameMessage, setNameMessage] = useState('');
  const [formError, setFormError] = useState('');
  const [saving, setSaving] = useState(false);

  async function submit() {
    if (saving) return;
    const problem = nameError(form.input.name);
    if (problem) {
      setNameMessage(problem);
      return;
    }
    setFormError('');
    setSaving(true);
    try {
      onCreated(await CreatePerson(createInputFrom(form)));
    } catch (error) {
      setFormError(failureText(error, '保存联系人失败'));
    } finally {
      setSaving(false);
    }
  }

  return (
    <ActionDrawer
      title="新增联系人"
      subtitle="记录一段值得长期经营的关系"
      busy={saving}
      closeWhileBusy={['escape', 'backdrop', 'button']}
      closeLabel="关闭新增联系人"
      backdropLabel="关闭新增联系人"
      onClose={onClose}
      onSubmit={() => void submit()}
      className="person-create-drawer"
      footer={
        <>
          <button type="button" className="button" onClick={onClose}>
            取消
          </button>
          <button type="submit" className="button button--primary" disabled={saving}>
            {saving ? '保存中…' : '保存联系人'}
          </button>
        </>
      }
    >
      <PersonCreateForm
        form={form}
        candidates={candidates}
        nameError={nameMessage}
        formError={formError}
        onChange={(next) => {
          setForm(next);
          if (nameMessage && !nameError(next.input.name)) setNameMessage('');
        }}
      />
    </ActionDrawer>
  );
}

export interface PersonCreateFormProps {
  form: CreateForm;
  candidates: ReadonlyArray<PersonCard>;
  nameError: string;
  formError: string;
  onChange: (form: CreateForm) => void;
}

/** The four sections of a new person: basic, career, relationship, notes. */
export function PersonCreateForm({ form, candidates, nameError, formError, onChange }: PersonCreateFormProps) {
  const input = form.input;
  const set = (change: Partial<CreatePersonInput>) => onChange({ ...form, input: { ...input, ...change } });

  return (
    <div className="person-form">
      {formError && (
        <p className="form-alert" role="alert">
          {formError}
        </p>
      )}
      <section className="form-section" aria-labelledby="person-form-basic">
        <h3 id="person-form-basic" className="form-section__title">
          基本信息
        </h3>
        <FormField label="姓名" required error={nameError}>
          {/* eslint-disable-next-line jsx-a11y/no-autofocus */}
          <input type="text" placeholder="请输入姓名" autoFocus value={input.name} onChange={(e) => set({ name: e.target.value })} />
        </FormField>
        <div className="form-grid">
          <FormField label="手机号">
            <input type="text" placeholder="请输入手机号" value={input.phone} onChange={(e) => set({ phone: e.target.value })} />
          </FormField>
          <FormField label="微信号">
            <input type="text" placeholder="请输入微信号" value={input.wechat} onChange={(e) => set({ wechat: e.target.value })} />
          </FormField>
        </div>
      </section>
      <section className="form-section" aria-labelledby="person-form-career">
        <h3 id="person-form-career" className="form-section__title">
          职业信息
        </h3>
        <div className="form-grid">
          <FormField label="公司">
            <input type="text" placeholder="请输入公司名称" value={input.company} onChange={(e) => set({ company: e.target.value })} />
          </FormField>
          <FormField label="职位">
            <input type="text" placeholder="请输入职位" value={input.role} onChange={(e) => set({ role: e.target.value })} />
          </FormField>
        </div>
      </section>
      <section className="form-section" aria-labelledby="person-form-relationship">
        <h3 id="person-form-relationship" className="form-section__title">
          关系信息
        </h3>
        <FormField label="关系强度" group>
          <ToggleGroup
            label="关系强度"
            value={input.relationship || 'normal'}
            options={[
              { value: 'normal', label: '一般关系' },
              { value: 'strong', label: '紧密联系' },
            ]}
            onSelect={(relationship) => set({ relationship: relationship as CreatePersonInput['relationship'] })}
          />
        </FormField>
        <FormField label="认识方式">
          <SelectField
            value={input.source}
            options={SOURCE_OPTIONS.map((source) => ({ value: source, label: source }))}
            onChange={(source) =>
              // Only an introduced person keeps an introducer.
              set(source === INTRODUCED_SOURCE ? { source } : { source, introducerPersonId: '' })
            }
          />
        </FormField>
        <FormField label="标签">
          <TagInput
            placeholder="用空格或逗号分隔多个标签"
            value={form.tagText}
            onChange={(tagText) => onChange({ ...form, tagText })}
          />
        </FormField>
        {input.source === INTRODUCED_SOURCE && (
          <FormField label="中间人">
            <IntroducerPicker
              candidates={candidates}
              selectedId={input.introducerPersonId}
              onSelect={(id) => set({ introducerPersonId: id })}
            />
          </FormField>
        )}
      </section>
      <section className="form-section" aria-labelledby="person-form-notes">
        <h3 id="person-form-notes" className="form-section__title">
          补充说明
        </h3>
        <FormField label="备注">
          <CounterTextArea
            placeholder="请输入备注信息"
            rows={3}
            maxLength={NOTES_LIMIT}
            value={input.notes}
            onChange={(notes) => set({ notes })}
          />
        </FormField>
      </section>
    </div>
  );
}

export interface IntroducerPickerProps {
  candidates: ReadonlyArray<PersonCard>;
  selectedId: string;
  onSelect: (id: string) => void;
  id?: string;
  'aria-describedby'?: string;
  'aria-invalid'?: boolean;
}

/** Chooses the existing person who introduced this one. */
export function IntroducerPicker({ candidates, selectedId, onSelect, ...field }: IntroducerPickerProps) {
  return (
    <PersonPicker
      {...field}
      label="搜索中间人"
      placeholder="搜索已有联系人姓名、公司或职位"
      candidates={candidates}
      selectedId={selectedId}
      onSelect={(person) => onSelect(person?.id ?? '')}
      match={introducerMatches}
      limit={6}
      noMatchText="没有匹配的已有联系人，可暂不关联"
      hint="未找到时可先保存，稍后再补充关联"
      removeLabel={(person) => `移除中间人${person.name}`}
    />
  );
}
