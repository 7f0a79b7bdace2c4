import { useRef, useState } from 'react';
import { localDateTimeValue } from '../../bridge/helpers';
import type { IntroductionInput, Resource, ResourceCandidate } from '../../bridge/records';
import { ActionDrawer } from '../../components/ActionDrawer';
import { FormField } from '../../components/FormField';
import { SelectField } from '../../components/SelectField';
import { ToggleGroup } from '../../components/ToggleGroup';
import { localToUtc } from '../../lib/dates';
import { failureText } from '../../lib/failureText';
import {
  ACTION_LIMIT,
  CONTACT_METHODS,
  INTRODUCTION_PURPOSES,
  NOTES_LIMIT,
  buildIntroductionInput,
  counterText,
  defaultActionTitle,
  defaultPlanTime,
  firstDistinct,
  introductionPath,
  introductionResourceLine,
  joinDot,
  publisherLine,
  type IntroductionForm,
} from './matchingRules';

export interface IntroductionDrawerProps {
  resource: Resource;
  candidate: ResourceCandidate;
  /** Creates the plan; rejects with the failure to show. */
  onSave: (input: IntroductionInput) => Promise<void>;
  onClose: () => void;
}

/** "发起对接": turns a match into a planned contact, which becomes a follow-up task. */
export function IntroductionDrawer({ resource, candidate, onSave, onClose }: IntroductionDrawerProps) {
  const [form, setForm] = useState<IntroductionForm>(() => ({
    contactMethod: 'wechat',
    purpose: INTRODUCTION_PURPOSES[0],
    title: defaultActionTitle(resource.ownerName, candidate.name),
    scheduledAt: localDateTimeValue(defaultPlanTime()),
    notes: '',
  }));
  const [titleError, setTitleError] = useState('');
  const [formError, setFormError] = useState('');
  const [saving, setSaving] = useState(false);
  const timeRef = useRef<HTMLInputElement>(null);
  const path = introductionPath(candidate);

  async function submit() {
    if (saving) return;
    if (!form.title.trim()) {
      setTitleError('请输入行动事项');
      return;
    }
    const scheduledAt = localToUtc(form.scheduledAt);
    if (!scheduledAt) {
      // A required date-time: the browser says what is missing.
      timeRef.current?.reportValidity();
      timeRef.current?.focus();
      return;
    }
    setSaving(true);
    setFormError('');
    try {
      await onSave(buildIntroductionInput(resource.id, candidate.id, form, scheduledAt));
    } catch (error) {
      setFormError(failureText(error, '创建对接计划失败'));
      setSaving(false);
    }
  }

  return (
    <ActionDrawer
      title="发起对接"
      subtitle="把高匹配关系转为可执行的联系计划"
      busy={saving}
      closeWhileBusy={['button']}
      onClose={onClose}
      onSubmit={() => void submit()}
      className="resource-drawer"
      footer={
        <>
          <p className="drawer-hint">可在跟进管理中继续记录结果</p>
          <button type="button" className="button" onClick={onClose}>
            取消
          </button>
          <button type="submit" className="button button--primary" disabled={saving}>
            {saving ? '创建中…' : '创建对接计划'}
          </button>
        </>
      }
    >
      {formError && (
        <p className="form-alert" role="alert">
          {formError}
        </p>
      )}
      <div className="form-section">
        <h3 className="form-section__title">1. 匹配对象</h3>
        <div className="intro-match">
          <div className="intro-match__resource">
            <p className="intro-match__kind">{introductionResourceLine(resource)}</p>
            <p className="intro-match__title">{resource.title}</p>
            <p className="intro-match__meta">{publisherLine(resource)}</p>
          </div>
          <div className="intro-match__path">
            {path.names && <span className="intro-match__names">{path.names}</span>}
            <span className="intro-match__relation">{path.label}</span>
          </div>
          <div className="intro-match__candidate">
            <span className="trust-path__initial" aria-hidden="true">
              {candidate.initial}
            </span>
            <div className="intro-match__who">
              <p className="intro-match__name">{candidate.name}</p>
              <p className="intro-match__meta">{joinDot(candidate.company, candidate.role)}</p>
              <span className="candidate-row__tags">
                {firstDistinct(candidate.tags, 2).map((tag) => (
                  <span key={tag} className="tag">
                    {tag}
                  </span>
                ))}
              </span>
            </div>
            <span className="intro-match__score">{candidate.score}% 匹配</span>
          </div>
        </div>
      </div>

      <div className="form-section">
        <h3 className="form-section__title">2. 对接计划</h3>
        <FormField label="对接方式" required group>
          <ToggleGroup
            label="对接方式"
            className="toggle-group--segmented"
            options={CONTACT_METHODS}
            value={form.contactMethod}
            onSelect={(contactMethod) => setForm((f) => ({ ...f, contactMethod }))}
          />
        </FormField>
        <FormField label="对接目的">
          <SelectField
            value={form.purpose}
            options={INTRODUCTION_PURPOSES.map((p) => ({ value: p, label: p }))}
            onChange={(purpose) => setForm((f) => ({ ...f, purpose }))}
          />
        </FormField>
        <FormField label="行动事项" required error={titleError}>
          <input
            type="text"
            maxLength={ACTION_LIMIT}
            value={form.title}
            onChange={(e) => {
              const title = e.target.value;
              setForm((f) => ({ ...f, title }));
              if (title.trim()) setTitleError('');
            }}
          />
        </FormField>
        <div className="form-grid">
          <FormField label="计划时间" required>
            <input
              ref={timeRef}
              type="datetime-local"
              required
              value={form.scheduledAt}
              onChange={(e) => setForm((f) => ({ ...f, scheduledAt: e.target.value }))}
            />
          </FormField>
          <FormField label="负责人">
            <SelectField value="我" options={[{ value: '我', label: '我' }]} onChange={() => undefined} />
          </FormField>
        </div>
        <FormField label="计划备注">
          <textarea
            rows={3}
            maxLength={NOTES_LIMIT}
            placeholder="记录对接前需要准备的背景和材料"
            value={form.notes}
            onChange={(e) => setForm((f) => ({ ...f, notes: e.target.value }))}
          />
        </FormField>
        <p className="text-counter" aria-hidden="true">
          {counterText(form.notes, NOTES_LIMIT)}
        </p>
        <p className="drawer-hint">保存后将生成待跟进任务，并保留本次资源与候选人的关联。</p>
      </div>
    </ActionDrawer>
  );
}
