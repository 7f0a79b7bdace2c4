import { ShieldCheck } from 'lucide-react';
import { useId, useState } from 'react';
import { RequestContactAccess } from '../../bridge/backend';
import { initialOf } from '../../bridge/helpers';
import type { ContactAccessRecord, ContactField } from '../../bridge/records';
import { ActionDrawer } from '../../components/ActionDrawer';
import { Avatar } from '../../components/Avatar';
import { ToggleGroup } from '../../components/ToggleGroup';
import { failureText } from '../../lib/failureText';
import { ALL_FIELDS, FIELD_LABELS, requestError, toggleField } from './contactAccessRules';
import './contact-access.css';

export interface RequestedPerson {
  id: string;
  name: string;
  company: string;
  role: string;
}

export interface ContactAccessRequestDrawerProps {
  person: RequestedPerson;
  /** Closed, it draws nothing but keeps its choice and reason while it stays mounted. */
  open: boolean;
  onClose: () => void;
  /** The stored request, after a successful submit. */
  onRequested: (record: ContactAccessRecord) => void;
}

/**
 * Asks the person's maintainer to show the chosen contact details. The
 * layer and the close button close it at any time; Escape not while
 * submitting.
 */
export function ContactAccessRequestDrawer({ person, open, onClose, onRequested }: ContactAccessRequestDrawerProps) {
  const [fields, setFields] = useState<ContactField[]>([...ALL_FIELDS]);
  const [reason, setReason] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState('');
  const reasonId = useId();
  const reasonHintId = useId();
  const errorId = useId();

  if (!open) return null;

  async function submit() {
    if (submitting) return;
    const problem = requestError(fields, reason);
    if (problem) {
      setError(problem);
      return;
    }
    setSubmitting(true);
    setError('');
    try {
      const record = await RequestContactAccess({ personId: person.id, fields: [...fields], reason });
      onRequested(record);
      setReason('');
    } catch (failure) {
      setError(failureText(failure, '提交联系方式申请失败'));
    } finally {
      setSubmitting(false);
    }
  }

  const fieldsInvalid = error.includes('选择');
  const reasonInvalid = error.includes('原因');
  return (
    <ActionDrawer
      title="申请查看联系方式"
      subtitle="向联系人负责人说明本次使用目的"
      busy={submitting}
      closeWhileBusy={['backdrop', 'button']}
      backdropLabel="关闭联系方式申请"
      onClose={onClose}
      onSubmit={() => void submit()}
      className="contact-request-drawer"
      footer={
        <>
          <button type="button" className="button" disabled={submitting} onClick={onClose}>
            取消
          </button>
          <button type="submit" className="button button--primary" disabled={submitting}>
            {submitting ? '提交中…' : '提交查看申请'}
          </button>
        </>
      }
    >
      <div className="contact-request__person">
        <Avatar name={person.name} initial={initialOf(person.name)} size="large" tone={3} />
        <div>
          <strong className="contact-request__name">{person.name}</strong>
          <span className="contact-request__meta">
            {person.company || '未填写公司'} / {person.role || '未填写职位'}
          </span>
        </div>
      </div>
      <section className="form-section" aria-labelledby={`${reasonId}-fields`}>
        <h3 id={`${reasonId}-fields`} className="form-section__title">
          需要查看的联系方式
        </h3>
        <ContactFieldSelector
          value={fields}
          disabled={submitting}
          invalid={fieldsInvalid}
          describedBy={fieldsInvalid ? errorId : undefined}
          onToggle={(field) => {
            setFields((current) => toggleField(current, field));
            setError('');
          }}
        />
      </section>
      <section className="form-section">
        <div className={reasonInvalid ? 'form-field form-field--invalid' : 'form-field'}>
          <label className="form-field__label" htmlFor={reasonId}>
            申请原因 *
          </label>
          <div className="form-field__control">
            {/* eslint-disable-next-line jsx-a11y/no-autofocus */}
            <textarea
              id={reasonId}
              rows={4}
              autoFocus
              value={reason}
              disabled={submitting}
              aria-invalid={reasonInvalid || undefined}
              aria-describedby={reasonInvalid ? `${errorId} ${reasonHintId}` : reasonHintId}
              onChange={(event) => {
                setReason(event.target.value);
                setError('');
              }}
            />
          </div>
          <p id={reasonHintId} className="form-field__hint">
            请说明具体业务用途，便于负责人判断。
          </p>
        </div>
      </section>
      <p className="contact-request__note">
        <ShieldCheck size={16} aria-hidden="true" />
        申请提交后会通知联系人负责人。授权持续有效，负责人或管理员可随时撤销；查看行为会记录到团队审计日志。
      </p>
      {error && (
        <p id={errorId} className="form-alert" role="alert">
          {error}
        </p>
      )}
    </ActionDrawer>
  );
}

export interface ContactFieldSelectorProps {
  value: ReadonlyArray<ContactField>;
  onToggle: (field: ContactField) => void;
  disabled?: boolean;
  invalid?: boolean;
  describedBy?: string;
}

/** Three toggle buttons "手机号", "微信", "邮箱", pressed with a check mark when chosen. */
export function ContactFieldSelector({ value, onToggle, disabled, invalid, describedBy }: ContactFieldSelectorProps) {
  return (
    <ToggleGroup
      label="需要查看的联系方式"
      value={value}
      checkMarks
      disabled={disabled}
      invalid={invalid}
      aria-describedby={describedBy}
      options={ALL_FIELDS.map((field) => ({ value: field, label: FIELD_LABELS[field] }))}
      onSelect={(field) => onToggle(field as ContactField)}
    />
  );
}
