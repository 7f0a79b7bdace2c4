// Field blocks and the choice loading that the project drawers share, so a
// label, a limit or a choice list is written once.

import { useEffect, useState } from 'react';
import { GetProjectCreateOptions } from '../../bridge/backend';
import type { ProjectCreateOptions } from '../../bridge/records';
import { FormField } from '../../components/FormField';
import { SelectField, type SelectOption } from '../../components/SelectField';
import { STAGES, STATUSES } from './projectValues';

export const OPTIONS_FAILED_TEXT = '组织、资源或负责人选项暂时无法加载';

/** The organizations, resources and people a project may be linked to, loaded once per opening. */
export function useProjectOptions(): { options?: ProjectCreateOptions; failed: boolean } {
  const [options, setOptions] = useState<ProjectCreateOptions | undefined>();
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let live = true;
    GetProjectCreateOptions().then(
      (answer) => {
        if (live) setOptions(answer);
      },
      () => {
        if (live) setFailed(true);
      },
    );
    return () => {
      live = false;
    };
  }, []);
  return { options, failed };
}

/** The warning shown above the form when the choices could not be loaded. */
export function OptionsWarning({ failed }: { failed: boolean }) {
  if (!failed) return null;
  return (
    <p className="form-alert project-drawer-warning" role="status">
      {OPTIONS_FAILED_TEXT}
    </p>
  );
}

export interface ChoiceFieldProps {
  label: string;
  id: string;
  value: string;
  options: ReadonlyArray<SelectOption>;
  onChange: (value: string) => void;
  disabled?: boolean;
}

/** A labelled native select. */
export function ChoiceField({ label, id, value, options, onChange, disabled }: ChoiceFieldProps) {
  return (
    <FormField label={label} htmlFor={id}>
      <SelectField id={id} disabled={disabled} value={value} onChange={onChange} options={options} />
    </FormField>
  );
}

/** "暂不关联…" followed by the given records. */
export function optionalChoices<T>(noneLabel: string, items: ReadonlyArray<T>, value: (item: T) => string, label: (item: T) => string): SelectOption[] {
  return [{ value: '', label: noneLabel }, ...items.map((item) => ({ value: value(item), label: label(item) }))];
}

export interface StageStatusFieldsProps {
  idPrefix: string;
  stageLabel: string;
  stage: string;
  status: string;
  onStage: (value: string) => void;
  onStatus: (value: string) => void;
}

/** The stage and status choices, side by side or in a surrounding grid. */
export function StageStatusFields({ idPrefix, stageLabel, stage, status, onStage, onStatus }: StageStatusFieldsProps) {
  return (
    <>
      <ChoiceField label={stageLabel} id={`${idPrefix}-stage`} value={stage} onChange={onStage} options={STAGES} />
      <ChoiceField label="项目状态" id={`${idPrefix}-status`} value={status} onChange={onStatus} options={STATUSES} />
    </>
  );
}

export interface NextActionValues {
  nextActionTitle: string;
  nextActionAt: string;
  nextActionOwnerName: string;
}

export interface NextActionFieldsProps {
  idPrefix: string;
  values: NextActionValues;
  errors: { nextActionTitle?: string; nextActionAt?: string };
  ownerOptions: ReadonlyArray<SelectOption>;
  onChange: (key: keyof NextActionValues, value: string) => void;
  /** Greyed out while no new action is to be planned. */
  disabled?: boolean;
  required?: boolean;
  titlePlaceholder?: string;
}

/** "行动事项", "计划时间" and "负责人" of a project's next action. */
export function NextActionFields({ idPrefix, values, errors, ownerOptions, onChange, disabled, required, titlePlaceholder }: NextActionFieldsProps) {
  return (
    <>
      <FormField label="行动事项" htmlFor={`${idPrefix}-next-title`} required={required} error={errors.nextActionTitle}>
        <input
          id={`${idPrefix}-next-title`}
          maxLength={200}
          placeholder={titlePlaceholder}
          disabled={disabled}
          value={values.nextActionTitle}
          aria-invalid={errors.nextActionTitle ? true : undefined}
          onChange={(e) => onChange('nextActionTitle', e.target.value)}
        />
      </FormField>
      <div className="form-grid">
        <FormField label="计划时间" htmlFor={`${idPrefix}-next-at`} required={required} error={errors.nextActionAt}>
          <input
            id={`${idPrefix}-next-at`}
            type="datetime-local"
            disabled={disabled}
            value={values.nextActionAt}
            aria-invalid={errors.nextActionAt ? true : undefined}
            onChange={(e) => onChange('nextActionAt', e.target.value)}
          />
        </FormField>
        <ChoiceField
          label="负责人"
          id={`${idPrefix}-next-owner`}
          disabled={disabled}
          value={values.nextActionOwnerName}
          onChange={(value) => onChange('nextActionOwnerName', value)}
          options={ownerOptions}
        />
      </div>
    </>
  );
}
