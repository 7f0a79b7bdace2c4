import { useEffect, useRef, useState } from 'react';
import { GetReminderPreferences, SaveReminderPreferences } from '../../bridge/backend';
import { notifyEngagementChanged } from '../../bridge/events';
import { errorText } from '../../bridge/helpers';
import type { ReminderPreferences } from '../../bridge/records';
import { ActionDrawer } from '../../components/ActionDrawer';
import { FormField } from '../../components/FormField';
import { SelectField } from '../../components/SelectField';
import { ToggleGroup } from '../../components/ToggleGroup';
import { PRESET_INTERVALS, intervalFromText, isPresetInterval, openedPreferences, timezoneOptions } from './engagementRules';
import './followups.css';

const CUSTOM = 'custom';
const INTERVAL_OPTIONS = [
  ...PRESET_INTERVALS.map((n) => ({ value: String(n), label: `${n}天` })),
  { value: CUSTOM, label: '自定义' },
];

export interface ReminderSettingsDialogProps {
  onClose: () => void;
}

/** "提醒设置": the signed-in member's reminder preferences. */
export function ReminderSettingsDialog({ onClose }: ReminderSettingsDialogProps) {
  const [settings, setSettings] = useState<ReminderPreferences | null>(null);
  const [changed, setChanged] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [custom, setCustom] = useState(false);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    GetReminderPreferences().then(
      (stored) => {
        if (!alive.current) return;
        const opened = openedPreferences(stored);
        setSettings(opened);
        setCustom(!isPresetInterval(opened.intervalDays));
      },
      (failure) => alive.current && setError(errorText(failure)),
    );
    return () => {
      alive.current = false;
    };
  }, []);

  function edit(change: Partial<ReminderPreferences>) {
    setSettings((current) => (current ? { ...current, ...change } : current));
    setChanged(true);
  }

  async function save() {
    if (!settings || busy) return;
    setBusy(true);
    setError('');
    try {
      await SaveReminderPreferences(settings);
      if (!alive.current) return;
      notifyEngagementChanged();
      onClose();
    } catch (failure) {
      if (!alive.current) return;
      setError(errorText(failure));
      setBusy(false);
    }
  }

  const disabled = busy || !settings;
  const intervalValue = custom ? CUSTOM : String(settings?.intervalDays ?? '');
  return (
    <ActionDrawer
      title="提醒设置"
      subtitle="维护自己负责的人脉，不打扰其他成员"
      busy={busy}
      onClose={onClose}
      discardQuestion={changed ? '放弃尚未保存的设置？' : undefined}
      onSubmit={() => void save()}
      footer={(requestClose) => (
        <>
          <button type="button" className="button" disabled={busy} onClick={requestClose}>
            取消
          </button>
          <button type="submit" className="button button--primary" disabled={busy || !settings}>
            {busy ? '保存中…' : '保存设置'}
          </button>
        </>
      )}
    >
      <section className="form-section" aria-labelledby="reminder-upkeep">
        <h3 id="reminder-upkeep" className="form-section__title">
          人脉维护
        </h3>
        <label className="fu-switch">
          <input
            type="checkbox"
            role="switch"
            checked={settings?.enabled ?? false}
            disabled={disabled}
            onChange={(event) => edit({ enabled: event.target.checked })}
          />
          <span>启用周期提醒</span>
        </label>
        <p className="fu-hint">默认用于我新录入、尚未单独设置周期的人脉</p>
        <FormField label="默认联系周期" group>
          <ToggleGroup
            label="默认联系周期"
            options={INTERVAL_OPTIONS}
            value={intervalValue}
            disabled={disabled}
            onSelect={(value) => {
              if (value === CUSTOM) {
                setCustom(true);
                return;
              }
              setCustom(false);
              edit({ intervalDays: Number(value) });
            }}
          />
        </FormField>
        {custom && (
          <FormField label="自定义联系周期（天）">
            <input
              type="number"
              min={1}
              max={365}
              value={settings ? String(settings.intervalDays || '') : ''}
              disabled={disabled}
              onChange={(event) => edit({ intervalDays: intervalFromText(event.target.value) })}
            />
          </FormField>
        )}
        <div className="form-grid">
          <FormField label="每日汇总时间">
            <input
              type="time"
              value={settings?.summaryTime ?? ''}
              disabled={disabled}
              onChange={(event) => edit({ summaryTime: event.target.value })}
            />
          </FormField>
          <FormField label="时区">
            <SelectField
              value={settings?.timezone ?? ''}
              options={timezoneOptions(settings?.timezone ?? '')}
              disabled={disabled}
              onChange={(value) => edit({ timezone: value })}
            />
          </FormField>
        </div>
        <FormField label="提醒范围">
          <input type="text" value="我负责维护的人脉" readOnly />
        </FormField>
        <p className="fu-note">从最近一次实际联系开始计算；没有联系记录时，从录入日期开始。</p>
      </section>
      <section className="form-section" aria-labelledby="reminder-existing">
        <h3 id="reminder-existing" className="form-section__title">
          已有的人脉
        </h3>
        <label className="fu-check">
          <input
            type="checkbox"
            checked={settings?.applyExisting ?? false}
            disabled={disabled}
            onChange={(event) => edit({ applyExisting: event.target.checked })}
          />
          同时应用于尚未单独设置周期的人脉
        </label>
        <p className="fu-hint">不覆盖单独设置，也不改变已约定的跟进时间</p>
        <p className="fu-hint">可在人脉详情中单独调整联系周期，或暂停提醒。</p>
        <p className="fu-note">提醒在应用内展示；已约定的联系计划优先，避免重复提醒。</p>
      </section>
      {!settings && !error && <p className="fu-loading">正在读取设置…</p>}
      {error && (
        <p className="form-alert" role="alert">
          {error}
        </p>
      )}
    </ActionDrawer>
  );
}
