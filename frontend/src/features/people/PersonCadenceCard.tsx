import { useEffect, useState } from 'react';
import { GetPersonCadence, SavePersonCadence } from '../../bridge/backend';
import { notifyEngagementChanged } from '../../bridge/events';
import { errorText } from '../../bridge/helpers';
import type { PersonCadence } from '../../bridge/records';
import { ToggleGroup } from '../../components/ToggleGroup';
import { unsavedMark } from '../../components/openSurface';
import { useLoad } from '../../hooks/useLoad';
import { DAY_MS, utcAfter } from '../../lib/dates';

const MODES = [
  { value: 'inherit', label: '继承默认' },
  { value: 'custom', label: '单独设置' },
  { value: 'paused', label: '暂停提醒' },
];

const SNOOZE_MS = 3 * DAY_MS;

/** The member's contact cadence for one person: mode, own interval and snoozing. */
export function PersonCadenceCard({ personId }: { personId: string }) {
  const loaded = useLoad(() => GetPersonCadence(personId), [personId]);
  const [draft, setDraft] = useState<PersonCadence | null>(null);
  const [intervalText, setIntervalText] = useState('');
  const [unsaved, setUnsaved] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState('');

  useEffect(() => {
    if (!loaded.data) return;
    setDraft(loaded.data);
    setIntervalText(String(loaded.data.intervalDays ?? ''));
    setUnsaved(false);
  }, [loaded.data]);

  if (loaded.data && !loaded.data.canManage) return null;

  async function save(next: PersonCadence) {
    setSaving(true);
    setSaveError('');
    try {
      const answer = await SavePersonCadence(next);
      loaded.setData(answer);
      setUnsaved(false);
      notifyEngagementChanged();
    } catch (failure) {
      setSaveError(errorText(failure));
    } finally {
      setSaving(false);
    }
  }

  const interval = () => {
    const value = Math.trunc(Number(intervalText));
    return Number.isFinite(value) ? value : 0;
  };
  const error = saveError || (loaded.error === undefined ? '' : errorText(loaded.error));

  return (
    <section className="detail-card panel cadence-card" aria-labelledby="cadence-title" {...unsavedMark(unsaved)}>
      <header className="detail-card__header">
        <h2 id="cadence-title" className="detail-card__title">
          人脉维护
        </h2>
      </header>
      {draft && (
        <>
          <ToggleGroup
            label="提醒方式"
            value={draft.mode}
            options={MODES}
            disabled={saving}
            onSelect={(mode) => void save({ ...draft, intervalDays: interval(), mode, snoozedUntil: '' })}
          />
          {draft.mode === 'custom' && (
            <div className="cadence-card__interval">
              <label htmlFor="cadence-interval">联系周期（天）</label>
              <input
                id="cadence-interval"
                type="number"
                min={1}
                max={365}
                value={intervalText}
                disabled={saving}
                onChange={(event) => {
                  setIntervalText(event.target.value);
                  setUnsaved(true);
                }}
              />
              <button
                type="button"
                className="button button--small button--primary"
                disabled={saving}
                onClick={() => void save({ ...draft, intervalDays: interval() })}
              >
                保存周期
              </button>
            </div>
          )}
          {draft.mode !== 'paused' && (
            <button
              type="button"
              className="button button--small cadence-card__snooze"
              disabled={saving}
              onClick={() => void save({ ...draft, intervalDays: interval(), snoozedUntil: utcAfter(SNOOZE_MS) })}
            >
              稍后提醒：3天后
            </button>
          )}
          <p className="detail-card__note">
            {draft.mode === 'paused' ? '此人脉已暂停周期提醒' : '具体跟进计划优先；维护提醒只通知你'}
          </p>
        </>
      )}
      {error && (
        <p className="form-alert" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
