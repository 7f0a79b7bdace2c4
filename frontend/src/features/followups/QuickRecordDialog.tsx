import { Search } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { SaveQuickRecord } from '../../bridge/backend';
import { notifyEngagementChanged, notifyRecordSaved, type QuickRecordInitialValues } from '../../bridge/events';
import { errorText, listPersonCards, localDateTimeValue, type PersonCard } from '../../bridge/helpers';
import type { QuickRecordInput } from '../../bridge/records';
import { ActionDrawer } from '../../components/ActionDrawer';
import { FormField } from '../../components/FormField';
import { SelectField } from '../../components/SelectField';
import { ToggleGroup } from '../../components/ToggleGroup';
import {
  QUICK_RECORD_METHODS,
  buildQuickRecord,
  quickRecordContacts,
  quickRecordError,
  withRequestId,
  type QuickRecordForm,
} from './engagementRules';
import { VirtualListbox } from './VirtualListbox';
import './followups.css';

const KINDS = [
  { value: 'note', label: '备忘' },
  { value: 'contact', label: '已联系' },
];

export interface QuickRecordDialogProps {
  initialValues?: QuickRecordInitialValues | null;
  onClose: () => void;
}

function newRequestId(): string {
  return crypto.randomUUID();
}

/**
 * "快速记录": a memo or a contact with one person, optionally with a reminder.
 * Mount a new dialog for each opening: the request identifier history lives
 * and dies with it.
 */
export function QuickRecordDialog({ initialValues, onClose }: QuickRecordDialogProps) {
  const initial = initialValues ?? {};
  const [cards, setCards] = useState<PersonCard[]>([]);
  const [form, setForm] = useState<QuickRecordForm>(() => ({
    personId: initial.personId ?? '',
    kind: initial.kind === 'contact' ? 'contact' : 'note',
    content: initial.text ?? '',
    occurredAt: localDateTimeValue(new Date()),
    method: 'wechat',
    reminderOn: false,
    reminderAt: '',
    reminderTitle: '',
  }));
  const [search, setSearch] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const lastAttempt = useRef<QuickRecordInput | null>(null);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    listPersonCards().then(
      (list) => alive.current && setCards(list),
      (failure) => alive.current && setError(errorText(failure)),
    );
    return () => {
      alive.current = false;
    };
  }, []);

  const set = <K extends keyof QuickRecordForm>(key: K, value: QuickRecordForm[K]) =>
    setForm((current) => ({ ...current, [key]: value }));

  const options = useMemo(
    () => [
      { value: '', label: '请选择人脉' },
      ...quickRecordContacts(cards, search, form.personId).map((card) => ({
        value: card.id,
        label: `${card.name} · ${card.company}`,
      })),
    ],
    [cards, search, form.personId],
  );

  async function save() {
    if (busy) return;
    const problem = quickRecordError(form);
    if (problem) {
      setError(problem);
      return;
    }
    setBusy(true);
    setError('');
    const record = withRequestId(buildQuickRecord(form), lastAttempt.current, newRequestId);
    lastAttempt.current = record;
    try {
      await SaveQuickRecord(record);
      if (!alive.current) return;
      notifyRecordSaved(initial.text === undefined ? {} : { initialText: initial.text });
      notifyEngagementChanged();
      onClose();
    } catch (failure) {
      if (!alive.current) return;
      setError(errorText(failure));
      setBusy(false);
    }
  }

  const unsaved = form.content.trim() !== '' || form.reminderOn;
  return (
    <ActionDrawer
      title="快速记录"
      subtitle="随时记下沟通，及时安排下一步"
      busy={busy}
      onClose={onClose}
      discardQuestion={unsaved ? '放弃尚未保存的记录？' : undefined}
      onSubmit={() => void save()}
      className="drawer--quick-record"
      footer={(requestClose) => (
        <>
          <button type="button" className="button" disabled={busy} onClick={requestClose}>
            取消
          </button>
          <button type="submit" className="button button--primary" disabled={busy}>
            {busy ? '保存中…' : form.reminderOn ? '保存记录并创建提醒' : '保存记录'}
          </button>
        </>
      )}
    >
      <div className="fu-stack">
        <div className="fu-kind">
          <ToggleGroup
            label="记录类型"
            options={KINDS}
            value={form.kind}
            disabled={busy}
            onSelect={(value) => set('kind', value === 'contact' ? 'contact' : 'note')}
          />
          <p className="fu-hint">
            {form.kind === 'contact' ? '已联系会更新此人脉的最近联系时间' : '备忘仅保存内容，不改变最近联系时间'}
          </p>
        </div>
        <div className="form-field">
          <span className="form-field__label" id="quick-record-person-label">
            关联人脉
            <span className="form-field__required" aria-hidden="true">
              *
            </span>
          </span>
          <div className="contact-picker__search">
            <Search size={16} aria-hidden="true" />
            <input
              type="search"
              aria-label="搜索关联人脉"
              placeholder="搜索姓名、公司"
              value={search}
              disabled={busy}
              onChange={(event) => setSearch(event.target.value)}
              onKeyDown={(event) => {
                // Enter takes the first matching contact instead of saving.
                if (event.key !== 'Enter') return;
                event.preventDefault();
                const first = options[1];
                if (search && first) set('personId', first.value);
              }}
            />
          </div>
          <VirtualListbox
            label="关联人脉"
            options={options}
            value={form.personId}
            disabled={busy}
            onChange={(value) => set('personId', value)}
          />
          <p className="form-field__hint">记录将保存在该人脉的互动记录中</p>
        </div>
        {form.kind === 'contact' && (
          <div className="form-grid">
            <FormField label="联系时间">
              <input
                type="datetime-local"
                value={form.occurredAt}
                disabled={busy}
                onChange={(event) => set('occurredAt', event.target.value)}
              />
            </FormField>
            <FormField label="联系方式">
              <SelectField
                value={form.method}
                options={QUICK_RECORD_METHODS}
                disabled={busy}
                onChange={(value) => set('method', value)}
              />
            </FormField>
          </div>
        )}
        <FormField label="记录内容" required>
          <textarea
            rows={5}
            maxLength={5000}
            value={form.content}
            disabled={busy}
            onChange={(event) => set('content', event.target.value)}
          />
        </FormField>
        <label className="fu-switch">
          <input
            type="checkbox"
            role="switch"
            checked={form.reminderOn}
            disabled={busy}
            onChange={(event) => set('reminderOn', event.target.checked)}
          />
          <span>安排下次提醒</span>
        </label>
        {form.reminderOn && (
          <>
            <div className="form-grid">
              <FormField label="提醒时间">
                <input
                  type="datetime-local"
                  value={form.reminderAt}
                  disabled={busy}
                  onChange={(event) => set('reminderAt', event.target.value)}
                />
              </FormField>
              <FormField label="提醒事项">
                <input
                  type="text"
                  maxLength={200}
                  value={form.reminderTitle}
                  disabled={busy}
                  onChange={(event) => set('reminderTitle', event.target.value)}
                />
              </FormField>
            </div>
            <p className="fu-note">已设下次提醒，将优先按约定时间跟进。</p>
          </>
        )}
        {error && (
          <p className="form-alert" role="alert">
            {error}
          </p>
        )}
      </div>
    </ActionDrawer>
  );
}
